/*
 * The table-definition collection of a TGDatabaseQZ. Every COM entry point runs inside
 * ComBoundary. Names are looked up by comparing their AnsiUpperCase forms, and the first match
 * wins. Appending the database's pending new definition creates its table first. Deleting drops
 * the table in the database before the definition leaves the list.
 */
#include "core/GTableDefsQZ.h"

#include "core/CompanionObjects.h"
#include "core/GDatabaseQZ.h"
#include "core/GdoArguments.h"
#include "platform/ole/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

namespace qz {

TGTableDefsQZ::TGTableDefsQZ(TGDatabaseQZ* db) : FDatabase(db) {}

TGTableDefsQZ::~TGTableDefsQZ() = default;

// The collection cannot be created on its own, only through its database.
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
        // A name that is not found is ignored, with no error.
        if (position < 0) return;
        // Removed by identity: the store's work may have changed the list.
        const ole::ComPtr<TGTableDefQZ> tableDef = FList.Get(position);
        FDatabase->DropTable(*tableDef);
        FList.Remove(tableDef.get());
    });
}

HRESULT TGTableDefsQZ::get_Item(VARIANT Index, gdo::GTableDef** Item) {
    return ole::ComBoundary(kProgID, [&] {
        *Item = nullptr;
        // An index of any other kind leaves the position at 0, the first entry.
        const TItemIndex key = ReadItemIndex(Index);
        int64_t position = 0;
        if (key.kind == TItemIndex::Kind::Name)
            position = IndexOf(key.name);
        else if (key.kind == TItemIndex::Kind::Position)
            position = key.position;
        // Only a failed name lookup gives -1, and it is raised through the database's error path.
        if (position == -1) FDatabase->RaiseError(-1, cTableDefNotFound, "TGTableDefsQZ", false);
        *Item = ole::ComPtr<gdo::GTableDef>(FList.Get(position)).Detach();
    });
}

void TGTableDefsQZ::Append(ole::ComPtr<TGTableDefQZ> TableDef) {
    // The dynamic_cast yields null for any table definition that is not a TGTableDefQZ.
    if (!TableDef) throw Exception(cInterfaceNotSupported);
    // Only the database's pending new definition creates a table. Any other definition is just
    // listed.
    if (FDatabase->NewTableDef() == TableDef) FDatabase->CreateTable();
    FList.Add(std::move(TableDef));
}

ole::ComPtr<TGTableDefQZ> TGTableDefsQZ::Find(const std::string& Name) const {
    const int64_t position = IndexOf(Name);
    return position < 0 ? nullptr : FList.Get(position);
}

int64_t TGTableDefsQZ::IndexOf(const std::string& Name) const {
    const std::string key = rtl::AnsiUpperCase(Name);
    int64_t position = 0;
    for (const ole::ComPtr<TGTableDefQZ>& tableDef : FList) {
        if (rtl::AnsiUpperCase(tableDef->Name()) == key) return position;
        ++position;
    }
    return -1;
}

} // namespace qz
