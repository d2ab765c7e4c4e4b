#pragma once
// Reading through GDO as a client does: a recordset opened by the database, its fields by
// position, its rows first to last, and the properties the main job prints. Every failed
// call raises MainJobError with the data server's own message.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

namespace qz::gmhost {

// Raises MainJobError "<what>: <the data server's message>" for a failed HRESULT.
void CheckGdo(HRESULT hr, const std::string& what);

// One field of a recordset or table definition, as the main job needs it.
struct FieldInfo {
    std::string name;
    int32_t type = 0;    // GdoType
    int32_t size = 0;    // GField.Size
    int32_t subType = 0; // the geometry type of a geometry field
    int32_t attributes = 0;
    ole::ComPtr<gdo::GField> field;
};

std::vector<FieldInfo> ReadFields(gdo::GFields& fields);

// The name of a table in a GDO request: as it is when it is a plain SQL name (the data
// server quotes it for its store), else in double quotes with quotes doubled.
std::string SqlName(const std::string& name);

// The database's recordset over Source (a table name or a SELECT); a spatial filter when
// FilterBlob is not empty.
ole::ComPtr<gdo::GRecordset> OpenRecordset(gdo::GDatabase& db, const std::string& source,
                                           const ole::Variant& spatialOp = ole::Variant::Missing(),
                                           const ole::Variant& filterBlob = ole::Variant::Missing(),
                                           const std::string& geometryField = {});

// Calls Row for every record from the first; Row reads the recordset's fields. A Row that
// answers a bool ends the walk with false, before the recordset moves on.
template <class F> void ForEachRow(gdo::GRecordset& rs, F&& row) {
    VARIANT_BOOL eof = VARIANT_FALSE;
    CheckGdo(rs.get_EOF(&eof), "EOF");
    if (eof == VARIANT_FALSE) CheckGdo(rs.raw_MoveFirst(), "MoveFirst");
    for (;;) {
        CheckGdo(rs.get_EOF(&eof), "EOF");
        if (eof != VARIANT_FALSE) return;
        if constexpr (std::is_same_v<std::invoke_result_t<F&>, bool>) {
            if (!row()) return;
        } else {
            row();
        }
        CheckGdo(rs.raw_MoveNext(), "MoveNext");
    }
}

ole::Variant FieldValue(gdo::GField& field);

// A column as the store declares it.
struct StoreColumn {
    std::string name;
    std::string type; // the declared type, "" for none
};

// A table's columns in the store's order, as SQLite's catalogue gives them through the data
// server, with the columns it serves no field for; nullopt when the store does not answer (a
// store other than SQLite's). The name goes into the request as hex, so no character of it
// is read as SQL.
std::optional<std::vector<StoreColumn>> StoreColumns(gdo::GDatabase& db, const std::string& table);

// The text of one value of the current record, as Print makes it from the field's value. A
// value that cannot be read (the data server refuses it, or Print finds it no value of the
// field's type) is printed as Null instead, with a warning on standard error naming the
// record and the field; so is every warning the data server adds to Errors while it reads
// the value. The records after it read as usual.
std::string ValueText(gdo::GErrors& errors, const FieldInfo& field, long record,
                      const std::function<std::string(const VARIANT&)>& print);
std::string TextValue(const VARIANT& value); // a text of a metadata row; "" for Null

// The extended property of a field; Empty when the data server has no such property.
ole::Variant FieldProperty(gdo::GField& field, const std::string& name);
// A true/false extended property of a field; false when the data server has none.
bool FieldFlag(gdo::GField& field, const std::string& name);

// A field's true/false extended properties, the property set looked up once: the values are
// the data server's for the field's current value, read anew at each Get.
class FieldFlags {
public:
    explicit FieldFlags(gdo::GField& field);
    // The property's value; false when the data server has no such property.
    bool Get(const ole::Bstr& name) const;

private:
    ole::ComPtr<gdo::ExtendedPropertySet> properties_;
};

// Each table definition of the database in the data server's order, with its name, until
// `visit` answers true.
void ForEachTableDef(
    gdo::GDatabase& db,
    const std::function<bool(const std::string& name, ole::ComPtr<gdo::GTableDef>& def)>& visit);

// The table definition of a feature class, its name matched without regard to letter case
// as SQLite matches table names; null when the database has none of that name. FoundName
// receives the definition's own spelling.
ole::ComPtr<gdo::GTableDef> FindTableDef(gdo::GDatabase& db, const std::string& name,
                                         std::string* foundName = nullptr);

// The name of the key field: the primary index's first field, "" when there is none.
std::string KeyFieldName(gdo::GTableDef& tableDef);

// "Boolean", "Long", "Text", "SpatialGeometry", ... for a GdoType.
std::string GdoTypeName(int32_t type);
// "Point", "Linear", "Areal", "AnySpatial", ... for a GDO geometry type.
std::string GeometryTypeName(int32_t gdoGeometryType);

} // namespace qz::gmhost
