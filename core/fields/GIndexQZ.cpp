/*
 * Holds indexes and their collection as in-memory state: each property getter or setter reads or
 * writes one member, and nothing is written to the store. An index owns a TGFieldsQZ made with the
 * Index owner, so removing a field from it only forgets the entry. TGIndexPrimKey fills that state
 * once in its constructor. TGIndexesQZ keeps indexes in an interface list and reports failures
 * through the database with the source "TGIndexesQZ".
 */
#include "core/fields/GIndexQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/base/GdoArguments.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"

namespace qz {

namespace {

// The setters below take any nonzero VARIANT_BOOL as true, while the getters hand back only these
// two values.
VARIANT_BOOL OleBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// ---- TGIndexQZ

TGIndexQZ::TGIndexQZ(TDatabaseOwner* db)
    : FFields(ole::MakeComObject<TGFieldsQZ>(db, TGFieldsOwner::Index)), FDatabase(db) {}

TGIndexQZ::~TGIndexQZ() = default;

HRESULT TGIndexQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TGIndexQZ::get_GFields(gdo::GFields** fields) {
    return ole::ComBoundary(kProgID, [&] { *fields = ole::ComPtr<gdo::GFields>(FFields).Detach(); });
}

HRESULT TGIndexQZ::get_IgnoreNulls(VARIANT_BOOL* value) {
    return ole::ComBoundary(kProgID, [&] { *value = OleBool(FIgnoreNulls); });
}

HRESULT TGIndexQZ::put_IgnoreNulls(VARIANT_BOOL value) {
    return ole::ComBoundary(kProgID, [&] { FIgnoreNulls = value != VARIANT_FALSE; });
}

HRESULT TGIndexQZ::get_Name(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FName); });
}

HRESULT TGIndexQZ::put_Name(BSTR value) {
    return ole::ComBoundary(kProgID, [&] { FName = ole::Utf8FromBstr(value); });
}

HRESULT TGIndexQZ::get_Primary(VARIANT_BOOL* value) {
    return ole::ComBoundary(kProgID, [&] { *value = OleBool(FPrimary); });
}

HRESULT TGIndexQZ::put_Primary(VARIANT_BOOL value) {
    return ole::ComBoundary(kProgID, [&] { FPrimary = value != VARIANT_FALSE; });
}

HRESULT TGIndexQZ::get_Required(VARIANT_BOOL* value) {
    return ole::ComBoundary(kProgID, [&] { *value = OleBool(FRequired); });
}

HRESULT TGIndexQZ::put_Required(VARIANT_BOOL value) {
    return ole::ComBoundary(kProgID, [&] { FRequired = value != VARIANT_FALSE; });
}

HRESULT TGIndexQZ::get_Unique(VARIANT_BOOL* value) {
    return ole::ComBoundary(kProgID, [&] { *value = OleBool(FUnique); });
}

HRESULT TGIndexQZ::put_Unique(VARIANT_BOOL value) {
    return ole::ComBoundary(kProgID, [&] { FUnique = value != VARIANT_FALSE; });
}

HRESULT TGIndexQZ::raw_CreateField(VARIANT name, VARIANT type, VARIANT size, gdo::GField** field) {
    return ole::ComBoundary(kProgID, [&] {
        TFieldBasicAtt att;
        // SourceField copies the cut name, and SourceTable is the index's name rather than a
        // table's.
        att.Name = CutText(rtl::AnsiUpperCase(VarAlsText(name)), TFieldBasicAtt::kTextLen);
        att.SourceField = att.Name;
        att.SourceTable = CutText(FName, TFieldBasicAtt::kTextLen);
        // A type that is not numeric becomes -1, and a size that is not numeric becomes 0.
        att.FieldType = VarIstNumerisch(type) ? VarAlsInteger(HoleVarDaten(type)) : -1;
        att.FieldSize = VarIstNumerisch(size) ? VarAlsInteger(HoleVarDaten(size)) : 0;
        att.FieldDataUpdatable = true;
        ole::ComPtr<TGFieldQZ> created =
            ole::MakeComObject<TGFieldQZ>(FDatabase.Get(), nullptr, nullptr, att);
        // The field is appended before the caller gets its reference; both hold it counted.
        FFields->Append(created);
        *field = ole::ComPtr<gdo::GField>(created).Detach();
    });
}

// ---- TGIndexPrimKey

TGIndexPrimKey::TGIndexPrimKey(TDatabaseOwner* db, const TFieldBasicAtt& BasicAtt) : TGIndexQZ(db) {
    FIgnoreNulls = false;
    FPrimary = true;
    FUnique = true;
    FRequired = true;
    // The table part is cut before the column is added. For example, table "ROADS" and column "ID"
    // give "INDXROADS" and then "INDXROADSID"; 204 limits the whole name.
    FName = CutText(CutText("INDX" + BasicAtt.SourceTable, 104) + BasicAtt.SourceField, 204);
    // The index's single field is built from the same BasicAtt, so its Value fails as
    // TGFieldIndex's does.
    FFields->Append(ole::MakeComObject<TGFieldIndex>(db, BasicAtt));
}

// ---- TGIndexesQZ

TGIndexesQZ::TGIndexesQZ(TDatabaseOwner* db) : FDatabase(db) {}

TGIndexesQZ::~TGIndexesQZ() = default;

HRESULT TGIndexesQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TGIndexesQZ::get_Count(LONG* count) {
    return ole::ComBoundary(kProgID, [&] { *count = LONG(FList.Count()); });
}

HRESULT TGIndexesQZ::get__NewEnum(IUnknown** e) {
    return ole::ComBoundary(kProgID, [&] { *e = TEnumQZ::NewEnum(GetUnknown(), FList); });
}

HRESULT TGIndexesQZ::raw_Append(gdo::GIndex* Index) {
    return ole::ComBoundary(kProgID,
                            [&] { Append(ole::ComPtr<TGIndexQZ>(dynamic_cast<TGIndexQZ*>(Index))); });
}

// The name is ignored; the call ends in the error raised inside the lambda.
HRESULT TGIndexesQZ::raw_Delete(BSTR) {
    return ole::ComBoundary(kProgID, [&] { RaiseError(cSchemaaenderungNichtMoeglich); });
}

HRESULT TGIndexesQZ::get_Item(VARIANT Index, gdo::GIndex** Item) {
    return ole::ComBoundary(kProgID, [&] {
        *Item = nullptr;
        const TItemIndex key = ReadItemIndex(Index);
        // Starting at -1 makes an unmatched name or an argument of another kind fail the range
        // test.
        int64_t position = -1;
        if (key.kind == TItemIndex::Kind::Name) {
            int64_t i = 0;
            for (const ole::ComPtr<TGIndexQZ>& index : FList) {
                // Names are compared exactly, case included, unlike the field collection's lookup.
                if (index->Name() == key.name) {
                    position = i;
                    break;
                }
                ++i;
            }
        } else if (key.kind == TItemIndex::Kind::Position) {
            position = key.position;
        }
        // InRange tests both ends, so a number beyond the last index also fails with
        // cIndexNotFound.
        if (!FList.InRange(position)) RaiseError(cIndexNotFound);
        *Item = ole::ComPtr<gdo::GIndex>(FList.Get(position)).Detach();
    });
}

void TGIndexesQZ::Append(ole::ComPtr<TGIndexQZ> Index) {
    // A null from the dynamic_cast in raw_Append ends here, so a foreign GIndex is never listed.
    if (!Index) throw Exception(cInterfaceNotSupported);
    FList.Add(std::move(Index));
}

void TGIndexesQZ::RaiseError(const char* Description) const {
    FDatabase->RaiseError(-1, Description, "TGIndexesQZ", false);
}

} // namespace qz
