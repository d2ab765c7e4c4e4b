#pragma once
// A table definition's indexes: TGIndexesQZ, the collection; TGIndexQZ, an index with its
// own field collection; TGIndexPrimKey, the index the back ends build from a table's
// primary-key column. The data server changes no index in the store: Delete always fails,
// and the field-creating member of an index reaches only the index's own fields.
#include "core/base/InterfaceList.h"
#include "core/base/OwnerRef.h"
#include "core/fields/GFieldsQZ.h"
#include "core/metadata/MetadataRecords.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "typelibs/QZGDO_TLB.h"

#include <string>

namespace qz {

class TDatabaseOwner;

inline constexpr const char* cIndexNotFound = "Index not found!";

class TGIndexQZ : public ole::ComObject<TGIndexQZ, QZGDO_TLB::IGIndexQZ, ISupportErrorInfo>,
                  public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.GIndexQZ";

    // Named "Index", no flag set, no fields.
    explicit TGIndexQZ(TDatabaseOwner* db);
    ~TGIndexQZ() override;
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    HRESULT get_GFields(gdo::GFields** fields) final;
    HRESULT get_IgnoreNulls(VARIANT_BOOL* value) final;
    HRESULT put_IgnoreNulls(VARIANT_BOOL value) final;
    HRESULT get_Name(BSTR* value) final;
    HRESULT put_Name(BSTR value) final;
    HRESULT get_Primary(VARIANT_BOOL* value) final;
    HRESULT put_Primary(VARIANT_BOOL value) final;
    HRESULT get_Required(VARIANT_BOOL* value) final;
    HRESULT put_Required(VARIANT_BOOL value) final;
    HRESULT get_Unique(VARIANT_BOOL* value) final;
    HRESULT put_Unique(VARIANT_BOOL value) final;
    // A field named by the upper-cased name, appended to the index's own fields; nothing
    // reaches the database.
    HRESULT raw_CreateField(VARIANT name, VARIANT type, VARIANT size, gdo::GField** field) final;

    const std::string& Name() const { return FName; }
    bool Primary() const { return FPrimary; }
    bool Unique() const { return FUnique; }
    bool Required() const { return FRequired; }
    bool IgnoreNulls() const { return FIgnoreNulls; }
    const ole::ComPtr<TGFieldsQZ>& Fields() const { return FFields; }

protected:
    ole::ComPtr<TGFieldsQZ> FFields;
    bool FIgnoreNulls = false;
    bool FPrimary = false;
    bool FUnique = false;
    bool FRequired = false;
    std::string FName = "Index";
    OwnerRef<TDatabaseOwner> FDatabase;
};

class TGIndexPrimKey final : public TGIndexQZ {
public:
    // Primary, unique and required, named "INDX" + the key's table + the key's column, with
    // one TGFieldIndex made from BasicAtt.
    TGIndexPrimKey(TDatabaseOwner* db, const TFieldBasicAtt& BasicAtt);
};

class TGIndexesQZ final : public ole::ComObject<TGIndexesQZ, QZGDO_TLB::IGIndexesQZ, ISupportErrorInfo>,
                          public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.GIndexesQZ";

    explicit TGIndexesQZ(TDatabaseOwner* db);
    ~TGIndexesQZ() override;
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** e) override;
    // Index must be one of the data server's indexes.
    HRESULT raw_Append(gdo::GIndex* Index) override;
    // Always fails with "Schemaänderungen sind nicht möglich!".
    HRESULT raw_Delete(BSTR Name) override;
    // A text finds the index of exactly that Name; a number is a position in the list; a
    // name no index has, a position out of range and anything else fail with cIndexNotFound.
    HRESULT get_Item(VARIANT Index, gdo::GIndex** Item) override;

    // Index must not be empty.
    void Append(ole::ComPtr<TGIndexQZ> Index);
    std::size_t Count() const { return FList.Count(); }
    const ole::ComPtr<TGIndexQZ>& At(std::size_t Index) const { return FList.Get(int64_t(Index)); }

private:
    [[noreturn]] void RaiseError(const char* Description) const;

    OwnerRef<TDatabaseOwner> FDatabase;
    TInterfaceList<TGIndexQZ> FList;
};

} // namespace qz
