// GetRows of a 1,000,000-row, five-column table through the recordset a user gets: the
// GeoPackage data server's, its fields reading the query's columns, over a GeoPackage that
// ogr2ogr writes (an attribute table), beside raw sqlite3_step reading the same values, in one
// run over the same file. The raw loops open the file as the provider opens it (read-only,
// without SQLite's mutex, URI names), so they differ from GetRows only in what is done with
// each row.
// BM_RawSqliteStep is the reference: stepping and reading each value once.
// BM_RawSqliteToVariants is the floor under any GetRows: the same raw loop building the same
// result GetRows returns as cheaply as it can be built (see there); what GetRows costs above
// it is the recordset's own path (cursor, fields, the type rules asked per cell).
// BM_RecordSetOpen is the part of BM_RecordSetGetRows spent opening the recordset (the
// statement run to its first row); the rest is stepping through the rows and building the
// array of Variants. Prints our time over sqlite3_step's and over the floor at the end of the
// run (medians; the ratios by CPU time, which a busy machine disturbs less than wall time,
// and by wall time beside them).
#include "backends/geopackage/GeoPackage.h"
#include "bench/support/KeptFiles.h"
#include "bench/support/MedianTimes.h"
#include "bench/support/RowsFile.h"
#include "host/application/HostClasses.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/registry/Registry.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 5;
constexpr const char* kSelect = "SELECT id, name, area, code, note FROM t";

// The rows as a GeoPackage attribute table, written by ogr2ogr from the plain SQLite file (its
// key kept as the table's key) once and kept in the build folder.
const std::string& BenchFile() {
    static const std::string gpkg = qz::bench::KeptFile("recordset-rows.gpkg", [](const std::string& tmp) {
        qz::bench::Run("ogr2ogr -q -f GPKG '" + tmp + "' '" +
                       qz::bench::RowsFile("qz-recordset-bench", "TEXT", kRows) +
                       "' t -nln t -lco FID=id -preserve_fid");
    });
    return gpkg;
}

// ---- Through the recordset.

qz::ole::ComPtr<qz::TGeoPackage> OpenStore() {
    auto db = qz::ole::MakeComObject<qz::TGeoPackage>();
    db->OpenDatabase(BenchFile(), qz::ole::Variant(), qz::ole::Variant::FromBool(true), qz::ole::Variant(),
                     qz::ole::Variant());
    return db;
}

qz::ole::ComPtr<qz::gdo::GRecordset> OpenRecordset(qz::TGeoPackage& db) {
    const qz::ole::Variant none = qz::ole::Variant::Missing();
    qz::ole::ComPtr<qz::gdo::GRecordset> rs;
    if (FAILED(db.raw_OpenRecordset(qz::ole::Bstr(kSelect).get(), none, none, none, none, none, rs.out())))
        std::abort();
    return rs;
}

// Every row, through a recordset opened afresh.
qz::ole::Variant GetRows(qz::TGeoPackage& db) {
    auto rs = OpenRecordset(db);
    qz::ole::Variant rows;
    if (FAILED(rs->raw_GetRows(qz::ole::Variant::FromI4(kRows), &rows))) std::abort();
    LONG last = -1;
    SafeArrayGetUBound(rows.parray, 2, &last);
    if (last + 1 != kRows) std::abort();
    return rows;
}

// ---- Raw stepping, the connection opened as the provider opens it.

sqlite3* OpenRaw() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(BenchFile().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                    nullptr);
    return db;
}

// A text cell as GetRows makes it: the BSTR decoded straight from SQLite's bytes into the
// cell; NULL when the value is. The column's value is taken once and its text and length read
// from it: one call into SQLite's API where sqlite3_column_text and sqlite3_column_bytes make
// two, each checking the statement and its errors again.
void PutText(sqlite3_stmt* stmt, int column, VARIANT& cell) {
    sqlite3_value* v = sqlite3_column_value(stmt, column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!text) {
        cell.vt = VT_NULL;
        return;
    }
    cell.vt = VT_BSTR;
    cell.bstrVal =
        qz::ole::BstrFromUtf8(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(v))));
}

// The floor's array: the same result GetRows returns (the same cells, in a SAFEARRAY of
// Variants made once at its size, texts as BSTRs) built as cheaply as it can be from
// sqlite3_step: each column read by the fewest calls its known type needs, each cell written
// in place.
SAFEARRAY* FloorRows(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
    const SAFEARRAYBOUND bounds[2] = {{kColumns, 0}, {kRows, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) std::abort();
    auto* cell = static_cast<VARIANT*>(array->pvData);
    for (std::size_t row = 0; row < kRows && sqlite3_step(stmt) == SQLITE_ROW; ++row, cell += kColumns) {
        cell[0].vt = VT_I8;
        cell[0].llVal = sqlite3_column_int64(stmt, 0);
        PutText(stmt, 1, cell[1]);
        cell[2].vt = VT_R8;
        cell[2].dblVal = sqlite3_column_double(stmt, 2);
        cell[3].vt = VT_I4; // a MEDIUMINT column: a 32-bit field
        cell[3].lVal = sqlite3_column_int(stmt, 3);
        PutText(stmt, 4, cell[4]);
    }
    sqlite3_finalize(stmt);
    return array;
}

bool SameCell(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
    case VT_NULL: return true;
    case VT_BSTR: return qz::ole::BstrView(a.bstrVal) == qz::ole::BstrView(b.bstrVal);
    case VT_I4: return a.lVal == b.lVal;
    default: return a.llVal == b.llVal; // the 64-bit integer or the double's bits
    }
}

// The floor is only a floor if it builds what GetRows returns: checked once, cell by cell.
void CheckFloorIsGetRows(sqlite3* db) {
    static bool checked = false;
    if (std::exchange(checked, true)) return;
    SAFEARRAY* floor = FloorRows(db);
    const qz::ole::Variant rows = GetRows(*OpenStore());
    const auto* ours = static_cast<const VARIANT*>(rows.parray->pvData);
    const auto* theirs = static_cast<const VARIANT*>(floor->pvData);
    for (std::size_t i = 0; i < std::size_t(kRows) * kColumns; ++i)
        if (!SameCell(ours[i], theirs[i])) {
            std::fprintf(stderr, "The floor's cell %zu (type %d) is not GetRows' cell (type %d).\n", i,
                         theirs[i].vt, ours[i].vt);
            std::abort();
        }
    SafeArrayDestroy(floor);
}

// ---- The benchmarks.

void BM_RawSqliteStep(benchmark::State& state) {
    sqlite3* db = OpenRaw();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
        int64_t sum = 0;
        std::size_t chars = 0;
        double area = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 0);
            std::string name(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
            area += sqlite3_column_double(stmt, 2);
            sum += sqlite3_column_int64(stmt, 3);
            const unsigned char* p = sqlite3_column_text(stmt, 4);
            std::string note = p ? std::string(reinterpret_cast<const char*>(p),
                                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, 4)))
                                 : std::string();
            chars += name.size() + note.size();
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(area);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RawSqliteToVariants(benchmark::State& state) {
    sqlite3* db = OpenRaw();
    CheckFloorIsGetRows(db);
    for (auto _ : state) SafeArrayDestroy(FloorRows(db));
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RecordSetOpen(benchmark::State& state) {
    auto db = OpenStore();
    for (auto _ : state) {
        auto rs = OpenRecordset(*db);
        benchmark::DoNotOptimize(rs.get());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RecordSetGetRows(benchmark::State& state) {
    auto db = OpenStore();
    for (auto _ : state) GetRows(*db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Options(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->UseRealTime()
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_RawSqliteStep)->Apply(Options);
BENCHMARK(BM_RawSqliteToVariants)->Apply(Options);
BENCHMARK(BM_RecordSetOpen)->Apply(Options);
BENCHMARK(BM_RecordSetGetRows)->Apply(Options);

class Ratios : public qz::bench::MedianTimes {
public:
    void Finalize() override {
        MedianTimes::Finalize();
        if (!Has("BM_RawSqliteStep")) return; // the ratios are to it
        std::printf("\n%d rows x %d columns (goal: GetRows within 1.5x of sqlite3_step)\n", kRows, kColumns);
        std::printf("%-34s %10s %7s %10s %7s\n", "", "cpu", "ratio", "wall", "ratio");
        Line("sqlite3_step", "BM_RawSqliteStep");
        Line("sqlite3_step into the Variants", "BM_RawSqliteToVariants");
        Line("open + GetRows", "BM_RecordSetGetRows");
        if (Has("BM_RecordSetOpen") && Has("BM_RecordSetGetRows")) {
            Line("  of it: open", "BM_RecordSetOpen");
            Print("  of it: GetRows (rows to Variants)",
                  cpu_["BM_RecordSetGetRows"] - cpu_["BM_RecordSetOpen"],
                  wall_["BM_RecordSetGetRows"] - wall_["BM_RecordSetOpen"]);
        }
        if (Has("BM_RawSqliteToVariants") && Has("BM_RecordSetGetRows"))
            std::printf(
                "open + GetRows over its floor (sqlite3_step into the Variants): %.2fx cpu, %.2fx wall\n",
                cpu_["BM_RecordSetGetRows"] / cpu_["BM_RawSqliteToVariants"],
                wall_["BM_RecordSetGetRows"] / wall_["BM_RawSqliteToVariants"]);
    }

private:
    bool Has(const std::string& name) const { return cpu_.count(name) > 0; }
    // A benchmark's line, when it ran.
    void Line(const char* what, const std::string& name) {
        if (Has(name)) Print(what, cpu_[name], wall_[name]);
    }
    void Print(const char* what, double cpu, double wall) {
        std::printf("%-34s %8.1fms %6.2fx %8.1fms %6.2fx\n", what, cpu, cpu / cpu_["BM_RawSqliteStep"], wall,
                    wall / wall_["BM_RawSqliteStep"]);
    }
};

} // namespace

int main(int argc, char** argv) {
    // The server's settings from a registry of this run's own: the metadata tables from the
    // file itself, read through the host's coordinate-system object.
    char registry[] = "/tmp/qz_recordset_bench_XXXXXX";
    if (!::mkdtemp(registry)) return 1;
    ::setenv("QZ_REGISTRY_DIR", registry, 1);
    {
        qz::registry::TRegistry reg(qz::registry::HKey::CurrentUser);
        reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true);
        reg.WriteString("DoDummyCS", "False");
    }
    qz::host::RegisterHostClasses();
    // The file is made, and written out to the disk, before anything is timed: its pages still
    // being written back would slow whichever benchmark runs first.
    if (const int fd = ::open(BenchFile().c_str(), O_RDONLY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    const int status = qz::bench::RunWith<Ratios>(argc, argv);
    std::filesystem::remove_all(registry);
    return status;
}
