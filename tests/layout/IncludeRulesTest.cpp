// The one-way order of the tree's folders: the table itself, a small tree with a few includes
// the wrong way, and the real tree.
#include "tests/layout/IncludeRules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>

namespace qz::test {
namespace {

// One row of the table: a file of the tree, a file it includes, and whether the order allows that
// include. The test passes both paths through UnitOf and then asks MayInclude, so each row checks
// how a path is mapped to its unit and how the two units are judged.
struct EdgeCase {
    // Also becomes the suffix of the test's name through the generator at the suite's
    // instantiation, so within kEdges it must be unique and made only of letters, digits and
    // underscores, as GoogleTest requires of parameter names.
    const char* name;
    // Written relative to the tree's root with '/', the form UnitOf reads; the file need not
    // exist, because only its path is mapped.
    const char* from; // a file of the tree
    const char* to;   // the file it includes
    // What MayInclude must answer for the units of from and to; false rows are as important as
    // true ones, since they pin down the direction of the order.
    bool allowed;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it whenever it prints a
// parameter in a failure. Without it a failure would show the struct as raw bytes; with it the
// row's name is shown.
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

// Grouped by layer, and most groups pair an include with its reverse, so the order is checked in
// both directions: UtilUsesRtl expects true while PlatformUsesFoundation expects false. Rows whose
// two files share a unit, such as BaseUsesBase or ParcelSearchUsesItsTexts, rely on a unit being
// allowed to include itself. Rows named Undeclared or Unknown use a room or folder the order does
// not list and expect false. The last rows let tests, fuzz and bench include anything.
const EdgeCase kEdges[] = {
    // The operating system's part.
    {"OleUsesRtl", "platform/ole/values/Variant.cpp", "platform/rtl/Exception.h", true},
    {"RtlUsesOle", "platform/rtl/Numbers.cpp", "platform/ole/values/Variant.h", false},
    {"OleActivatesFromTheRegistry", "platform/ole/activation/Activation.cpp", "platform/registry/Registry.h",
     true},
    {"RegistryUsesOle", "platform/registry/Hive.cpp", "platform/ole/values/Bstr.h", false},
    {"ComServerWritesTheRegistry", "platform/comserver/SelfRegistration.cpp", "platform/registry/Registry.h",
     true},
    {"DacUsesOle", "platform/dac/Field.cpp", "platform/ole/values/Variant.h", true},
    {"DacFilterIsDac", "platform/dac/filter/FilterValue.cpp", "platform/dac/values/DbValue.h", true},
    {"DacUsesAdo", "platform/dac/Query.cpp", "platform/ado/Recordset.h", false},
    // The rooms of the data access: no room includes one above it.
    {"DatasetsUseSqlText", "platform/dac/Query.h", "platform/dac/sqltext/SqlText.h", true},
    {"SqlTextUsesDatasets", "platform/dac/sqltext/SqlText.cpp", "platform/dac/Connection.h", false},
    {"SqlTextUsesValues", "platform/dac/sqltext/SqlLexer.cpp", "platform/dac/values/DbValue.h", false},
    {"ValuesUseSqlText", "platform/dac/values/DeclaredType.cpp", "platform/dac/sqltext/SqlText.h", true},
    {"DatasetsUseTheSQLiteProvider", "platform/dac/DataSet.cpp", "platform/dac/sqlite/SQLiteConnection.h",
     false},
    {"SQLiteProviderUsesDatasets", "platform/dac/sqlite/SQLiteConnection.h", "platform/dac/Connection.h",
     true},
    {"DacRoomUsesFoundation", "platform/dac/sqltext/SqlText.cpp", "foundation/util/StringDatei.h", false},
    {"UndeclaredDacRoom", "platform/dac/cache/RowCache.cpp", "platform/rtl/Exception.h", false},
    {"ServerStandInUsesSqlText", "platform/server/ServerConnection.h", "platform/dac/sqltext/SqlLexer.h",
     true},
    {"ServerStandInUsesDac", "platform/server/ServerConnection.h", "platform/dac/sqlite/SQLiteConnection.h",
     true},
    {"OleValuesUseTheTypes", "platform/ole/values/Variant.h", "platform/ole/types/Unknown.h", true},
    {"OleTypesUseTheValues", "platform/ole/types/ComPtr.h", "platform/ole/values/Variant.h", false},
    {"ActivationUsesTheValues", "platform/ole/activation/Activation.cpp", "platform/ole/values/Bstr.h", true},
    {"OleValuesUseActivation", "platform/ole/values/VariantConvert.cpp",
     "platform/ole/activation/Activation.h", false},
    {"TypeInfoUsesActivation", "platform/ole/objects/TypeInfo.cpp", "platform/ole/activation/Activation.h",
     true},
    {"ActivationUsesTheObjects", "platform/ole/activation/Activation.cpp", "platform/ole/objects/ComObject.h",
     false},
    {"OleValuesUseTheErrorInfo", "platform/ole/values/Variant.cpp", "platform/ole/objects/ErrorInfo.h",
     false},
    {"OleFolderUsesItsRooms", "platform/ole/VariantCompare.cpp", "platform/ole/objects/ErrorInfo.h", true},
    {"OleRoomUsesTheFolder", "platform/ole/objects/ComObject.h", "platform/ole/VariantCompare.h", false},
    {"UndeclaredOleRoom", "platform/ole/marshal/Proxy.cpp", "platform/rtl/Exception.h", false},
    {"ComServerUsesOleRooms", "platform/comserver/ComModule.cpp", "platform/ole/objects/ComObject.h", true},
    {"OleRoomUsesComServer", "platform/ole/objects/ComObject.h", "platform/comserver/ComModule.h", false},
    {"DacUsesServerStandIn", "platform/dac/DataSet.cpp", "platform/server/ServerConnection.h", false},
    {"AdoUsesTheFilterEngine", "platform/ado/Recordset.cpp", "platform/dac/filter/FilterExpression.h", true},
    // The rooms of the forms: the standard and data controls sit on the form and its responder.
    {"ControlsUseForms", "platform/vcl/controls/StdCtrls.h", "platform/vcl/forms/Controls.h", true},
    {"FormsUseControls", "platform/vcl/forms/Forms.cpp", "platform/vcl/controls/StdCtrls.h", false},
    {"DataControlsUseDialogs", "platform/vcl/data/DBGridEh.cpp", "platform/vcl/forms/Dialogs.h", true},
    {"ControlsUseDataControls", "platform/vcl/controls/Grids.cpp", "platform/vcl/data/DBGridEh.h", false},
    {"DataControlsUseDatasets", "platform/vcl/data/DB.h", "platform/dac/DataSet.h", true},
    {"FormsUseAdo", "platform/vcl/forms/Forms.cpp", "platform/ado/Recordset.h", false},
    {"GmapiUsesGdo", "platform/gmapi/Application.h", "platform/gdo/GDatabase.h", true},
    {"GdoUsesGmapi", "platform/gdo/GDatabase.h", "platform/gmapi/Application.h", false},
    {"UnknownPlatformFolder", "platform/shell/Links.h", "platform/rtl/Paths.h", false},
    {"PlatformUsesFoundation", "platform/dac/Query.cpp", "foundation/util/StringDatei.h", false},
    {"PlatformUsesHost", "platform/ole/activation/Activation.cpp", "host/application/HostClasses.h", false},
    // The foundation, concern by concern.
    {"UtilUsesRtl", "foundation/util/StringDatei.cpp", "platform/rtl/Paths.h", true},
    {"ArraysUseUtil", "foundation/arrays/TArray.cpp", "foundation/util/StringDatei.h", true},
    {"UtilUsesArrays", "foundation/util/StringDatei.cpp", "foundation/arrays/TArray.h", false},
    {"CoordsUseTheDataAccess", "foundation/coords/KoordinatensystemKatalog.cpp", "platform/dac/DataSet.h",
     true},
    {"BlobUsesStores", "foundation/blob/GeometryBlobWriter.h", "foundation/stores/PunktArray.h", true},
    {"StoresUseBlob", "foundation/stores/PunktArray.cpp", "foundation/blob/GeometryBlob.h", false},
    {"IoUsesEverythingBefore", "foundation/io/LoaderStruktur.h", "foundation/network/VektorArray.h", true},
    {"BlobBuildersUseTheBlobWriter", "foundation/io/GMGeometrie.h", "foundation/blob/GeometryBlobWriter.h",
     true},
    {"BlobFormatUsesTheBlobBuilders", "foundation/blob/BlobPuffer.cpp", "foundation/io/GMGeometrie.h", false},
    {"WkbWriterUsesTheHoleChain", "foundation/io/WKBWriterStruktur.cpp", "foundation/stores/LochKette.h",
     true},
    {"HoleChainUsesTheBlobBuilders", "foundation/stores/LochKette.h", "foundation/io/GMGeometrie.h", false},
    {"GeomUsesIndex", "foundation/geom/WinkelDrehen.cpp", "foundation/index/TeilRechtsIndex.h", false},
    {"FoundationUsesCore", "foundation/geom/Shape.h", "core/database/GDatabaseQZ.h", false},
    {"FoundationUsesHost", "foundation/coords/Koordinatensystem.cpp", "host/geometry/CsfFile.h", false},
    {"FoundationUsesTools", "foundation/util/StringDatei.cpp", "tools/gmhost/job/HostError.h", false},
    {"FoundationUsesTests", "foundation/util/StringDatei.cpp", "tests/support/Hex.h", false},
    // The system's layers.
    {"CoreUsesTypelibs", "core/database/GDatabaseQZ.cpp", "typelibs/QZGDO_TLB.h", true},
    {"TypelibsUseCore", "typelibs/QZGDO_TLB.h", "core/database/GDatabaseQZ.h", false},
    {"BackendsUseCore", "backends/sqlserver/GDatabaseMS.h", "core/database/GDatabaseQZ.h", true},
    {"CoreUsesBackends", "core/database/GDatabaseQZ.cpp", "backends/sqlserver/GDatabaseMS.h", false},
    {"DialogsUseBackends", "dialogs/SQLServerConProp.cpp", "backends/sqlserver/geometry/SQLtoBlob.h", true},
    {"DialogsUseCommands", "dialogs/SQLServerConProp.cpp", "commands/support/GMUtilities.h", false},
    {"CommandsUseDialogs", "commands/topology/buildlines/FormBuildLines.cpp", "dialogs/EditVant.h", true},
    {"CommandsUseDeliverables", "commands/map/verodove/GMVEROdove.cpp",
     "deliverables/QZVEROdove/QZVEROdove.cpp", false},
    {"DeliverablesUseCommands", "deliverables/GMOrvada/GMOrvada.cpp", "commands/orvada/editing/StartEdit.h",
     true},
    // The rooms of the temporal-product commands.
    {"OrvadaCommandsUseTheOutsideComponents", "commands/orvada/transfer/OV_Zeitbezug.cpp",
     "commands/orvada/outside/OrvadaKomponente.h", true},
    {"OutsideComponentsUseACommand", "commands/orvada/outside/OVKomponenten.cpp",
     "commands/orvada/transfer/OV_Zeitbezug.h", false},
    {"EditingUsesObjektAnalyse", "commands/orvada/editing/StopEdit.cpp",
     "commands/orvada/objektanalyse/OAFormHaupt.h", false},
    {"TransferUsesHoleAuswahl", "commands/orvada/transfer/OV_Zeitbezug.cpp",
     "commands/orvada/holeauswahl/HAWerteListe.h", false},
    {"OrvadaUsesSupport", "commands/orvada/editing/StartEdit.h", "commands/support/CommandFrame.h", true},
    {"OrvadaUsesDialogs", "commands/orvada/holeauswahl/HAFormHaupt.cpp", "dialogs/EditVant.h", true},
    {"OrvadaUsesDeliverables", "commands/orvada/editing/StartEdit.cpp", "deliverables/GMOrvada/GMOrvada.cpp",
     false},
    {"SupportUsesOrvada", "commands/support/CommandFrame.cpp", "commands/orvada/editing/StartEdit.h", false},
    {"UndeclaredOrvadaRoom", "commands/orvada/loose/Loose.cpp", "commands/support/CommandFrame.h", false},
    // The rooms of the topology commands.
    {"IntersectionUsesTheWriter", "commands/topology/intersection/SchreibeAusgabe.cpp",
     "commands/topology/base/ComWriterStruktur.h", true},
    {"WriterUsesTheIntersection", "commands/topology/base/ComWriterStruktur.cpp",
     "commands/topology/intersection/Verschneidung.h", false},
    {"ReducePointsUsesBuildLines", "commands/topology/reducepoints/FormReducePoints.cpp",
     "commands/topology/buildlines/LayerListe.h", true},
    {"BuildLinesUsesReducePoints", "commands/topology/buildlines/LayerListe.cpp",
     "commands/topology/reducepoints/ReducePointsRun.h", false},
    {"IntersectionFormUsesTheRun", "commands/topology/buildintersections/FormVerschneidung.cpp",
     "commands/topology/intersection/VerschneidungsLauf.h", true},
    {"IntersectionUsesItsForm", "commands/topology/intersection/VerschneidungsLauf.cpp",
     "commands/topology/buildintersections/FeatureSelect.h", false},
    // The map commands: a room per library, none including another.
    {"ParcelSearchUsesItsTexts", "commands/map/verodove/FormStand.cpp", "commands/map/verodove/SuchTexte.h",
     true},
    {"ImageCommandUsesTheParcelSearch", "commands/map/insertimage/ICFormHaupt.cpp",
     "commands/map/verodove/SuchTexte.h", false},
    {"ParcelSearchUsesTheImageCommand", "commands/map/verodove/FormVEROdove.cpp",
     "commands/map/insertimage/HeaderDatei.h", false},
    {"ExportShellUsesSupport", "commands/map/exportshape/GMExportShape.h", "commands/support/CommandFrame.h",
     true},
    {"CoreUsesHost", "core/database/GDatabaseQZ.cpp", "host/geometry/CoordSystem.h", false},
    // The data server's rooms: a child reaches its database through the owner interface only.
    {"MetadataUsesSettings", "core/metadata/Globals.cpp", "core/settings/ServerSettings.h", true},
    {"SettingsUseMetadata", "core/settings/ServerSettings.cpp", "core/metadata/Globals.h", false},
    {"FieldsUseMetadataRecords", "core/fields/GFieldQZ.h", "core/metadata/MetadataRecords.h", true},
    {"FieldsUseTheDatabaseOwner", "core/fields/GFieldQZ.cpp", "core/base/DatabaseOwner.h", true},
    {"FieldsUseTheDatabase", "core/fields/GFieldQZ.cpp", "core/database/GDatabaseQZ.h", false},
    {"FieldsUseTheRecordSetOwner", "core/fields/GFieldQZ.cpp", "core/base/RecordSetOwner.h", true},
    {"FieldsUseARecordSet", "core/fields/GFieldQZ.cpp", "core/recordsets/GRecordSetDAC.h", false},
    {"TemporalUsesTheDatabase", "core/temporal/OrvadaEditGDO.cpp", "core/database/GDatabaseQZ.h", false},
    {"TemporalUsesARecordSet", "core/temporal/OrvadaEdit.cpp", "core/recordsets/GRecordSetDAC.h", false},
    {"RecordSetsUseFields", "core/recordsets/GRecordSetQZ.cpp", "core/fields/GFieldsQZ.h", true},
    {"RecordSetsUseTemporal", "core/recordsets/GRecordSetDAC.cpp", "core/temporal/OrvadaEditGDO.h", true},
    {"RecordSetsUseTheDatabase", "core/recordsets/GRecordSetDAC.cpp", "core/database/GDatabaseQZ.h", false},
    {"DatabaseUsesRecordSets", "core/database/GDatabaseQZ.cpp", "core/recordsets/GRecordSetsQZ.h", true},
    {"BaseUsesBase", "core/base/InterfaceList.h", "core/base/EnumQZ.h", true},
    {"BaseUsesTheDatabase", "core/base/DatabaseOwner.h", "core/database/GDatabaseQZ.h", false},
    {"BaseUsesFields", "core/base/RecordSetOwner.h", "core/fields/GFieldQZ.h", false},
    {"BaseUsesSettings", "core/base/SQLNames.cpp", "core/settings/ServerSettings.h", false},
    {"SettingsUseBase", "core/settings/ServerSettings.cpp", "core/base/OwnerRef.h", true},
    {"DatabaseUsesBase", "core/database/GDatabaseQZ.cpp", "core/base/GdoArguments.h", true},
    // On top.
    {"HostUsesPlatform", "host/geometry/CoordSystem.cpp", "platform/gmapi/ICoordSystem.h", true},
    {"HostUsesTools", "host/geometry/CoordSystem.cpp", "tools/gmhost/job/HostError.h", false},
    {"HostApplicationUsesConnections", "host/application/Document.h", "host/connections/Connection.h", true},
    {"HostConnectionsUseGeometry", "host/connections/CSSTransformPipe.h", "host/geometry/CoordTransform.h",
     true},
    {"HostGeometryUsesConnections", "host/geometry/CoordSystem.cpp", "host/connections/Connection.h", false},
    {"HostDialogsUseConnections", "host/dialogs/ConnectionDialog.h", "host/connections/Connection.h", true},
    {"HostConnectionsUseDialogs", "host/connections/Pipes.cpp", "host/dialogs/FilterDialog.h", false},
    {"HostRoomsUseTheHelpersOfMembers", "host/geometry/GeometryObjects.h", "host/common/ComOut.h", true},
    {"HostRoomsUseTheApplication", "host/outside/OutsideApplication.cpp", "host/application/Application.h",
     false},
    {"HostCommonUsesGeometry", "host/common/ComOut.h", "host/geometry/CoordSystem.h", false},
    {"HostCommonUsesTheApplication", "host/common/HostJournal.cpp", "host/application/Application.h", false},
    {"HostCommonUsesCommands", "host/common/ComOut.cpp", "commands/support/GMUtilities.h", true},
    {"SamplesUseTools", "samples/gmhost/Main.cpp", "tools/gmhost/job/HostError.h", true},
    {"SamplesUseTheServerStandIn", "samples/sqlserver-connect/MakeSampleServer.cpp",
     "platform/server/ServerConnection.h", true},
    {"SamplesUseTests", "samples/sqlserver-connect/MakeSampleServer.cpp", "tests/support/Hex.h", false},
    {"SamplesUseBench", "samples/demo-edit/Main.cpp", "bench/support/BenchData.h", false},
    {"ToolsUseSamples", "tools/gmhost/main.cpp", "samples/gmhost/Main.cpp", false},
    {"ToolsUseHost", "tools/gmhost/main.cpp", "host/application/HostClasses.h", true},
    {"ToolsUseTests", "tools/gmhost/main.cpp", "tests/support/Hex.h", false},
    // The rooms of the command-line host.
    {"GmhostMainUsesTheCommands", "tools/gmhost/main.cpp", "tools/gmhost/commands/InfoCommand.h", true},
    {"GmhostCommandsUseTheJob", "tools/gmhost/commands/ReadCommand.cpp", "tools/gmhost/job/GdoReading.h",
     true},
    {"GmhostJobUsesACommand", "tools/gmhost/job/GdoReading.cpp", "tools/gmhost/commands/ReadCommand.h",
     false},
    {"GmhostCommandsUseTheWorkspace", "tools/gmhost/commands/RunCommand.cpp",
     "tools/gmhost/workspace/ScriptInput.h", true},
    {"GmhostWorkspaceUsesTheJob", "tools/gmhost/workspace/ScriptInput.cpp", "tools/gmhost/job/StopControl.h",
     false},
    {"GmhostJobReadsTheDataServerEntries", "tools/gmhost/job/DataFileConnection.cpp",
     "tools/gmhost/registry/ServersCommand.h", true},
    {"GmhostRegistryUsesTheJob", "tools/gmhost/registry/RegistryListing.cpp", "tools/gmhost/job/HostError.h",
     false},
    {"GmhostTextUsesTheWorkspace", "tools/gmhost/text/CsvText.cpp", "tools/gmhost/workspace/WorkspaceFile.h",
     false},
    {"GmhostCommandsUseMain", "tools/gmhost/commands/InfoCommand.cpp", "tools/gmhost/main.cpp", false},
    {"GmhostRoomUsesTheHost", "tools/gmhost/job/GdoReading.cpp", "host/application/HostClasses.h", true},
    {"GmhostRoomUsesTests", "tools/gmhost/text/NameText.cpp", "tests/support/Hex.h", false},
    {"UndeclaredGmhostRoom", "tools/gmhost/loose/Loose.cpp", "tools/gmhost/job/HostError.h", false},
    {"SamplesUseAGmhostRoom", "samples/demo-edit/DemoEdit.cpp", "tools/gmhost/job/GdoReading.h", true},
    {"TestsUseAnything", "tests/e2e/GmHostTest.cpp", "tools/gmhost/job/HostError.h", true},
    {"FuzzUsesAnything", "fuzz/csf/CsfFuzz.cpp", "host/geometry/CsfFile.h", true},
    {"BenchUsesAnything", "bench/dac/DacBench.cpp", "tests/support/SQLiteTestDb.h", true},
};

// A value-parameterized suite with no state of its own; each instance receives one EdgeCase
// through GetParam.
class IncludeOrderTest : public ::testing::TestWithParam<EdgeCase> {};

// Runs once for each row of kEdges, so one wrong row fails on its own without hiding the others.
TEST_P(IncludeOrderTest, TheTableDecides) {
    const EdgeCase& c = GetParam();
    // The message prints both paths next to the units UnitOf chose for them. A failure therefore
    // shows whether a file landed in the wrong unit (for example
    // "platform/dac/sqltext/SqlText.cpp" should map to "platform/dac/sqltext", not "platform/dac")
    // or whether MayInclude judged two correct units wrongly.
    EXPECT_EQ(MayInclude(UnitOf(c.from), UnitOf(c.to)), c.allowed)
        << c.from << " (" << UnitOf(c.from) << ") -> " << c.to << " (" << UnitOf(c.to) << ")";
}

// The lambda receives the parameter's info and names each test after the row, giving names such as
// Edges/IncludeOrderTest.TheTableDecides/OleUsesRtl. These names can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(Edges, IncludeOrderTest, ::testing::ValuesIn(kEdges),
                         [](const auto& fall) { return std::string(fall.param.name); });

// Turns violations into one line each, as file:line: message (include), so a failed assertion
// lists every offending include at once. An empty vector gives an empty string.
std::string Describe(const std::vector<IncludeViolation>& violations) {
    std::string text;
    // The line number goes through std::to_string because string concatenation does not accept an
    // int.
    for (const auto& v : violations)
        text += v.file + ":" + std::to_string(v.line) + ": " + v.message + " (" + v.include + ")\n";
    return text;
}

// The fixture's wrong includes, in the order the check reports them: a header of core's bottom
// room that brings the database along, a room including one above it, a layer
// including one above it, and a sample using the tests.
const IncludeViolation kFixtureViolations[] = {
    {"core/base/DatabaseOwner.h", 4, "core/database/Database.h", "core/base includes core/database"},
    {"core/fields/Field.cpp", 2, "core/database/Database.h", "core/fields includes core/database"},
    {"foundation/geom/Shape.h", 4, "core/database/Database.h", "foundation/geom includes core/database"},
    {"samples/demo/Demo.cpp", 2, "tests/support/StandIn.h", "samples includes tests"},
};

// Reads the small fixture tree without exceptions and compares the result field by field with
// kFixtureViolations. The comparison is positional, so it depends on CheckIncludes sorting by file
// and then by line. The expected array is already in that order: "core/base" comes before
// "core/fields", which comes before "foundation", which comes before "samples".
TEST(IncludeOrder, TheFixtureHasExactlyItsWrongIncludes) {
    // The fixture lies inside the source tree, so its paths are checked against the same order as
    // the real tree. Its reported file names start below the fixture folder, for example
    // "core/base/DatabaseOwner.h".
    const auto found = CheckIncludes(std::filesystem::path(QZ_SOURCE_DIR) / "tests/layout/fixture");
    // ASSERT rather than EXPECT: when the counts differ the test stops here, so the loop below
    // never indexes past either array. The message lists everything that was actually found.
    ASSERT_EQ(found.size(), std::size(kFixtureViolations)) << Describe(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const IncludeViolation& want = kFixtureViolations[i];
        // Attaches the expected file to every failure in this pass, because the four checks below
        // do not say which row they belong to.
        SCOPED_TRACE(want.file);
        EXPECT_EQ(found[i].file, want.file);
        EXPECT_EQ(found[i].line, want.line);
        EXPECT_EQ(found[i].include, want.include);
        // The message names units, not files, for example "core/fields includes core/database", so
        // its exact text is part of what the check must produce.
        EXPECT_EQ(found[i].message, want.message);
    }
}

TEST(IncludeOrder, AnExceptionNoIncludeNeedsIsReported) {
    const std::vector<IncludeException> stale{
        {"foundation/geom/Shape.h", "core/database/Database.h", "a wrong include of the fixture"},
        {"foundation/util/Strings.h", "core/database/Database.h", "nothing includes this"},
    };
    // The fixture's other three wrong includes are still reported here; the loop below ignores
    // them and looks only at the Shape.h entry and at stale exceptions.
    const auto found = CheckIncludes(std::filesystem::path(QZ_SOURCE_DIR) / "tests/layout/fixture", stale);
    std::vector<IncludeViolation> staleFound;
    for (const auto& v : found) {
        // Checked for every entry, so Shape.h may appear neither as a violation nor as a stale
        // exception, since its exception is used.
        EXPECT_NE(v.file, "foundation/geom/Shape.h") << "an exception stands for this include";
        // Stale exceptions are told apart from violations only by this phrase in the message, so
        // the check must keep using it for them.
        if (v.message.find("no longer needed") != std::string::npos) staleFound.push_back(v);
    }
    // Exactly one stale entry is expected: the used exception must not be reported, and the unused
    // one must be reported once.
    ASSERT_EQ(staleFound.size(), 1u) << Describe(found);
    // The stale entry is reported under the file the exception names, even though that include
    // does not exist in the tree.
    EXPECT_EQ(staleFound[0].file, "foundation/util/Strings.h");
}

// Checks the real tree against the exceptions it currently carries. A new wrong include fails this
// test, and so does an exception that no include needs any more. An exception must therefore be
// removed in the same change that removes its include.
TEST(IncludeOrder, TheTreeKeepsTheOrder) {
    const auto found = CheckIncludes(QZ_SOURCE_DIR, KnownExceptions());
    // On failure, every offending include and every stale exception is listed at once through
    // Describe.
    EXPECT_TRUE(found.empty()) << Describe(found);
}

} // namespace
} // namespace qz::test
