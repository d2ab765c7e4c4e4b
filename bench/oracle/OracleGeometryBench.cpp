// The Oracle geometry codec on the mix of 100,000 geometries bench/gpgeometry converts (points,
// 12-vertex lines, polygons of a 17-vertex ring with a 5-vertex hole, all with Z), side by
// side with the peers on the same geometries, time per vertex:
//   reading:  SDO_GEOMETRY values by TSpatialToBlob, beside GPZuBlob on the GeoPackage values
//             and GEOS reading and writing the WKB;
//   writing:  blobs by TBlobWriterSpatial into SDO_GEOMETRY values, beside BlobZuGP;
//   _SDOGEOM: TSDOLoaderBlob filling its cache from the rows in the server stand-in, beside
//             reading the GeoPackage values from a SQLite table through GPZuBlob, and
//             above SQLite's own cost of stepping those rows (BM_SdogeomRowsSQLiteOnly); and the
//             SpatialOp 3 window filter on the rows, beside GEOS testing each geometry
//             against the prepared window.
// The window filter cannot be had without reading: the rows become geometries as they are
// tested. Like with like, its pairs are therefore
//   BM_RowsReadWithSpatialOp3 beside BM_GeosWkbReadAndPreparedIntersects (both read every
//             geometry from its stored form and test it), and
//   BM_RowsReadWithSpatialOp3 - BM_RowsReadWithSpatialOp5 (what the exact test adds to the
//             envelope filter on the same rows, with nearly the same features passing)
//             beside BM_GeosPreparedIntersects (the test alone, on geometries GEOS built
//             before the clock started).
#include "backends/geopackage/geometry/GPGeometry.h"
#include "backends/oracle/geometry/BlobWriterSDO.h"
#include "backends/oracle/geometry/BlobWriterSpatial.h"
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "backends/oracle/geometry/SDOLoaderBlob.h"
#include "backends/oracle/geometry/SpatialLoaderBlob.h"
#include "bench/support/GeometryMix.h"
#include "bench/support/GeosWkb.h"
#include "bench/support/PerVertex.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"
#include "platform/server/ServerConnection.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Zahlen = qz::dac::ObjectValue::NumberArray;

using qz::bench::Geometrie;
using qz::bench::GPKonverter;
using qz::bench::P;

std::shared_ptr<qz::dac::ObjectValue> Sdo(const Geometrie& g) {
    auto o = std::make_shared<qz::dac::ObjectValue>(qz::SDOName::Geometry);
    o->Set(qz::SDOName::SRID, qz::dac::DbValue::Int(31256));
    Zahlen info, ordinaten;
    const auto punkte = [&](const std::vector<P>& ps) {
        for (const P& p : ps) ordinaten.insert(ordinaten.end(), {p.x, p.y, p.z});
    };
    if (g.art == 0) {
        o->Set(qz::SDOName::GType, qz::dac::DbValue::Int(3001));
        auto punkt = std::make_shared<qz::dac::ObjectValue>(qz::SDOName::PointType);
        punkt->Set("X", qz::dac::DbValue::Float(g.aussen[0].x));
        punkt->Set("Y", qz::dac::DbValue::Float(g.aussen[0].y));
        punkt->Set("Z", qz::dac::DbValue::Float(g.aussen[0].z));
        o->Set(qz::SDOName::Point, qz::dac::DbValue::Object(std::move(punkt)));
        o->Set(qz::SDOName::ElemInfo, qz::dac::DbValue());
        o->Set(qz::SDOName::Ordinates, qz::dac::DbValue());
        return o;
    }
    o->Set(qz::SDOName::Point, qz::dac::DbValue());
    if (g.art == 1) {
        o->Set(qz::SDOName::GType, qz::dac::DbValue::Int(3002));
        info = {1, 2, 1};
        punkte(g.aussen);
    } else {
        o->Set(qz::SDOName::GType, qz::dac::DbValue::Int(3003));
        info = {1, 1003, 1, double(3 * g.aussen.size() + 1), 2003, 1};
        punkte(g.aussen);
        punkte(g.loch);
    }
    o->SetArray(qz::SDOName::ElemInfo, std::move(info));
    o->SetArray(qz::SDOName::Ordinates, std::move(ordinaten));
    return o;
}

// The blob of one SDO_GEOMETRY, as the reader makes it.
std::string BlobAusSdo(const qz::dac::ObjectValue* g) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 1024);
    SafeArrayLock(a);
    qz::TSpatialToBlob leser;
    leser.SetGeomBuffer(a);
    leser.SetIncreaseSize(1024);
    int32_t offset = 0, groesse = 0;
    leser.LoadObject(g, offset, groesse);
    std::string blob(static_cast<const char*>(a->pvData), static_cast<std::size_t>(offset));
    SafeArrayUnlock(a);
    SafeArrayDestroy(a);
    return blob;
}

struct Daten {
    std::vector<Geometrie> geometrien = qz::bench::Mischung();
    std::vector<std::string> gp, wkb, blobs;
    std::vector<std::shared_ptr<qz::dac::ObjectValue>> sdo;
    std::vector<qz::ole::Variant> blobVarianten;
    int64_t vertices = 0;

    Daten() {
        for (const Geometrie& g : geometrien) {
            gp.push_back(qz::bench::GP(g));
            wkb.push_back(qz::bench::Wkb(g));
            sdo.push_back(Sdo(g));
            vertices += g.Vertices();
            blobs.push_back(BlobAusSdo(sdo.back().get()));
            blobVarianten.push_back(qz::ole::Variant::FromBytes(blobs.back().data(), blobs.back().size()));
        }
    }
};

} // namespace

namespace {

const Daten& DieDaten() {
    static const Daten d;
    return d;
}

void Pro(benchmark::State& state) {
    qz::bench::PerVertex(state, DieDaten().vertices);
}

// ---- reading ----

void BM_SdoToBlob(benchmark::State& state) {
    const Daten& d = DieDaten();
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 1 << 20);
    SafeArrayLock(a);
    qz::TSpatialToBlob leser;
    leser.SetGeomBuffer(a);
    leser.SetIncreaseSize(1 << 20);
    int32_t groesse = 0;
    const auto alle = [&] {
        int32_t offset = 0;
        for (const auto& o : d.sdo) leser.LoadObject(o.get(), offset, groesse);
        return offset;
    };
    // The array grows to the layer's size once, as a cache keeps it from fill to fill; the
    // peers' outputs come from the allocator warm as well.
    alle();
    for (auto _ : state) benchmark::DoNotOptimize(alle());
    SafeArrayUnlock(a);
    SafeArrayDestroy(a);
    Pro(state);
}

void BM_GPZuBlob(benchmark::State& state) {
    const Daten& d = DieDaten();
    qz::TGPGeometry g = GPKonverter();
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& w : d.gp) bytes += g.GPZuBlob(w, nullptr).size();
    benchmark::DoNotOptimize(bytes);
    Pro(state);
}

void BM_GeosWkbReadWrite(benchmark::State& state) {
    const Daten& d = DieDaten();
    qz::bench::GeosWkb geos;
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& w : d.wkb) {
            GEOSGeometry* g = geos.Lies(w);
            bytes += geos.Schreibe(g);
            GEOSGeom_destroy_r(geos.h, g);
        }
    benchmark::DoNotOptimize(bytes);
    Pro(state);
}

// ---- writing ----

void BM_BlobWriterSpatial(benchmark::State& state) {
    const Daten& d = DieDaten();
    qz::TBlobWriterSpatial writer[3];
    const int32_t typen[3] = {qz::GDOGeometryType::Point, qz::GDOGeometryType::Linear,
                              qz::GDOGeometryType::Areal};
    for (int i = 0; i < 3; ++i) {
        writer[i].GeomType = typen[i];
        writer[i].WriteZ = true;
        writer[i].SRID = 31256;
    }
    for (auto _ : state)
        for (std::size_t k = 0; k < d.blobVarianten.size(); ++k)
            writer[d.geometrien[k].art].Write(nullptr, nullptr, d.blobVarianten[k]);
    Pro(state);
}

void BM_BlobZuGP(benchmark::State& state) {
    const Daten& d = DieDaten();
    qz::TGPGeometry g = GPKonverter();
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& b : d.blobs) bytes += g.BlobZuGP(b, nullptr).size();
    benchmark::DoNotOptimize(bytes);
    Pro(state);
}

// ---- _SDOGEOM rows ----

struct Tabellen {
    qz::server::ServerConnection server;
    qz::dac::SQLiteConnection gp{":memory:"};
    std::vector<qz::TSDOZeilenListe::Zeile> zeilen; // the same rows, in memory

    Tabellen() {
        const Daten& d = DieDaten();
        server.Connect();
        server.SetLogging(false);
        server.ExecSQL("CREATE TABLE MIX (GDO_GID INTEGER PRIMARY KEY)");
        std::string spalten =
            "SDO_GID INTEGER, SDO_ESEQ INTEGER, SDO_SEQ INTEGER, SDO_ETYPE INTEGER, "
            "GDO_ATTRIBUTES INTEGER, GDO_NORMAL1 FLOAT, GDO_NORMAL2 FLOAT, GDO_NORMAL3 FLOAT, "
            "GDO_RADIUS FLOAT, SDO_ORIENTATION FLOAT";
        for (int k = 1; k <= 8; ++k)
            spalten += ", SDO_X" + std::to_string(k) + " FLOAT, SDO_Y" + std::to_string(k) + " FLOAT";
        // The key of the relational model's rows: without it every feature's DELETE before
        // its INSERTs scans the whole table, and building the table grows quadratically.
        server.ExecSQL("CREATE TABLE MIX_SDOGEOM (" + spalten +
                       ", PRIMARY KEY (SDO_GID, SDO_ESEQ, SDO_SEQ)) WITHOUT ROWID");
        qz::TBlobWriterSDO writer;
        writer.SetSession(&server);
        writer.SetLayer("MIX");
        server.StartTransaction();
        for (std::size_t k = 0; k < d.blobs.size(); ++k) {
            const auto gid = int64_t(k + 1);
            qz::dac::ParamList p;
            p.CreateParam("1").SetAsLargeInt(gid);
            server.ExecSQL("INSERT INTO MIX VALUES (:1)", p);
            writer.Write(d.blobVarianten[k], gid);
            for (const qz::TSDOZeile& z : qz::SDOZeilenAusBlob(d.blobs[k])) {
                qz::TSDOZeilenListe::Zeile w = {double(gid), double(z.ESEQ), double(z.SEQ), double(z.ETYPE)};
                w.push_back(z.Attributes ? std::optional<double>(*z.Attributes) : std::nullopt);
                w.insert(w.end(), {z.Normal1, z.Normal2, z.Normal3, z.Radius, z.Orientation});
                w.insert(w.end(), z.XY.begin(), z.XY.end());
                zeilen.push_back(std::move(w));
            }
        }
        server.Commit();

        gp.Connect();
        gp.ExecSQL("CREATE TABLE mix (fid INTEGER PRIMARY KEY, geom BLOB)");
        gp.StartTransaction();
        for (std::size_t k = 0; k < d.gp.size(); ++k) {
            qz::dac::ParamList p;
            p.CreateParam("fid").SetAsLargeInt(int64_t(k + 1));
            p.CreateParam("geom").SetAsBytes(d.gp[k]);
            gp.ExecSQL("INSERT INTO mix VALUES (:fid, :geom)", p);
        }
        gp.Commit();
    }
};

Tabellen& DieTabellen() {
    static Tabellen t;
    return t;
}

std::vector<std::string> Spalten() {
    std::vector<std::string> s = {"SDO_GID",        "SDO_ESEQ",       "SDO_SEQ",     "SDO_ETYPE",
                                  "GDO_ATTRIBUTES", "GDO_NORMAL1",    "GDO_NORMAL2", "GDO_NORMAL3",
                                  "GDO_RADIUS",     "SDO_ORIENTATION"};
    for (int k = 1; k <= 8; ++k) {
        s.push_back("SDO_X" + std::to_string(k));
        s.push_back("SDO_Y" + std::to_string(k));
    }
    return s;
}

void BM_SdogeomFillCache(benchmark::State& state) {
    Tabellen& t = DieTabellen();
    qz::TSDOLoaderBlob l;
    l.SetSession(&t.server);
    l.SetLayer("MIX");
    for (auto _ : state) {
        l.FillCache();
        benchmark::DoNotOptimize(l.CountGids());
    }
    Pro(state);
}

// The floor under BM_SdogeomFillCache: SQLite alone stepping the fill's statement on the
// stand-in's own table and reading every cell once, with nothing built from the rows.
void BM_SdogeomRowsSQLiteOnly(benchmark::State& state) {
    Tabellen& t = DieTabellen();
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT * FROM MIX_SDOGEOM WHERE SDO_GID IN (SELECT GDO_GID FROM MIX) "
                      "ORDER BY SDO_GID, SDO_ESEQ, SDO_SEQ";
    if (sqlite3_prepare_v2(t.server.Handle(), sql, -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(t.server.Handle()));
        return;
    }
    const int spalten = sqlite3_column_count(st);
    double summe = 0.0;
    for (auto _ : state) {
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < spalten; ++c)
                if (sqlite3_column_type(st, c) != SQLITE_NULL) summe += sqlite3_column_double(st, c);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(summe);
    Pro(state);
}

void BM_GPZuBlobFromSQLite(benchmark::State& state) {
    Tabellen& t = DieTabellen();
    qz::TGPGeometry g = GPKonverter();
    std::size_t bytes = 0;
    for (auto _ : state) {
        qz::dac::Query q(t.gp);
        q.Options().uniDirectional = true;
        q.SQL().Add("SELECT fid, geom FROM mix");
        q.Open();
        for (; !q.Eof(); q.Next()) bytes += g.GPZuBlob(q.Fields(1).AsBytes(), nullptr).size();
    }
    benchmark::DoNotOptimize(bytes);
    Pro(state);
}

// A window over a tenth of the mix whose edges cut through geometries.
constexpr double kRMin = 1500.5, kHMin = 5500.5, kRMax = 2500.5, kHMax = 6500.5;

void ZeilenLesen(benchmark::State& state, int32_t spatialOp) {
    Tabellen& t = DieTabellen();
    qz::TSDOLoaderBlob l;
    l.SetSpatialOp(spatialOp);
    l.SetSpatialFilter(kRMin, kHMin, kRMax, kHMax);
    int32_t anzahl = 0;
    qz::TSDOZeilenListe z(Spalten(), t.zeilen);
    for (auto _ : state) {
        z.First();
        l.FillCache(z);
        anzahl = l.CountGids();
    }
    state.counters["passed"] = anzahl;
    Pro(state);
}

void BM_RowsRead(benchmark::State& state) {
    ZeilenLesen(state, -1);
}

void BM_RowsReadWithSpatialOp3(benchmark::State& state) {
    ZeilenLesen(state, 3);
}

// The envelope filter on the same rows: what the exact test of SpatialOp 3 adds is the
// difference between the two.
void BM_RowsReadWithSpatialOp5(benchmark::State& state) {
    ZeilenLesen(state, 5);
}

void GeosFenster(benchmark::State& state, bool mitLesen) {
    const Daten& d = DieDaten();
    qz::bench::GeosWkb geos;
    GEOSContextHandle_t ctx = geos.h;
    GEOSGeometry* fenster = GEOSGeom_createRectangle_r(ctx, kRMin, kHMin, kRMax, kHMax);
    const GEOSPreparedGeometry* vorbereitet = GEOSPrepare_r(ctx, fenster);
    std::vector<GEOSGeometry*> geometrien;
    if (!mitLesen)
        for (const std::string& w : d.wkb) geometrien.push_back(geos.Lies(w));
    int32_t anzahl = 0;
    for (auto _ : state) {
        anzahl = 0;
        for (std::size_t k = 0; k < d.wkb.size(); ++k) {
            GEOSGeometry* g = mitLesen ? geos.Lies(d.wkb[k]) : geometrien[k];
            anzahl += GEOSPreparedIntersects_r(ctx, vorbereitet, g) == 1;
            if (mitLesen) GEOSGeom_destroy_r(ctx, g);
        }
    }
    state.counters["passed"] = anzahl;
    for (GEOSGeometry* g : geometrien) GEOSGeom_destroy_r(ctx, g);
    GEOSPreparedGeom_destroy_r(ctx, vorbereitet);
    GEOSGeom_destroy_r(ctx, fenster);
    Pro(state);
}

void BM_GeosPreparedIntersects(benchmark::State& state) {
    GeosFenster(state, false);
}

void BM_GeosWkbReadAndPreparedIntersects(benchmark::State& state) {
    GeosFenster(state, true);
}

BENCHMARK(BM_SdoToBlob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GPZuBlob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosWkbReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlobWriterSpatial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlobZuGP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdogeomFillCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdogeomRowsSQLiteOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GPZuBlobFromSQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsReadWithSpatialOp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsReadWithSpatialOp5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosPreparedIntersects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosWkbReadAndPreparedIntersects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
