#pragma once
// TGFieldsQZ: the GDO field collection of a recordset, a table definition or an index. It
// finds fields by name without regard to case. Only a table definition's collection drops
// the column in the store when a field is deleted; a recordset's or an index's collection
// only forgets the entry.
#include "core/base/InterfaceList.h"
#include "core/base/OwnerRef.h"
#include "core/fields/GFieldQZ.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "typelibs/QZGDO_TLB.h"

#include <cstdint>
#include <string>

namespace qz {

class TDatabaseOwner;

inline constexpr const char* cFieldNotFound = "Field not found!";

// Whose fields a collection holds.
enum class TGFieldsOwner { RecordSet, TableDef, Index };

class TGFieldsQZ final : public ole::ComObject<TGFieldsQZ, QZGDO_TLB::IGFieldsQZ, ISupportErrorInfo>,
                         public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.GFieldsQZ";

    explicit TGFieldsQZ(TDatabaseOwner* db, TGFieldsOwner Owner = TGFieldsOwner::RecordSet);
    ~TGFieldsQZ() override;
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** e) override;
    // Field must be one of the data server's fields; names are not checked.
    HRESULT raw_Append(gdo::GField* Field) override;
    // Finds the entry as Item does with a text; a table definition's collection first asks
    // the database to drop the column.
    HRESULT raw_Delete(BSTR Name) override;
    // A text is a name (IndexOfName, then once more upper-cased); a number is a position,
    // without a range test; anything else is position 0. A negative position fails with
    // cFieldNotFound, one past the end with the list's index error.
    HRESULT get_Item(VARIANT Index, gdo::GField** Item) override;

    std::size_t Count() const { return FList.Count(); }
    // The entry at a position; the list's index error outside.
    const ole::ComPtr<TGFieldQZ>& At(std::size_t Index) const { return FList.Get(int64_t(Index)); }
    // Field must not be empty.
    void Append(ole::ComPtr<TGFieldQZ> Field);
    // The first field whose upper-cased Name equals the database's ModGeomFieldName of the
    // upper-cased name; -1 when there is none.
    int32_t IndexOfName(const std::string& Name) const;

private:
    int32_t FindPosition(const std::string& Name) const;
    [[noreturn]] void FieldNotFound() const;

    OwnerRef<TDatabaseOwner> FDatabase;
    TGFieldsOwner FOwner;
    TInterfaceList<TGFieldQZ> FList;
};

} // namespace qz
