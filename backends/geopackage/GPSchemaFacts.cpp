// What the connection keeps of the file's schema and catalogue between recordset opens, and
// how it knows that what it keeps is still the file's without a read of the file of its own.
#include "backends/geopackage/GeoPackage.h"
#include "platform/dac/Query.h"
#include "platform/rtl/AnsiStrings.h"

#include <sqlite3.h>

namespace qz {

TGeoPackage::TClassFacts& TGeoPackage::FactsOf(const std::string& TableName) {
    return FClassFacts[rtl::AnsiUpperCase(TableName)];
}

void TGeoPackage::ForgetSchemaFacts() {
    FClassFacts.clear();
    FSchemaVersion = -1;
    FFactsDataVersion.reset();
    FDeclarations.clear();
    FFoldedDeclarations.clear();
    FDeclarationsRead = false;
    FCounts.clear();
    FCountsRead = false;
    FCountsAsked = 0;
}

void TGeoPackage::ForgetColumns(const std::string& TableName) {
    if (const auto kept = FClassFacts.find(rtl::AnsiUpperCase(TableName)); kept != FClassFacts.end())
        kept->second.Columns.reset();
}

void TGeoPackage::ForgetAllColumns() {
    for (auto& [name, facts] : FClassFacts) facts.Columns.reset();
}

int64_t TGeoPackage::ReadSchemaVersion() {
    // SQLite counts every change of the schema in the file's header, whoever made it.
    std::unique_ptr<dac::Cursor> cursor = FConnection.ExecuteUnlogged("PRAGMA main.schema_version", {});
    return cursor->Next() ? cursor->View(0).i : -1;
}

std::optional<uint32_t> TGeoPackage::DataVersion() const {
    // The pager counts each change it finds in the file as a read begins (another
    // connection's) and each commit of its own; no statement runs and nothing is read.
    unsigned int version = 0;
    if (!FConnection.Connected() ||
        sqlite3_file_control(FConnection.Handle(), "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        return std::nullopt;
    return version;
}

void TGeoPackage::KeepSchemaFactsCurrent(bool CheckedAfterwards) {
    if (!FConnection.Connected()) return;
    // Inside a transaction our own changes move no data version until the commit: the
    // schema's version is asked, which costs no lock there.
    const bool inTransaction = FConnection.InTransaction();
    if (CheckedAfterwards && FFactsDataVersion && !inTransaction) return;
    const int64_t version = ReadSchemaVersion();
    if (version != FSchemaVersion || version < 0) {
        ForgetSchemaFacts();
        FSchemaVersion = version;
    }
    if (inTransaction)
        FFactsDataVersion.reset();
    else
        FFactsDataVersion = DataVersion();
}

bool TGeoPackage::SchemaFactsHeld() {
    // Inside a transaction the open asked before its statement, and only we can have changed
    // the schema since.
    if (!FConnection.Connected() || FConnection.InTransaction()) return true;
    const std::optional<uint32_t> now = DataVersion();
    if (now && now == FFactsDataVersion) return true;
    // Something changed the file: its contents, or its schema.
    const int64_t version = ReadSchemaVersion();
    const bool held = version == FSchemaVersion && version >= 0;
    if (!held) {
        ForgetSchemaFacts();
        FSchemaVersion = version;
    }
    FFactsDataVersion = DataVersion();
    return held;
}

namespace {

// A row of "table_name, column_name, geometry_type_name, z, m" of gpkg_geometry_columns.
TGPDeklaration DeclarationOfRow(dac::Query& q) {
    TGPDeklaration d;
    d.Tabelle = q.Fields(0).AsString();
    d.Spalte = q.Fields(1).AsString();
    d.TypName = q.Fields(2).IsNull() ? std::string() : q.Fields(2).AsString();
    d.Z = q.Fields(3).IsNull() ? 0 : q.Fields(3).AsLargeInt();
    d.M = q.Fields(4).IsNull() ? 0 : q.Fields(4).AsLargeInt();
    d.Gefunden = true;
    return d;
}

} // namespace

std::optional<TGPDeklaration> TGeoPackage::ReadGeometryDeclaration(const std::string& TableName,
                                                                   const std::string& ColumnName) {
    // The names as spelled are found through the catalogue's primary key; only a name spelled
    // in other letter case costs a scan of the catalogue, which per class of a large file
    // would make listing its classes quadratic.
    static constexpr const char* kLookups[] = {
        "SELECT table_name, column_name, geometry_type_name, z, m FROM gpkg_geometry_columns "
        "WHERE table_name = :t AND column_name = :c",
        "SELECT table_name, column_name, geometry_type_name, z, m FROM gpkg_geometry_columns "
        "WHERE lower(table_name) = lower(:t) AND lower(column_name) = lower(:c)"};
    TGPDeklaration d;
    try {
        dac::Query q(FConnection);
        for (const char* lookup : kLookups) {
            q.Close();
            q.SQL().SetText(lookup);
            q.ParamByName("t").SetAsString(TableName);
            q.ParamByName("c").SetAsString(ColumnName);
            q.Open();
            if (!q.Eof()) break;
        }
        if (q.Eof()) return d;
        d = DeclarationOfRow(q);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return d;
}

bool TGeoPackage::ReadGeometryDeclarations() {
    FDeclarations.clear();
    FFoldedDeclarations.clear();
    try {
        dac::Query q(FConnection);
        q.SQL().SetText(
            "SELECT table_name, column_name, geometry_type_name, z, m FROM gpkg_geometry_columns");
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TGPDeklaration d = DeclarationOfRow(q);
            // Of names alike but for letter case, the first row answers, as a scan finds it.
            FFoldedDeclarations.emplace(
                std::make_pair(rtl::AnsiUpperCase(d.Tabelle), rtl::AnsiUpperCase(d.Spalte)), d);
            FDeclarations.emplace(std::make_pair(d.Tabelle, d.Spalte), std::move(d));
        }
    } catch (const std::exception&) {
        FDeclarations.clear();
        FFoldedDeclarations.clear();
        return false;
    }
    return true;
}

TGPDeklaration TGeoPackage::GeometryDeclaration(const std::string& TableName, const std::string& ColumnName,
                                                bool FromLastRead) {
    const std::optional<uint32_t> version = DataVersion();
    if (!(FromLastRead || FDescribing) || !version || FConnection.InTransaction())
        return ReadGeometryDeclaration(TableName, ColumnName).value_or(TGPDeklaration{});
    if (*version != FDeclarationsVersion) {
        FDeclarations.clear();
        FFoldedDeclarations.clear();
        FDeclarationsRead = false;
        FDeclarationsVersion = *version;
    }
    // Describes come class after class: one statement reads every row, where a statement
    // per class would cost SQLite a walk through its schema's names that grows with the
    // file's classes. A recordset reads its own row only, so that an open after each edit
    // of a large file does not read the whole catalogue again.
    if (FDescribing && !FDeclarationsRead) FDeclarationsRead = ReadGeometryDeclarations();
    if (FDeclarationsRead) {
        TGPDeklaration found;
        if (const auto kept = FDeclarations.find({TableName, ColumnName}); kept != FDeclarations.end())
            found = kept->second;
        else if (const auto folded = FFoldedDeclarations.find(
                     {rtl::AnsiUpperCase(TableName), rtl::AnsiUpperCase(ColumnName)});
                 folded != FFoldedDeclarations.end())
            found = folded->second;
        // Rows read after another change are not kept.
        if (DataVersion() != version) {
            FDeclarations.clear();
            FFoldedDeclarations.clear();
            FDeclarationsRead = false;
        }
        return found;
    }
    const std::pair<std::string, std::string> key{TableName, ColumnName};
    if (const auto kept = FDeclarations.find(key); kept != FDeclarations.end()) return kept->second;
    // A catalogue that could not be read is asked again next time.
    const std::optional<TGPDeklaration> read = ReadGeometryDeclaration(TableName, ColumnName);
    if (!read) return {};
    // The lookup read the file once more: a row read after another change is not kept.
    if (DataVersion() == version) FDeclarations[key] = *read;
    return *read;
}

std::optional<dac::DbValue> TGeoPackage::KeptFeatureCount(const std::string& TableName) {
    // Inside a transaction our own changes move no data version: the table's row is read.
    if (FConnection.InTransaction()) return std::nullopt;
    // The schema's version is read, so the data version is the file's as it stands now.
    KeepSchemaFactsCurrent();
    const std::optional<uint32_t> version = DataVersion();
    if (!version) return std::nullopt;
    if (!FCountsRead || *version != FCountsVersion) {
        // Counts are asked class after class when the classes are listed: one statement reads
        // them all, where one per class would cost SQLite a walk through its schema's names
        // that grows with the file's classes. A single count after a change reads its row.
        if (*version != FCountsVersion) FCountsAsked = 0;
        FCountsVersion = *version;
        FCounts.clear();
        FCountsRead = false;
        if (++FCountsAsked < 2 || !FConnection.HasTable("gpkg_ogr_contents")) return std::nullopt;
        try {
            dac::Query q(FConnection);
            q.SQL().SetText("SELECT table_name, feature_count FROM gpkg_ogr_contents");
            q.Open();
            for (; !q.Eof(); q.Next()) FCounts.emplace(q.Fields(0).AsString(), q.Fields(1).AsDbValue());
        } catch (const std::exception&) {
            FCounts.clear();
            return std::nullopt;
        }
        // Rows read after another change are not kept.
        FCountsRead = DataVersion() == version;
    }
    const auto kept = FCounts.find(TableName);
    return kept == FCounts.end() ? dac::DbValue() : kept->second;
}

} // namespace qz
