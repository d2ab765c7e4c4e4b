/*
 * Implements `gmhost info`. It opens the file read-only, finds the feature metadata table through
 * the database's alias table, and prints one block per named feature class. MetadataRows reads a
 * metadata table whole, as maps from field name to text. The alias table is read again for each
 * type looked up, including the coordinate system table for each described geometry. Any exception
 * is printed as an error and gives exit code 1, after what was already printed has been flushed.
 */
#include "tools/gmhost/InfoCommand.h"

#include <cstdio>
#include <map>
#include <vector>

#include "platform/gdo/GdoTypes.h"
#include "platform/ole/Bstr.h"
#include "tools/gmhost/DataFileConnection.h"
#include "tools/gmhost/GdoReading.h"
#include "tools/gmhost/HostError.h"

namespace qz::gmhost {

namespace {

// One row of the feature metadata table, taken from its FeatureName and FeatureDescription fields.
struct FeatureClass {
    std::string name;
    std::string description;
};

// The rows of a metadata table: each row's fields by name, as text.
std::vector<std::map<std::string, std::string>> MetadataRows(gdo::GDatabase& db, const std::string& table) {
    // The table name goes through SqlName before it is put into the SQL text.
    ole::ComPtr<gdo::GRecordset> rs = OpenRecordset(db, "SELECT * FROM " + SqlName(table));
    ole::ComPtr<gdo::GFields> gfields;
    CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
    const std::vector<FieldInfo> fields = ReadFields(*gfields);
    std::vector<std::map<std::string, std::string>> rows;
    ForEachRow(*rs, [&] {
        std::map<std::string, std::string> row;
        // Each row has an entry for every field of the recordset; the callers still test with
        // count() before at() in case the table lacks a field.
        for (const FieldInfo& f : fields) row[f.name] = TextValue(FieldValue(*f.field));
        rows.push_back(std::move(row));
    });
    return rows;
}

// The metadata table of a type ("INGRFeatures") as the database's alias table names it.
std::string AliasedTable(gdo::GDatabase& db, const std::string& type) {
    // The alias table's name arrives as a BSTR that is freed right after conversion; an empty name
    // means no alias table and gives empty text.
    BSTR b = nullptr;
    CheckGdo(db.get_GAliasTable(&b), "GAliasTable");
    const std::string aliasTable = ole::Utf8FromBstr(b);
    SysFreeString(b);
    if (aliasTable.empty()) return {};
    // The first row whose TableType equals the type decides; a matching row without TableName
    // gives empty text, as does no match at all.
    for (const auto& row : MetadataRows(db, aliasTable))
        if (row.count("TableType") && row.at("TableType") == type)
            return row.count("TableName") ? row.at("TableName") : "";
    return {};
}

// The coordinate system's name and SRID; its GUID is made anew at every open and left out.
std::string CoordinateSystemText(gdo::GDatabase& db, gdo::GField& field) {
    // The GUID serves only as a key, matched as text against the CSGUID column of the coordinate
    // system table.
    ole::Variant guid;
    CheckGdo(field.get_CoordSystemGUID(&guid), "GField.CoordSystemGUID");
    const std::string id = TextValue(guid);
    const ole::Variant srid = FieldProperty(field, "SRID");
    std::string text;
    // When several rows match, the Name of the last one is kept.
    if (!id.empty()) {
        const std::string table = AliasedTable(db, "GCoordSystemTable");
        if (!table.empty())
            for (const auto& row : MetadataRows(db, table))
                if (row.count("CSGUID") && row.at("CSGUID") == id && row.count("Name")) text = row.at("Name");
    }
    // Only a positive 4-byte integer SRID is shown. E.g. a name "WGS 84" with SRID 4326 gives "WGS
    // 84, SRID 4326", and neither name nor SRID gives "(none)".
    if (srid.vt == VT_I4 && srid.lVal > 0)
        text += (text.empty() ? "" : ", ") + ("SRID " + std::to_string(srid.lVal));
    return text.empty() ? "(none)" : text;
}

void PrintFeatureClass(gdo::GDatabase& db, const FeatureClass& fc) {
    ole::ComPtr<gdo::GTableDef> def = FindTableDef(db, fc.name);
    // A class that is listed in the metadata but has no table definition ends the whole listing,
    // not just this class.
    if (!def) throw MainJobError("the feature class '" + fc.name + "' has no table definition");
    ole::ComPtr<gdo::GFields> gfields;
    CheckGdo(def->get_GFields(gfields.out()), "GTableDef.GFields");
    const std::vector<FieldInfo> fields = ReadFields(*gfields);
    // The record count and key field are read before printing, so a failing GDO call raises before
    // this class's header appears.
    LONG count = 0;
    CheckGdo(def->get_RecordCount(&count), "GTableDef.RecordCount");
    const std::string key = KeyFieldName(*def);

    std::printf("\nFeature class: %s\n", fc.name.c_str());
    if (!fc.description.empty() && fc.description != fc.name)
        std::printf("Description: %s\n", fc.description.c_str());
    const FieldInfo* geometry = nullptr;
    // Only the first spatial or graphic geometry field is described; any later one appears in the
    // field list with its type name only.
    for (const FieldInfo& f : fields)
        if (!geometry && (f.type == gdo::GdoType::SpatialGeometry || f.type == gdo::GdoType::GraphicGeometry))
            geometry = &f;
    if (geometry) {
        std::string dims;
        if (FieldFlag(*geometry->field, "WRITEZ")) dims += " Z";
        if (FieldFlag(*geometry->field, "WRITEM")) dims += " M";
        std::printf("Geometry: %s%s (field %s)\n", GeometryTypeName(geometry->subType).c_str(), dims.c_str(),
                    geometry->name.c_str());
        std::printf("Coordinate system: %s\n", CoordinateSystemText(db, *geometry->field).c_str());
    } else {
        std::printf("Geometry: None\n");
    }
    std::printf("Key field: %s\n", key.empty() ? "(none)" : key.c_str());
    std::printf("Record count: %ld\n", static_cast<long>(count));
    for (const FieldInfo& f : fields) {
        std::string type = GdoTypeName(f.type);
        // The suffixes add up: a text field gets its size, the described geometry its geometry
        // type, and any auto-increment field ", auto-increment".
        if (f.type == gdo::GdoType::Text) type += " (" + std::to_string(f.size) + ")";
        if (&f == geometry) type += " (" + GeometryTypeName(f.subType) + ")";
        if (gdo::IsAutoIncrAttribute(f.attributes)) type += ", auto-increment";
        std::printf("%s: %s\n", f.name.c_str(), type.c_str());
    }
}

} // namespace

int RunInfo(const std::string& file) {
    try {
        ole::ComPtr<gdo::GDatabase> db = OpenDataFile(file, true);
        // Without a feature metadata table there is nothing to list, so this counts as a failure
        // rather than an empty listing.
        const std::string featuresTable = AliasedTable(*db, "INGRFeatures");
        if (featuresTable.empty()) throw MainJobError("the data server names no feature metadata table");
        std::vector<FeatureClass> classes;
        for (const auto& row : MetadataRows(*db, featuresTable)) {
            FeatureClass fc;
            fc.name = row.count("FeatureName") ? row.at("FeatureName") : "";
            fc.description = row.count("FeatureDescription") ? row.at("FeatureDescription") : "";
            // Rows with no FeatureName are skipped, so the count printed below covers only named
            // classes.
            if (!fc.name.empty()) classes.push_back(fc);
        }
        std::printf("File: %s\nData server: %s\nFeature classes: %zu\n", file.c_str(),
                    DataServerForFile(file).databaseClass.c_str(), classes.size());
        for (const FeatureClass& fc : classes) PrintFeatureClass(*db, fc);
        return 0;
    } catch (const std::exception& e) {
        // Standard output is flushed before the error goes to standard error, so the partial
        // listing appears before the message when both share a terminal.
        std::fflush(stdout);
        PrintError(e.what());
        return 1;
    }
}

} // namespace qz::gmhost
