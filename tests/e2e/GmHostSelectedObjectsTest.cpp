// What the selected-objects reader makes of a selection on the SQL Server data server's
// stand-in, seen through the automatic selection transfer run by `gmhost run`: the view kind
// of the identifier record naming feature class and table, map window and data window, entries
// of 500 keys, and the refusals of a selection the outside application cannot take.
#include "tests/e2e/OrvadaStandInRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class GmHostSelectedObjectsTest : public OrvadaStandInRun {
protected:
    void SetUp() override {
        OrvadaStandInRun::SetUp();
        // 501 parcels, and a view of them that the identifier record names as the product's view
        // of its main table PARCELS.
        admin_->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 501) "
                        "INSERT INTO dbo.PARCELS (NAME) SELECT 'p' || i FROM n");
        // The view keeps ID and GEOM, so it has both a key column and a geometry column, like its
        // table.
        admin_->ExecSQL("CREATE VIEW dbo.V_PARCELS AS SELECT ID, NAME, GEOM FROM dbo.PARCELS");
        // Records V_PARCELS as a view over dbo.PARCELS; the map-window case expects
        // SetTableName("PARCELS") for a selection on the view.
        AddViewTable(*admin_, "dbo", "V_PARCELS", "dbo", "PARCELS");
        // Gives the view its geometry column GEOM, SRID 31256 and key column ID; without this row
        // the view would have no key for the reader to hand over.
        admin_->ExecSQL("INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
                        "GEOMETRY_TYPE, SRID, QGIS_PKEY) VALUES ('dbo', 'V_PARCELS', 'GEOM', 'MULTIPOLYGON', "
                        "31256, 'ID')");
        admin_->ExecSQL(
            "INSERT INTO OV_System.Orvada_Kennung VALUES ('dbo', 'V_PARCELS', 'Orvada_View/PARCELS')");
    }
};

// One selection case: the workspace that shapes the selection, and the outside calls and message
// boxes expected in order.
struct SelectionRun {
    const char* name;
    std::string workspace;          // after the connection
    std::vector<std::string> shown; // the outside calls after the credentials, and the boxes
};
// Lets gtest print a failing parameter as its case name instead of raw bytes.
void PrintTo(const SelectionRun& c, std::ostream* os) {
    *os << c.name;
}

class GmHostSelectionRunTest : public GmHostSelectedObjectsTest,
                               public ::testing::WithParamInterface<SelectionRun> {};

// Answers the connection question Yes, runs the transfer, then compares the filtered transcript
// with the expected calls and boxes.
TEST_P(GmHostSelectionRunTest, HandedOverOrRefused) {
    const SelectionRun& c = GetParam();
    const std::string question = "Sollen die Verknüpfungsparameter automatisch ermittelt werden?";
    // Every expected "message " entry gets an OK answer in the script; substr(8) drops "message ",
    // so a refusal box does not wait for input.
    std::string script = "answer \"" + question + "\" Yes\n";
    for (const std::string& line : c.shown)
        if (line.rfind("message ", 0) == 0) script += "answer \"" + line.substr(8) + "\" OK\n";
    const CommandResult run =
        Run("GMOrvada.OVGM_UebertrageAuswahl", KatasterConnection() + c.workspace, script);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> shown;
    // Splits the output into lines; a last line without '\n' makes find return npos, so start
    // jumps to the end and the loop stops.
    std::size_t start = 0;
    while (start < run.output.size()) {
        const std::size_t end = run.output.find('\n', start);
        const std::string line = run.output.substr(start, end - start);
        start = end == std::string::npos ? run.output.size() : end + 1;
        // Reset, form flag and credential calls are left out, so the expected list covers only
        // what the selection decides.
        static const std::vector<std::string> skipped{"Reset()", "SetFormFlag(", "UserName(", "Password(",
                                                      "Host(",   "Schema(",      "Database("};
        // The prefix "outside: UebertrageAuswahl." is 27 characters, so substr(27) leaves the bare
        // call, such as SetReadOnly(False).
        if (line.rfind("outside: UebertrageAuswahl.", 0) == 0) {
            const std::string call = line.substr(27);
            bool skip = false;
            for (const std::string& s : skipped) skip = skip || call.rfind(s, 0) == 0;
            if (!skip) shown.push_back(call);
        } else if (line.rfind("message ", 0) == 0 && line.find(question) == std::string::npos) {
            shown.push_back(line.substr(0, line.rfind(" [Information] -> OK")));
        }
    }
    // Order counts: in the 501-row case the 500-key batch must come before the one holding 501.
    EXPECT_EQ(shown, c.shown) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr(kOrvadaPassword)));
}

// Builds one expected key call, e.g. Keys(7,9) gives AddKeyValues("7,8,9").
std::string Keys(int from, int to) {
    std::string s = "AddKeyValues(\"";
    for (int i = from; i <= to; ++i) s += (i > from ? "," : "") + std::to_string(i);
    return s + "\")";
}

// Builds the row list a data-window line selects, e.g. Numbers(1,3) gives " 1 2 3".
std::string Numbers(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += " " + std::to_string(i);
    return s;
}

const std::vector<std::string> kTwoClasses{
    "message Die Objekte stammen aus unterschiedlichen Feature-Klassen!"};
const std::vector<std::string> kNothing{"message Es sind keine Objekte ausgewählt!"};

// In the 501-row case the keys arrive in two calls, 1 to 500 and then 501 alone, and
// SetFeatureName is given an empty name.
INSTANTIATE_TEST_SUITE_P(
    Selections, GmHostSelectionRunTest,
    ::testing::Values(
        SelectionRun{"ViewOfTheProductInAMapWindow",
                     "mapwindow\nlegend Kataster V_PARCELS\nselect Kataster V_PARCELS key=ID 7 3\n",
                     {"SetFeatureName(\"V_PARCELS\")", "SetPrimKeyName(\"ID\")", "SetTableName(\"PARCELS\")",
                      "AddKeyValues(\"7,3\")", "SetReadOnly(False)", "StartDialog()"}},
        SelectionRun{"TableInADataWindow501Rows",
                     "datawindow Kataster PARCELS key=ID" + Numbers(1, 501) + "\n",
                     {"SetFeatureName(\"\")", "SetPrimKeyName(\"ID\")", "SetTableName(\"PARCELS\")",
                      Keys(1, 500), Keys(501, 501), "SetReadOnly(False)", "StartDialog()"}},
        SelectionRun{"ADataWindowWithoutSelectedRows", "datawindow Kataster PARCELS\n", kNothing},
        SelectionRun{"GeometryObjectsOfTwoClasses",
                     "mapwindow\nlegend Kataster PARCELS\nlegend Kataster V_PARCELS\n"
                     "select Kataster PARCELS key=ID 1\nselect Kataster V_PARCELS key=ID 2\n",
                     kTwoClasses},
        SelectionRun{"RasterObjectsOfTwoClasses",
                     "mapwindow\nlegend Kataster PARCELS\nlegend Kataster V_PARCELS\n"
                     "select Kataster PARCELS key=ID 1 type=RasterObject\n"
                     "select Kataster V_PARCELS key=ID 2 type=RasterObject\n",
                     kTwoClasses}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
