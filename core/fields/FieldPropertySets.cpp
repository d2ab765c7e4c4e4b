// The extended property sets of table definitions and fields: their owners live in this room.
#include "core/base/CompanionObjects.h"
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/base/GdoArguments.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "foundation/util/Variants_QZ.h"

namespace qz {

namespace {

using ole::Variant;

// Turns a written property value into an integer through HoleVarDaten and then VarAlsInteger. The
// Cache, Single Pass and SRID setters use it.
int32_t Integer(const VARIANT& v) {
    return VarAlsInteger(HoleVarDaten(v));
}

// An empty text reads as Null rather than as an empty string. So a field without a coordinate
// system GUID answers Null for CSGUID and GCoordSystemGUID.
Variant TextOrNull(const std::string& text) {
    return text.empty() ? Variant::Null() : Variant::FromString(text);
}

// Both table definition properties have no setter, and TEPSGTableDefQZ offers only
// GetPropertyValue, so the set can only be read. SourceTableName answers the table definition's
// own Name.
const TNamedProperty<TGTableDefQZ> kTableDefProperties[] = {
    {"Connect", [](TGTableDefQZ& t) { return Variant::FromString(t.Connect()); }, nullptr},
    {"SourceTableName", [](TGTableDefQZ& t) { return Variant::FromString(t.Name()); }, nullptr},
};

// Each entry pairs a property name with a getter and, where the property may be written, a setter;
// nullptr marks a property that can only be read. CSGUID and GCoordSystemGUID read the same GUID,
// AliasedName answers the field's current name, and Locatable is always true.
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

// ---- TEPSGTableDefQZ

TEPSGTableDefQZ::TEPSGTableDefQZ(TGTableDefQZ* owner) : FOwner(owner) {}

// A property set is made by its owner and keeps a pointer to it, so a standalone creation is
// refused.
HRESULT TEPSGTableDefQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

// ReadListed finds Name in kTableDefProperties and calls that entry's getter on the owner.
Variant TEPSGTableDefQZ::GetPropertyValue(const std::string& Name) {
    return ReadListed<TGTableDefQZ>(kTableDefProperties, FOwner, Name);
}

// ---- TEPSGFieldQZ

TEPSGFieldQZ::TEPSGFieldQZ(TGFieldQZ* owner) : FOwner(owner) {}

// The field's constructor makes this set with itself as owner, so a standalone creation is
// refused.
HRESULT TEPSGFieldQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

Variant TEPSGFieldQZ::GetPropertyValue(const std::string& Name) {
    return ReadListed<TGFieldQZ>(kFieldProperties, FOwner, Name);
}

// WriteListed finds Name in kFieldProperties and passes Value to that entry's setter. The integer
// it returns is this method's result, including for names whose entry has no setter.
int32_t TEPSGFieldQZ::SetPropertyValue(const std::string& Name, const VARIANT& Value) {
    return WriteListed<TGFieldQZ>(kFieldProperties, FOwner, Name, Value);
}

} // namespace qz
