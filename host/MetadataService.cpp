/*
 * Serves a data server's feature metadata over COM: TMetadataService reads tables through its
 * connection's GDatabase, and TTableProperty and TFieldProperty carry the values to callers. The
 * metadata tables are found by type through the GAliasTable, whose rows MetadataTable reads on
 * first use; Features and FieldNotes cache their tables the same way. putref_Connection drops all
 * three caches, and raw_AddTableMetadata drops the feature cache after writing, so the next read
 * sees the change. Every COM method runs its body through HostCall with a source name.
 */
#include "host/MetadataService.h"

#include "foundation/util/StringDatei.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/SafeArray.h"

#include <map>

namespace qz::host {

namespace {

constexpr const char* kSource = "GMService.MetadataService";

// The rows of a table the data server serves by name, as texts by column.
std::vector<std::map<std::string, ole::Variant>> ReadTable(gdo::GDatabase& db, const std::string& table,
                                                           const std::vector<std::string>& columns) {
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
        // A column the recordset lacks is left out of byName, so its rows have no entry and Text,
        // Truth and Integer give their fallbacks.
        if (SUCCEEDED(fields->get_Item(ole::Variant::FromString(c), f.out())) && f) byName.emplace(c, f);
    }
    std::vector<std::map<std::string, ole::Variant>> rows;
    VARIANT_BOOL eof = VARIANT_FALSE, bof = VARIANT_FALSE;
    ole::OleCheck(rs->get_EOF(&eof));
    ole::OleCheck(rs->get_BOF(&bof));
    // EOF and BOF both true means an empty recordset; MoveFirst is skipped and no rows come back.
    if (!(eof && bof)) {
        ole::OleCheck(rs->raw_MoveFirst());
        // EOF is read again after each MoveNext, so the loop ends one step past the last row.
        for (ole::OleCheck(rs->get_EOF(&eof)); !eof; ole::OleCheck(rs->get_EOF(&eof))) {
            auto& row = rows.emplace_back();
            // row[name] creates the entry, and get_Value fills it.
            for (auto& [name, field] : byName) ole::OleCheck(field->get_Value(&row[name]));
            ole::OleCheck(rs->raw_MoveNext());
        }
    }
    rs->raw_Close();
    return rows;
}

// A column absent from the row gives an empty string.
std::string Text(const std::map<std::string, ole::Variant>& row, const std::string& column) {
    auto it = row.find(column);
    return it == row.end() ? std::string() : VariantText(it->second);
}

// Null, empty and unconvertible values give otherwise; an integer 0 gives false and 5 gives true
// through VariantChangeType.
bool Truth(const std::map<std::string, ole::Variant>& row, const std::string& column, bool otherwise) {
    auto it = row.find(column);
    if (it == row.end() || it->second.vt == VT_NULL || it->second.vt == VT_EMPTY) return otherwise;
    ole::Variant b;
    if (FAILED(VariantChangeType(&b, &it->second, 0, VT_BOOL))) return otherwise;
    return b.boolVal != VARIANT_FALSE;
}

// A text "12" converts to 12; "abc" fails the conversion and gives otherwise.
LONG Integer(const std::map<std::string, ole::Variant>& row, const std::string& column, LONG otherwise) {
    auto it = row.find(column);
    if (it == row.end() || it->second.vt == VT_NULL || it->second.vt == VT_EMPTY) return otherwise;
    ole::Variant n;
    if (FAILED(VariantChangeType(&n, &it->second, 0, VT_I4))) return otherwise;
    return n.lVal;
}

void WriteTexts(const std::vector<std::string>& texts, VARIANT* out) {
    if (!out) throw Exception("null out pointer");
    // A zero-based vector of BSTRs; an empty list gives an array of length zero.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    if (!array) throw Exception("out of memory");
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        ole::Bstr b(texts[static_cast<std::size_t>(i)]);
        // SafeArrayPutElement stores its own copy of the BSTR, so b can free its string at the end
        // of the step.
        SafeArrayPutElement(array, &i, b.get());
    }
    // Whatever out held before is released before the array is stored in it.
    VariantClear(out);
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
}

// Throws "not a <what>" when the object does not give interface T.
template <class T> ole::ComPtr<T> Need(IDispatch* object, const char* what) {
    auto p = ole::ComPtr<IDispatch>(object).As<T>();
    if (!p) throw Exception(std::string("not a ") + what);
    return p;
}

} // namespace

// The table property keeps its texts as UTF-8 and hands them out as BSTRs; both getters and
// setters are offered, so the service and callers can fill it either way.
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

// The field property offers setters only for Name; its type and its key and displayable flags come
// in through Fill from raw_GetFieldMetadata.
HRESULT TFieldProperty::get_Name(BSTR* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutText(name_, value); });
}
HRESULT TFieldProperty::put_Name(BSTR value) {
    return HostCall("GMService.FieldProperty", [&] { name_ = ole::Utf8FromBstr(value); });
}
HRESULT TFieldProperty::get_FieldType(LONG* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutValue(type_, value); });
}
HRESULT TFieldProperty::get_Displayable(VARIANT_BOOL* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutValue(AsVariantBool(displayable_), value); });
}
HRESULT TFieldProperty::get_Key(VARIANT_BOOL* value) {
    return HostCall("GMService.FieldProperty", [&] { HandOutValue(AsVariantBool(key_), value); });
}

// Asked afresh on each call: the connection must be a DGMConnection whose Database gives a
// GDatabase, else it throws.
ole::ComPtr<gdo::GDatabase> TMetadataService::Database() const {
    auto connection = connection_.As<gmapi::DGMConnection>();
    if (!connection) throw Exception("the metadata service has no connection");
    ole::ComPtr<IDispatch> db;
    ole::OleCheck(connection->get_Database(db.out()));
    auto gdb = db.As<gdo::GDatabase>();
    if (!gdb) throw Exception("the connection is not open");
    return gdb;
}

std::string TMetadataService::MetadataTable(const std::string& type) {
    if (!aliases_) {
        ole::ComPtr<gdo::GDatabase> db = Database();
        ole::Bstr aliasTable;
        ole::OleCheck(db->get_GAliasTable(aliasTable.out()));
        // The check runs before aliases_ is set, so a failure here is retried on the next call.
        if (aliasTable.utf8().empty()) throw Exception("the data server names no GAliasTable");
        aliases_.emplace();
        for (const auto& row : ReadTable(*db, aliasTable.utf8(), {"TableType", "TableName"}))
            aliases_->emplace_back(Text(row, "TableType"), Text(row, "TableName"));
    }
    // The type is matched ignoring case and the first matching row wins, so "INGRFeatures" finds a
    // row typed "ingrfeatures".
    for (const auto& [t, table] : *aliases_)
        if (IstGleichOhneCase(t, type)) return table;
    throw Exception("the data server's metadata has no " + type + " table");
}

const std::vector<TMetadataService::Feature>& TMetadataService::Features() {
    if (!features_) {
        std::vector<Feature> list;
        for (const auto& row :
             ReadTable(*Database(), MetadataTable("INGRFeatures"),
                       {"FeatureName", "GeometryType", "PrimaryGeometryFieldName", "FeatureDescription"}))
            list.push_back({Text(row, "FeatureName"), Text(row, "FeatureDescription"),
                            Text(row, "PrimaryGeometryFieldName"), Integer(row, "GeometryType", -1)});
        // The cache is set only after the whole table was read, so a throw leaves it unset and the
        // next call reads again.
        features_ = std::move(list);
    }
    return *features_;
}

const std::vector<TMetadataService::FieldNote>& TMetadataService::FieldNotes() {
    if (!fieldNotes_) {
        ole::ComPtr<gdo::GDatabase> db = Database();
        // Defaults are key false and displayable true; rows with the same IndexID overwrite, so
        // the last one read wins.
        std::map<LONG, std::pair<bool, bool>> attributes; // IndexID: key, displayable
        for (const auto& row : ReadTable(*db, MetadataTable("INGRAttributeProperties"),
                                         {"IndexID", "IsKeyField", "IsFieldDisplayable"}))
            attributes[Integer(row, "IndexID", -1)] = {Truth(row, "IsKeyField", false),
                                                       Truth(row, "IsFieldDisplayable", true)};
        std::vector<FieldNote> notes;
        for (const auto& row :
             ReadTable(*db, MetadataTable("INGRFieldLookup"), {"IndexID", "FeatureName", "FieldName"})) {
            auto it = attributes.find(Integer(row, "IndexID", -1));
            // Lookup rows whose IndexID has no attribute row give no note.
            if (it == attributes.end()) continue;
            notes.push_back(
                {Text(row, "FeatureName"), Text(row, "FieldName"), it->second.first, it->second.second});
        }
        fieldNotes_ = std::move(notes);
    }
    return *fieldNotes_;
}

HRESULT TMetadataService::get_Connection(IDispatch** connection) {
    return HostCall(kSource, [&] { HandOut(connection_, connection); });
}
HRESULT TMetadataService::putref_Connection(IDispatch* connection) {
    return HostCall(kSource, [&] {
        connection_ = ole::ComPtr<IDispatch>(connection);
        // The cached tables belong to the old connection's database, so all three are dropped.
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

// The first argument is not used; names come in the order of the feature table.
HRESULT TMetadataService::raw_GetTables(VARIANT*, VARIANT* names) {
    return HostCall(kSource, [&] {
        std::vector<std::string> list;
        for (const Feature& f : Features()) list.push_back(f.name);
        WriteTexts(list, names);
    });
}

HRESULT TMetadataService::raw_GetTableMetadata(IDispatch* tableProperty) {
    return HostCall(kSource, [&] {
        auto property = Need<gmapi::DGMTableProperty>(tableProperty, "table property");
        for (const Feature& f : Features()) {
            // The name must match tableName_ exactly, letter case included.
            if (f.name != tableName_) continue;
            ole::OleCheck(property->put_Name(ole::Bstr(f.name).get()));
            ole::OleCheck(property->put_Description(ole::Bstr(f.description).get()));
            ole::OleCheck(property->put_GeometryType(f.geometryType));
            ole::OleCheck(property->put_PrimaryGeometryFieldName(ole::Bstr(f.geometryField).get()));
            return;
        }
        // Reached when no feature row has that name.
        throw Exception("no feature class \"" + tableName_ + "\" in the metadata");
    });
}

HRESULT TMetadataService::raw_GetFields(VARIANT*, VARIANT* names) {
    return HostCall(kSource, [&] {
        ole::ComPtr<gdo::GTableDefs> defs;
        ole::OleCheck(Database()->get_GTableDefs(defs.out()));
        ole::ComPtr<gdo::GTableDef> def;
        // The fields come from the table definition named by TableName, in index order.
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

HRESULT TMetadataService::raw_GetFieldMetadata(IDispatch* fieldProperty) {
    return HostCall(kSource, [&] {
        ole::ComPtr<IDispatch> p(fieldProperty);
        auto property = Need<gmapi::DGMFieldProperty>(fieldProperty, "field property");
        ole::Bstr name;
        ole::OleCheck(property->get_Name(name.out()));
        ole::ComPtr<gdo::GTableDefs> defs;
        ole::OleCheck(Database()->get_GTableDefs(defs.out()));
        ole::ComPtr<gdo::GTableDef> def;
        ole::OleCheck(defs->get_Item(ole::Variant::FromString(tableName_), def.out()));
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(def->get_GFields(fields.out()));
        ole::ComPtr<gdo::GField> field;
        // The field is found by the Name the caller set on the property.
        ole::OleCheck(fields->get_Item(ole::Variant::FromString(name.utf8()), field.out()));
        SHORT type = 0;
        ole::OleCheck(field->get_Type(&type));
        bool key = false, displayable = true;
        for (const FieldNote& note : FieldNotes()) {
            // The feature name must match exactly, the field name ignoring case; with no note the
            // defaults key false and displayable true stay.
            if (note.feature == tableName_ && IstGleichOhneCase(note.field, name.utf8())) {
                key = note.key;
                displayable = note.displayable;
                break;
            }
        }
        // Only the host's own property objects are filled: the interface has no setters.
        auto* own = dynamic_cast<TFieldProperty*>(property.get());
        if (!own) throw Exception("the field property is not the host's");
        // Fill takes the type and flags this method derived above.
        own->Fill(type, displayable, key);
    });
}

// The feature-class row of the metadata, added or brought up to date: named by the
// property's Name, or by the service's TableName when the property leaves its Name empty.
HRESULT TMetadataService::raw_AddTableMetadata(IDispatch* tableProperty) {
    return HostCall(kSource, [&] {
        auto property = Need<gmapi::DGMTableProperty>(tableProperty, "table property");
        ole::Bstr name, description, geometryField;
        LONG geometryType = -1;
        ole::OleCheck(property->get_Name(name.out()));
        ole::OleCheck(property->get_Description(description.out()));
        ole::OleCheck(property->get_GeometryType(&geometryType));
        ole::OleCheck(property->get_PrimaryGeometryFieldName(geometryField.out()));
        // Example: Name "" with TableName "Roads" gives "Roads"; both empty throws next.
        const std::string feature = name.utf8().empty() ? tableName_ : name.utf8();
        if (feature.empty()) throw Exception("AddTableMetadata: the table has no name");

        ole::ComPtr<gdo::GDatabase> db = Database();
        const ole::Variant missing = ole::Variant::Missing();
        ole::ComPtr<gdo::GRecordset> rs;
        ole::OleCheck(db->raw_OpenRecordset(ole::Bstr(MetadataTable("INGRFeatures")).get(), missing, missing,
                                            missing, missing, missing, rs.out()));
        if (!rs) throw Exception("the data server gave no recordset for its feature metadata");
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(rs->get_GFields(fields.out()));
        // Each call looks the column up again; a column the table lacks makes OleCheck throw.
        const auto field = [&](const char* column) {
            ole::ComPtr<gdo::GField> f;
            ole::OleCheck(fields->get_Item(ole::Variant::FromString(column), f.out()));
            return f;
        };
        // An existing row of the name (letter case ignored, as the back ends' names) is updated.
        bool found = false;
        VARIANT_BOOL eof = VARIANT_FALSE, bof = VARIANT_FALSE;
        ole::OleCheck(rs->get_EOF(&eof));
        ole::OleCheck(rs->get_BOF(&bof));
        if (!(eof && bof)) {
            ole::OleCheck(rs->raw_MoveFirst());
            // The loop stops on a match without MoveNext, leaving the recordset on that row for
            // Edit.
            for (ole::OleCheck(rs->get_EOF(&eof)); !eof && !found; ole::OleCheck(rs->get_EOF(&eof))) {
                ole::Variant v;
                ole::OleCheck(field("FeatureName")->get_Value(&v));
                if (IstGleichOhneCase(VariantText(v), feature))
                    found = true;
                else
                    ole::OleCheck(rs->raw_MoveNext());
            }
        }
        // Edit changes the row found; AddNew starts a new row when none matched.
        ole::OleCheck(found ? rs->raw_Edit() : rs->raw_AddNew());
        // FeatureName is written only on a new row, so an existing row keeps its own letter case.
        if (!found) ole::OleCheck(field("FeatureName")->put_Value(ole::Variant::FromString(feature)));
        ole::OleCheck(field("GeometryType")->put_Value(ole::Variant::FromI4(geometryType)));
        ole::OleCheck(
            field("PrimaryGeometryFieldName")->put_Value(ole::Variant::FromString(geometryField.utf8())));
        ole::OleCheck(field("FeatureDescription")->put_Value(ole::Variant::FromString(description.utf8())));
        // Update writes the row; without it the values above would not be kept.
        ole::OleCheck(rs->raw_Update());
        rs->raw_Close();
        // Only the feature cache describes this table; aliases and field notes stay.
        features_.reset();
    });
}

} // namespace qz::host
