#pragma once
// A GeoPackage made to mislead a window filter, written by ogr2ogr and then by SQLite's C API:
// layer "parcels" holds each hostile value of GPValues.h ("bad_<name>"), each followed by a
// good square ("good_<n>", all inside 0..10), then a polygon at (1000, 340000) whose header
// claims 0..10 ("far_header_lies") and a point at (1000, 340000) ("far_rtree_lies"). With an
// R-tree, every row's index box claims 0..10: the values are written through stand-ins of the
// trigger functions that say so, as a writer whose index lies would have left them.
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/backends/geopackage/GPValues.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qz::test {

struct MisleadingRow {
    std::string name;
    std::string value;
    bool good; // the checked decoder reads it and it lies inside 0..10
};

inline std::vector<MisleadingRow> MisleadingRows() {
    std::vector<MisleadingRow> rows;
    int n = 0;
    for (HostileValue& h : HostileValues()) {
        rows.push_back({std::string("bad_") + h.name, std::move(h.bytes), false});
        const double x = 1 + (n % 4) * 2, y = 1 + (n / 4 % 4) * 2;
        rows.push_back({"good_" + std::to_string(n++),
                        Gpb(Polygon({{{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}}}).wkb), true});
    }
    const double lying[4] = {0, 10, 0, 10};
    rows.push_back(
        {"far_header_lies",
         Gpb(Polygon({{{1000, 340000}, {1001, 340000}, {1001, 340001}, {1000, 340000}}}).wkb, lying), false});
    rows.push_back({"far_rtree_lies", Gpb(Point(1000, 340000).wkb), false});
    return rows;
}

// The names of the good rows, each followed by ",".
inline std::string GoodNames() {
    std::string names;
    for (const MisleadingRow& r : MisleadingRows())
        if (r.good) names += r.name + ",";
    return names;
}

// Writes the file; the rows' fids are 1, 2, ... in the order above.
inline void WriteMisleadingFile(GPFolder& folder, const std::string& gpkg, bool rtree) {
    const std::vector<MisleadingRow> rows = MisleadingRows();
    std::string csv = "WKT,name\n";
    for (const MisleadingRow& r : rows) csv += "\"POINT(0 0)\"," + r.name + "\n";
    folder.AddLayer(gpkg, "parcels", csv, "EPSG:31256",
                    std::string("-nlt GEOMETRY") + (rtree ? "" : " -lco SPATIAL_INDEX=NO"));
    sqlite3* db = nullptr;
    if (sqlite3_open(gpkg.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    const auto constant = [db](const char* name, int value) {
        sqlite3_create_function(
            db, name, 1, SQLITE_UTF8, reinterpret_cast<void*>(static_cast<intptr_t>(value)),
            [](sqlite3_context* c, int, sqlite3_value**) {
                sqlite3_result_int(c, static_cast<int>(reinterpret_cast<intptr_t>(sqlite3_user_data(c))));
            },
            nullptr, nullptr);
    };
    constant("ST_IsEmpty", 0);
    constant("ST_MinX", 0);
    constant("ST_MinY", 0);
    constant("ST_MaxX", 10);
    constant("ST_MaxY", 10);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "UPDATE parcels SET geom = ?1 WHERE fid = ?2", -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sqlite3_bind_blob(st, 1, rows[i].value.data(), static_cast<int>(rows[i].value.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(i + 1));
        if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace qz::test
