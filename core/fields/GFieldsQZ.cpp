/*
 * Keeps the field collection as an interface list of fields. Each COM member runs inside
 * ComBoundary, and every failure is reported through the owning database with the source
 * "TGFieldsQZ". Delete and Item find names through FindPosition, and FindPosition uses
 * IndexOfName. Only Delete depends on the owner kind.
 */
#include "core/fields/GFieldsQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/base/GdoArguments.h"
#include "core/fields/GFieldQZ.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

namespace qz {

TGFieldsQZ::TGFieldsQZ(TDatabaseOwner* db, TGFieldsOwner Owner) : FDatabase(db), FOwner(Owner) {}

TGFieldsQZ::~TGFieldsQZ() = default;

HRESULT TGFieldsQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TGFieldsQZ::get_Count(LONG* count) {
    return ole::ComBoundary(kProgID, [&] { *count = LONG(FList.Count()); });
}

HRESULT TGFieldsQZ::get__NewEnum(IUnknown** e) {
    return ole::ComBoundary(kProgID, [&] { *e = TEnumQZ::NewEnum(GetUnknown(), FList); });
}

HRESULT TGFieldsQZ::raw_Append(gdo::GField* Field) {
    // A GField that is not one of the data server's fields casts to null, and Append turns that
    // into cInterfaceNotSupported.
    return ole::ComBoundary(kProgID,
                            [&] { Append(ole::ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(Field))); });
}

HRESULT TGFieldsQZ::raw_Delete(BSTR Name) {
    return ole::ComBoundary(kProgID, [&] {
        const int32_t position = FindPosition(ole::Utf8FromBstr(Name));
        if (position < 0) FieldNotFound();
        // Removed by identity: the store's work may have changed the list.
        const ole::ComPtr<TGFieldQZ> field = FList.Get(position);
        // DropField runs before the entry is removed, so a drop that throws leaves the field in
        // the list.
        if (FOwner == TGFieldsOwner::TableDef) FDatabase->DropField(*field);
        FList.Remove(field.get());
    });
}

HRESULT TGFieldsQZ::get_Item(VARIANT Index, gdo::GField** Item) {
    return ole::ComBoundary(kProgID, [&] {
        *Item = nullptr;
        const TItemIndex key = ReadItemIndex(Index);
        // Starting at 0 means a key that is neither a name nor a position picks the first field.
        int32_t position = 0;
        if (key.kind == TItemIndex::Kind::Name)
            position = FindPosition(key.name);
        else if (key.kind == TItemIndex::Kind::Position)
            position = key.position;
        // Only the negative case is caught here; a position past the end reaches FList.Get and its
        // own index error.
        if (position < 0) FieldNotFound();
        *Item = ole::ComPtr<gdo::GField>(FList.Get(position)).Detach();
    });
}

void TGFieldsQZ::Append(ole::ComPtr<TGFieldQZ> Field) {
    if (!Field) throw Exception(cInterfaceNotSupported);
    FList.Add(std::move(Field));
}

int32_t TGFieldsQZ::IndexOfName(const std::string& Name) const {
    // Only the searched name goes through ModGeomFieldName; the list's names are compared merely
    // upper-cased, so a stored name must already match the mapped form.
    const std::string key = FDatabase->ModGeomFieldName(rtl::AnsiUpperCase(Name));
    int32_t position = 0;
    for (const ole::ComPtr<TGFieldQZ>& field : FList) {
        if (rtl::AnsiUpperCase(field->Name()) == key) return position;
        ++position;
    }
    return -1;
}

int32_t TGFieldsQZ::FindPosition(const std::string& Name) const {
    const int32_t position = IndexOfName(Name);
    return position >= 0 ? position : IndexOfName(rtl::AnsiUpperCase(Name));
}

void TGFieldsQZ::FieldNotFound() const {
    // The -1 code and the false flag are passed to the database's error routine.
    FDatabase->RaiseError(-1, cFieldNotFound, "TGFieldsQZ", false);
}

} // namespace qz
