#pragma once
// The metadata a data server serves, read through GDO as the host reads it (the alias table,
// then the tables it names by type), in a form that does not depend on where the data server
// keeps it: coordinate systems by name rather than by identifier, fields by feature and name
// rather than by IndexID. Two roads that serve the same metadata give equal views.
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {

using MetadataRow = std::map<std::string, std::string>;

// A value as the view shows it: empty for Null, 1 and 0 for Booleans, else its text.
inline std::string MetadataText(const VARIANT& v) {
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    if (v.vt == VT_BOOL) return v.boolVal != VARIANT_FALSE ? "1" : "0";
    ole::Variant text;
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "<vt " + std::to_string(v.vt) + ">";
    return ole::Utf8FromBstr(text.bstrVal);
}

// Every row of the table the database serves under Name; a table it does not serve fails the test.
inline std::vector<MetadataRow> MetadataRows(gdo::GDatabase& db, const std::string& name) {
    std::vector<MetadataRow> rows;
    const ole::Variant missing = ole::Variant::Missing();
    ole::ComPtr<gdo::GRecordset> rs;
    const HRESULT hr =
        db.raw_OpenRecordset(ole::Bstr(name).get(), missing, missing, missing, missing, missing, rs.out());
    EXPECT_EQ(hr, S_OK) << name;
    if (FAILED(hr) || !rs) return rows;
    ole::ComPtr<gdo::GFields> fields;
    EXPECT_EQ(rs->get_GFields(fields.out()), S_OK);
    LONG count = 0;
    fields->get_Count(&count);
    VARIANT_BOOL eof = VARIANT_FALSE;
    if (SUCCEEDED(rs->get_EOF(&eof)) && eof == VARIANT_FALSE) rs->raw_MoveFirst();
    for (rs->get_EOF(&eof); eof == VARIANT_FALSE; rs->raw_MoveNext(), rs->get_EOF(&eof)) {
        MetadataRow row;
        for (LONG i = 0; i < count; ++i) {
            ole::ComPtr<gdo::GField> field;
            if (FAILED(fields->get_Item(ole::Variant::FromI4(i), field.out()))) continue;
            ole::Bstr fieldName;
            ole::Variant value;
            field->get_Name(fieldName.out());
            field->get_Value(&value);
            row[fieldName.utf8()] = MetadataText(value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

struct MetadataView {
    std::vector<std::string> aliases;      // "type=table"
    std::vector<std::string> features;     // "name|geometry type|primary geometry field|description"
    std::vector<std::string> fields;       // "feature.field" and what the property rows say of it
    std::vector<std::string> coordSystems; // names

    bool operator==(const MetadataView&) const = default;
};

inline void PrintTo(const MetadataView& view, std::ostream* out) {
    for (const auto* part : {&view.aliases, &view.features, &view.fields, &view.coordSystems}) {
        *out << "\n  [";
        for (const std::string& line : *part) *out << "\n    " << line;
        *out << "]";
    }
}

inline MetadataView ReadMetadataView(gdo::GDatabase& db) {
    MetadataView view;
    ole::Bstr aliasTable;
    EXPECT_EQ(db.get_GAliasTable(aliasTable.out()), S_OK);
    std::map<std::string, std::string> byType;
    for (MetadataRow& row : MetadataRows(db, aliasTable.utf8())) {
        view.aliases.push_back(row["TableType"] + "=" + row["TableName"]);
        byType[row["TableType"]] = row["TableName"];
    }
    const auto rowsOf = [&](const char* type) {
        const auto it = byType.find(type);
        EXPECT_NE(it, byType.end()) << "no alias row of type " << type;
        return it == byType.end() ? std::vector<MetadataRow>{} : MetadataRows(db, it->second);
    };
    std::map<std::string, std::string> csNames;
    for (MetadataRow& row : rowsOf("GCoordSystemTable")) {
        csNames[row["CSGUID"]] = row["Name"];
        view.coordSystems.push_back(row["Name"]);
    }
    for (MetadataRow& row : rowsOf("INGRFeatures"))
        view.features.push_back(row["FeatureName"] + "|" + row["GeometryType"] + "|" +
                                row["PrimaryGeometryFieldName"] + "|" + row["FeatureDescription"]);
    std::map<std::string, std::string> fieldOf;
    for (MetadataRow& row : rowsOf("INGRFieldLookup"))
        fieldOf[row["IndexID"]] = row["FeatureName"] + "." + row["FieldName"];
    for (MetadataRow& row : rowsOf("INGRGeometryProperties")) {
        const auto cs = csNames.find(row["GCoordSystemGUID"]);
        view.fields.push_back(fieldOf[row["IndexID"]] + " geometry primary=" + row["PrimaryGeometryFlag"] +
                              " type=" + row["GeometryType"] +
                              " cs=" + (cs == csNames.end() ? row["GCoordSystemGUID"] : cs->second) +
                              " description=" + row["FieldDescription"]);
    }
    for (MetadataRow& row : rowsOf("INGRAttributeProperties"))
        view.fields.push_back(fieldOf[row["IndexID"]] + " attribute key=" + row["IsKeyField"] +
                              " description=" + row["FieldDescription"] + " format=" + row["FieldFormat"] +
                              " type=" + row["FieldType"] + " displayable=" + row["IsFieldDisplayable"] +
                              " precision=" + row["FieldPrecision"]);
    for (auto* part : {&view.aliases, &view.features, &view.fields, &view.coordSystems})
        std::sort(part->begin(), part->end());
    return view;
}

} // namespace qz::test
