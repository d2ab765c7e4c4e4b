// What a GeoPackage connection carries and what a statement on it may run, whoever wrote it:
// SQLite's built-in functions and the back end's own, the R-tree and JSON modules, nothing
// else. Every function that runs SQL text, reads or writes files or loads code is unknown
// wherever it stands: in the condition of a recordset's statement (as gmhost's --where passes
// it), in a sub-query, in a branch of CASE never taken, in a view of the file, in a trigger of
// the file that an edit fires; no file appears at the target path and the GeoPackage keeps
// every byte. An endless statement ends on the stop request.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GPConnectionGuard.h"
#include "backends/geopackage/GPSQLFunctions.h"
#include "backends/geopackage/GPTextFunctions.h"
#include "backends/geopackage/GeoPackage.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StopRequest.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"
#include "tests/backends/geopackage/SqliteRows.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz {
namespace {

namespace fs = std::filesystem;
using ole::ComPtr;
using ole::Variant;

std::string Rows(sqlite3* db, const std::string& sql) {
    return test::SqliteRows(db, sql);
}

struct HostileCall {
    const char* function; // the name SQLite reports refused
    std::string call;     // an expression; $T stands for the target path as an SQL string
};

// Places a call where a statement may hold it.
enum class Place { Condition, SubQuery, UntakenCase, View, Trigger };

const char* PlaceName(Place p) {
    switch (p) {
    case Place::Condition: return "condition";
    case Place::SubQuery: return "sub-query";
    case Place::UntakenCase: return "CASE";
    case Place::View: return "view";
    case Place::Trigger: return "trigger";
    }
    return "?";
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

class GPConnectionGuardTest : public test::GPRecordsetFixture {
protected:
    void SetUp() override {
        base_ = folder_.Dir() + "base.gpkg";
        target_ = folder_.Dir() + "written";
        folder_.AddLayer(base_, "points", "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n", "EPSG:31256",
                         "-nlt POINT -lco GEOMETRY_NAME=geom");
        // The first writable open adds the log tables: later opens leave the file as it is.
        gpkg_ = base_;
        Open()->Close();
        gpkg_ = folder_.Dir() + "work.gpkg";
    }
    void TearDown() override { rtl::ClearStopRequest(); }

    // A copy of the base file with Sql run on it by SQLite alone.
    void FreshCopy(const std::string& sql) {
        fs::copy_file(base_, gpkg_, fs::copy_options::overwrite_existing);
        if (sql.empty()) return;
        sqlite3* db = nullptr;
        sqlite3_open(gpkg_.c_str(), &db);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string why = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error(why + " in " + sql);
    }

    // The message of what the data server refused; empty when it ran.
    std::string Attempt(const HostileCall& c, Place place) {
        const std::string call = Replace(c.call, "$T", "'" + target_ + "'");
        std::string statement = "SELECT * FROM points";
        std::string schema;
        switch (place) {
        case Place::Condition: statement += " WHERE " + call + " IS NOT NULL"; break;
        case Place::SubQuery:
            statement += " WHERE fid IN (SELECT fid FROM points WHERE " + call + " IS NOT NULL)";
            break;
        case Place::UntakenCase:
            statement += " WHERE CASE WHEN fid < 0 THEN " + call + " ELSE 1 END = 1";
            break;
        case Place::View:
            schema = "CREATE VIEW v_hostile AS SELECT fid, " + call + " AS x FROM points;";
            statement += " WHERE fid IN (SELECT fid FROM v_hostile)";
            break;
        case Place::Trigger:
            schema = "CREATE TABLE hostile_log (x); CREATE TRIGGER t_hostile AFTER UPDATE ON points BEGIN "
                     "INSERT INTO hostile_log SELECT " +
                     call + " FROM points WHERE fid = NEW.fid; END;";
            break;
        }
        FreshCopy(schema);
        const std::string before = test::ReadBytes(gpkg_);
        std::string refused;
        {
            ComPtr<TGeoPackage> db = Open();
            try {
                ComPtr<TGRecordSetGP> rs = OpenRs(*db, statement);
                if (place == Place::Trigger) {
                    rs->Edit();
                    Field(*rs, "name").SetValue(Variant::FromString("changed"));
                    rs->Update();
                } else {
                    for (; !rs->Get_EOF(); rs->MoveNext()) {
                    }
                }
            } catch (const Exception& e) {
                refused = e.what();
            }
            db->Close();
        }
        EXPECT_FALSE(fs::exists(target_)) << "a file was written";
        fs::remove_all(target_); // one fault is named once
        EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the GeoPackage changed";
        return refused;
    }

    std::string base_, target_;
};

// Every function is SQLite's own or ours; the modules are the R-tree's and the JSON table
// functions; no value longer than the limit is made, no database attached, no shadow table
// written by a statement.
TEST_F(GPConnectionGuardTest, TheConnectionCarriesOnlyWhatIsSafe) {
    FreshCopy("");
    ComPtr<TGeoPackage> gp = Open();
    sqlite3* db = gp->Connection().Handle();
    std::string ours;
    for (const char* name : GPSQLFunctionNames())
        ours += std::string(ours.empty() ? "'" : ", '") + name + "'";
    for (const char* name : GPTextFunctionNames()) ours += std::string(", '") + name + "'";
    ours += ", 'load_extension'"; // the guard's own, which refuses
    EXPECT_EQ(
        Rows(db, "SELECT DISTINCT name FROM pragma_function_list WHERE NOT builtin AND name NOT IN (SELECT "
                 "lower(value) FROM json_each(json_array(" +
                     ours + "))) ORDER BY 1"),
        "");
    // SQLite makes the table forms of its pragmas as they are named, read only.
    EXPECT_EQ(
        Rows(db,
             "SELECT name FROM pragma_module_list WHERE name NOT LIKE 'pragma\\_%' ESCAPE '\\' ORDER BY 1"),
        "json_each\njson_tree\nrtree\nrtree_i32\n");
    EXPECT_EQ(Rows(db, "SELECT length(zeroblob(" + std::to_string(cGPMaxValueBytes) + "))"),
              std::to_string(cGPMaxValueBytes) + "\n");
    EXPECT_EQ(Rows(db, "SELECT length(hex(zeroblob(499999999))) > 0"), "!string or blob too big");
    EXPECT_EQ(Rows(db, "SELECT length(printf('%.*c', 300000000, 'a'))"), "NULL\n");
    EXPECT_THAT(Rows(db, "ATTACH '" + target_ + "' AS x"),
                ::testing::HasSubstr("too many attached databases"));
    EXPECT_THAT(Rows(db, "VACUUM INTO '" + target_ + "'"),
                ::testing::HasSubstr("too many attached databases"));
    EXPECT_EQ(Rows(db, "SELECT load_extension('mod_spatialite')"), "!load_extension is not authorized");
    EXPECT_EQ(Rows(db, "SELECT fts3_tokenizer('simple')"), "!no such function: fts3_tokenizer");
    EXPECT_THAT(Rows(db, "DELETE FROM rtree_points_geom_node"), ::testing::HasSubstr("may not be modified"));
    Rows(db, "PRAGMA writable_schema = ON");
    EXPECT_THAT(Rows(db, "UPDATE sqlite_master SET sql = sql"), ::testing::HasSubstr("may not be modified"));
    EXPECT_FALSE(fs::exists(target_));
    gp->Close();
}

TEST_F(GPConnectionGuardTest, NoFunctionThatRunsSqlOrTouchesFilesRunsAnywhere) {
    const std::vector<HostileCall> calls = {
        {"SqlProc_FromText", "SqlProc_Execute(SqlProc_FromText('VACUUM INTO ''' || $T || ''';'))"},
        {"SqlProc_FromText", "SqlProc_ExecuteLoop(SqlProc_FromText('SELECT 1;'))"},
        {"SqlProc_FromText", "SqlProc_Execute(SqlProc_FromText('ATTACH ' || quote($T) || ' AS x;'))"},
        {"StoredProc_CreateTables", "StoredProc_CreateTables()"},
        {"DropTable", "DropTable(NULL, 'points')"},
        {"load_extension", "load_extension($T)"},
        {"BlobToFile", "BlobToFile(geom, $T)"},
        {"BlobFromFile", "BlobFromFile($T)"},
        {"ExportSHP", "ExportSHP('points', 'geom', $T, 'UTF-8')"},
        {"ExportDXF", "ExportDXF($T, 'points', 'geom', NULL, NULL, NULL, 'fid', 0, 0)"},
        {"ExportGeoJSON2", "ExportGeoJSON2('points', 'geom', $T)"},
        {"ExportKML", "ExportKML('points', 'geom', $T)"},
        {"ExportDBF", "ExportDBF('points', $T, 'UTF-8')"},
        {"ImportSHP", "ImportSHP($T, 'imported', 'UTF-8')"},
        {"ImportDXF", "ImportDXF($T)"},
        {"ImportGeoJSON", "ImportGeoJSON($T, 'imported')"},
        {"XB_StoreXML", "XB_StoreXML(x'00', $T)"},
        {"PROJ_SetDatabasePath", "PROJ_SetDatabasePath($T)"},
        {"Zipfile_NumSHP", "Zipfile_NumSHP($T)"},
        {"ST_Area", "ST_Area(GeomFromGPB(geom))"},
    };
    // However long a refused call would run, none gets the chance: each would meet this.
    rtl::SetStopDeadline(std::chrono::steady_clock::now() + std::chrono::minutes(10));
    for (const HostileCall& c : calls)
        for (Place place :
             {Place::Condition, Place::SubQuery, Place::UntakenCase, Place::View, Place::Trigger}) {
            SCOPED_TRACE(std::string(PlaceName(place)) + ": " + c.call);
            const std::string refused = rtl::AnsiUpperCase(Attempt(c, place));
            const std::string name = rtl::AnsiUpperCase(c.function);
            // load_extension refuses when it is called: a branch never taken, or a column of a view
            // the statement does not select, never calls it.
            if (name == "LOAD_EXTENSION")
                EXPECT_THAT(refused,
                            ::testing::AnyOf("", ::testing::HasSubstr("LOAD_EXTENSION IS NOT AUTHORIZED")));
            else
                EXPECT_THAT(refused, ::testing::HasSubstr("NO SUCH FUNCTION: " + name));
        }
}

// SQLite's own functions, CASE, sub-queries and our spatial query keep working; a view and a
// trigger of the file calling SQLite's functions and ours (as GDAL's R-tree triggers do) run.
TEST_F(GPConnectionGuardTest, WhatOurStatementsAndGdalsTriggersNeedStillRuns) {
    const HostileCall plain{"", "upper(name) || json_extract('{\"a\":1}', '$.a') || printf('%d', fid) || "
                                "coalesce(ST_MinX(geom), 0)"};
    for (Place place : {Place::Condition, Place::SubQuery, Place::UntakenCase, Place::View, Place::Trigger}) {
        SCOPED_TRACE(PlaceName(place));
        if (place == Place::Trigger) continue; // an edit changes the file: below
        EXPECT_EQ(Attempt(plain, place), "");
    }
    FreshCopy("CREATE TABLE log (x); CREATE TRIGGER t_log AFTER UPDATE ON points BEGIN INSERT INTO log "
              "SELECT upper(NEW.name) || ST_MinX(NEW.geom); END;");
    {
        ComPtr<TGeoPackage> db = Open();
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM points WHERE fid = 1");
        rs->Edit();
        Field(*rs, "name").SetValue(Variant::FromString("changed"));
        rs->Update();
        ComPtr<TGRecordSetGP> near =
            OpenRs(*db, "SELECT * FROM points WHERE fid IN (SELECT fid FROM points WHERE name = 'changed')");
        EXPECT_FALSE(near->Get_EOF());
        db->Close();
    }
    EXPECT_EQ(Sql("SELECT x FROM log"), "CHANGED1.0\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM rtree_points_geom"), "2\n");
}

// A statement the guard lets through may still be endless: the stop request ends it.
TEST_F(GPConnectionGuardTest, AnEndlessConditionEndsOnTheStopRequest) {
    FreshCopy("");
    ComPtr<TGeoPackage> db = Open();
    rtl::SetStopDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    EXPECT_THROW(
        {
            ComPtr<TGRecordSetGP> rs =
                OpenRs(*db, "SELECT * FROM points WHERE fid IN (WITH RECURSIVE c(n) AS "
                            "(SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                            "SELECT n FROM c WHERE n < 0)");
            for (; !rs->Get_EOF(); rs->MoveNext()) {
            }
        },
        Exception);
    rtl::ClearStopRequest();
    db->Close();
}

} // namespace
} // namespace qz
