// What a statement of the GeoPackage database may run, whoever wrote it. Every function that
// runs SQL text, reads or writes files or loads code is refused wherever it stands: in the
// condition of a recordset's statement (as gmhost's --where passes it), in a sub-query, in a
// branch of CASE never taken, in a view of the file, in a trigger of the file that an edit
// fires. SpatiaLite's file functions exist here (SPATIALITE_SECURITY=relaxed), so each is
// refused, not unknown; no file appears at the target path and the GeoPackage keeps every
// byte. An endless statement the guard lets through ends on the stop request.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StopRequest.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"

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

// Runs its argument as SQL on the connection it is called on, as an eval() extension would.
void Eval(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto* sql = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (sqlite3_exec(sqlite3_context_db_handle(context), sql ? sql : "", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        sqlite3_result_error(context, "eval failed", -1);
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

class GPStatementGuardTest : public test::GPRecordsetFixture {
protected:
    void SetUp() override {
        ::setenv("SPATIALITE_SECURITY", "relaxed", 1);
        base_ = folder_.Dir() + "base.gpkg";
        target_ = folder_.Dir() + "written";
        folder_.AddLayer(base_, "points", "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n", "EPSG:31256",
                         "-nlt POINT -lco GEOMETRY_NAME=geom");
        // The first writable open adds the log tables: later opens leave the file as it is.
        gpkg_ = base_;
        Open()->Close();
        gpkg_ = folder_.Dir() + "work.gpkg";
    }
    void TearDown() override {
        ::unsetenv("SPATIALITE_SECURITY");
        rtl::ClearStopRequest();
    }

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
                     call + "; END;";
            break;
        }
        FreshCopy(schema);
        const std::string before = test::ReadBytes(gpkg_);
        std::string refused;
        {
            ComPtr<TGeoPackage> db = Open();
            sqlite3_create_function(db->Connection().Handle(), "eval", 1, SQLITE_UTF8, nullptr, Eval, nullptr,
                                    nullptr);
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

TEST_F(GPStatementGuardTest, NoFunctionThatRunsSqlOrTouchesFilesRunsAnywhere) {
    const std::vector<HostileCall> calls = {
        {"SqlProc_Execute", "SqlProc_Execute(SqlProc_FromText('VACUUM INTO ''' || $T || ''';'))"},
        {"SqlProc_ExecuteLoop", "SqlProc_ExecuteLoop(SqlProc_FromText('SELECT 1;'))"},
        {"SqlProc_Execute", "SqlProc_Execute(SqlProc_FromText('ATTACH ' || quote($T) || ' AS x;'))"},
        {"StoredProc_CreateTables", "StoredProc_CreateTables()"},
        {"DropTable", "DropTable(NULL, 'points')"},
        {"eval", "eval('VACUUM INTO ' || quote($T))"},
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
        // What SpatiaLite gives anything but our own spatial query: it parses stored bytes.
        {"ST_Area", "ST_Area(GeomFromGPB(geom))"},
    };
    // However long a refused call would run, none gets the chance: each would meet this.
    rtl::SetStopDeadline(std::chrono::steady_clock::now() + std::chrono::minutes(2));
    for (const HostileCall& c : calls)
        for (Place place :
             {Place::Condition, Place::SubQuery, Place::UntakenCase, Place::View, Place::Trigger}) {
            SCOPED_TRACE(std::string(PlaceName(place)) + ": " + c.call);
            const std::string refused = rtl::AnsiUpperCase(Attempt(c, place));
            const std::string name = rtl::AnsiUpperCase(c.function);
            // SQLite itself refuses load_extension in a view before asking.
            EXPECT_THAT(refused,
                        ::testing::AnyOf(::testing::HasSubstr("NOT AUTHORIZED TO USE FUNCTION: " + name),
                                         ::testing::HasSubstr("UNSAFE USE OF " + name + "()")));
        }
}

// SQLite's own functions, CASE, sub-queries and our spatial query keep working; a view and a
// trigger of the file calling SQLite's functions and ours (as GDAL's R-tree triggers do) run.
TEST_F(GPStatementGuardTest, WhatOurStatementsAndGdalsTriggersNeedStillRuns) {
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
TEST_F(GPStatementGuardTest, AnEndlessConditionEndsOnTheStopRequest) {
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
