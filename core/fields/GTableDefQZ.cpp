#include "core/fields/GTableDefQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/base/GdoArguments.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/DateTime.h"

#include <utility>

namespace qz {

namespace {

// Every table reports the same date; built as a date, not parsed from text, so that no
// date format can change it.
VARIANT FixedTableDate() {
    return ole::Variant::FromDate(rtl::EncodeDate(2000, 1, 1)).Detach();
}

} // namespace

TGTableDefQZ::TGTableDefQZ(TDatabaseOwner* db, std::string Name, std::string Description)
    : FDatabase(db), FFields(ole::MakeComObject<TGFieldsQZ>(db, TGFieldsOwner::TableDef)),
      FIndexes(ole::MakeComObject<TGIndexesQZ>(db)), FName(std::move(Name)),
      FDescription(std::move(Description)), FEPS(ole::MakeComObject<TEPSGTableDefQZ>(this)) {}

TGTableDefQZ::~TGTableDefQZ() {
    EndLifetime();
}

HRESULT TGTableDefQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TGTableDefQZ::get_DateCreated(VARIANT* value) {
    return ole::ComBoundary(kProgID, [&] { *value = FixedTableDate(); });
}

HRESULT TGTableDefQZ::get_GFields(gdo::GFields** fields) {
    return ole::ComBoundary(kProgID, [&] { *fields = ole::ComPtr<gdo::GFields>(Fields()).Detach(); });
}

HRESULT TGTableDefQZ::get_GIndexes(gdo::GIndexes** indexes) {
    return ole::ComBoundary(kProgID, [&] { *indexes = ole::ComPtr<gdo::GIndexes>(Indexes()).Detach(); });
}

HRESULT TGTableDefQZ::get_LastUpdated(VARIANT* value) {
    return ole::ComBoundary(kProgID, [&] { *value = FixedTableDate(); });
}

HRESULT TGTableDefQZ::get_Name(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FName); });
}

HRESULT TGTableDefQZ::put_Name(BSTR value) {
    return ole::ComBoundary(kProgID, [&] {
        FName = ole::Utf8FromBstr(value);
        ++FRenames;
    });
}

HRESULT TGTableDefQZ::get_RecordCount(LONG* value) {
    return ole::ComBoundary(kProgID, [&] { *value = FDatabase->GetTableRecordCount(FName); });
}

HRESULT TGTableDefQZ::get_Updatable(VARIANT_BOOL* value) {
    return ole::ComBoundary(kProgID,
                            [&] { *value = FDatabase->SchemaUpdatable() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT TGTableDefQZ::raw_CreateField(VARIANT name, VARIANT type, VARIANT size, gdo::GField** field) {
    return ole::ComBoundary(kProgID, [&] {
        TDatabaseOwner& db = *FDatabase;
        TFieldBasicAtt att;
        att.Name = CutText(VarAlsText(name), TFieldBasicAtt::kTextLen);
        att.SourceTable = CutText(FName, TFieldBasicAtt::kTextLen);
        att.SourceField = att.Name;
        att.FieldType = VarAlsInteger(HoleVarDaten(type));
        att.FieldSize = VarIstNumerisch(size) ? VarAlsInteger(HoleVarDaten(size)) : 0;
        att.FieldDataUpdatable = true;
        // A geometry column is marked new by the field itself (its type), so that it is
        // created once more when its coordinate system and geometry type are both set.
        ole::ComPtr<TGFieldQZ> created = ole::MakeComObject<TGFieldQZ>(&db, nullptr, this, att);
        db.CreateField(*this, *created);
        FPrepared = true;
        *field = ole::ComPtr<gdo::GField>(created).Detach();
    });
}

HRESULT TGTableDefQZ::raw_CreateIndex(VARIANT, gdo::GIndex** index) {
    return ole::ComBoundary(kProgID, [&] {
        *index = ole::ComPtr<gdo::GIndex>(ole::MakeComObject<TGIndexQZ>(FDatabase.Get())).Detach();
    });
}

HRESULT TGTableDefQZ::raw_GetExtension(BSTR name, IDispatch** value) {
    return ole::ComBoundary(
        kProgID,
        [&]() -> HRESULT {
            *value = nullptr;
            if (ole::Utf8FromBstr(name) != "ExtendedPropertySet") return E_NOTIMPL;
            *value = ole::ComPtr<IDispatch>(FEPS).Detach();
            return S_OK;
        },
        E_FAIL);
}

std::string TGTableDefQZ::Connect() const {
    return FDatabase->Connect();
}

const ole::ComPtr<TGFieldsQZ>& TGTableDefQZ::Fields() {
    Prepare();
    return FFields;
}

const ole::ComPtr<TGIndexesQZ>& TGTableDefQZ::Indexes() {
    Prepare();
    return FIndexes;
}

void TGTableDefQZ::Prepare() {
    if (FPrepared) return;
    TDatabaseOwner& db = *FDatabase;
    // Marked first, so that a fill that failed halfway is not repeated onto what it left. The
    // pending definition's fields come from the client: it counts as prepared without being
    // filled, and is not filled from the store after its table was created either.
    FPrepared = true;
    if (db.NewTableDef().get() != this) db.PrepareTableDefInOneFill(*this);
}

} // namespace qz
