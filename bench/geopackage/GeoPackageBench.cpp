// The GeoPackage data server beside GDAL on the same polygons (files ogr2ogr writes once and
// keeps in the build folder): (a) every record of 10,000, 100,000, 1,000,000 and 4,000,000
// read as a client reads it, every field and the geometry, through the GDO recordset
// (GeoMedia blobs) and through GDAL's C API (WKB), both in this process on the same file;
// (b) 100,000 features inserted in one transaction, through a GDO recordset with the
// modification log on and through OGR_L_CreateFeature; (c) a bounding-box filter keeping
// about 1% of 100,000 features, through the recordset's spatial filter and GDAL's; (d) 10,000
// single-row updates; (e) windows of 0.01 %, 1 %, 10 % and 50 % of 1,000,000 features, each
// query opening its recordset (or setting GDAL's filter) and reading every record. At the end
// the ratio of each pair's time (ours over GDAL's) with the spread of each side's runs, and
// the peak memory of (a) at each size, each read in a process of its own (this program run
// again as `--peak gdo|gdal <features>`).
#include "backends/geopackage/GRecordSetGP.h"
#include "backends/geopackage/GeoPackage.h"
#include "bench/support/KeptFiles.h"
#include "bench/support/MedianTimes.h"
#include "bench/support/PeakMemory.h"
#include "bench/support/PolygonGrid.h"
#include "bench/support/TemporaryFolder.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/settings/ServerSettings.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "host/application/HostClasses.h"
#include "platform/ole/values/Variant.h"
#include "platform/registry/Registry.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qz::ole::ComPtr;
using qz::ole::Variant;

constexpr int kFeatures = 100000; // inserted, and filtered by box
constexpr int kReadSizes[] = {10000, 100000, 1000000, 4000000};
// About 1% of the grid: columns and rows 100 to 131 of squares 8 wide, 10 apart.
constexpr double kBox[4] = {2001, 5001, 2317, 5317};

std::string Polygons(int features) {
    return qz::bench::PolygonGrid(features);
}

const std::string& Polygons() {
    static const std::string gpkg = Polygons(kFeatures);
    return gpkg;
}

// The same layer without rows: what each insert run starts from.
const std::string& EmptyLayer() {
    static const std::string gpkg = qz::bench::KeptFile("empty.gpkg", [](const std::string& tmp) {
        qz::bench::Run("ogr2ogr -q -f GPKG '" + tmp + "' '" + Polygons() + "' parcels -where 'fid < 0'");
    });
    return gpkg;
}

// A copy of a kept file in this process's scratch folder, for a run that writes into it.
std::string FreshCopy(const std::string& from, const char* name) {
    const std::string to = qz::bench::ScratchFolder() + "/" + name;
    std::filesystem::remove(to);
    std::filesystem::remove(to + "-journal");
    std::filesystem::remove(to + "-wal");
    std::filesystem::copy_file(from, to);
    return to;
}

ComPtr<qz::TGeoPackage> OpenGDO(const std::string& path, bool readOnly) {
    ComPtr<qz::TGeoPackage> db = qz::ole::MakeComObject<qz::TGeoPackage>();
    db->OpenDatabase(path, Variant(), Variant::FromBool(readOnly), Variant(), Variant());
    return db;
}

qz::TGRecordSetGP& AsGP(const ComPtr<qz::gdo::GRecordset>& rs) {
    auto* gp = dynamic_cast<qz::TGRecordSetGP*>(rs.get());
    if (!gp) throw std::runtime_error("not a GeoPackage recordset");
    return *gp;
}

// Every field of every row, the geometry as a GeoMedia blob; the rows read.
int64_t ReadAllGDO(qz::TGRecordSetGP& rs) {
    int64_t rows = 0;
    const qz::TGFieldsQZ& fields = *rs.Fields();
    for (; !rs.Get_EOF(); rs.MoveNext(), ++rows)
        for (std::size_t f = 0; f < fields.Count(); ++f) {
            Variant v = fields.At(f)->GetValue();
            benchmark::DoNotOptimize(v);
        }
    return rows;
}

int64_t ReadAllGDAL(OGRLayerH layer) {
    int64_t rows = 0;
    std::vector<unsigned char> wkb;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        const int n = OGR_F_GetFieldCount(f);
        for (int i = 0; i < n; ++i) {
            switch (OGR_Fld_GetType(OGR_F_GetFieldDefnRef(f, i))) {
            case OFTInteger:
            case OFTInteger64: benchmark::DoNotOptimize(OGR_F_GetFieldAsInteger64(f, i)); break;
            case OFTReal: benchmark::DoNotOptimize(OGR_F_GetFieldAsDouble(f, i)); break;
            default: benchmark::DoNotOptimize(OGR_F_GetFieldAsString(f, i)); break;
            }
        }
        benchmark::DoNotOptimize(OGR_F_GetFID(f));
        if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
            wkb.resize(static_cast<std::size_t>(OGR_G_WkbSize(g)));
            OGR_G_ExportToIsoWkb(g, wkbNDR, wkb.data());
            benchmark::DoNotOptimize(wkb.data());
        }
        OGR_F_Destroy(f);
        ++rows;
    }
    return rows;
}

void Check(benchmark::State& state, int64_t got, int64_t expected) {
    if (got != expected)
        state.SkipWithError(
            ("rows " + std::to_string(got) + " instead of " + std::to_string(expected)).c_str());
}

// ---- (a) reading everything ----

// Opening the file read-only and reading every record once, as a client that lists a layer
// does (for the peak memory of that alone); the records read.
int64_t ReadOnceGDO(const std::string& file) {
    ComPtr<qz::TGeoPackage> db = OpenGDO(file, true);
    int64_t rows = 0;
    {
        auto rs = db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
        rows = ReadAllGDO(AsGP(rs));
    }
    db->Close();
    return rows;
}

int64_t ReadOnceGDAL(const std::string& file) {
    GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) return -1;
    const int64_t rows = ReadAllGDAL(GDALDatasetGetLayerByName(ds, "parcels"));
    GDALClose(ds);
    return rows;
}

// The file opened once; each run opens the layer and reads every record.
void BM_Read_GDO(benchmark::State& state) {
    ComPtr<qz::TGeoPackage> db = OpenGDO(Polygons(static_cast<int>(state.range(0))), true);
    for (auto _ : state) {
        auto rs = db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
        Check(state, ReadAllGDO(AsGP(rs)), state.range(0));
    }
    db->Close();
}

void BM_Read_GDAL(benchmark::State& state) {
    const std::string file = Polygons(static_cast<int>(state.range(0)));
    GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, "parcels");
    for (auto _ : state) Check(state, ReadAllGDAL(layer), state.range(0));
    GDALClose(ds);
}

// ---- (b) inserting in one transaction ----

// The geometries of the file, as GeoMedia blobs and as WKB, read once.
struct Geometries {
    std::vector<Variant> blobs;
    std::vector<std::vector<unsigned char>> wkb;
};

const Geometries& Source() {
    static const Geometries g = [] {
        Geometries out;
        out.blobs.reserve(kFeatures);
        ComPtr<qz::TGeoPackage> db = OpenGDO(Polygons(), true);
        {
            auto opened = db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
            qz::TGRecordSetGP& rs = AsGP(opened);
            const int32_t geom = rs.Fields()->IndexOfName("geom");
            for (; !rs.Get_EOF(); rs.MoveNext())
                out.blobs.push_back(rs.Fields()->At(static_cast<std::size_t>(geom))->GetValue());
        }
        db->Close();
        GDALDatasetH ds =
            GDALOpenEx(Polygons().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayerByName(ds, "parcels");
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(f);
            std::vector<unsigned char> bytes(static_cast<std::size_t>(OGR_G_WkbSize(geometry)));
            OGR_G_ExportToIsoWkb(geometry, wkbNDR, bytes.data());
            out.wkb.push_back(std::move(bytes));
            OGR_F_Destroy(f);
        }
        GDALClose(ds);
        return out;
    }();
    return g;
}

void BM_Insert_GDO(benchmark::State& state) {
    const Geometries& source = Source();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(EmptyLayer(), "insert_gdo.gpkg");
        state.ResumeTiming();
        ComPtr<qz::TGeoPackage> db = OpenGDO(path, false);
        db->BeginTrans();
        {
            auto opened = db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
            qz::TGRecordSetGP& rs = AsGP(opened);
            const qz::TGFieldsQZ& fields = *rs.Fields();
            qz::TGFieldQZ& name = *fields.At(static_cast<std::size_t>(fields.IndexOfName("name")));
            qz::TGFieldQZ& n = *fields.At(static_cast<std::size_t>(fields.IndexOfName("n")));
            qz::TGFieldQZ& area = *fields.At(static_cast<std::size_t>(fields.IndexOfName("area")));
            qz::TGFieldQZ& geom = *fields.At(static_cast<std::size_t>(fields.IndexOfName("geom")));
            for (int k = 0; k < kFeatures; ++k) {
                rs.AddNew();
                name.SetValue(Variant::FromString("parcel " + std::to_string(k)));
                n.SetValue(Variant::FromI4(k));
                area.SetValue(Variant::FromR8(64.0 + k / 1000.0));
                geom.SetValue(source.blobs[static_cast<std::size_t>(k)]);
                rs.Update();
            }
        }
        db->CommitTrans();
        db->Close();
    }
}

void BM_Insert_GDAL(benchmark::State& state) {
    const Geometries& source = Source();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(EmptyLayer(), "insert_gdal.gpkg");
        state.ResumeTiming();
        GDALDatasetH ds =
            GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayerByName(ds, "parcels");
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        const int name = OGR_FD_GetFieldIndex(defn, "name"), n = OGR_FD_GetFieldIndex(defn, "n"),
                  area = OGR_FD_GetFieldIndex(defn, "area");
        if (OGR_L_StartTransaction(layer) != OGRERR_NONE) state.SkipWithError("no transaction");
        for (int k = 0; k < kFeatures; ++k) {
            OGRFeatureH f = OGR_F_Create(defn);
            OGR_F_SetFieldString(f, name, ("parcel " + std::to_string(k)).c_str());
            OGR_F_SetFieldInteger(f, n, k);
            OGR_F_SetFieldDouble(f, area, 64.0 + k / 1000.0);
            const std::vector<unsigned char>& wkb = source.wkb[static_cast<std::size_t>(k)];
            OGRGeometryH g = nullptr;
            OGR_G_CreateFromWkb(wkb.data(), nullptr, &g, static_cast<int>(wkb.size()));
            OGR_F_SetGeometryDirectly(f, g);
            if (OGR_L_CreateFeature(layer, f) != OGRERR_NONE) state.SkipWithError("CreateFeature failed");
            OGR_F_Destroy(f);
        }
        if (OGR_L_CommitTransaction(layer) != OGRERR_NONE) state.SkipWithError("commit failed");
        GDALClose(ds);
    }
}

// ---- (d) single-row updates, each in the writer's own transaction ----

constexpr int kUpdates = 10000;

void BM_Update_GDO(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(Polygons(), "update_gdo.gpkg");
        state.ResumeTiming();
        ComPtr<qz::TGeoPackage> db = OpenGDO(path, false);
        {
            auto opened = db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
            qz::TGRecordSetGP& rs = AsGP(opened);
            const qz::TGFieldsQZ& fields = *rs.Fields();
            qz::TGFieldQZ& name = *fields.At(static_cast<std::size_t>(fields.IndexOfName("name")));
            int k = 0;
            for (rs.MoveFirst(); k < kUpdates && !rs.Get_EOF(); rs.MoveNext(), ++k) {
                rs.Edit();
                name.SetValue(Variant::FromString("edited " + std::to_string(k)));
                rs.Update();
            }
            if (k != kUpdates) state.SkipWithError("too few rows");
        }
        db->Close();
    }
}

void BM_Update_GDAL(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(Polygons(), "update_gdal.gpkg");
        state.ResumeTiming();
        GDALDatasetH ds =
            GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayerByName(ds, "parcels");
        const int name = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "name");
        for (int k = 0; k < kUpdates; ++k) {
            OGRFeatureH f = OGR_L_GetNextFeature(layer);
            if (!f) {
                state.SkipWithError("too few rows");
                break;
            }
            OGR_F_SetFieldString(f, name, ("edited " + std::to_string(k)).c_str());
            // Each SetFeature outside a transaction is one of its own, as each Update above.
            if (OGR_L_SetFeature(layer, f) != OGRERR_NONE) state.SkipWithError("SetFeature failed");
            OGR_F_Destroy(f);
        }
        GDALClose(ds);
    }
}

// ---- (c) a bounding-box filter ----

Variant BoxBlob() {
    const qz::BlobGeometry box{qz::PolygonBody{{{kBox[0], kBox[1], 0},
                                                {kBox[2], kBox[1], 0},
                                                {kBox[2], kBox[3], 0},
                                                {kBox[0], kBox[3], 0},
                                                {kBox[0], kBox[1], 0}}}};
    const std::string bytes = qz::EncodeGeometryBlob(box);
    return Variant::FromBytes(bytes.data(), bytes.size());
}

void BM_BBox_GDO(benchmark::State& state) {
    ComPtr<qz::TGeoPackage> db = OpenGDO(Polygons(), true);
    const Variant box = BoxBlob();
    for (auto _ : state) {
        auto rs = db->OpenRecordset("parcels", Variant(), Variant(), Variant::FromI4(3), box, Variant());
        Check(state, ReadAllGDO(AsGP(rs)), 32 * 32);
    }
    db->Close();
}

void BM_BBox_GDAL(benchmark::State& state) {
    GDALDatasetH ds =
        GDALOpenEx(Polygons().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, "parcels");
    for (auto _ : state) {
        OGR_L_SetSpatialFilterRect(layer, kBox[0], kBox[1], kBox[2], kBox[3]);
        Check(state, ReadAllGDAL(layer), 32 * 32);
    }
    GDALClose(ds);
}

// ---- (e) bounding-box windows over 1,000,000 features ----

// A window of whole grid squares: Columns by Rows of them from the square at (FirstColumn,
// FirstRow), its edges 1 and 7 into the outer squares so that no neighbour is touched.
struct GridWindow {
    int permyriad; // of the layer's features
    int columns, rows, firstColumn, firstRow;
    double Min(int first, double origin) const { return origin + first * 10.0 + 1; }
    double Max(int first, int count, double origin) const { return origin + (first + count - 1) * 10.0 + 7; }
    double XMin() const { return Min(firstColumn, 1000); }
    double YMin() const { return Min(firstRow, 5000); }
    double XMax() const { return Max(firstColumn, columns, 1000); }
    double YMax() const { return Max(firstRow, rows, 5000); }
    int64_t Features() const { return static_cast<int64_t>(columns) * rows; }
};

constexpr int kWindowLayer = 1000000;
constexpr GridWindow kWindows[] = {{1, 10, 10, 100, 100},
                                   {100, 100, 100, 100, 100},
                                   {1000, 316, 316, 0, 100},
                                   {5000, qz::bench::kGridColumns, 1577, 0, 100}};

const GridWindow& WindowOf(const benchmark::State& state) {
    for (const GridWindow& w : kWindows)
        if (w.permyriad == state.range(0)) return w;
    throw std::invalid_argument("no such window");
}

Variant WindowBlob(const GridWindow& w) {
    const qz::BlobGeometry box{qz::PolygonBody{{{w.XMin(), w.YMin(), 0},
                                                {w.XMax(), w.YMin(), 0},
                                                {w.XMax(), w.YMax(), 0},
                                                {w.XMin(), w.YMax(), 0},
                                                {w.XMin(), w.YMin(), 0}}}};
    const std::string bytes = qz::EncodeGeometryBlob(box);
    return Variant::FromBytes(bytes.data(), bytes.size());
}

// The file opened once; each query opens a recordset over the window and reads every record.
void BM_Window_GDO(benchmark::State& state) {
    const GridWindow& w = WindowOf(state);
    ComPtr<qz::TGeoPackage> db = OpenGDO(Polygons(kWindowLayer), true);
    const Variant box = WindowBlob(w);
    for (auto _ : state) {
        auto rs = db->OpenRecordset("parcels", Variant(), Variant(), Variant::FromI4(3), box, Variant());
        Check(state, ReadAllGDO(AsGP(rs)), w.Features());
    }
    db->Close();
}

void BM_Window_GDAL(benchmark::State& state) {
    const GridWindow& w = WindowOf(state);
    GDALDatasetH ds = GDALOpenEx(Polygons(kWindowLayer).c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                 nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, "parcels");
    for (auto _ : state) {
        OGR_L_SetSpatialFilterRect(layer, w.XMin(), w.YMin(), w.XMax(), w.YMax());
        Check(state, ReadAllGDAL(layer), w.Features());
    }
    GDALClose(ds);
}

void Windows(benchmark::internal::Benchmark* b) {
    for (const GridWindow& w : kWindows) b->Arg(w.permyriad);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
}

void Once(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
void Often(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
}

void ReadSizes(benchmark::internal::Benchmark* b) {
    for (int features : kReadSizes) b->Arg(features);
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Read_GDO)->Apply(ReadSizes);
BENCHMARK(BM_Read_GDAL)->Apply(ReadSizes);
BENCHMARK(BM_Insert_GDO)->Apply(Once);
BENCHMARK(BM_Insert_GDAL)->Apply(Once);
BENCHMARK(BM_Update_GDO)->Apply(Once);
BENCHMARK(BM_Update_GDAL)->Apply(Once);
BENCHMARK(BM_BBox_GDO)->Apply(Often);
BENCHMARK(BM_BBox_GDAL)->Apply(Often);
BENCHMARK(BM_Window_GDO)->Apply(Windows);
BENCHMARK(BM_Window_GDAL)->Apply(Windows);

class Ratios : public qz::bench::MedianTimes {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        MedianTimes::ReportRuns(runs);
        // A benchmark without arguments keeps its bare name: the base class has its median under
        // it, and its spread is to be found under the same name.
        for (const Run& r : runs)
            if (!r.error_occurred) {
                const std::string key = r.run_name.args.empty()
                                            ? r.run_name.function_name
                                            : r.run_name.function_name + "/" + r.run_name.args;
                if (r.aggregate_name == "median") {
                    wall_[key] = r.GetAdjustedRealTime();
                    cpu_[key] = r.GetAdjustedCPUTime();
                } else if (r.aggregate_name == "stddev") {
                    stddev_[key] = r.GetAdjustedRealTime();
                }
            }
    }
    void Finalize() override {
        MedianTimes::Finalize();
        // On a shared machine the wall time carries other processes' load; the CPU time of
        // this process (the file reads and writes included) is given beside it.
        std::printf("\nData server over GDAL (medians of five runs), wall and CPU time:\n");
        struct Pair {
            std::string what, ours, gdal;
            double goal;
        };
        std::vector<Pair> pairs;
        for (int features : kReadSizes)
            pairs.push_back({"(a) read " + std::to_string(features) + " records",
                             "BM_Read_GDO/" + std::to_string(features),
                             "BM_Read_GDAL/" + std::to_string(features), 0.7});
        pairs.push_back({"(b) insert 100,000 in one transaction", "BM_Insert_GDO", "BM_Insert_GDAL", 1.0});
        pairs.push_back({"(c) bbox filter, about 1%", "BM_BBox_GDO", "BM_BBox_GDAL", 1.2});
        pairs.push_back({"(d) 10,000 single-row updates", "BM_Update_GDO", "BM_Update_GDAL", 0.8});
        for (const GridWindow& w : kWindows)
            pairs.push_back({"(e) window of " + std::to_string(w.permyriad / 100.0).substr(0, 4) + " % of 1M",
                             "BM_Window_GDO/" + std::to_string(w.permyriad),
                             "BM_Window_GDAL/" + std::to_string(w.permyriad), 0.8});
        for (const auto& p : pairs) {
            const double ours = wall_[p.ours], gdal = wall_[p.gdal];
            if (ours <= 0 || gdal <= 0) continue;
            // The spread of each side's runs: their standard deviation over their median.
            std::printf("%-40s wall %6.2fx  cpu %6.2fx  (spread ours %4.1f%%, GDAL's %4.1f%%)",
                        p.what.c_str(), ours / gdal, cpu_[p.ours] / cpu_[p.gdal],
                        100.0 * stddev_[p.ours] / ours, 100.0 * stddev_[p.gdal] / gdal);
            if (p.goal > 0)
                std::printf("  (goal %.1fx)\n", p.goal);
            else
                std::printf("  (ours %.0f ms)\n", ours);
        }
        std::printf(
            "\nPeak memory of opening the file and reading every record, each in a process of its own:\n");
        std::printf("%-10s %12s %12s %7s\n", "records", "data server", "GDAL", "ratio");
        const std::string self = qz::bench::SelfPath();
        for (int features : kReadSizes) {
            const qz::bench::ChildRun ours =
                qz::bench::RunChild({self, "--peak", "gdo", std::to_string(features)});
            const qz::bench::ChildRun gdal =
                qz::bench::RunChild({self, "--peak", "gdal", std::to_string(features)});
            if (ours.exitCode != 0 || gdal.exitCode != 0) {
                std::printf("%-10d the read failed (exit %d, %d)\n", features, ours.exitCode, gdal.exitCode);
                continue;
            }
            std::printf("%-10d %9.1f MiB %8.1f MiB %6.2fx\n", features, ours.peakMiB, gdal.peakMiB,
                        ours.peakMiB / gdal.peakMiB);
        }
    }

private:
    std::map<std::string, double> stddev_; // of the wall time, by benchmark and argument
};

} // namespace

int main(int argc, char** argv) {
    // A child that reads one file once, for the peak memory of that alone.
    if (argc == 4 && std::string(argv[1]) == "--peak") {
        const std::string file = Polygons(std::atoi(argv[3]));
        if (std::string(argv[2]) == "gdal") {
            GDALAllRegister();
            return ReadOnceGDAL(file) == std::atoi(argv[3]) ? 0 : 1;
        }
        qz::host::RegisterHostClasses();
        return ReadOnceGDO(file) == std::atoi(argv[3]) ? 0 : 1;
    }
    char registry[] = "/tmp/qz_gpkg_bench_XXXXXX";
    if (!::mkdtemp(registry)) return 1;
    ::setenv("QZ_REGISTRY_DIR", registry, 1);
    {
        // The metadata tables from the file itself: what is measured is reading the layer.
        qz::registry::TRegistry reg(qz::registry::HKey::CurrentUser);
        reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true);
        reg.WriteString("DoDummyCS", "False");
    }
    qz::host::RegisterHostClasses(); // the coordinate-system object the catalogue is read through
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(registry);
    return 0;
}
