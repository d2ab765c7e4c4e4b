/*
 * Implements the metadata service and its two property objects over a connection's GDO database.
 * Every COM entry point hands its body to HostCall under a source name, and the bodies report
 * failure by throwing. Reads go through three lazily filled caches: the alias list (type to table
 * name), the feature list and the field notes. Each is loaded once by ReadTable and dropped when
 * the connection changes or an Add call writes the table it mirrors. Writes go through
 * MetadataRows, which opens one metadata table, walks it with Find, then edits the found row or
 * appends a new one.
 */
#include "host/connections/MetadataService.h"

#include "foundation/util/StringDatei.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/values/SafeArray.h"

#include <algorithm>
#include <map>

namespace qz::host {

namespace {

// Source name passed to HostCall by every service method; the property classes pass their own.
constexpr const char* kSource = "GMService.MetadataService";

// The rows of a table the data server serves by name, as texts by column.
std::vector<std::map<std::string, ole::Variant>> ReadTable(gdo::GDatabase& db, const std::string& table,
                                                           const std::vector<std::string>& columns) {
    // Only the table name is passed to the open; its five optional arguments go as missing.
    const ole::Variant missing = ole::Variant::Missing();
    ole::ComPtr<gdo::GRecordset> rs;
    ole::OleCheck(
        db.raw_OpenRecordset(ole::Bstr(table).get(), missing, missing, missing, missing, missing, rs.out()));
    if (!rs) throw Exception("the data server gave no recordset for " + table);
    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs->get_GFields(fields.out()));
    std::map<std::string, ole::ComPtr<gdo::GField>> byName;
    for (const std::string& c : columns) {
        ole::ComPtr<gdo::GField> f;
        // A requested column the recordset lacks, or whose lookup fails, is skipped, so rows have
        // no entry for it and Text, Truth and Integer fall back to their defaults.
        if (SUCCEEDED(fields->get_Item(ole::Variant::FromString(c), f.out())) && f) byName.emplace(c, f);
    }
    std::vector<std::map<std::string, ole::Variant>> rows;
    VARIANT_BOOL eof = VARIANT_FALSE, bof = VARIANT_FALSE;
    ole::OleCheck(rs->get_EOF(&eof));
    ole::OleCheck(rs->get_BOF(&bof));
    // EOF and BOF both set means no rows, and MoveFirst is skipped on such a recordset.
    if (!(eof && bof)) {
        ole::OleCheck(rs->raw_MoveFirst());
        // EOF is re-read after each MoveNext; each row maps a column name to the field's value at
        // that row.
        for (ole::OleCheck(rs->get_EOF(&eof)); !eof; ole::OleCheck(rs->get_EOF(&eof))) {
            auto& row = rows.emplace_back();
            for (auto& [name, field] : byName) ole::OleCheck(field->get_Value(&row[name]));
            ole::OleCheck(rs->raw_MoveNext());
        }
    }
    // Close's HRESULT is ignored; the rows already read are returned either way.
    rs->raw_Close();
    return rows;
}

// A missing column gives an empty string; otherwise the value is rendered by VariantText.
std::string Text(const std::map<std::string, ole::Variant>& row, const std::string& column) {
    auto it = row.find(column);
    return it == row.end() ? std::string() : VariantText(it->second);
}

// A missing column, Null, Empty, or a value that cannot become VT_BOOL gives `otherwise`; for
// example, an absent IsFieldDisplayable yields true in FieldNotes.
bool Truth(const std::map<std::string, ole::Variant>& row, const std::string& column, bool otherwise) {
    auto it = row.find(column);
    if (it == row.end() || it->second.vt == VT_NULL || it->second.vt == VT_EMPTY) return otherwise;
    ole::Variant b;
    if (FAILED(VariantChangeType(&b, &it->second, 0, VT_BOOL))) return otherwise;
    return b.boolVal != VARIANT_FALSE;
}

// Same fallbacks as Truth, for VT_I4: a text "12" converts to 12, while a Null IndexID gives the
// default.
LONG AsLong(const ole::Variant& v, LONG otherwise) {
    if (v.vt == VT_NULL || v.vt == VT_EMPTY) return otherwise;
    ole::Variant n;
    if (FAILED(VariantChangeType(&n, &v, 0, VT_I4))) return otherwise;
    return n.lVal;
}

LONG Integer(const std::map<std::string, ole::Variant>& row, const std::string& column, LONG otherwise) {
    auto it = row.find(column);
    return it == row.end() ? otherwise : AsLong(it->second, otherwise);
}

// Builds a zero-based, one-dimensional BSTR SAFEARRAY (three names give indexes 0 to 2, an empty
// list an empty array) and only then clears what out held, so a throw before that leaves out
// untouched.
void WriteTexts(const std::vector<std::string>& texts, VARIANT* out) {
    if (!out) throw Exception("null out pointer");
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    if (!array) throw Exception("out of memory");
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        ole::Bstr b(texts[static_cast<std::size_t>(i)]);
        SafeArrayPutElement(array, &i, b.get());
    }
    VariantClear(out);
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
}

// One metadata table opened through GDO for change, its columns by name. A column the
// store does not keep reads as Empty and is not written.
class MetadataRows {
public:
    // Opens the table by name with the same missing optional arguments as ReadTable, and keeps its
    // Fields collection for column lookups.
    MetadataRows(gdo::GDatabase& db, const std::string& table) {
        const ole::Variant missing = ole::Variant::Missing();
        ole::OleCheck(db.raw_OpenRecordset(ole::Bstr(table).get(), missing, missing, missing, missing,
                                           missing, rs_.out()));
        if (!rs_) throw Exception("the data server gave no recordset for " + table);
        ole::OleCheck(rs_->get_GFields(fields_.out()));
    }
    // Closes the recordset when the object leaves scope, including during unwinding from a
    // throwing Edit or Update.
    ~MetadataRows() { rs_->raw_Close(); }
    MetadataRows(const MetadataRows&) = delete;
    MetadataRows& operator=(const MetadataRows&) = delete;

    // Reads at the current row, so callers position the cursor with Find first.
    ole::Variant Get(const char* column) {
        ole::Variant v;
        if (auto f = Field(column)) ole::OleCheck(f->get_Value(&v));
        return v;
    }
    void Set(const char* column, const ole::Variant& value) {
        if (auto f = Field(column)) ole::OleCheck(f->put_Value(value));
    }
    // True only when the column exists, its attributes can be read, and they mark auto-increment;
    // AddFieldMetadata then leaves IndexID for the store to assign.
    bool AutoNumbered(const char* column) {
        LONG attributes = 0;
        auto f = Field(column);
        return f && SUCCEEDED(f->get_Attributes(&attributes)) && gdo::IsAutoIncrAttribute(attributes);
    }

    // Moves to the first row `match` accepts; false, at the end, when there is none.
    template <class Match> bool Find(Match&& match) {
        VARIANT_BOOL eof = VARIANT_FALSE, bof = VARIANT_FALSE;
        ole::OleCheck(rs_->get_EOF(&eof));
        ole::OleCheck(rs_->get_BOF(&bof));
        // An empty table answers false without calling MoveFirst.
        if (eof && bof) return false;
        ole::OleCheck(rs_->raw_MoveFirst());
        for (ole::OleCheck(rs_->get_EOF(&eof)); !eof; ole::OleCheck(rs_->get_EOF(&eof))) {
            // Stops on the matching row and leaves the cursor there for Get, Set and Edit.
            if (match()) return true;
            ole::OleCheck(rs_->raw_MoveNext());
        }
        return false;
    }

    void Edit() { ole::OleCheck(rs_->raw_Edit()); }
    void AddNew() { ole::OleCheck(rs_->raw_AddNew()); }
    void Update() { ole::OleCheck(rs_->raw_Update()); }

private:
    // A failed lookup resets f, so Get, Set and AutoNumbered see null and skip the column.
    ole::ComPtr<gdo::GField> Field(const char* column) {
        ole::ComPtr<gdo::GField> f;
        if (FAILED(fields_->get_Item(ole::Variant::FromString(column), f.out()))) f.Reset();
        return f;
    }

    ole::ComPtr<gdo::GRecordset> rs_;
    ole::ComPtr<gdo::GFields> fields_;
};

} // namespace

// The property accessors only copy between the COM types and their members, each inside HostCall
// under the class's own source name.
HRESULT TTableProperty::get_Name(BSTR* value) {
    return HostCall("GMService.TableProperty", [&] { HandOutText(name_, value); });
}
HRESULT TTableProperty::put_Name(BSTR value) {
    return HostCall("GMService.TableProperty", [&] { name_ = ole::Utf8FromBstr(value); });
}
HRESULT TTableProperty::get_Description(BSTR* value) {
    return HostCall("GMService.TableProperty", [&] { HandOutText(description_, value); });
}
HRESULT TTableProperty::put_Description(BSTR value) {
    return HostCall("GMService.TableProperty", [&] { description_ = ole::Utf8FromBstr(value); });
}
HRESULT TTableProperty::get_GeometryType(LONG* value) {
    return HostCall("GMService.TableProperty", [&] { HandOutValue(geometryType_, value); });
}
HRESULT TTableProperty::put_GeometryType(LONG value) {
    return HostCall("GMService.TableProperty", [&] { geometryType_ = value; });
}
HRESULT TTableProperty::get_PrimaryGeometryFieldName(BSTR* value) {
    return HostCall("GMService.TableProperty", [&] { HandOutText(geometryField_, value); });
}
HRESULT TTableProperty::put_PrimaryGeometryFieldName(BSTR value) {
    return HostCall("GMService.TableProperty", [&] { geometryField_ = ole::Utf8FromBstr(value); });
}

HRESULT TFieldProperty::get_Name(BSTR* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutText(name_, value); });
}
HRESULT TFieldProperty::put_Name(BSTR value) {
    return HostCall("GMService.FieldProperty", [&] { name_ = ole::Utf8FromBstr(value); });
}
// The type has no setter on the interface; only Fill, called by GetFieldMetadata, sets it.
HRESULT TFieldProperty::get_FieldType(LONG* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutValue(type_, value); });
}
HRESULT TFieldProperty::get_Displayable(VARIANT_BOOL* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutValue(AsVariantBool(displayable_), value); });
}
HRESULT TFieldProperty::get_Key(VARIANT_BOOL* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutValue(AsVariantBool(key_), value); });
}
HRESULT TFieldProperty::put_Displayable(VARIANT_BOOL value) {
    return HostCall("GMService.FieldProperty", [&] { displayable_ = value != VARIANT_FALSE; });
}
HRESULT TFieldProperty::put_Key(VARIANT_BOOL value) {
    return HostCall("GMService.FieldProperty", [&] { key_ = value != VARIANT_FALSE; });
}
HRESULT TFieldProperty::get_PrimaryGeometryFlag(VARIANT_BOOL* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutValue(AsVariantBool(primaryGeometry_), value); });
}
HRESULT TFieldProperty::put_PrimaryGeometryFlag(VARIANT_BOOL value) {
    return HostCall("GMService.FieldProperty", [&] { primaryGeometry_ = value != VARIANT_FALSE; });
}
HRESULT TFieldProperty::get_Format(BSTR* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutText(format_, value); });
}
HRESULT TFieldProperty::put_Format(BSTR value) {
    return HostCall("GMService.FieldProperty", [&] { format_ = ole::Utf8FromBstr(value); });
}

// Resolved on every call: a null connection, or a Database answer that is not a GDatabase, throws.
ole::ComPtr<gdo::GDatabase> TMetadataService::Database() const {
    auto connection = connection_.As<gmapi::DGMConnection>();
    if (!connection) throw Exception("the metadata service has no connection");
    ole::ComPtr<IDispatch> db;
    ole::OleCheck(connection->get_Database(db.out()));
    auto gdb = db.As<gdo::GDatabase>();
    if (!gdb) throw Exception("the connection is not open");
    return gdb;
}

// Alias rows are read once per connection; types compare without letter case and the first
// matching row wins, so "ingrfeatures" finds the INGRFeatures row.
std::optional<std::string> TMetadataService::FindMetadataTable(const std::string& type) {
    if (!aliases_) {
        ole::ComPtr<gdo::GDatabase> db = Database();
        ole::Bstr aliasTable;
        ole::OleCheck(db->get_GAliasTable(aliasTable.out()));
        if (aliasTable.utf8().empty()) throw Exception("the data server names no GAliasTable");
        aliases_.emplace();
        for (const auto& row : ReadTable(*db, aliasTable.utf8(), {"TableType", "TableName"}))
            aliases_->emplace_back(Text(row, "TableType"), Text(row, "TableName"));
    }
    for (const auto& [t, table] : *aliases_)
        if (IstGleichOhneCase(t, type)) return table;
    return std::nullopt;
}

// Throws for a type the aliases lack, while HasMetadataTable answers false instead; both fill the
// alias cache on first use.
std::string TMetadataService::MetadataTable(const std::string& type) {
    if (auto table = FindMetadataTable(type)) return *table;
    throw Exception("the data server's metadata has no " + type + " table");
}

bool TMetadataService::HasMetadataTable(const std::string& type) {
    return FindMetadataTable(type).has_value();
}

// The field of TableName as its table definition has it; the service's error when the
// table or the field is not there.
ole::ComPtr<gdo::GField> TMetadataService::TableField(const std::string& name) {
    ole::ComPtr<gdo::GTableDefs> defs;
    ole::OleCheck(Database()->get_GTableDefs(defs.out()));
    ole::ComPtr<gdo::GTableDef> def;
    // Looked up in the table definitions, not the metadata, so a table with no metadata rows still
    // resolves.
    if (FAILED(defs->get_Item(ole::Variant::FromString(tableName_), def.out())) || !def)
        throw Exception("no table \"" + tableName_ + "\" in the connection");
    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(def->get_GFields(fields.out()));
    ole::ComPtr<gdo::GField> field;
    if (FAILED(fields->get_Item(ole::Variant::FromString(name), field.out())) || !field)
        throw Exception("no field \"" + name + "\" in \"" + tableName_ + "\"");
    return field;
}

// GeometryType falls back to -1 when its cell is absent, Null or not numeric; the list keeps the
// metadata table's row order, which GetTables returns.
const std::vector<TMetadataService::Feature>& TMetadataService::Features() {
    if (!features_) {
        std::vector<Feature> list;
        for (const auto& row :
             ReadTable(*Database(), MetadataTable("INGRFeatures"),
                       {"FeatureName", "GeometryType", "PrimaryGeometryFieldName", "FeatureDescription"}))
            list.push_back({Text(row, "FeatureName"), Text(row, "FeatureDescription"),
                            Text(row, "PrimaryGeometryFieldName"), Integer(row, "GeometryType", -1)});
        features_ = std::move(list);
    }
    return *features_;
}

// Joins three tables by IndexID: attribute properties give key, displayable and format; geometry
// properties, when the store has them, add the primary flag; the field lookup gives feature and
// field names. A lookup row whose IndexID no properties row describes is dropped.
const std::vector<TMetadataService::FieldNote>& TMetadataService::FieldNotes() {
    if (!fieldNotes_) {
        ole::ComPtr<gdo::GDatabase> db = Database();
        std::map<LONG, FieldNote> described; // by IndexID
        for (const auto& row : ReadTable(*db, MetadataTable("INGRAttributeProperties"),
                                         {"IndexID", "IsKeyField", "IsFieldDisplayable", "FieldFormat"})) {
            // operator[] merges rows with the same IndexID into one note, with the later row's
            // values winning; an unreadable IndexID lands under -1.
            FieldNote& note = described[Integer(row, "IndexID", -1)];
            note.key = Truth(row, "IsKeyField", false);
            note.displayable = Truth(row, "IsFieldDisplayable", true);
            note.format = Text(row, "FieldFormat");
        }
        // A geometry row with no attribute row creates a note with the defaults: no key,
        // displayable, empty format.
        if (HasMetadataTable("INGRGeometryProperties"))
            for (const auto& row :
                 ReadTable(*db, MetadataTable("INGRGeometryProperties"), {"IndexID", "PrimaryGeometryFlag"}))
                described[Integer(row, "IndexID", -1)].primaryGeometry =
                    Truth(row, "PrimaryGeometryFlag", false);
        std::vector<FieldNote> notes;
        for (const auto& row :
             ReadTable(*db, MetadataTable("INGRFieldLookup"), {"IndexID", "FeatureName", "FieldName"})) {
            auto it = described.find(Integer(row, "IndexID", -1));
            if (it == described.end()) continue;
            FieldNote note = it->second;
            note.feature = Text(row, "FeatureName");
            note.field = Text(row, "FieldName");
            notes.push_back(std::move(note));
        }
        fieldNotes_ = std::move(notes);
    }
    return *fieldNotes_;
}

HRESULT TMetadataService::get_Connection(IDispatch** connection) {
    return HostCall(kSource, [&] { HandOut(connection_, connection); });
}
// Clears all three caches so the next read comes from the new connection's metadata; a null
// connection is accepted and only fails at the next Database call.
HRESULT TMetadataService::putref_Connection(IDispatch* connection) {
    return HostCall(kSource, [&] {
        connection_ = ole::ComPtr<IDispatch>(connection);
        aliases_.reset();
        features_.reset();
        fieldNotes_.reset();
    });
}
HRESULT TMetadataService::get_TableName(BSTR* value) {
    return HostCall(kSource, [&] { HandOutText(tableName_, value); });
}
HRESULT TMetadataService::put_TableName(BSTR value) {
    return HostCall(kSource, [&] { tableName_ = ole::Utf8FromBstr(value); });
}

// The kind argument is not read; the names come from the cached feature list.
HRESULT TMetadataService::raw_GetTables(VARIANT*, VARIANT* names) {
    return HostCall(kSource, [&] {
        std::vector<std::string> list;
        for (const Feature& f : Features()) list.push_back(f.name);
        WriteTexts(list, names);
    });
}

// Matches TableName exactly, letter case included, unlike the other lookups; the first matching
// feature fills the property, and a miss throws.
HRESULT TMetadataService::raw_GetTableMetadata(IDispatch* tableProperty) {
    return HostCall(kSource, [&] {
        auto property = ole::QueryOrThrow<gmapi::DGMTableProperty>(tableProperty, "not a table property");
        for (const Feature& f : Features()) {
            if (f.name != tableName_) continue;
            ole::OleCheck(property->put_Name(ole::Bstr(f.name).get()));
            ole::OleCheck(property->put_Description(ole::Bstr(f.description).get()));
            ole::OleCheck(property->put_GeometryType(f.geometryType));
            ole::OleCheck(property->put_PrimaryGeometryFieldName(ole::Bstr(f.geometryField).get()));
            return;
        }
        throw Exception("no feature class \"" + tableName_ + "\" in the metadata");
    });
}

// Lists the fields from the table definition, in its order, not from the metadata; a failing table
// lookup throws through OleCheck.
HRESULT TMetadataService::raw_GetFields(VARIANT*, VARIANT* names) {
    return HostCall(kSource, [&] {
        ole::ComPtr<gdo::GTableDefs> defs;
        ole::OleCheck(Database()->get_GTableDefs(defs.out()));
        ole::ComPtr<gdo::GTableDef> def;
        ole::OleCheck(defs->get_Item(ole::Variant::FromString(tableName_), def.out()));
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(def->get_GFields(fields.out()));
        LONG n = 0;
        ole::OleCheck(fields->get_Count(&n));
        std::vector<std::string> list;
        for (LONG i = 0; i < n; ++i) {
            ole::ComPtr<gdo::GField> field;
            ole::OleCheck(fields->get_Item(ole::Variant::FromI4(i), field.out()));
            ole::Bstr name;
            ole::OleCheck(field->get_Name(name.out()));
            list.push_back(name.utf8());
        }
        WriteTexts(list, names);
    });
}

// The field must exist in TableName's definition; a field with no note gets the FieldNote
// defaults: no key, displayable, not primary, empty format.
HRESULT TMetadataService::raw_GetFieldMetadata(IDispatch* fieldProperty) {
    return HostCall(kSource, [&] {
        auto property = ole::QueryOrThrow<gmapi::DGMFieldProperty>(fieldProperty, "not a field property");
        ole::Bstr name;
        ole::OleCheck(property->get_Name(name.out()));
        ole::ComPtr<gdo::GField> field = TableField(name.utf8());
        SHORT type = 0;
        ole::OleCheck(field->get_Type(&type));
        FieldNote found;
        for (const FieldNote& note : FieldNotes()) {
            if (IstGleichOhneCase(note.feature, tableName_) && IstGleichOhneCase(note.field, name.utf8())) {
                found = note;
                break;
            }
        }
        // Only the host's own property objects are filled: the interface sets no FieldType.
        auto* own = dynamic_cast<TFieldProperty*>(property.get());
        if (!own) throw Exception("the field property is not the host's");
        // Runs before the put calls; the GDO SHORT type code is widened to LONG.
        own->Fill(type);
        ole::OleCheck(property->put_Key(AsVariantBool(found.key)));
        ole::OleCheck(property->put_Displayable(AsVariantBool(found.displayable)));
        ole::OleCheck(property->put_PrimaryGeometryFlag(AsVariantBool(found.primaryGeometry)));
        ole::OleCheck(property->put_Format(ole::Bstr(found.format).get()));
    });
}

// The feature-class row of the metadata, added or brought up to date: named by the
// property's Name, or by the service's TableName when the property leaves its Name empty.
HRESULT TMetadataService::raw_AddTableMetadata(IDispatch* tableProperty) {
    return HostCall(kSource, [&] {
        auto property = ole::QueryOrThrow<gmapi::DGMTableProperty>(tableProperty, "not a table property");
        ole::Bstr name, description, geometryField;
        LONG geometryType = -1;
        ole::OleCheck(property->get_Name(name.out()));
        ole::OleCheck(property->get_Description(description.out()));
        ole::OleCheck(property->get_GeometryType(&geometryType));
        ole::OleCheck(property->get_PrimaryGeometryFieldName(geometryField.out()));
        // For example, an empty Name with TableName "Roads" writes the Roads row; if both are
        // empty, the call throws.
        const std::string feature = name.utf8().empty() ? tableName_ : name.utf8();
        if (feature.empty()) throw Exception("AddTableMetadata: the table has no name");

        ole::ComPtr<gdo::GDatabase> db = Database();
        MetadataRows rows(*db, MetadataTable("INGRFeatures"));
        // Names compare without letter case, so "roads" updates an existing "Roads" row and keeps
        // that row's spelling, because FeatureName is only set on a new row.
        const bool found =
            rows.Find([&] { return IstGleichOhneCase(VariantText(rows.Get("FeatureName")), feature); });
        if (found) {
            rows.Edit();
        } else {
            rows.AddNew();
            rows.Set("FeatureName", ole::Variant::FromString(feature));
        }
        // These three are written on both paths, so an existing row's values are replaced, not
        // merged.
        rows.Set("GeometryType", ole::Variant::FromI4(geometryType));
        rows.Set("PrimaryGeometryFieldName", ole::Variant::FromString(geometryField.utf8()));
        rows.Set("FeatureDescription", ole::Variant::FromString(description.utf8()));
        rows.Update();
        // Only the feature cache mirrors INGRFeatures, so the aliases and field notes are kept.
        features_.reset();
    });
}

// A field's row in the field lookup, and its row in the geometry properties (a spatial
// field) or the attribute properties (any other), each added or brought up to date. The
// field must be one of TableName's: its type, geometry type and coordinate system come from
// the table definition. A store whose metadata has no table for the description keeps none:
// the call succeeds and writes nothing.
HRESULT TMetadataService::raw_AddFieldMetadata(IDispatch* fieldProperty) {
    return HostCall(kSource, [&] {
        auto property = ole::QueryOrThrow<gmapi::DGMFieldProperty>(fieldProperty, "not a field property");
        ole::Bstr name, format;
        VARIANT_BOOL key = VARIANT_FALSE, displayable = VARIANT_FALSE, primary = VARIANT_FALSE;
        ole::OleCheck(property->get_Name(name.out()));
        ole::OleCheck(property->get_Key(&key));
        ole::OleCheck(property->get_Displayable(&displayable));
        ole::OleCheck(property->get_PrimaryGeometryFlag(&primary));
        ole::OleCheck(property->get_Format(format.out()));
        if (tableName_.empty()) throw Exception("AddFieldMetadata: the service has no TableName");

        ole::ComPtr<gdo::GField> field = TableField(name.utf8());
        ole::Bstr fieldName;
        ole::OleCheck(field->get_Name(fieldName.out()));
        SHORT type = 0;
        ole::OleCheck(field->get_Type(&type));
        // Only the two geometry GDO types count as spatial, and the primary flag is refused on any
        // other type.
        const bool spatial = type == gdo::GdoType::SpatialGeometry || type == gdo::GdoType::GraphicGeometry;
        if (primary != VARIANT_FALSE && !spatial)
            throw Exception("AddFieldMetadata: \"" + fieldName.utf8() + "\" is no geometry field");
        const std::string propertiesType = spatial ? "INGRGeometryProperties" : "INGRAttributeProperties";
        // A store whose metadata keeps no such description has nothing to add to.
        if (!HasMetadataTable("INGRFieldLookup") || !HasMetadataTable(propertiesType)) return;

        ole::ComPtr<gdo::GDatabase> db = Database();
        LONG indexId = -1;
        {
            MetadataRows lookup(*db, MetadataTable("INGRFieldLookup"));
            const auto same = [&] {
                return IstGleichOhneCase(VariantText(lookup.Get("FeatureName")), tableName_) &&
                       IstGleichOhneCase(VariantText(lookup.Get("FieldName")), fieldName.utf8());
            };
            // This first Find never matches; it walks every row for the largest IndexID, counting
            // non-numeric ones as 0, so IDs 3, 7 and 5 give 7 and a new row gets 8.
            LONG highest = 0;
            lookup.Find([&] {
                highest = std::max(highest, AsLong(lookup.Get("IndexID"), 0));
                return false;
            });
            if (!lookup.Find(same)) {
                lookup.AddNew();
                // An auto-numbered IndexID is left for the store to fill on Update.
                if (!lookup.AutoNumbered("IndexID")) lookup.Set("IndexID", ole::Variant::FromI4(highest + 1));
                lookup.Set("FeatureName", ole::Variant::FromString(tableName_));
                lookup.Set("FieldName", ole::Variant::FromString(fieldName.utf8()));
                lookup.Update();
                // The table is searched again after Update to put the cursor on the saved row, so
                // its IndexID can be read, including one the store assigned.
                if (!lookup.Find(same)) throw Exception("the field lookup did not keep " + fieldName.utf8());
            }
            indexId = AsLong(lookup.Get("IndexID"), -1);
        }
        // -1 here means the lookup row's IndexID was Null or not numeric.
        if (indexId < 0) throw Exception("the field lookup gave " + fieldName.utf8() + " no IndexID");

        MetadataRows rows(*db, MetadataTable(propertiesType));
        // A properties row is matched by IndexID alone, and a new one gets the lookup's IndexID so
        // that FieldNotes can join the two.
        if (rows.Find([&] { return AsLong(rows.Get("IndexID"), -1) == indexId; })) {
            rows.Edit();
        } else {
            rows.AddNew();
            rows.Set("IndexID", ole::Variant::FromI4(indexId));
        }
        // Geometry type and coordinate system come from the table definition's field; only the
        // primary flag comes from the caller.
        if (spatial) {
            LONG geometryType = 0;
            ole::Variant guid;
            ole::OleCheck(field->get_SubType(&geometryType));
            ole::OleCheck(field->get_CoordSystemGUID(&guid));
            rows.Set("PrimaryGeometryFlag", ole::Variant::FromBool(primary != VARIANT_FALSE));
            rows.Set("GeometryType", ole::Variant::FromI4(geometryType));
            rows.Set("GCoordSystemGUID", guid);
        } else {
            rows.Set("IsKeyField", ole::Variant::FromBool(key != VARIANT_FALSE));
            rows.Set("IsFieldDisplayable", ole::Variant::FromBool(displayable != VARIANT_FALSE));
            rows.Set("FieldFormat", ole::Variant::FromString(format.utf8()));
            // FieldType stores the definition field's GDO type code, not anything from the
            // property.
            rows.Set("FieldType", ole::Variant::FromI4(type));
        }
        rows.Update();
        // Field notes are dropped so GetFieldMetadata reads the new row, while the alias and
        // feature caches stay valid.
        fieldNotes_.reset();
    });
}

} // namespace qz::host
