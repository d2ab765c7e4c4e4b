#pragma once
// TGTableDefsQZ: the database's GTableDefs collection, one definition per table of the
// store. Appending the database's pending new definition creates the table in the store
// first; deleting a definition drops its table.
#include "core/base/InterfaceList.h"
#include "core/base/OwnerRef.h"
#include "core/fields/GTableDefQZ.h"
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/ComObject.h"
#include "typelibs/QZGDO_TLB.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace qz {

class TDatabaseOwner;

inline constexpr const char* cTableDefNotFound = "TableDef not found!";

class TGTableDefsQZ final : public ole::ComObject<TGTableDefsQZ, QZGDO_TLB::IGTableDefsQZ, ISupportErrorInfo>,
                            public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.GTableDefsQZ";

    explicit TGTableDefsQZ(TDatabaseOwner* db);
    ~TGTableDefsQZ() override;
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** e) override;
    // TableDef must be one of the data server's definitions; Append(ComPtr) below.
    HRESULT raw_Append(gdo::GTableDef* TableDef) override;
    // Drops the table of the definition of that name (compared upper-cased) and removes the
    // definition; a name no definition has changes nothing.
    HRESULT raw_Delete(BSTR Name) override;
    // A text is a name compared upper-cased; a number is a position; anything else is
    // position 0. Position -1 (no such name) fails with cTableDefNotFound through the
    // database, any other position outside the list with the list's index error.
    HRESULT get_Item(VARIANT Index, gdo::GTableDef** Item) override;

    // Appends; the database's pending definition is created in the store first (the
    // database's CreateTable), and nothing is appended when that fails.
    void Append(ole::ComPtr<TGTableDefQZ> TableDef);
    // Takes the definition out of the list; its table is not touched.
    void Remove(const TGTableDefQZ* TableDef);
    // The definition of that name, compared upper-cased, or null.
    ole::ComPtr<TGTableDefQZ> Find(const std::string& Name) const;
    std::size_t Count() const { return FList.Count(); }
    // The entry at a position; the list's index error outside.
    const ole::ComPtr<TGTableDefQZ>& At(std::size_t Index) const { return FList.Get(int64_t(Index)); }

private:
    int64_t IndexOf(const std::string& Name) const;

    OwnerRef<TDatabaseOwner> FDatabase;
    TInterfaceList<TGTableDefQZ> FList;
    // The first position of each name, upper-cased: a database of many tables looks up each
    // of them by name while it fills the list. Built on first use and kept by Append; built
    // again after a deletion or after any definition was renamed.
    mutable std::unordered_map<std::string, int64_t> FPositions;
    mutable bool FPositionsBuilt = false;
    mutable uint64_t FRenamesSeen = 0;
};

} // namespace qz
