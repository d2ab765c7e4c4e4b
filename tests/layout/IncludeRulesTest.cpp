// The one-way order of the tree's folders: the table itself, a small tree with one include
// the wrong way, and the real tree.
#include "tests/layout/IncludeRules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace qz::test {
namespace {

struct EdgeCase {
    const char* name;
    const char* from; // a file of the tree
    const char* to;   // the file it includes
    bool allowed;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

const EdgeCase kEdges[] = {
    // The operating system's part.
    {"OleUsesRtl", "platform/ole/Variant.cpp", "platform/rtl/Exception.h", true},
    {"RtlUsesOle", "platform/rtl/Numbers.cpp", "platform/ole/Variant.h", false},
    {"OleActivatesFromTheRegistry", "platform/ole/Activation.cpp", "platform/registry/Registry.h", true},
    {"RegistryUsesOle", "platform/registry/Hive.cpp", "platform/ole/Bstr.h", false},
    {"ComServerWritesTheRegistry", "platform/comserver/SelfRegistration.cpp", "platform/registry/Registry.h",
     true},
    {"DacUsesOle", "platform/dac/Field.cpp", "platform/ole/Variant.h", true},
    {"DacFilterIsDac", "platform/dac/filter/FilterValue.cpp", "platform/dac/values/DbValue.h", true},
    {"DacUsesAdo", "platform/dac/Query.cpp", "platform/ado/Recordset.h", false},
    {"ServerStandInUsesDac", "platform/server/ServerConnection.h", "platform/dac/sqlite/SQLiteConnection.h",
     true},
    {"DacUsesServerStandIn", "platform/dac/DataSet.cpp", "platform/server/ServerConnection.h", false},
    {"AdoUsesTheFilterEngine", "platform/ado/Recordset.cpp", "platform/dac/filter/FilterExpression.h", true},
    {"GmapiUsesGdo", "platform/gmapi/Application.h", "platform/gdo/GDatabase.h", true},
    {"GdoUsesGmapi", "platform/gdo/GDatabase.h", "platform/gmapi/Application.h", false},
    {"UnknownPlatformFolder", "platform/shell/Links.h", "platform/rtl/Paths.h", false},
    {"PlatformUsesFoundation", "platform/dac/Query.cpp", "foundation/util/StringDatei.h", false},
    {"PlatformUsesHost", "platform/ole/Activation.cpp", "host/application/HostClasses.h", false},
    // The foundation, concern by concern.
    {"UtilUsesRtl", "foundation/util/StringDatei.cpp", "platform/rtl/Paths.h", true},
    {"ArraysUseUtil", "foundation/arrays/TArray.cpp", "foundation/util/StringDatei.h", true},
    {"UtilUsesArrays", "foundation/util/StringDatei.cpp", "foundation/arrays/TArray.h", false},
    {"CoordsUseTheDataAccess", "foundation/coords/KoordinatensystemKatalog.cpp", "platform/dac/DataSet.h",
     true},
    {"BlobUsesStores", "foundation/blob/GMGeometrie.h", "foundation/stores/PunktArray.h", true},
    {"StoresUseBlob", "foundation/stores/PunktArray.cpp", "foundation/blob/GeometryBlob.h", false},
    {"IoUsesEverythingBefore", "foundation/io/LoaderStruktur.h", "foundation/network/VektorArray.h", true},
    {"GeomUsesIndex", "foundation/geom/WinkelDrehen.cpp", "foundation/index/TeilRechtsIndex.h", false},
    {"FoundationUsesCore", "foundation/geom/Shape.h", "core/database/GDatabaseQZ.h", false},
    {"FoundationUsesHost", "foundation/coords/Koordinatensystem.cpp", "host/geometry/CsfFile.h", false},
    {"FoundationUsesTools", "foundation/util/StringDatei.cpp", "tools/gmhost/HostError.h", false},
    {"FoundationUsesTests", "foundation/util/StringDatei.cpp", "tests/support/Hex.h", false},
    // The system's layers.
    {"CoreUsesTypelibs", "core/database/GDatabaseQZ.cpp", "typelibs/QZGDO_TLB.h", true},
    {"TypelibsUseCore", "typelibs/QZGDO_TLB.h", "core/database/GDatabaseQZ.h", false},
    {"BackendsUseCore", "backends/sqlserver/GDatabaseMS.h", "core/database/GDatabaseQZ.h", true},
    {"CoreUsesBackends", "core/database/GDatabaseQZ.cpp", "backends/sqlserver/GDatabaseMS.h", false},
    {"DialogsUseBackends", "dialogs/SQLServerConProp.cpp", "backends/sqlserver/geometry/SQLtoBlob.h", true},
    {"DialogsUseCommands", "dialogs/SQLServerConProp.cpp", "commands/support/GMUtilities.h", false},
    {"CommandsUseDialogs", "commands/topology/BildeLinien.cpp", "dialogs/EditVant.h", true},
    {"CommandsUseDeliverables", "commands/map/Suche.cpp", "deliverables/QZVEROdove/QZVEROdove.cpp", false},
    {"DeliverablesUseCommands", "deliverables/GMOrvada/GMOrvada.cpp", "commands/orvada/Start.h", true},
    {"CoreUsesHost", "core/database/GDatabaseQZ.cpp", "host/geometry/CoordSystem.h", false},
    // On top.
    {"HostUsesPlatform", "host/geometry/CoordSystem.cpp", "platform/gmapi/ICoordSystem.h", true},
    {"HostUsesTools", "host/geometry/CoordSystem.cpp", "tools/gmhost/HostError.h", false},
    {"ToolsUseHost", "tools/gmhost/main.cpp", "host/application/HostClasses.h", true},
    {"ToolsUseTests", "tools/gmhost/main.cpp", "tests/support/Hex.h", false},
    {"TestsUseAnything", "tests/e2e/GmHostTest.cpp", "tools/gmhost/HostError.h", true},
    {"FuzzUsesAnything", "fuzz/csf/CsfFuzz.cpp", "host/geometry/CsfFile.h", true},
    {"BenchUsesAnything", "bench/dac/DacBench.cpp", "tests/support/SQLiteTestDb.h", true},
};

class IncludeOrderTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(IncludeOrderTest, TheTableDecides) {
    const EdgeCase& c = GetParam();
    EXPECT_EQ(MayInclude(UnitOf(c.from), UnitOf(c.to)), c.allowed)
        << c.from << " (" << UnitOf(c.from) << ") -> " << c.to << " (" << UnitOf(c.to) << ")";
}

INSTANTIATE_TEST_SUITE_P(Edges, IncludeOrderTest, ::testing::ValuesIn(kEdges),
                         [](const auto& fall) { return std::string(fall.param.name); });

std::string Describe(const std::vector<IncludeViolation>& violations) {
    std::string text;
    for (const auto& v : violations)
        text += v.file + ":" + std::to_string(v.line) + ": " + v.message + " (" + v.include + ")\n";
    return text;
}

TEST(IncludeOrder, TheFixtureHasExactlyItsOneWrongInclude) {
    const auto found = CheckIncludes(std::filesystem::path(QZ_SOURCE_DIR) / "tests/layout/fixture");
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].file, "foundation/geom/Shape.h");
    EXPECT_EQ(found[0].line, 4);
    EXPECT_EQ(found[0].include, "core/Database.h");
    EXPECT_EQ(found[0].message, "foundation/geom includes core");
}

TEST(IncludeOrder, AnExceptionNoIncludeNeedsIsReported) {
    const std::vector<IncludeException> stale{
        {"foundation/geom/Shape.h", "core/Database.h", "the wrong include of the fixture"},
        {"foundation/util/Strings.h", "core/Database.h", "nothing includes this"},
    };
    const auto found = CheckIncludes(std::filesystem::path(QZ_SOURCE_DIR) / "tests/layout/fixture", stale);
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].file, "foundation/util/Strings.h");
    EXPECT_THAT(found[0].message, ::testing::HasSubstr("no longer needed"));
}

TEST(IncludeOrder, TheTreeKeepsTheOrder) {
    const auto found = CheckIncludes(QZ_SOURCE_DIR, KnownExceptions());
    EXPECT_TRUE(found.empty()) << Describe(found);
}

} // namespace
} // namespace qz::test
