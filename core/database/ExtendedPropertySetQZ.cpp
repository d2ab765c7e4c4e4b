/*
 * Answers the named extended properties of four owner kinds (a database, a table definition, a
 * recordset and a field) from constant tables that pair each name with a reader and an optional
 * writer. Each subclass looks the requested name up in its own table and otherwise falls back to
 * the base, which reads an empty Variant and refuses every write. The base also keeps a list of
 * property objects added by clients; Count, Item and enumeration walk that list, not the named
 * tables. The COM entry points run their work inside ole::ComBoundary with kProgID.
 */
#include "core/base/ExtendedPropertySetQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/base/GdoArguments.h"
#include "core/base/RecordSetOwner.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/ole/values/Bstr.h"

#include <span>

namespace qz {

namespace {

using ole::Variant;

// One named property of an owner kind: how it reads and, unless it is refused, how it is
// written (the value converted to the property's type).
template <class Owner> struct TNamedProperty {
    // FindProperty compares the name exactly, case included. A null write marks the property as
    // read-only.
    const char* name;
    Variant (*read)(Owner&);
    void (*write)(Owner&, const VARIANT&);
};

// Linear search that returns the first entry whose name equals name, or null, so unknown names
// reach the base-class defaults.
template <class Owner>
const TNamedProperty<Owner>* FindProperty(std::span<const TNamedProperty<Owner>> table,
                                          const std::string& name) {
    for (const TNamedProperty<Owner>& p : table)
        if (name == p.name) return &p;
    return nullptr;
}

// Follows HoleVarDaten before converting. Used for Item indexes and for integer-valued writes.
int32_t Integer(const VARIANT& v) {
    return VarAlsInteger(HoleVarDaten(v));
}

// An empty text reads as Null, so a field without a coordinate-system GUID answers Null to CSGUID
// rather than an empty string.
Variant TextOrNull(const std::string& text) {
    return text.empty() ? Variant::Null() : Variant::FromString(text);
}

// Entries with a null writer are read-only, so setting SessionID, BindToken or either constant
// returns kRefused. ConnectPropertyIsDynamic is always false and gdbIndexIntersect always true,
// whatever the database.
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

// Both entries are read-only. SourceTableName answers the table definition's Name.
const TNamedProperty<TGTableDefQZ> kTableDefProperties[] = {
    {"Connect", [](TGTableDefQZ& t) { return Variant::FromString(t.Connect()); }, nullptr},
    {"SourceTableName", [](TGTableDefQZ& t) { return Variant::FromString(t.Name()); }, nullptr},
};

// All read-only. GetPropertyValue checks that the recordset is open before any of these is read.
const TNamedProperty<TRecordSetOwner> kRecordSetProperties[] = {
    {"Name", [](TRecordSetOwner& rs) { return Variant::FromString(rs.SourceTable()); }, nullptr},
    {"GeometryType", [](TRecordSetOwner& rs) { return Variant::FromI4(rs.GeometryType()); }, nullptr},
    {"PrimaryGeometryFieldName", [](TRecordSetOwner& rs) { return Variant::FromString(rs.GeomFieldName()); },
     nullptr},
};

// CSGUID and GCoordSystemGUID read the same GUID. "Single Pass" holds a blank and must be asked
// for exactly so. Locatable is constant true and read-only.
const TNamedProperty<TGFieldQZ> kFieldProperties[] = {
    {"Cache", [](TGFieldQZ& f) { return Variant::FromI4(f.GetCache()); },
     [](TGFieldQZ& f, const VARIANT& v) { f.SetCache(Integer(v)); }},
    {"CSGUID", [](TGFieldQZ& f) { return TextOrNull(f.CoordSystemGUID()); }, nullptr},
    {"GCoordSystemGUID", [](TGFieldQZ& f) { return TextOrNull(f.CoordSystemGUID()); }, nullptr},
    {"CanCache", [](TGFieldQZ& f) { return Variant::FromBool(f.CanCache()); },
     [](TGFieldQZ& f, const VARIANT& v) { f.SetCanCache(VarAlsBool(v)); }},
    {"Single Pass", [](TGFieldQZ& f) { return Variant::FromI4(f.SinglePass()); },
     [](TGFieldQZ& f, const VARIANT& v) { f.SetSinglePass(Integer(v)); }},
    {"AliasedName", [](TGFieldQZ& f) { return Variant::FromString(f.Name()); }, nullptr},
    {"SQLWhere", [](TGFieldQZ& f) { return Variant::FromString(f.SQLWhere()); },
     [](TGFieldQZ& f, const VARIANT& v) { f.SetSQLWhere(VarAlsText(v)); }},
    {"PrimKeyList", [](TGFieldQZ& f) { return Variant::FromString(f.PrimKeyList()); },
     [](TGFieldQZ& f, const VARIANT& v) { f.SetPrimKeyList(VarAlsText(v)); }},
    {"SRID", [](TGFieldQZ& f) { return Variant::FromI4(f.SRID()); },
     [](TGFieldQZ& f, const VARIANT& v) { f.SetSRID(Integer(v)); }},
    {"WRITEZ", [](TGFieldQZ& f) { return Variant::FromBool(f.WriteZ()); },
     [](TGFieldQZ& f, const VARIANT& v) { f.SetWriteZ(VarAlsBool(v)); }},
    {"WRITEM", [](TGFieldQZ& f) { return Variant::FromBool(f.WriteM()); },
     [](TGFieldQZ& f, const VARIANT& v) { f.SetWriteM(VarAlsBool(v)); }},
    {"Locatable", [](TGFieldQZ&) { return Variant::FromBool(true); }, nullptr},
};

} // namespace

// ---- TExtendedPropertySetQZ

HRESULT TExtendedPropertySetQZ::raw_GetPropertyValue(BSTR name, VARIANT* value) {
    return ole::ComBoundary(kProgID, [&] { *value = GetPropertyValue(ole::Utf8FromBstr(name)).Detach(); });
}

HRESULT TExtendedPropertySetQZ::raw_SetPropertyValue(BSTR name, VARIANT value, LONG* status) {
    // status receives kTaken or kRefused as SetPropertyValue reports it.
    return ole::ComBoundary(kProgID, [&] { *status = SetPropertyValue(ole::Utf8FromBstr(name), value); });
}

HRESULT TExtendedPropertySetQZ::get_Count(LONG* count) {
    // Counts only the objects added through Add or Append, not the named properties.
    return ole::ComBoundary(kProgID, [&] { *count = LONG(FList.Count()); });
}

HRESULT TExtendedPropertySetQZ::get_Item(VARIANT index, gdo::GMProperty** item) {
    return ole::ComBoundary(kProgID, [&] {
        *item = nullptr;
        // A negative position leaves *item null without error, and a position past the end fails
        // with the list's index error. The stored object is then asked for GMProperty: an object
        // without that interface fails with "Interface not supported", and an empty entry gives
        // null.
        const int32_t position = Integer(index);
        if (position >= 0) *item = EntryAs<gdo::GMProperty>(FList.Get(position).get()).Detach();
    });
}

HRESULT TExtendedPropertySetQZ::raw_Add(IDispatch* item) {
    // Append below does the same. A null item is kept as an empty entry.
    return ole::ComBoundary(kProgID, [&] { FList.Add(ole::ComPtr<IDispatch>(item)); });
}

HRESULT TExtendedPropertySetQZ::raw_Remove(VARIANT, LONG* result) {
    return ole::ComBoundary(kProgID, [&] { *result = 0; });
}

HRESULT TExtendedPropertySetQZ::get__NewEnum(IUnknown** e) {
    return ole::ComBoundary(kProgID, [&] { *e = TEnumQZ::NewEnum(GetUnknown(), FList); });
}

HRESULT TExtendedPropertySetQZ::raw_Append(IDispatch* item) {
    return ole::ComBoundary(kProgID, [&] { FList.Add(ole::ComPtr<IDispatch>(item)); });
}

void* TExtendedPropertySetQZ::QueryExtra(REFIID riid) {
    // Only IGMProperties is answered here, with this object's IExtendedPropertySetQZ pointer;
    // every other IID gets null.
    return riid == ole::IidOf<gdo::IGMProperties>() ? static_cast<QZGDO_TLB::IExtendedPropertySetQZ*>(this)
                                                    : nullptr;
}

// Default for names that no subclass knows: an empty Variant and no error.
Variant TExtendedPropertySetQZ::GetPropertyValue(const std::string&) {
    return Variant();
}

int32_t TExtendedPropertySetQZ::SetPropertyValue(const std::string&, const VARIANT&) {
    return kRefused;
}

// ---- TEPSGDatabase

TEPSGDatabase::TEPSGDatabase(TDatabaseOwner* db) : FOwner(db) {}

// These sets cannot be created on their own; RefuseCreateAlone answers the request.
HRESULT TEPSGDatabase::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

Variant TEPSGDatabase::GetPropertyValue(const std::string& Name) {
    if (auto* p = FindProperty<TDatabaseOwner>(kDatabaseProperties, Name)) return p->read(*FOwner);
    return TExtendedPropertySetQZ::GetPropertyValue(Name);
}

int32_t TEPSGDatabase::SetPropertyValue(const std::string& Name, const VARIANT& Value) {
    auto* p = FindProperty<TDatabaseOwner>(kDatabaseProperties, Name);
    // An unknown name and a read-only name are both refused without touching the owner. A writer
    // converts first, so a value that VarAlsBool or VarAlsText cannot convert raises EVariantError
    // before the database changes. Otherwise the result is kTaken.
    if (!p || !p->write) return TExtendedPropertySetQZ::SetPropertyValue(Name, Value);
    p->write(*FOwner, Value);
    return kTaken;
}

// ---- TEPSGTableDefQZ

TEPSGTableDefQZ::TEPSGTableDefQZ(TGTableDefQZ* owner) : FOwner(owner) {}

HRESULT TEPSGTableDefQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

Variant TEPSGTableDefQZ::GetPropertyValue(const std::string& Name) {
    if (auto* p = FindProperty<TGTableDefQZ>(kTableDefProperties, Name)) return p->read(*FOwner);
    return TExtendedPropertySetQZ::GetPropertyValue(Name);
}

// ---- TEPSGRecordSetQZ

TEPSGRecordSetQZ::TEPSGRecordSetQZ(TRecordSetOwner* owner) : FOwner(owner) {}

HRESULT TEPSGRecordSetQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

Variant TEPSGRecordSetQZ::GetPropertyValue(const std::string& Name) {
    if (auto* p = FindProperty<TRecordSetOwner>(kRecordSetProperties, Name)) {
        // The open check runs only for names in the table, and before the read. A closed recordset
        // therefore raises cRecordSetGeschlossen for these names, while unknown names still return
        // an empty Variant.
        FOwner->CheckNotClosed();
        return p->read(*FOwner);
    }
    return TExtendedPropertySetQZ::GetPropertyValue(Name);
}

// ---- TEPSGFieldQZ

TEPSGFieldQZ::TEPSGFieldQZ(TGFieldQZ* owner) : FOwner(owner) {}

HRESULT TEPSGFieldQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

Variant TEPSGFieldQZ::GetPropertyValue(const std::string& Name) {
    if (auto* p = FindProperty<TGFieldQZ>(kFieldProperties, Name)) return p->read(*FOwner);
    return TExtendedPropertySetQZ::GetPropertyValue(Name);
}

int32_t TEPSGFieldQZ::SetPropertyValue(const std::string& Name, const VARIANT& Value) {
    auto* p = FindProperty<TGFieldQZ>(kFieldProperties, Name);
    if (!p || !p->write) return TExtendedPropertySetQZ::SetPropertyValue(Name, Value);
    // For example, setting Cache to 0 calls SetCache(0) through Integer and returns kTaken.
    // Setting AliasedName or CSGUID is refused.
    p->write(*FOwner, Value);
    return kTaken;
}

} // namespace qz
