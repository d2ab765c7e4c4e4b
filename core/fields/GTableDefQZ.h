#pragma once
// TGTableDefQZ: the GDO definition of one table. It is cheap to create: the database makes
// one per table with a name and a description, and the definition asks the database to fill
// its fields and indexes (PrepareTableDef) the first time a client reads either, once. The
// database's pending new definition (made by CreateTableDef) is never filled from the store:
// its fields come from the client. New columns are created through the definition.
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/base/OwnerRef.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "typelibs/QZGDO_TLB.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace qz {

class TDatabaseOwner;

class TGTableDefQZ final : public ole::ComObject<TGTableDefQZ, QZGDO_TLB::IGTableDefQZ, ISupportErrorInfo>,
                           public comserver::ModuleObject,
                           public Lifetime {
public:
    static constexpr const char* kProgID = "QZGDO.GTableDefQZ";

    TGTableDefQZ(TDatabaseOwner* db, std::string Name, std::string Description);
    ~TGTableDefQZ() override;
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    HRESULT get_DateCreated(VARIANT* value) override; // 2000-01-01 for every table
    HRESULT get_GFields(gdo::GFields** fields) override;
    HRESULT get_GIndexes(gdo::GIndexes** indexes) override;
    HRESULT get_LastUpdated(VARIANT* value) override; // 2000-01-01 for every table
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_RecordCount(LONG* value) override;
    HRESULT get_Updatable(VARIANT_BOOL* value) override;
    // Creates the column in the store at once (a geometry column once more when its
    // coordinate system and geometry type are known) and returns its field, which is not
    // added to GFields. The definition counts as prepared afterwards.
    HRESULT raw_CreateField(VARIANT name, VARIANT type, VARIANT size, gdo::GField** field) override;
    // A new index named "Index"; the argument is not used and the index is not added.
    HRESULT raw_CreateIndex(VARIANT name, gdo::GIndex** index) override;
    // "ExtendedPropertySet" only, compared exactly; E_NOTIMPL for others.
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) override;

    const std::string& Name() const { return FName; }
    // How many times any definition was renamed: collections that look names up keep count.
    static uint64_t Renames() { return FRenames.load(std::memory_order_relaxed); }
    const std::string& Description() const { return FDescription; }
    // The database's connect text.
    std::string Connect() const;
    // The field and index collections, the definition prepared first.
    const ole::ComPtr<TGFieldsQZ>& Fields();
    const ole::ComPtr<TGIndexesQZ>& Indexes();
    bool Prepared() const { return FPrepared; }
    void SetPrepared(bool Value) { FPrepared = Value; }

private:
    void Prepare();

    OwnerRef<TDatabaseOwner> FDatabase;
    ole::ComPtr<TGFieldsQZ> FFields;
    ole::ComPtr<TGIndexesQZ> FIndexes;
    std::string FName;
    std::string FDescription;
    bool FPrepared = false;
    ole::ComPtr<TEPSGTableDefQZ> FEPS;
    static inline std::atomic<uint64_t> FRenames{0};
};

} // namespace qz
