/*
 * Implements the collection's COM entry points, each run inside ComBoundary, over an interface
 * list of definitions and a lazily built map from upper-cased name to list position. Every lookup
 * by name goes through IndexOf, which rebuilds the map when it was never built, after a Remove, or
 * when the global rename counter has moved since the last build. Append extends the map in place,
 * so filling the list table by table never rebuilds it, while Remove only marks it stale.
 */
#include "core/fields/GTableDefsQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/base/GdoArguments.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

namespace qz {

TGTableDefsQZ::TGTableDefsQZ(TDatabaseOwner* db) : FDatabase(db) {}

TGTableDefsQZ::~TGTableDefsQZ() = default;

HRESULT TGTableDefsQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TGTableDefsQZ::get_Count(LONG* count) {
    return ole::ComBoundary(kProgID, [&] { *count = LONG(FList.Count()); });
}

HRESULT TGTableDefsQZ::get__NewEnum(IUnknown** e) {
    return ole::ComBoundary(kProgID, [&] { *e = TEnumQZ::NewEnum(GetUnknown(), FList); });
}

HRESULT TGTableDefsQZ::raw_Append(gdo::GTableDef* TableDef) {
    return ole::ComBoundary(
        kProgID, [&] { Append(ole::ComPtr<TGTableDefQZ>(dynamic_cast<TGTableDefQZ*>(TableDef))); });
}

HRESULT TGTableDefsQZ::raw_Delete(BSTR Name) {
    return ole::ComBoundary(kProgID, [&] {
        const int64_t position = IndexOf(ole::Utf8FromBstr(Name));
        if (position < 0) return;
        // Removed by identity: the store's work may have changed the list.
        const ole::ComPtr<TGTableDefQZ> tableDef = FList.Get(position);
        FDatabase->DropTable(*tableDef);
        Remove(tableDef.get());
    });
}

HRESULT TGTableDefsQZ::get_Item(VARIANT Index, gdo::GTableDef** Item) {
    return ole::ComBoundary(kProgID, [&] {
        *Item = nullptr;
        const TItemIndex key = ReadItemIndex(Index);
        // Starts at 0, so an index that is neither name nor position reads the first entry.
        int64_t position = 0;
        if (key.kind == TItemIndex::Kind::Name)
            position = IndexOf(key.name);
        else if (key.kind == TItemIndex::Kind::Position)
            position = key.position;
        if (position == -1) FDatabase->RaiseError(-1, cTableDefNotFound, "TGTableDefsQZ", false);
        *Item = ole::ComPtr<gdo::GTableDef>(FList.Get(position)).Detach();
    });
}

void TGTableDefsQZ::Append(ole::ComPtr<TGTableDefQZ> TableDef) {
    if (!TableDef) throw Exception(cInterfaceNotSupported);
    if (FDatabase->NewTableDef() == TableDef) FDatabase->CreateTable();
    // The new entry's position is the count before FList.Add: with three definitions, an appended
    // "roads" maps to 3. emplace leaves an existing name's first position in place.
    if (FPositionsBuilt)
        FPositions.emplace(rtl::AnsiUpperCase(TableDef->Name()), static_cast<int64_t>(FList.Count()));
    FList.Add(std::move(TableDef));
}

void TGTableDefsQZ::Remove(const TGTableDefQZ* TableDef) {
    FList.Remove(TableDef);
    FPositionsBuilt = false;
}

ole::ComPtr<TGTableDefQZ> TGTableDefsQZ::Find(const std::string& Name) const {
    const int64_t position = IndexOf(Name);
    return position < 0 ? nullptr : FList.Get(position);
}

int64_t TGTableDefsQZ::IndexOf(const std::string& Name) const {
    // The counter check catches a rename done through any definition, because no collection is
    // told of renames directly.
    if (!FPositionsBuilt || FRenamesSeen != TGTableDefQZ::Renames()) {
        FPositions.clear();
        int64_t position = 0;
        for (const ole::ComPtr<TGTableDefQZ>& tableDef : FList)
            FPositions.emplace(rtl::AnsiUpperCase(tableDef->Name()), position++);
        FPositionsBuilt = true;
        FRenamesSeen = TGTableDefQZ::Renames();
    }
    const auto found = FPositions.find(rtl::AnsiUpperCase(Name));
    return found == FPositions.end() ? -1 : found->second;
}

} // namespace qz
