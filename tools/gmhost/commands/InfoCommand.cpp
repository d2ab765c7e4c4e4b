#include "tools/gmhost/commands/InfoCommand.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/GdoReading.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/job/Output.h"
#include "tools/gmhost/job/StopControl.h"
#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

namespace {

constexpr int kWrongCommandLine = 2;

using Row = std::map<std::string, std::string>;

std::string Get(const Row& row, const std::string& column) {
    const auto found = row.find(column);
    return found == row.end() ? std::string() : found->second;
}

// The rows of a metadata table: each row's fields by name, as text.
std::vector<Row> MetadataRows(gdo::GDatabase& db, const std::string& table) {
    ole::ComPtr<gdo::GRecordset> rs = OpenRecordset(db, "SELECT * FROM " + SqlName(table));
    ole::ComPtr<gdo::GFields> gfields;
    CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
    const std::vector<FieldInfo> fields = ReadFields(*gfields);
    std::vector<Row> rows;
    ForEachRow(*rs, [&] {
        Row row;
        for (const FieldInfo& f : fields) row[f.name] = TextValue(FieldValue(*f.field));
        rows.push_back(std::move(row));
    });
    return rows;
}

enum class StoreKind { Unknown, Table, View, Missing };

// What the file knows of its classes, read once for all of them.
struct Catalogue {
    std::vector<std::pair<std::string, std::string>> classes;          // name and description
    std::unordered_map<std::string, std::string> coordinateSystems;    // CSGUID to name
    std::unordered_map<std::string, ole::ComPtr<gdo::GTableDef>> defs; // by upper-cased name
    // What the store holds under each class's name (by name in ASCII capitals); empty when
    // the file has no SQLite catalogue to ask.
    std::unordered_map<std::string, StoreKind> storeKinds;
    // The names gpkg_contents lists, in its order.
    std::vector<std::string> listed;
    // What the data server said when it opened the file (a class it does not serve, why).
    std::vector<std::string> warnings;
    // Each class's columns in the store with their declared types (by name in ASCII
    // capitals); empty when the store cannot be asked.
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> storeColumns;

    StoreKind KindOf(const std::string& name) const {
        const auto found = storeKinds.find(rtl::UpperCase(name)); // as SQLite matches names
        return found == storeKinds.end() ? StoreKind::Unknown : found->second;
    }
};

Catalogue ReadCatalogue(gdo::GDatabase& db) {
    Catalogue c;
    BSTR b = nullptr;
    CheckGdo(db.get_GAliasTable(&b), "GAliasTable");
    const std::string aliasTable = ole::Utf8FromBstr(b);
    SysFreeString(b);
    std::string featuresTable, coordSystemTable;
    if (!aliasTable.empty()) {
        for (const Row& row : MetadataRows(db, aliasTable)) {
            const std::string type = Get(row, "TableType");
            if (type == "INGRFeatures" && featuresTable.empty()) featuresTable = Get(row, "TableName");
            if (type == "GCoordSystemTable" && coordSystemTable.empty())
                coordSystemTable = Get(row, "TableName");
        }
    }
    if (featuresTable.empty()) throw MainJobError("the data server names no feature metadata table");
    for (const Row& row : MetadataRows(db, featuresTable)) {
        const std::string name = Get(row, "FeatureName");
        if (!name.empty()) c.classes.emplace_back(name, Get(row, "FeatureDescription"));
    }
    if (!coordSystemTable.empty())
        for (const Row& row : MetadataRows(db, coordSystemTable))
            c.coordinateSystems.emplace(Get(row, "CSGUID"), Get(row, "Name"));

    ForEachTableDef(db, [&](const std::string& name, ole::ComPtr<gdo::GTableDef>& def) {
        // The first definition of a name is the one a lookup by name finds.
        c.defs.emplace(rtl::AnsiUpperCase(name), std::move(def));
        return false;
    });

    return c;
}

// SQLite's catalogue tells a GeoPackage's tables from its views, which GDO does not: it is
// asked once, through the data server, for every class gpkg_contents lists. A store without
// that catalogue leaves every class of unknown kind.
std::unordered_map<std::string, StoreKind> ReadStoreKinds(gdo::GDatabase& db,
                                                          std::vector<std::string>& listed) {
    std::unordered_map<std::string, StoreKind> kinds;
    try {
        const ole::ComPtr<gdo::GRecordset> rs =
            OpenRecordset(db, "SELECT c.table_name, m.type FROM gpkg_contents c LEFT JOIN sqlite_master m "
                              "ON m.name = c.table_name COLLATE NOCASE AND m.type IN ('table', 'view')");
        ole::ComPtr<gdo::GFields> gfields;
        CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
        const std::vector<FieldInfo> fields = ReadFields(*gfields);
        if (fields.size() != 2) return {};
        ForEachRow(*rs, [&] {
            const std::string type = TextValue(FieldValue(*fields[1].field));
            listed.push_back(TextValue(FieldValue(*fields[0].field)));
            kinds[rtl::UpperCase(listed.back())] = type.empty()     ? StoreKind::Missing
                                                   : type == "view" ? StoreKind::View
                                                                    : StoreKind::Table;
        });
    } catch (const MainJobError&) {
        ThrowIfStopped();
        kinds.clear();
        listed.clear();
    }
    return kinds;
}

// The columns SQLite's catalogue gives each class gpkg_contents lists, asked once through the
// data server, so that a column the data server serves no field for can be named. A store
// without that catalogue gives none.
using StoreColumns = std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>>;

// The columns of the classes the statement names (the table's name, then each column's name
// and declared type), added to Columns; false when the statement fails.
bool AddStoreColumns(gdo::GDatabase& db, const std::string& statement, StoreColumns& columns) {
    try {
        const ole::ComPtr<gdo::GRecordset> rs = OpenRecordset(db, statement);
        ole::ComPtr<gdo::GFields> gfields;
        CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
        const std::vector<FieldInfo> fields = ReadFields(*gfields);
        if (fields.size() != 3) return false;
        StoreColumns read;
        ForEachRow(*rs, [&] {
            read[rtl::UpperCase(TextValue(FieldValue(*fields[0].field)))].emplace_back(
                TextValue(FieldValue(*fields[1].field)), TextValue(FieldValue(*fields[2].field)));
        });
        for (auto& [name, list] : read) columns[name] = std::move(list);
        return true;
    } catch (const MainJobError&) {
        ThrowIfStopped();
        return false;
    }
}

// Text as an SQL string literal.
std::string SqlLiteral(const std::string& text) {
    std::string literal = "'";
    for (char ch : text) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
    return literal + "'";
}

// The columns SQLite's catalogue gives each class gpkg_contents lists, asked once through the
// data server, so that a column the data server serves no field for can be named. A class
// whose columns SQLite cannot tell (a view calling a function the connection lacks) fails
// that one statement: then each served class is asked on its own, and only such a class goes
// without. A store without that catalogue gives none.
StoreColumns ReadStoreColumns(gdo::GDatabase& db, const Catalogue& c) {
    StoreColumns columns;
    if (AddStoreColumns(db,
                        "SELECT c.table_name, p.name, p.type FROM gpkg_contents c JOIN "
                        "pragma_table_info(c.table_name) p",
                        columns))
        return columns;
    columns.clear();
    for (const auto& [name, description] : c.classes)
        AddStoreColumns(
            db,
            "SELECT c.table_name, p.name, p.type FROM gpkg_contents c JOIN pragma_table_info(c.table_name) "
            "p WHERE c.table_name = " +
                SqlLiteral(name),
            columns);
    return columns;
}

// A class gpkg_contents lists that the data server does not serve, with the warning that
// names it (its reason) when there is one.
std::string UnservedClassText(const Catalogue& c, const std::string& name) {
    std::string out = "\nFeature class: " + ShownName(name) + "\nTable: not served";
    for (const std::string& warning : c.warnings)
        if (warning.find("\"" + name + "\"") != std::string::npos)
            return out + " (" + ShownName(warning) + ")\n";
    return out + "\n";
}

// The coordinate system's name and SRID; its GUID is made anew at every open and left out.
std::string CoordinateSystemText(const Catalogue& c, gdo::GField& field) {
    ole::Variant guid;
    CheckGdo(field.get_CoordSystemGUID(&guid), "GField.CoordSystemGUID");
    const std::string id = TextValue(guid);
    const ole::Variant srid = FieldProperty(field, "SRID");
    std::string text;
    if (!id.empty())
        if (const auto found = c.coordinateSystems.find(id); found != c.coordinateSystems.end())
            text = found->second;
    if (srid.vt == VT_I4 && srid.lVal > 0)
        text += (text.empty() ? "" : ", ") + ("SRID " + std::to_string(srid.lVal));
    return text.empty() ? "(none)" : ShownName(text);
}

// The record count line's value: the count, or why there is none.
std::string RecordCountText(gdo::GTableDef& def, StoreKind kind, bool countViews) {
    if (kind == StoreKind::View && !countViews) return "not counted (a view; --count-views counts it)";
    LONG count = 0;
    ClearErrorInfo();
    const HRESULT hr = def.get_RecordCount(&count);
    if (FAILED(hr)) {
        ThrowIfStopped();
        return "unknown (" + GdoErrorText(hr) + ")";
    }
    // The property is 32 bits wide: the data server reports a larger count as its largest.
    if (count == INT32_MAX) return std::to_string(count) + " or more";
    return std::to_string(count);
}

std::string FeatureClassText(const Catalogue& c, const std::string& name, const std::string& description,
                             bool countViews) {
    std::string out = "\nFeature class: " + ShownName(name) + "\n";
    if (!description.empty() && description != name) out += "Description: " + ShownName(description) + "\n";
    const StoreKind kind = c.KindOf(name);
    if (kind == StoreKind::Missing)
        return out + "Table: missing (the file lists the class but has no such table)\n";
    const auto found = c.defs.find(rtl::AnsiUpperCase(name));
    if (found == c.defs.end())
        throw MainJobError("the feature class '" + ShownName(name) + "' has no table definition");
    gdo::GTableDef& def = *found->second;

    ole::ComPtr<gdo::GFields> gfields;
    CheckGdo(def.get_GFields(gfields.out()), "GTableDef.GFields");
    const std::vector<FieldInfo> fields = ReadFields(*gfields);
    const std::string key = KeyFieldName(def);
    const std::string count = RecordCountText(def, kind, countViews);

    const FieldInfo* geometry = nullptr;
    for (const FieldInfo& f : fields)
        if (!geometry && (f.type == gdo::GdoType::SpatialGeometry || f.type == gdo::GdoType::GraphicGeometry))
            geometry = &f;
    if (geometry) {
        std::string dims;
        if (FieldFlag(*geometry->field, "WRITEZ")) dims += " Z";
        if (FieldFlag(*geometry->field, "WRITEM")) dims += " M";
        out += "Geometry: " + GeometryTypeName(geometry->subType) + dims + " (field " +
               ShownName(geometry->name) + ")\n";
        out += "Coordinate system: " + CoordinateSystemText(c, *geometry->field) + "\n";
    } else {
        out += "Geometry: None\n";
    }
    out += "Key field: " + (key.empty() ? std::string("(none)") : ShownName(key)) + "\n";
    out += "Record count: " + count + "\n";
    for (const FieldInfo& f : fields) {
        std::string type = GdoTypeName(f.type);
        if (f.type == gdo::GdoType::Text) type += " (" + std::to_string(f.size) + ")";
        if (&f == geometry) type += " (" + GeometryTypeName(f.subType) + ")";
        if (gdo::IsAutoIncrAttribute(f.attributes)) type += ", auto-increment";
        out += ShownName(f.name) + ": " + type + "\n";
    }
    // The columns the data server gives no field for (a BLOB), so that none goes unnoticed.
    if (const auto stored = c.storeColumns.find(rtl::UpperCase(name)); stored != c.storeColumns.end()) {
        for (const auto& [column, declared] : stored->second) {
            const std::string& columnName = column; // clang 14 cannot capture a structured binding
            const bool served = std::any_of(fields.begin(), fields.end(), [&](const FieldInfo& f) {
                return rtl::AnsiSameText(f.name, columnName);
            });
            if (!served)
                out += ShownName(column) + ": not served" +
                       (declared.empty() ? "" : " (" + ShownName(declared) + ")") + "\n";
        }
    }
    return out;
}

} // namespace

int RunInfo(const std::vector<std::string>& args) {
    std::string file;
    bool countViews = false;
    for (const std::string& a : args) {
        if (a == "--count-views" && !countViews) {
            countViews = true;
        } else if (a.starts_with("--") || !file.empty()) {
            PrintError("'info' takes <file.gpkg> [--count-views]");
            return kWrongCommandLine;
        } else {
            file = a;
        }
    }
    if (file.empty()) {
        PrintError("'info' takes <file.gpkg> [--count-views]");
        return kWrongCommandLine;
    }
    try {
        ole::ComPtr<gdo::GDatabase> db;
        {
            LongStep step("opening '" + ShownName(file) + "'");
            // Read-only: a user who only looks at a file must find no byte of it changed (opened
            // for writing, the data server would add its modification-log tables).
            db = OpenDataFile(file, true);
        }
        const std::vector<std::string> warnings = DatabaseWarnings(*db);
        Catalogue catalogue;
        {
            LongStep step("reading the catalogue of '" + ShownName(file) + "'");
            catalogue = ReadCatalogue(*db);
            catalogue.warnings = warnings;
            catalogue.storeKinds = ReadStoreKinds(*db, catalogue.listed);
            catalogue.storeColumns = ReadStoreColumns(*db, catalogue);
        }
        ThrowIfStopped();
        WriteOutput("File: " + ShownName(file) + "\nData server: " + DataServerForFile(file).databaseClass +
                    "\nFeature classes: " + std::to_string(catalogue.classes.size()) + "\n");
        for (const auto& [name, description] : catalogue.classes) {
            std::string text;
            {
                const bool counting = countViews && catalogue.KindOf(name) == StoreKind::View;
                LongStep step(
                    (counting ? "counting the records of the view '" : "reading the feature class '") +
                    ShownName(name) + "'");
                text = FeatureClassText(catalogue, name, description, countViews);
            }
            // A stop may have cut a step short that the data server forgives: nothing of
            // such a class is shown.
            ThrowIfStopped();
            WriteOutput(text);
        }
        std::unordered_set<std::string> served;
        for (const auto& [name, description] : catalogue.classes) served.insert(rtl::UpperCase(name));
        for (const std::string& name : catalogue.listed)
            if (served.insert(rtl::UpperCase(name)).second && catalogue.KindOf(name) != StoreKind::Missing)
                WriteOutput(UnservedClassText(catalogue, name));
        return 0;
    } catch (const Stopped&) {
        return 1; // the host says why
    } catch (const std::exception& e) {
        PrintError(e.what());
        return 1;
    }
}

} // namespace qz::gmhost
