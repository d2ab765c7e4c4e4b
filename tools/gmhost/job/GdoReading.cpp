/*
 * Helpers over GDO collections and values. CheckGdo turns a failed HRESULT into MainJobError with
 * the data server's description. ReadFields, ForEachTableDef, FindTableDef and KeyFieldName walk
 * collections by position. OpenRecordset and StoreColumns run queries. ValueText reads one field
 * value and turns a read or print failure into a warning and a Null. FieldProperty, FieldFlag and
 * FieldFlags read a field's ExtendedPropertySet, and the name functions map type codes to text.
 */
#include "tools/gmhost/job/GdoReading.h"

#include <cctype>

#include "foundation/geom/GeometryUtilities.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/job/Output.h"
#include "tools/gmhost/job/StopControl.h"
#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

// Only failure codes raise; success codes such as S_FALSE pass through.
void CheckGdo(HRESULT hr, const std::string& what) {
    // The data server's text names what it was asked for: a class or field of the file, or one the
    // user typed.
    if (FAILED(hr)) throw MainJobError(what + ": " + ShownName(GdoErrorText(hr)));
}

namespace {

// Owns the BSTR: it is freed after conversion, so each get_Name out-value is handed straight in
// and never freed again.
std::string TakeBstr(BSTR b) {
    std::string out = ole::Utf8FromBstr(b);
    SysFreeString(b);
    return out;
}

} // namespace

// Items are read by position from 0 to Count-1, and any failing getter raises, so a partial list
// is never returned. SubType is asked only of the two geometry types; other fields keep
// FieldInfo's default.
std::vector<FieldInfo> ReadFields(gdo::GFields& fields) {
    LONG count = 0;
    CheckGdo(fields.get_Count(&count), "GFields.Count");
    std::vector<FieldInfo> out;
    for (LONG i = 0; i < count; ++i) {
        FieldInfo info;
        CheckGdo(fields.get_Item(ole::Variant::FromI4(i), info.field.out()), "GFields.Item");
        gdo::GField& f = *info.field;
        BSTR name = nullptr;
        CheckGdo(f.get_Name(&name), "GField.Name");
        info.name = TakeBstr(name);
        SHORT type = 0;
        CheckGdo(f.get_Type(&type), "GField.Type");
        info.type = type;
        LONG value = 0;
        CheckGdo(f.get_Size(&value), "GField.Size");
        info.size = value;
        CheckGdo(f.get_Attributes(&value), "GField.Attributes");
        info.attributes = value;
        if (type == gdo::GdoType::SpatialGeometry || type == gdo::GdoType::GraphicGeometry) {
            CheckGdo(f.get_SubType(&value), "GField.SubType");
            info.subType = value;
        }
        out.push_back(std::move(info));
    }
    return out;
}

// A name stays bare only when it is non-empty, does not start with a digit and holds only letters,
// digits and underscores. Otherwise it is double-quoted with inner quotes doubled: 2nd gives
// "2nd", and my"col gives "my""col". An empty name gives "".
std::string SqlName(const std::string& name) {
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (plain) return name;
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

ole::ComPtr<gdo::GRecordset> OpenRecordset(gdo::GDatabase& db, const std::string& source,
                                           const ole::Variant& spatialOp, const ole::Variant& filterBlob,
                                           const std::string& geometryField) {
    const ole::Variant missing = ole::Variant::Missing();
    // An empty geometry field name goes as Missing, so the data server picks the geometry.
    const ole::Variant geometry = geometryField.empty() ? missing : ole::Variant::FromString(geometryField);
    ole::ComPtr<gdo::GRecordset> rs;
    CheckGdo(db.raw_OpenRecordset(ole::Bstr(source).get(), missing, missing, spatialOp, filterBlob, geometry,
                                  rs.out()),
             "OpenRecordset");
    // A success code with a null recordset is still raised, so callers can dereference the result.
    if (!rs) throw MainJobError("OpenRecordset gave no recordset");
    return rs;
}

ole::Variant FieldValue(gdo::GField& field) {
    ole::Variant value;
    CheckGdo(field.get_Value(&value), "GField.Value");
    return value;
}

std::optional<std::vector<StoreColumn>> StoreColumns(gdo::GDatabase& db, const std::string& table) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : table) {
        hex += kHex[static_cast<unsigned char>(c) >> 4];
        hex += kHex[static_cast<unsigned char>(c) & 0x0F];
    }
    std::vector<StoreColumn> columns;
    try {
        const ole::ComPtr<gdo::GRecordset> rs =
            OpenRecordset(db, "SELECT p.name, p.type FROM pragma_table_info(CAST(X'" + hex + "' AS TEXT)) p");
        ole::ComPtr<gdo::GFields> gfields;
        CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
        const std::vector<FieldInfo> fields = ReadFields(*gfields);
        if (fields.size() != 2) return std::nullopt;
        ForEachRow(*rs, [&] {
            columns.push_back(
                {TextValue(FieldValue(*fields[0].field)), TextValue(FieldValue(*fields[1].field))});
        });
    } catch (const MainJobError&) {
        // Checked before the failure is read as "no columns", so a stop during the query is not
        // mistaken for a table without columns.
        ThrowIfStopped();
        return std::nullopt;
    }
    if (columns.empty()) return std::nullopt;
    return columns;
}

namespace {

// A Count that cannot be read counts as no errors, so nothing is printed.
LONG ErrorCount(gdo::GErrors& errors) {
    LONG count = 0;
    return SUCCEEDED(errors.get_Count(&count)) ? count : 0;
}

// The descriptions of Errors from index From on, each a warning after Where().
template <class W> void PrintErrorsFrom(gdo::GErrors& errors, LONG from, const W& where) {
    for (LONG i = from; i < ErrorCount(errors); ++i) {
        ole::ComPtr<gdo::GError> error;
        ole::Bstr text;
        if (SUCCEEDED(errors.get_Item(ole::Variant::FromI4(i), error.out())) && error &&
            SUCCEEDED(error->get_Description(text.out())))
            PrintError(where() + ShownName(text.utf8()));
    }
}

} // namespace

// The errors' count is taken before the read, so only the warnings this value added are printed. A
// failed read, or a print that raises anything but OutputError, becomes a warning, and the value
// is then printed as Null. For example, record 7, field Geom: "warning: record 7, field Geom:
// <description>; read as Null".
std::string ValueText(gdo::GErrors& errors, const FieldInfo& field, long record,
                      const std::function<std::string(const VARIANT&)>& print) {
    // Made only for a warning: most values have none.
    const auto where = [&] {
        return "warning: record " + std::to_string(record) + ", field " + ShownName(field.name) + ": ";
    };
    std::string why;
    {
        const LONG before = ErrorCount(errors);
        ole::Variant value;
        // Cleared so that GdoErrorText describes this get_Value and not an earlier call.
        ClearErrorInfo();
        const HRESULT hr = field.field->get_Value(&value);
        if (FAILED(hr)) {
            why = GdoErrorText(hr);
        } else {
            PrintErrorsFrom(errors, before, where);
            try {
                return print(value);
            } catch (const OutputError&) {
                throw;
            } catch (const std::exception& e) {
                why = e.what();
            }
        }
    }
    // A stop cuts the value short: that is no fault of the value.
    ThrowIfStopped();
    PrintError(where() + ShownName(why) + "; read as Null");
    return print(ole::Variant::Null());
}

// Null, Empty and any value VariantChangeType cannot turn into a string all give "", so these
// cases look alike to the caller.
std::string TextValue(const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return {};
    ole::Variant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return {};
    return ole::Utf8FromBstr(text.bstrVal);
}

namespace {

// Null when the field offers no ExtendedPropertySet extension or the extension lacks that
// interface; PropertyValue accepts the null.
ole::ComPtr<gdo::ExtendedPropertySet> PropertySet(gdo::GField& field) {
    ole::ComPtr<IDispatch> extension;
    if (FAILED(field.raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out())) || !extension)
        return {};
    ole::ComPtr<gdo::ExtendedPropertySet> properties;
    if (FAILED(extension->QueryInterface(gdo::ExtendedPropertySet::kIid, properties.outVoid()))) return {};
    return properties;
}

ole::Variant PropertyValue(gdo::ExtendedPropertySet* properties, BSTR name) {
    ole::Variant value;
    if (!properties || FAILED(properties->raw_GetPropertyValue(name, &value))) return {};
    return value;
}

// Only a VT_BOOL counts; a non-zero integer or a string "True" reads as false.
bool IsTrue(const ole::Variant& value) {
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

} // namespace

ole::Variant FieldProperty(gdo::GField& field, const std::string& name) {
    return PropertyValue(PropertySet(field).get(), ole::Bstr(name).get());
}

bool FieldFlag(gdo::GField& field, const std::string& name) {
    return IsTrue(FieldProperty(field, name));
}

// Looks up the property set once, for asking many names, where FieldFlag looks it up on each call.
FieldFlags::FieldFlags(gdo::GField& field) : properties_(PropertySet(field)) {}

bool FieldFlags::Get(const ole::Bstr& name) const {
    return IsTrue(PropertyValue(properties_.get(), name.get()));
}

// The visitor returns true to stop the walk. It gets the def by reference so that it can move it
// out, as FindTableDef does.
void ForEachTableDef(
    gdo::GDatabase& db,
    const std::function<bool(const std::string& name, ole::ComPtr<gdo::GTableDef>& def)>& visit) {
    ole::ComPtr<gdo::GTableDefs> defs;
    CheckGdo(db.get_GTableDefs(defs.out()), "GTableDefs");
    LONG count = 0;
    CheckGdo(defs->get_Count(&count), "GTableDefs.Count");
    // By position: Item by an unknown name is an error the data server reports.
    for (LONG i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GTableDef> def;
        CheckGdo(defs->get_Item(ole::Variant::FromI4(i), def.out()), "GTableDefs.Item");
        BSTR b = nullptr;
        CheckGdo(def->get_Name(&b), "GTableDef.Name");
        if (visit(TakeBstr(b), def)) return;
    }
}

// Matches names case-insensitively with AnsiSameText, and the first match wins; foundName receives
// the stored spelling. Returns null when no name matches.
ole::ComPtr<gdo::GTableDef> FindTableDef(gdo::GDatabase& db, const std::string& name,
                                         std::string* foundName) {
    ole::ComPtr<gdo::GTableDef> found;
    ForEachTableDef(db, [&](const std::string& defName, ole::ComPtr<gdo::GTableDef>& def) {
        if (!rtl::AnsiSameText(defName, name)) return false;
        if (foundName) *foundName = defName;
        found = std::move(def);
        return true;
    });
    return found;
}

// Uses the first index marked Primary and joins its fields with ", ": key fields A and B give "A,
// B". Returns empty when there is no indexes collection or no primary index; failures after that
// point raise.
std::string KeyFieldName(gdo::GTableDef& tableDef) {
    ole::ComPtr<gdo::GIndexes> indexes;
    if (FAILED(tableDef.get_GIndexes(indexes.out())) || !indexes) return {};
    LONG count = 0;
    CheckGdo(indexes->get_Count(&count), "GIndexes.Count");
    for (LONG i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GIndex> index;
        CheckGdo(indexes->get_Item(ole::Variant::FromI4(i), index.out()), "GIndexes.Item");
        VARIANT_BOOL primary = VARIANT_FALSE;
        CheckGdo(index->get_Primary(&primary), "GIndex.Primary");
        if (primary == VARIANT_FALSE) continue;
        ole::ComPtr<gdo::GFields> fields;
        CheckGdo(index->get_GFields(fields.out()), "GIndex.GFields");
        const std::vector<FieldInfo> keys = ReadFields(*fields);
        std::string names;
        for (const FieldInfo& key : keys) names += (names.empty() ? "" : ", ") + key.name;
        return names;
    }
    return {};
}

std::string GdoTypeName(int32_t type) {
    using namespace gdo::GdoType;
    switch (type) {
    case Boolean: return "Boolean";
    case Byte: return "Byte";
    case Integer: return "Integer";
    case Long: return "Long";
    case Currency: return "Currency";
    case Single: return "Single";
    case Double: return "Double";
    case Date: return "Date";
    case Text: return "Text";
    case LongBinary: return "LongBinary";
    case Memo: return "Memo";
    case Guid: return "Guid";
    case SpatialGeometry: return "SpatialGeometry";
    case GraphicGeometry: return "GraphicGeometry";
    // An unlisted code is shown by its number, e.g. "type 42".
    default: return "type " + std::to_string(type);
    }
}

std::string GeometryTypeName(int32_t gdoGeometryType) {
    switch (gdoGeometryType) {
    case GDOGeometryType::Linear: return "Linear";
    case GDOGeometryType::Areal: return "Areal";
    case GDOGeometryType::AnySpatial: return "AnySpatial";
    case GDOGeometryType::Coverage: return "Coverage";
    case GDOGeometryType::GraphicsText: return "GraphicsText";
    case GDOGeometryType::Point: return "Point";
    // Every code not listed, known or not, reads as "None".
    default: return "None";
    }
}

} // namespace qz::gmhost
