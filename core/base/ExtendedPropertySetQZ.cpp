/*
 * Implements the extended property sets' COM members and the database and recordset sets. Each COM
 * member converts its arguments and runs inside ComBoundary. The property members call the virtual
 * GetPropertyValue or SetPropertyValue with the name as UTF-8. The database set resolves names
 * through kDatabaseProperties and the recordset set through kRecordSetProperties; any unlisted
 * name ends at the base, which answers Empty or refuses. The item members only keep a list of
 * IDispatch objects the client adds.
 */
#include "core/base/ExtendedPropertySetQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/base/GdoArguments.h"
#include "core/base/RecordSetOwner.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/ole/values/Bstr.h"

namespace qz {

namespace {

using ole::Variant;

int32_t Integer(const VARIANT& v) {
    return VarAlsInteger(HoleVarDaten(v));
}

// An entry with no write function is read-only: writing SessionID, for example, returns kRefused
// although the owner has a setter. DisableModificationLogging also reads true when no
// modification-log table is configured.
const TNamedProperty<TDatabaseOwner> kDatabaseProperties[] = {
    {"DisableModificationLogging",
     [](TDatabaseOwner& db) { return Variant::FromBool(db.DisableModificationLogging()); },
     [](TDatabaseOwner& db, const VARIANT& v) { db.SetDisableModificationLogging(VarAlsBool(v)); }},
    {"SessionID", [](TDatabaseOwner& db) { return Variant::FromI4(db.SessionID()); }, nullptr},
    {"ConnectPropertyIsDynamic", [](TDatabaseOwner&) { return Variant::FromBool(false); }, nullptr},
    {"gdbIndexIntersect", [](TDatabaseOwner&) { return Variant::FromBool(true); }, nullptr},
    {"DefaultCoordinateSystem", [](TDatabaseOwner& db) { return Variant::FromString(db.DefaultCSS()); },
     [](TDatabaseOwner& db, const VARIANT& v) { db.SetDefaultCSS(VarAlsText(v)); }},
    {"TransactionEdit", [](TDatabaseOwner& db) { return Variant::FromBool(db.TransactionEdit()); },
     [](TDatabaseOwner& db, const VARIANT& v) { db.SetTransactionEdit(VarAlsBool(v)); }},
    {"Uncommited", [](TDatabaseOwner& db) { return Variant::FromBool(db.PropUncommited()); },
     [](TDatabaseOwner& db, const VARIANT& v) { db.SetPropUncommited(VarAlsBool(v)); }},
    {"BindToken", [](TDatabaseOwner& db) { return Variant::FromString(db.BindToken()); }, nullptr},
};

// All three entries are read-only, so TEPSGRecordSetQZ needs no SetPropertyValue override.
const TNamedProperty<TRecordSetOwner> kRecordSetProperties[] = {
    {"Name", [](TRecordSetOwner& rs) { return Variant::FromString(rs.SourceTable()); }, nullptr},
    {"GeometryType", [](TRecordSetOwner& rs) { return Variant::FromI4(rs.GeometryType()); }, nullptr},
    {"PrimaryGeometryFieldName", [](TRecordSetOwner& rs) { return Variant::FromString(rs.GeomFieldName()); },
     nullptr},
};

} // namespace

// ---- TExtendedPropertySetQZ

HRESULT TExtendedPropertySetQZ::raw_GetPropertyValue(BSTR name, VARIANT* value) {
    // Detach hands the result's contents to the caller's VARIANT.
    return ole::ComBoundary(kProgID, [&] { *value = GetPropertyValue(ole::Utf8FromBstr(name)).Detach(); });
}

HRESULT TExtendedPropertySetQZ::raw_SetPropertyValue(BSTR name, VARIANT value, LONG* status) {
    return ole::ComBoundary(kProgID, [&] { *status = SetPropertyValue(ole::Utf8FromBstr(name), value); });
}

HRESULT TExtendedPropertySetQZ::get_Count(LONG* count) {
    return ole::ComBoundary(kProgID, [&] { *count = LONG(FList.Count()); });
}

HRESULT TExtendedPropertySetQZ::get_Item(VARIANT index, gdo::GMProperty** item) {
    return ole::ComBoundary(kProgID, [&] {
        *item = nullptr;
        const int32_t position = Integer(index);
        // A negative position gives S_OK with a null item rather than an error.
        if (position >= 0) *item = EntryAs<gdo::GMProperty>(FList.Get(position).get()).Detach();
    });
}

HRESULT TExtendedPropertySetQZ::raw_Add(IDispatch* item) {
    return ole::ComBoundary(kProgID, [&] { FList.Add(ole::ComPtr<IDispatch>(item)); });
}

HRESULT TExtendedPropertySetQZ::raw_Remove(VARIANT, LONG* result) {
    return ole::ComBoundary(kProgID, [&] { *result = 0; });
}

HRESULT TExtendedPropertySetQZ::get__NewEnum(IUnknown** e) {
    // The enumerator holds this set's IUnknown, so FList, its source, stays alive while the client
    // enumerates.
    return ole::ComBoundary(kProgID, [&] { *e = TEnumQZ::NewEnum(GetUnknown(), FList); });
}

HRESULT TExtendedPropertySetQZ::raw_Append(IDispatch* item) {
    // Append does the same as Add.
    return ole::ComBoundary(kProgID, [&] { FList.Add(ole::ComPtr<IDispatch>(item)); });
}

void* TExtendedPropertySetQZ::QueryExtra(REFIID riid) {
    // Only IGMProperties is mapped here, to the same interface pointer that serves
    // IExtendedPropertySetQZ.
    return riid == ole::IidOf<gdo::IGMProperties>() ? static_cast<QZGDO_TLB::IExtendedPropertySetQZ*>(this)
                                                    : nullptr;
}

Variant TExtendedPropertySetQZ::GetPropertyValue(const std::string&) {
    return Variant();
}

int32_t TExtendedPropertySetQZ::SetPropertyValue(const std::string&, const VARIANT&) {
    return kRefused;
}

// ---- TEPSGDatabase

TEPSGDatabase::TEPSGDatabase(TDatabaseOwner* db) : FOwner(db) {}

HRESULT TEPSGDatabase::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

Variant TEPSGDatabase::GetPropertyValue(const std::string& Name) {
    return ReadListed<TDatabaseOwner>(kDatabaseProperties, FOwner, Name);
}

int32_t TEPSGDatabase::SetPropertyValue(const std::string& Name, const VARIANT& Value) {
    // A write the table refuses returns kRefused without reaching the owner; a write it takes
    // returns kTaken.
    return WriteListed<TDatabaseOwner>(kDatabaseProperties, FOwner, Name, Value);
}

// ---- TEPSGRecordSetQZ

TEPSGRecordSetQZ::TEPSGRecordSetQZ(TRecordSetOwner* owner) : FOwner(owner) {}

HRESULT TEPSGRecordSetQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

Variant TEPSGRecordSetQZ::GetPropertyValue(const std::string& Name) {
    if (auto* p = FindProperty<TRecordSetOwner>(kRecordSetProperties, Name)) {
        // The closed check runs only for a listed name; an unlisted name falls to the base and
        // answers Empty even on a closed recordset.
        FOwner->CheckNotClosed();
        return p->read(*FOwner);
    }
    return TExtendedPropertySetQZ::GetPropertyValue(Name);
}

} // namespace qz
