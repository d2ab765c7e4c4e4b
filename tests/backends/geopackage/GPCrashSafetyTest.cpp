// A process that dies in the middle of a transaction leaves a sound file: a child edits a
// GeoPackage through the data server, commits some rows, starts a transaction, and is
// killed (SIGKILL) while it adds rows inside it. The file must then pass SQLite's and
// GDAL's checks, hold every committed row with its log row and nothing of the rest.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "host/access/AccessDataServer.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

TGFieldQZ& Field(TGRecordSetGP& rs, const char* name) {
    const int32_t i = rs.Fields()->IndexOfName(name);
    if (i < 0) throw std::runtime_error(std::string("no field ") + name);
    return *rs.Fields()->At(static_cast<std::size_t>(i));
}

void AddRow(TGRecordSetGP& rs, const std::string& name, const Variant& geometry) {
    rs.AddNew();
    Field(rs, "name").SetValue(Variant::FromString(name));
    Field(rs, "geom").SetValue(geometry);
    rs.Update();
}

// The child's work; it never returns. Writes 'r' to Ready once the transaction holds rows,
// then keeps adding rows until it is killed.
[[noreturn]] void EditUntilKilled(const std::string& gpkg, int ready) {
    try {
        // The temporary metadata database the kill leaves behind goes with the test's folder.
        ::setenv("TMPDIR", std::filesystem::path(gpkg).parent_path().c_str(), 1);
        host::RegisterAccessDataServer();
        ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        db->OpenDatabase(gpkg, Variant(), Variant::FromBool(false), Variant(), Variant());
        ComPtr<gdo::GRecordset> opened =
            db->OpenRecordset("SELECT * FROM parcels", Variant(), Variant(), Variant(), Variant(), Variant());
        auto* rs = dynamic_cast<TGRecordSetGP*>(opened.get());
        if (!rs) ::_exit(2);
        const Variant square = Field(*rs, "geom").GetValue();
        for (int i = 1; i <= 3; ++i) AddRow(*rs, "committed" + std::to_string(i), square);
        rs->MoveFirst();
        rs->Edit();
        Field(*rs, "name").SetValue(Variant::FromString("committed edit"));
        rs->Update();

        db->BeginTrans();
        for (int i = 1;; ++i) {
            AddRow(*rs, "uncommitted" + std::to_string(i), square);
            if (i == 1) {
                rs->MoveFirst();
                rs->Edit();
                Field(*rs, "name").SetValue(Variant::FromString("uncommitted edit"));
                rs->Update();
            }
            if (i == 5 && ::write(ready, "r", 1) != 1) ::_exit(3);
        }
    } catch (...) {
        ::_exit(4);
    }
}

std::string Sql(const std::string& gpkg, const std::string& statement) {
    return test::RunCommand("sqlite3 " + test::ShellQuote(gpkg) + " " + test::ShellQuote(statement)).output;
}

TEST(GPCrashSafetyTest, AKilledTransactionLeavesTheCommittedRowsAndNothingElse) {
    test::GPFolder folder;
    const std::string gpkg = folder.Dir() + "crash.gpkg";
    folder.AddLayer(
        gpkg, "parcels",
        "WKT,name\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",b\n",
        "EPSG:31256", "-nlt POLYGON");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        EditUntilKilled(gpkg, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    char signal = 0;
    const ssize_t got = ::read(pipeEnds[0], &signal, 1);
    ::close(pipeEnds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(got, 1) << "the child stopped before its transaction: exit " << WEXITSTATUS(status);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The first reader finds the journal the child left and rolls its transaction back.
    EXPECT_EQ(test::SQLiteChecks(gpkg), "ok\nok\n");
    const test::CommandResult validated = test::ValidateGpkg(gpkg);
    EXPECT_EQ(validated.status, 0) << validated.output;
    EXPECT_EQ(Sql(gpkg, "SELECT fid || ':' || name FROM parcels ORDER BY fid"),
              "1:committed edit\n2:b\n3:committed1\n4:committed2\n5:committed3\n");
    EXPECT_EQ(Sql(gpkg, "SELECT count(*) FROM rtree_parcels_geom"), "5\n");
    EXPECT_EQ(
        Sql(gpkg, "SELECT Type || '|' || KeyValue1 FROM GM_MODIFICATIONLOG ORDER BY ModificationNumber"),
        "1|3\n1|4\n1|5\n2|1\n");
    const test::CommandResult gdal =
        test::RunCommand("ogrinfo -ro -q " + test::ShellQuote(gpkg) + " parcels | grep -c 'name (String)'");
    EXPECT_EQ(gdal.output, "5\n");
}

} // namespace
} // namespace qz
