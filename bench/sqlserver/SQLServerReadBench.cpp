// Reading 100,000 rows with geometries (an ID, a name and a polygon each) through the SQL
// Server data server's recordset over the server stand-in, beside reading the same table of
// the same file with raw sqlite3_step and the geometry codec turning each value into the
// same GeoMedia blob Variant, in one run. Prints our time over the raw read's at the end
// (medians; by CPU time, which a busy machine disturbs less, and by wall time beside it).
#include "backends/sqlserver/SQLServer.h"
#include "backends/sqlserver/SQLServerStandIn.h"
#include "backends/sqlserver/geometry/SQLtoBlob.h"
#include "bench/support/MedianTimes.h"
#include "bench/support/TemporaryFolder.h"
#include "core/settings/ServerSettings.h"
#include "host/application/HostClasses.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"
#include "platform/registry/Registry.h"
#include "platform/server/ServerConnection.h"
#include "platform/server/ServerDirectory.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr const char* kServer = "BENCH";
constexpr const char* kPassword = "bench-pw";

void PutInt(std::string& s, int32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}
void PutDouble(std::string& s, double v) {
    s.append(reinterpret_cast<const char*>(&v), 8);
}

// A square of one ring in the server's serialisation.
std::string Square(double x, double y) {
    std::string s;
    PutInt(s, 31256);
    s += '\x01';
    s += '\x04';
    PutInt(s, 5);
    const double pts[5][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
    for (const auto& p : pts) {
        PutDouble(s, p[0]);
        PutDouble(s, p[1]);
    }
    PutInt(s, 1);
    s += '\x02';
    PutInt(s, 0);
    PutInt(s, 1);
    PutInt(s, -1);
    PutInt(s, 0);
    s += '\x03';
    return s;
}

struct Setup {
    std::string root;
    std::string schemaFile;
    Setup() {
        root = qz::bench::TemporaryFolder("qz-sqlserver-bench");
        std::filesystem::create_directories(root + "/registry");
        std::filesystem::create_directories(root + "/servers");
        ::setenv("QZ_REGISTRY_DIR", (root + "/registry").c_str(), 1);
        ::setenv("QZ_SERVER_DIR", (root + "/servers").c_str(), 1);
        qz::registry::TRegistry reg(qz::registry::HKey::CurrentUser);
        reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true);
        reg.WriteString("DoDummyCS", "False");
        reg.WriteString("EPSGFolder", QZ_CATALOG_DIR "/");
        qz::host::RegisterHostClasses();

        const std::string file = qz::server::ServerDirectory().CreateDatabase(kServer, "GIS");
        schemaFile = qz::server::ServerDirectory::SchemaFile(file, "dbo");
        qz::server::ServerConnection admin(file);
        admin.AttachSchema("dbo");
        admin.AttachSchema("OV_System");
        admin.Connect();
        admin.SetLogging(false);
        admin.StoreLogin("gis_user", qz::server::ServerAuthentication::Server, kPassword);
        qz::InstallSQLServerCatalog(admin);
        qz::AddPrincipal(admin, "gis_user", "gis_user", "dbo");
        qz::CreateGeometryColumnsTable(admin);
        qz::CreateLogTables(admin, "dbo");
        admin.ExecSQL("CREATE TABLE dbo.PARCELS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(50), "
                      "GEOM geometry)");
        admin.ExecSQL("INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
                      "GEOMETRY_TYPE, SRID, QGIS_PKEY, TOLERANCE, VERSION) VALUES ('dbo', 'PARCELS', 'GEOM', "
                      "'POLYGON', 31256, 'ID', 0.001, 1)");
        admin.Disconnect();
        // The rows straight into the schema's file: the stand-in's own statement handling
        // is not what is measured.
        sqlite3* raw = nullptr;
        sqlite3_open(schemaFile.c_str(), &raw);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO PARCELS (NAME, GEOM) VALUES (?, ?)", -1, &insert, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            const std::string name = "Parcel " + std::to_string(i);
            const std::string geom = Square(i % 1000 * 20.0, i / 1000 * 20.0);
            sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, geom.data(), static_cast<int>(geom.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Setup& Store() {
    static Setup setup;
    return setup;
}

void BM_RawSqliteStepAndCodec(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Store().schemaFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    qz::TSQLtoBlob codec;
    SAFEARRAY* buffer = SafeArrayCreateVector(VT_UI1, 0, 0);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID, NAME, GEOM FROM PARCELS", -1, &stmt, nullptr);
        int64_t sum = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 0);
            qz::ole::Variant name = qz::ole::Variant::FromString(
                std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1))));
            const void* g = sqlite3_column_blob(stmt, 2);
            const auto size = static_cast<uint32_t>(sqlite3_column_bytes(stmt, 2));
            SafeArrayLock(buffer);
            codec.SetGeomBuffer(buffer);
            int32_t out = 0, max = 0;
            codec.LoadPGeomBuffer(g, 0, size, out, max);
            qz::ole::Variant blob =
                qz::ole::Variant::FromBytes(buffer->pvData, static_cast<std::size_t>(out));
            codec.SetGeomBuffer(nullptr);
            SafeArrayUnlock(buffer);
            bytes += static_cast<std::size_t>(out) + SysStringLen(name.bstrVal);
            benchmark::DoNotOptimize(blob.parray);
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
    SafeArrayDestroy(buffer);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

qz::ole::ComPtr<qz::TSQLServer> OpenDatabase() {
    Store();
    auto db = qz::ole::MakeComObject<qz::TSQLServer>();
    db->OpenDatabase(
        "GIS", qz::ole::Variant(), qz::ole::Variant::FromBool(true), qz::ole::Variant(),
        qz::ole::Variant::FromString(std::string(kServer) + "@gis_user@" + kPassword + "@GIS@dbo@@"));
    return db;
}

qz::ole::ComPtr<qz::gdo::GField> FieldOf(qz::gdo::GRecordset& rs, const char* name) {
    qz::ole::ComPtr<qz::gdo::GFields> fields;
    rs.get_GFields(fields.out());
    qz::ole::ComPtr<qz::gdo::GField> f;
    if (fields->get_Item(qz::ole::Variant::FromString(name), f.out()) != S_OK) std::abort();
    return f;
}

void BM_GDORecordSet(benchmark::State& state) {
    auto db = OpenDatabase();
    const qz::ole::Variant none = qz::ole::Variant::Missing();
    for (auto _ : state) {
        qz::ole::ComPtr<qz::gdo::GRecordset> rs;
        if (FAILED(db->raw_OpenRecordset(qz::ole::Bstr("PARCELS").get(), none, none, none, none, none,
                                         rs.out())))
            std::abort();
        auto id = FieldOf(*rs, "ID");
        auto name = FieldOf(*rs, "NAME");
        auto geom = FieldOf(*rs, "GEOM");
        int64_t sum = 0;
        std::size_t bytes = 0;
        int rows = 0;
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (rs->get_EOF(&eof); !eof; rs->raw_MoveNext(), rs->get_EOF(&eof)) {
            qz::ole::Variant v, n, g;
            id->get_Value(&v);
            name->get_Value(&n);
            geom->get_Value(&g);
            sum += v.lVal;
            LONG ub = -1;
            SafeArrayGetUBound(g.parray, 1, &ub);
            bytes += static_cast<std::size_t>(ub + 1) + SysStringLen(n.bstrVal);
            ++rows;
        }
        if (rows != kRows) std::abort();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Options(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(9)
        ->UseRealTime()
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_RawSqliteStepAndCodec)->Apply(Options);
BENCHMARK(BM_GDORecordSet)->Apply(Options);

class Ratios : public qz::bench::MedianTimes {
public:
    void Finalize() override {
        MedianTimes::Finalize();
        std::printf(
            "\n%d rows with a polygon each (goal: the recordset within 1.5x of sqlite3_step + codec)\n",
            kRows);
        std::printf("%-28s %10s %7s %10s %7s\n", "", "cpu", "ratio", "wall", "ratio");
        Line("sqlite3_step + codec", "BM_RawSqliteStepAndCodec");
        Line("GDO recordset (open + read)", "BM_GDORecordSet");
    }

private:
    void Line(const char* what, const char* name) {
        const double cpu = cpu_[name], wall = wall_[name];
        std::printf("%-28s %8.1fms %6.2fx %8.1fms %6.2fx\n", what, cpu,
                    cpu / cpu_["BM_RawSqliteStepAndCodec"], wall, wall / wall_["BM_RawSqliteStepAndCodec"]);
    }
};

} // namespace

int main(int argc, char** argv) {
    return qz::bench::RunWith<Ratios>(argc, argv);
}
