// The GeoPackage data server beside GDAL on the same polygons (files ogr2ogr writes once and
// keeps in the build folder): (a) every record of 10,000, 100,000, 1,000,000 and 4,000,000
// read as a client reads it, every field and the geometry, through the GDO recordset
// (GeoMedia blobs) and through GDAL's C API (WKB), both in this process on the same file;
// (b) 100,000 features inserted in one transaction, through a GDO recordset with the
// modification log on and through OGR_L_CreateFeature; (c) a bounding-box filter keeping
// about 1% of 100,000 features, through the recordset's spatial filter and GDAL's; (d) 10,000
// single-row updates; (e) windows of 0.01 %, 1 %, 10 % and 50 % of 1,000,000 features, each
// query opening its recordset (or setting GDAL's filter) and reading every record; (f) one
// condition text on both sides, which an operator types alike for either: a recordset opened
// on `SELECT * FROM points WHERE <condition>` and GDAL's attribute filter (its SpatiaLite
// functions) over 1,000,000 points, the condition keeping the 1 % in a window, each query
// reading every record; (g) what SQLite's heap limit, set on every connection of ours, costs
// the read of (a) at 100,000 and 1,000,000 records and the insert of (b): the same runs with
// the limit switched off. At the end the ratio of each pair's time (ours over GDAL's, bounded
// over unbounded) with the spread of each side's runs, and the peak memory of (a) at each size
// whose read ran, each read in a process of its own (this program run again as
// `--peak gdo|gdal <features>`).
//
// Five runs of each unless --benchmark_repetitions says otherwise. The pairs of (f) and (g)
// alone, pinned and their runs taking turns: bench/geopackage/condition_runs.sh.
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
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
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

// SQLite's heap limit, which each connection of ours sets (and with it the soft limit, which
// SQLite lowers to it), switched off while this lives and then set back to what it was. The
// limit is the process's: GDAL's SQLite is the same library and runs under it too.
class HeapLimitOff {
public:
    HeapLimitOff() { sqlite3_soft_heap_limit64(0); }
    ~HeapLimitOff() {
        sqlite3_hard_heap_limit64(hard_);
        sqlite3_soft_heap_limit64(soft_);
    }
    HeapLimitOff(const HeapLimitOff&) = delete;
    HeapLimitOff& operator=(const HeapLimitOff&) = delete;

private:
    const sqlite3_int64 soft_ = sqlite3_soft_heap_limit64(-1);
    const sqlite3_int64 hard_ = sqlite3_hard_heap_limit64(0);
};

// A run of (g) measures what it means to: with the data server's heap limit on, or off.
void CheckHeapLimit(benchmark::State& state, bool bounded) {
    if ((sqlite3_hard_heap_limit64(-1) > 0) != bounded)
        state.SkipWithError(bounded ? "no heap limit set" : "the heap limit is still on");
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
void ReadGDO(benchmark::State& state, bool bounded) {
    ComPtr<qz::TGeoPackage> db = OpenGDO(Polygons(static_cast<int>(state.range(0))), true);
    std::optional<HeapLimitOff> unbounded;
    if (!bounded) unbounded.emplace();
    for (auto _ : state) {
        auto rs = db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
        Check(state, ReadAllGDO(AsGP(rs)), state.range(0));
        CheckHeapLimit(state, bounded);
    }
    unbounded.reset();
    db->Close();
}

void BM_Read_GDO(benchmark::State& state) {
    ReadGDO(state, true);
}

void BM_Read_GDO_Unbounded(benchmark::State& state) {
    ReadGDO(state, false);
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

void InsertGDO(benchmark::State& state, bool bounded) {
    const Geometries& source = Source();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(EmptyLayer(), "insert_gdo.gpkg");
        state.ResumeTiming();
        ComPtr<qz::TGeoPackage> db = OpenGDO(path, false);
        // Each opening sets the limit afresh: it goes after that, and comes back at the end of
        // the run.
        std::optional<HeapLimitOff> unbounded;
        if (!bounded) unbounded.emplace();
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
        CheckHeapLimit(state, bounded);
        db->Close();
    }
}

void BM_Insert_GDO(benchmark::State& state) {
    InsertGDO(state, true);
}

void BM_Insert_GDO_Unbounded(benchmark::State& state) {
    InsertGDO(state, false);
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

// ---- (f) one condition text on both sides ----

// 1,000 by 1,000 points 10 apart, each in the middle of its cell of a square 10,000 wide from
// (1000, 5000), with a name and a number.
constexpr int kPointSide = 1000;

const std::string& Points() {
    static const std::string gpkg =
        qz::bench::KeptGeoPackage("points1000000", "points", "POINT", [](std::ostream& out) {
            out << "WKT,name,n\n";
            for (int k = 0; k < kPointSide * kPointSide; ++k)
                out << "\"POINT(" << 1005 + (k % kPointSide) * 10 << ' ' << 5005 + (k / kPointSide) * 10
                    << ")\",point " << k << ',' << k << '\n';
        });
    return gpkg;
}

// The window: 100 by 100 cells from column and row 300, a tenth of the side, its edges 1 into
// the outer cells and so 4 from the nearest point: exactly the points of those cells meet it.
constexpr int kFirstCell = 300, kCells = 100;
constexpr double kPointWindow[4] = {1000 + kFirstCell * 10 + 1, 5000 + kFirstCell * 10 + 1,
                                    1000 + (kFirstCell + kCells) * 10 + 1,
                                    5000 + (kFirstCell + kCells) * 10 + 1};
constexpr int64_t kPointsInWindow = int64_t{kCells} * kCells;
// The layer's srs id: ogr2ogr records EPSG:31256 (KeptGeoPackage) under its own code.
constexpr uint32_t kPointsSrs = 31256;

// The window as a GeoPackage geometry blob in an SQL hex literal: the header 'GP', version 0,
// flags for little endian with an x/y envelope, the srs id and the envelope (x range, then y
// range), then the polygon as little-endian WKB.
std::string WindowLiteral() {
    std::string bytes = "GP";
    const auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    const auto real = [&](double d) {
        const auto v = std::bit_cast<uint64_t>(d);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    const auto [xMin, yMin, xMax, yMax] = kPointWindow;
    bytes.push_back(0);
    bytes.push_back(0x03);
    word(kPointsSrs);
    for (double d : {xMin, xMax, yMin, yMax}) real(d);
    bytes.push_back(0x01);
    word(3); // polygon
    word(1); // one ring
    word(5);
    for (double d : {xMin, yMin, xMax, yMin, xMax, yMax, xMin, yMax, xMin, yMin}) real(d);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string literal = "x'";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        literal.push_back(kHex[c >> 4]);
        literal.push_back(kHex[c & 0xF]);
    }
    return literal + "'";
}

// The texts an operator would type, each the same for both sides.
struct Condition {
    const char* what;
    std::string text;
};

const std::vector<Condition>& Conditions() {
    static const std::vector<Condition> conditions = [] {
        const std::string window = WindowLiteral();
        return std::vector<Condition>{
            {"ST_Intersects of GeomFromGPB",
             "ST_Intersects(GeomFromGPB(geom), GeomFromGPB(" + window + ")) = 1"},
            {"MbrIntersects of GeomFromGPB",
             "MbrIntersects(GeomFromGPB(geom), GeomFromGPB(" + window + ")) = 1"},
            {"ST_Intersects of the blobs", "ST_Intersects(geom, " + window + ") = 1"}};
    }();
    return conditions;
}

const Condition& ConditionOf(const benchmark::State& state) {
    return Conditions().at(static_cast<std::size_t>(state.range(0)));
}

// The file opened once; each query opens a recordset on the statement and reads every record.
void BM_Condition_GDO(benchmark::State& state) {
    const std::string sql = "SELECT * FROM points WHERE " + ConditionOf(state).text;
    ComPtr<qz::TGeoPackage> db = OpenGDO(Points(), true);
    for (auto _ : state) {
        auto rs = db->OpenRecordset(sql, Variant(), Variant(), Variant(), Variant(), Variant());
        Check(state, ReadAllGDO(AsGP(rs)), kPointsInWindow);
    }
    db->Close();
}

void BM_Condition_GDAL(benchmark::State& state) {
    const std::string& condition = ConditionOf(state).text;
    GDALDatasetH ds =
        GDALOpenEx(Points().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, "points");
    for (auto _ : state) {
        if (OGR_L_SetAttributeFilter(layer, condition.c_str()) != OGRERR_NONE) {
            state.SkipWithError("GDAL takes no such filter");
            break;
        }
        Check(state, ReadAllGDAL(layer), kPointsInWindow);
    }
    GDALClose(ds);
}

void ConditionTexts(benchmark::internal::Benchmark* b) {
    for (std::size_t k = 0; k < Conditions().size(); ++k) b->Arg(static_cast<int64_t>(k));
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->ReportAggregatesOnly(true);
}

void Windows(benchmark::internal::Benchmark* b) {
    for (const GridWindow& w : kWindows) b->Arg(w.permyriad);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->ReportAggregatesOnly(true);
}

void Once(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ReportAggregatesOnly(true);
}
void Often(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->ReportAggregatesOnly(true);
}

void ReadSizes(benchmark::internal::Benchmark* b) {
    for (int features : kReadSizes) b->Arg(features);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ReportAggregatesOnly(true);
}

// The sizes (g) reads without the heap limit.
constexpr int kUnboundedReadSizes[] = {100000, 1000000};

void UnboundedReadSizes(benchmark::internal::Benchmark* b) {
    for (int features : kUnboundedReadSizes) b->Arg(features);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ReportAggregatesOnly(true);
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
BENCHMARK(BM_Condition_GDO)->Apply(ConditionTexts);
BENCHMARK(BM_Condition_GDAL)->Apply(ConditionTexts);
BENCHMARK(BM_Read_GDO_Unbounded)->Apply(UnboundedReadSizes);
BENCHMARK(BM_Insert_GDO_Unbounded)->Apply(Once);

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
        std::printf("\nData server over GDAL (medians of the runs), wall and CPU time:\n");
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
        for (std::size_t k = 0; k < Conditions().size(); ++k)
            pairs.push_back({std::string("(f) ") + Conditions()[k].what,
                             "BM_Condition_GDO/" + std::to_string(k),
                             "BM_Condition_GDAL/" + std::to_string(k), 0});
        for (const Pair& p : pairs) Print(p, "GDAL's");
        std::printf("\nData server with its heap limit over without it (medians of the runs):\n");
        std::vector<Pair> bound;
        for (int features : kUnboundedReadSizes)
            bound.push_back({"(g) read " + std::to_string(features) + " records",
                             "BM_Read_GDO/" + std::to_string(features),
                             "BM_Read_GDO_Unbounded/" + std::to_string(features), 1.02});
        bound.push_back(
            {"(g) insert 100,000 in one transaction", "BM_Insert_GDO", "BM_Insert_GDO_Unbounded", 1.02});
        for (const Pair& p : bound) Print(p, "without");
        // Only where the read was measured: a run of other pairs reads no file for this.
        std::vector<int> read;
        for (int features : kReadSizes)
            if (Wall("BM_Read_GDO/" + std::to_string(features)) > 0 &&
                Wall("BM_Read_GDAL/" + std::to_string(features)) > 0)
                read.push_back(features);
        if (read.empty()) return;
        std::printf(
            "\nPeak memory of opening the file and reading every record, each in a process of its own:\n");
        std::printf("%-10s %12s %12s %7s\n", "records", "data server", "GDAL", "ratio");
        const std::string self = qz::bench::SelfPath();
        for (int features : read) {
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
    struct Pair {
        std::string what, ours, other;
        double goal; // none when 0
    };

    // The median wall time of a benchmark and argument; 0 when it did not run or failed.
    double Wall(const std::string& key) const {
        const auto at = wall_.find(key);
        return at == wall_.end() ? 0 : at->second;
    }

    void Print(const Pair& p, const char* otherSide) {
        const double ours = Wall(p.ours), other = Wall(p.other);
        if (ours <= 0 || other <= 0) return;
        // The spread of each side's runs: their standard deviation over their median.
        std::printf("%-40s wall %6.2fx  cpu %6.2fx  (spread ours %4.1f%%, %s %4.1f%%)", p.what.c_str(),
                    ours / other, cpu_[p.ours] / cpu_[p.other], 100.0 * stddev_[p.ours] / ours, otherSide,
                    100.0 * stddev_[p.other] / other);
        if (p.goal > 0)
            std::printf("  (goal %.2fx)\n", p.goal);
        else
            std::printf("  (ours %.0f ms)\n", ours);
    }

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
    // Five runs of each, the medians of which the ratios are of, unless the command line asks
    // for more.
    std::vector<char*> args(argv, argv + argc);
    std::string fiveRuns = "--benchmark_repetitions=5";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).starts_with("--benchmark_repetitions");
        }))
        args.push_back(fiveRuns.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(registry);
    return 0;
}
