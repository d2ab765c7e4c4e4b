// Several processes edit one GeoPackage through the data server at once, and a process is
// killed in the middle of a bulk insert: no edit that its busy timeout could serve fails, no
// row is lost or doubled, every log row is there, and the file passes SQLite's checks with
// its count, R-tree and triggers whole. Short by default; QZ_GP_STRESS=full runs six editors
// of 50 rows in ten rounds, two writers beside two readers for 60 s, and 20 kills during
// inserts of 100,000 features.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "host/access/AccessDataServer.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

bool Full() {
    const char* mode = std::getenv("QZ_GP_STRESS");
    return mode && std::string(mode) == "full";
}

Variant Square(double X, double Y) {
    const BlobGeometry square{
        PolygonBody{{{X, Y, 0}, {X + 8, Y, 0}, {X + 8, Y + 8, 0}, {X, Y + 8, 0}, {X, Y, 0}}}};
    const std::string bytes = EncodeGeometryBlob(square);
    return Variant::FromBytes(bytes.data(), bytes.size());
}

TGFieldQZ& Field(TGRecordSetGP& rs, const char* name) {
    const int32_t i = rs.Fields()->IndexOfName(name);
    if (i < 0) throw std::runtime_error(std::string("no field ") + name);
    return *rs.Fields()->At(static_cast<std::size_t>(i));
}

void AddRow(TGRecordSetGP& rs, const std::string& name, double x, double y) {
    rs.AddNew();
    Field(rs, "name").SetValue(Variant::FromString(name));
    Field(rs, "geom").SetValue(Square(x, y));
    rs.Update();
}

ComPtr<TGeoPackage> OpenFile(const std::string& gpkg, bool readOnly) {
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg, Variant(), Variant::FromBool(readOnly), Variant(), Variant());
    return db;
}

TGRecordSetGP& AsGP(const ComPtr<gdo::GRecordset>& opened) {
    auto* rs = dynamic_cast<TGRecordSetGP*>(opened.get());
    if (!rs) throw std::runtime_error("not a GeoPackage recordset");
    return *rs;
}

ComPtr<gdo::GRecordset> OpenParcels(TGeoPackage& db) {
    return db.OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
}

// A child process running Work; its exit code is what Work returns, 99 for an exception.
pid_t Spawn(const std::string& gpkg, const std::function<int()>& Work) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    int code = 99;
    try {
        ::setenv("TMPDIR", std::filesystem::path(gpkg).parent_path().c_str(), 1);
        host::RegisterAccessDataServer();
        code = Work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child %d: %s\n", static_cast<int>(::getpid()), e.what());
    } catch (...) {
    }
    ::_exit(code);
}

int ExitCode(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class GPEditorsStressTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpkg_ = folder_.Dir() + "shared.gpkg";
        folder_.AddLayer(gpkg_, "parcels",
                         "WKT,name\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n"
                         "\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",b\n",
                         "EPSG:31256", "-nlt POLYGON");
        // The log tables are made once, by an open before the editors start.
        pid_t first = Spawn(gpkg_, [&] {
            OpenFile(gpkg_, false)->Close();
            return 0;
        });
        ASSERT_EQ(ExitCode(first), 0);
    }
    std::string Sql(const std::string& statement) const {
        return test::RunCommand("sqlite3 " + test::ShellQuote(gpkg_) + " " + test::ShellQuote(statement))
            .output;
    }
    // The file is whole and holds Rows rows, each name once, one log row per insert.
    void ExpectWhole(int64_t rows, int64_t logged) const {
        EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
        EXPECT_EQ(Sql("SELECT count(*) FROM parcels"), std::to_string(rows) + "\n");
        EXPECT_EQ(Sql("SELECT count(DISTINCT name) FROM parcels"), std::to_string(rows) + "\n");
        EXPECT_EQ(Sql("SELECT count(*) FROM rtree_parcels_geom"), std::to_string(rows) + "\n");
        EXPECT_EQ(Sql("SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = 'parcels'"),
                  std::to_string(rows) + "\n");
        EXPECT_EQ(Sql("SELECT count(*) FROM GM_MODIFICATIONLOG WHERE Type = 1"),
                  std::to_string(logged) + "\n");
        EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                      "('rtree_parcels_geom_insert', 'trigger_insert_feature_count_parcels')"),
                  "2\n");
    }

    test::GPFolder folder_;
    std::string gpkg_;
};

TEST_F(GPEditorsStressTest, SixEditorsInTenRoundsLoseAndDoubleNothing) {
    const int editors = 6, rounds = 10, rows = Full() ? 50 : 5;
    std::vector<pid_t> children;
    for (int e = 0; e < editors; ++e)
        children.push_back(Spawn(gpkg_, [&, e] {
            ComPtr<TGeoPackage> db = OpenFile(gpkg_, false);
            ComPtr<gdo::GRecordset> opened = OpenParcels(*db);
            TGRecordSetGP& rs = AsGP(opened);
            for (int r = 0; r < rounds; ++r) {
                db->BeginTrans();
                for (int k = 0; k < rows; ++k)
                    AddRow(rs, "e" + std::to_string(e) + "r" + std::to_string(r) + "k" + std::to_string(k),
                           100.0 * e + k, 100.0 * r);
                db->CommitTrans();
            }
            opened.Reset();
            db->Close();
            return 0;
        }));
    for (pid_t child : children) EXPECT_EQ(ExitCode(child), 0) << "an editor failed";
    ExpectWhole(2 + editors * rounds * rows, editors * rounds * rows);
}

// Six editors open a fresh file (no log tables yet) at the same moment, each then writes a
// row: the log tables are made once, and no open fails because another made them first.
TEST_F(GPEditorsStressTest, SixEditorsOpeningAFreshFileAtOnceMakeTheLogTablesOnce) {
    const int editors = 6, rounds = 20;
    const std::string fresh = folder_.Dir() + "fresh.gpkg";
    folder_.AddLayer(fresh, "parcels", "WKT,name\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n", "EPSG:31256",
                     "-nlt POLYGON");
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string gpkg = folder_.Dir() + "round" + std::to_string(round) + ".gpkg";
        std::filesystem::copy_file(fresh, gpkg);
        // The editors wait at a pipe that opens for all of them at once.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int e = 0; e < editors; ++e)
            children.push_back(Spawn(gpkg, [&, e] {
                ::close(start[1]);
                char go = 0;
                if (::read(start[0], &go, 1) < 0) return 4;
                ComPtr<TGeoPackage> db = OpenFile(gpkg, false);
                {
                    ComPtr<gdo::GRecordset> opened = OpenParcels(*db);
                    AddRow(AsGP(opened), "e" + std::to_string(e), 20.0 * e, 0);
                }
                db->Close();
                return 0;
            }));
        ::close(start[0]);
        ::close(start[1]);
        for (pid_t child : children) EXPECT_EQ(ExitCode(child), 0) << "an editor failed";
        const auto sql = [&](const std::string& statement) {
            return test::RunCommand("sqlite3 " + test::ShellQuote(gpkg) + " " + test::ShellQuote(statement))
                .output;
        };
        EXPECT_EQ(sql("SELECT count(*) FROM sqlite_master WHERE name IN ('GM_MODIFIEDTABLES', "
                      "'GM_MODIFICATIONLOG')"),
                  "2\n");
        EXPECT_EQ(sql("SELECT count(*) FROM parcels"), std::to_string(1 + editors) + "\n");
        EXPECT_EQ(sql("SELECT count(*) FROM GM_MODIFICATIONLOG WHERE Type = 1"),
                  std::to_string(editors) + "\n");
        EXPECT_EQ(sql("SELECT count(*) FROM GM_MODIFIEDTABLES"), "1\n");
        if (HasFailure()) break;
    }
}

TEST_F(GPEditorsStressTest, TwoWritersBesideTwoReaders) {
    const char* seconds = std::getenv("QZ_GP_STRESS_SECONDS");
    const auto duration = std::chrono::seconds(seconds ? std::atoi(seconds) : Full() ? 60 : 2);
    const auto until = std::chrono::steady_clock::now() + duration;
    int counts[2][2];
    std::vector<pid_t> writers, readers;
    for (int w = 0; w < 2; ++w) {
        ASSERT_EQ(::pipe(counts[w]), 0);
        writers.push_back(Spawn(gpkg_, [&, w] {
            ::close(counts[w][0]);
            ComPtr<TGeoPackage> db = OpenFile(gpkg_, false);
            ComPtr<gdo::GRecordset> opened = OpenParcels(*db);
            TGRecordSetGP& rs = AsGP(opened);
            int64_t written = 0;
            // Every writer writes one round at least: on a slow, busy machine opening the file
            // may take until the end of the time given.
            for (int round = 0; round == 0 || std::chrono::steady_clock::now() < until; ++round) {
                // Single rows in the data server's own transactions, then ten in the client's.
                const std::string name = "w" + std::to_string(w) + "n" + std::to_string(round);
                AddRow(rs, name + "s", w * 1000.0 + round % 100, round / 100.0);
                ++written;
                db->BeginTrans();
                for (int k = 0; k < 10; ++k)
                    AddRow(rs, name + "t" + std::to_string(k), w * 1000.0 + k, round);
                db->CommitTrans();
                written += 10;
                // An editor pauses between edits; one that takes the file again the moment it
                // let it go would leave the other's polling busy handler no moment to take it.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            opened.Reset();
            db->Close();
            return ::write(counts[w][1], &written, sizeof written) == sizeof written ? 0 : 3;
        }));
        ::close(counts[w][1]);
    }
    for (int r = 0; r < 2; ++r)
        readers.push_back(Spawn(gpkg_, [&] {
            ComPtr<TGeoPackage> db = OpenFile(gpkg_, true);
            int64_t last = 0;
            // A map window's request: a whole-table scan that grows for a minute would hold
            // the file longer than a writer waits to commit.
            const Variant window = Square(0, 0);
            while (std::chrono::steady_clock::now() < until) {
                ComPtr<gdo::GRecordset> opened =
                    db->OpenRecordset("parcels", Variant(), Variant(), Variant::FromI4(3), window, Variant());
                TGRecordSetGP& rs = AsGP(opened);
                int64_t seen = 0;
                for (; !rs.Get_EOF(); rs.MoveNext()) ++seen;
                // Rows only come: a reader never sees fewer than before.
                if (seen < last) return 5;
                last = seen;
            }
            db->Close();
            return 0;
        }));
    int64_t total = 0;
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(ExitCode(writers[static_cast<std::size_t>(w)]), 0) << "a writer failed";
        int64_t written = 0;
        EXPECT_EQ(::read(counts[w][0], &written, sizeof written), static_cast<ssize_t>(sizeof written));
        ::close(counts[w][0]);
        total += written;
    }
    for (pid_t reader : readers) EXPECT_EQ(ExitCode(reader), 0) << "a reader failed";
    EXPECT_GT(total, 0);
    ExpectWhole(2 + total, total);
}

// A bulk insert in the client's transaction, killed at a random moment (the first run is
// not killed and gives the moments' range): the file holds the rows of the committed runs
// and nothing of the others, with its triggers.
TEST_F(GPEditorsStressTest, BulkInsertsKilledAtRandomMomentsLeaveTheFileWhole) {
    const int runs = Full() ? 21 : 4, rows = Full() ? 100000 : 3000;
    std::mt19937 random(std::random_device{}());
    double longest = 0;
    int64_t committed = 0, killed = 0;
    for (int run = 0; run < runs; ++run) {
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = Spawn(gpkg_, [&, run] {
            ComPtr<TGeoPackage> db = OpenFile(gpkg_, false);
            ComPtr<gdo::GRecordset> opened = OpenParcels(*db);
            TGRecordSetGP& rs = AsGP(opened);
            db->BeginTrans();
            for (int k = 0; k < rows; ++k)
                AddRow(rs, "r" + std::to_string(run) + "k" + std::to_string(k), (k % 1000) * 10.0,
                       run * 10000.0 + k / 1000);
            db->CommitTrans();
            return 0;
        });
        if (run > 0) {
            std::uniform_real_distribution<double> moment(0, longest * 1.1);
            std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
            ::kill(child, SIGKILL);
        }
        const int code = ExitCode(child);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (run == 0) {
            ASSERT_EQ(code, 0);
            longest = took;
        } else {
            ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << code;
            killed += code != 0;
        }
        // A kill just after the commit counts as a commit.
        const int64_t now =
            std::stoll(Sql("SELECT count(*) FROM parcels WHERE name LIKE 'r" + std::to_string(run) + "k%'"));
        ASSERT_TRUE(now == 0 || now == rows) << "run " << run << " left " << now << " rows";
        committed += now;
        SCOPED_TRACE("run " + std::to_string(run));
        ExpectWhole(2 + committed, committed);
        if (HasFailure()) break;
    }
    std::printf("%d runs of %d rows, %lld killed, %lld rows committed\n", runs, rows,
                static_cast<long long>(killed), static_cast<long long>(committed));
}

} // namespace
} // namespace qz
