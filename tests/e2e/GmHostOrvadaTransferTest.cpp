// The attribute display and the selection transfer with link parameters the user gives, run
// by `gmhost run` as a process: a selection of GeoPackage features (no identifier record, no
// data-server connection) linked to a feature class of the SQL Server data server on its
// stand-in. The script's form block fills in the dialog; the transcript shows what reaches
// the outside application, the password masked.
#include "tests/e2e/OrvadaStandInRun.h"
#include "tests/e2e/OrvadaTranscripts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPassword = kOrvadaPassword;
constexpr int kFeatures = 600;

class GmHostOrvadaTransferTest : public OrvadaStandInRun {
protected:
    static void SetUpTestSuite() {
        files_ = std::make_unique<GPFolder>();
        gpkg_ = files_->Dir() + "auswahl.gpkg";
        std::string csv = "WKT,nr,OBJEKT,NUMMER\n";
        for (int i = 1; i <= kFeatures; ++i)
            csv += "\"POINT(" + std::to_string(i) + " 1)\"," + std::to_string(1000 + i) + ",O" +
                   std::to_string(i) + "," + std::to_string(i * 10) + "\n";
        files_->AddLayer(gpkg_, "auswahl", csv, "EPSG:31256", "-nlt POINT -oo AUTODETECT_TYPE=YES");
        // values holding the separators of the outside application's lists
        files_->AddLayer(gpkg_, "merkmale",
                         "WKT,nr,NAME,OBJEKT\n\"POINT(1 2)\",1001,a,x\n\"POINT(2 2)\",1002,\"b,c\",y|z\n"
                         "\"POINT(3 2)\",1003,d,w\n",
                         "EPSG:31256", "-nlt POINT -oo AUTODETECT_TYPE=YES");
    }
    static void TearDownTestSuite() { files_.reset(); }

    // The GeoPackage's features selected in a map window, the data server's connection beside.
    static std::string Workspace(int selected = kFeatures, const std::string& layer = "auswahl") {
        std::string ws = KatasterConnection() + "connection GP type=QZGDO.GeoPackage location=" + gpkg_ +
                         "\n"
                         "mapwindow\n"
                         "legend GP " +
                         layer + "\nselect GP " + layer + " key=nr";
        for (int i = 1; i <= selected; ++i) ws += " " + std::to_string(1000 + i);
        return ws + "\n";
    }

    static inline std::unique_ptr<GPFolder> files_;
    static inline std::string gpkg_;
};

// Values of the features from..to as the outside application gets them, joined by `sep`.
std::string Joined(int from, int to, char sep, const std::function<std::string(int)>& text) {
    std::string s;
    for (int i = from; i <= to; ++i) s += (i > from ? std::string(1, sep) : std::string()) + text(i);
    return s;
}

const std::string kQuestion = "answer \"Sollen die Verknüpfungsparameter automatisch ermittelt werden?\" ";
const std::string kAsked = "message Sollen die Verknüpfungsparameter automatisch ermittelt werden? [] -> ";
const std::string kDialog = "form \"wähle Verknüpfungsparameter\"\n";
const std::string kLink = "  pick cbGMFieldName nr\n"
                          "  pick cbConnection Kataster\n"
                          "  pick cbFeatureName PARCELS\n"
                          "  pick cbKeyField ID\n";
const std::string kCredentials = "UserName(\"gis_user\")\n"
                                 "Password(***)\n"
                                 "Host(\"SRV\\INST\")\n"
                                 "Schema(\"dbo\")\n"
                                 "Database(\"GIS\")\n";

// Lines of the outside application's journal, each prefixed with "outside: <component>.".
std::string Outside(const std::string& component, const std::string& lines) {
    std::string out;
    std::size_t start = 0;
    while (start < lines.size()) {
        const std::size_t end = lines.find('\n', start);
        out += "outside: " + component + "." + lines.substr(start, end - start + 1);
        start = end + 1;
    }
    return out;
}

// The transfer from 600 GeoPackage features: the link field's values in entries of 500 joined
// by ',', OBJEKT and NUMMER values in entries of 500 joined by '|'. The same command run once
// more, automatically, on a selection of the data server's class with its identifier record
// joins its keys by ',' again.
TEST_F(GmHostOrvadaTransferTest, TheUserDefinedTransferHandsOverEntriesOf500AndTheNextRunJoinsByComma) {
    const CommandResult run =
        Run("GMOrvada.OVGM_UebertrageAuswahl", Workspace() + "legend Kataster PARCELS\n",
            kQuestion + "No\n" + kDialog + kLink +
                "  pick cbGMObjectField OBJEKT\n"
                "  pick cbGMNummerField NUMMER\n"
                "  click btOK\n"
                "end\n"
                "select Kataster PARCELS key=ID 1 2 3\n" +
                kQuestion + "Yes\nactivate\n");
    EXPECT_EQ(run.status, 0) << run.output;
    const auto nr = [](int i) { return std::to_string(1000 + i); };
    const auto objekt = [](int i) { return "O" + std::to_string(i); };
    const auto nummer = [](int i) { return std::to_string(10 * i); };
    const std::string expected =
        Started("OVGM_UebertrageAuswahl") + "form wähle Verknüpfungsparameter:\n" + kLink +
        "  pick cbGMObjectField OBJEKT\n"
        "  pick cbGMNummerField NUMMER\n"
        "  click btOK\n" +
        Outside("UebertrageAuswahl",
                "Reset()\nSetFormFlag(False)\n" + kCredentials +
                    "SetTableName(\"\")\n"
                    "SetFeatureName(\"PARCELS\")\n"
                    "SetPrimKeyName(\"ID\")\n"
                    "AddKeyValues(\"" +
                    Joined(1, 500, ',', nr) + "\")\nAddKeyValues(\"" + Joined(501, 600, ',', nr) +
                    "\")\nAddObjectValues(\"" + Joined(1, 500, '|', objekt) + "\")\nAddObjectValues(\"" +
                    Joined(501, 600, '|', objekt) + "\")\nAddNummerValues(\"" + Joined(1, 500, '|', nummer) +
                    "\")\nAddNummerValues(\"" + Joined(501, 600, '|', nummer) +
                    "\")\n"
                    "SetReadOnly(False)\n"
                    "StartDialog()\n") +
        "end work (31)\n"
        "select set: cleared\n"
        "select PARCELS: 3 item(s)\n"
        "> CanEnable: True\n"
        "> Activate\n"
        "begin work (29)\n" +
        Outside("UebertrageAuswahl", "Reset()\nSetFormFlag(False)\n" + kCredentials +
                                         "SetFeatureName(\"\")\n"
                                         "SetPrimKeyName(\"ID\")\n"
                                         "SetTableName(\"PARCELS\")\n"
                                         "AddKeyValues(\"1,2,3\")\n"
                                         "SetReadOnly(False)\n"
                                         "StartDialog()\n") +
        "end work (31)\n"
        "> Terminate\n" +
        kAsked + "No\n" + "form wähle Verknüpfungsparameter -> OK\n" + kAsked +
        "Yes\n"
        "select set: 3\n"
        "  GeometryObject PARCELS ID=1\n"
        "  GeometryObject PARCELS ID=2\n"
        "  GeometryObject PARCELS ID=3\n"
        "query folders:\n";
    EXPECT_EQ(run.output, expected);
    EXPECT_THAT(run.output, Not(HasSubstr(kPassword)));
}

// The dialog offers the connection, link field, feature class and key field of the command's
// previous run again (OK alone repeats the link); the OBJEKT and NUMMER fields start empty.
TEST_F(GmHostOrvadaTransferTest, TheNextDialogOffersTheLinkButNotTheObjectField) {
    const CommandResult run = Run("GMOrvada.OVGM_UebertrageAuswahl", Workspace(3),
                                  kQuestion + "No\n" + kDialog + kLink +
                                      "  pick cbGMObjectField OBJEKT\n"
                                      "  click btOK\n"
                                      "end\n" +
                                      kQuestion + "No\n" + kDialog + "  click btOK\nend\nactivate\n");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string handedOver =
        Outside("UebertrageAuswahl", "Reset()\nSetFormFlag(False)\n" + kCredentials +
                                         "SetTableName(\"\")\n"
                                         "SetFeatureName(\"PARCELS\")\n"
                                         "SetPrimKeyName(\"ID\")\n"
                                         "AddKeyValues(\"1001,1002,1003\")\n");
    const std::string started = Outside("UebertrageAuswahl", "SetReadOnly(False)\nStartDialog()\n");
    EXPECT_EQ(run.output, Started("OVGM_UebertrageAuswahl") + "form wähle Verknüpfungsparameter:\n" + kLink +
                              "  pick cbGMObjectField OBJEKT\n  click btOK\n" + handedOver +
                              "outside: UebertrageAuswahl.AddObjectValues(\"O1|O2|O3\")\n" + started +
                              "end work (31)\n"
                              "> CanEnable: True\n"
                              "> Activate\n"
                              "begin work (29)\n"
                              "form wähle Verknüpfungsparameter:\n"
                              "  click btOK\n" +
                              handedOver + started +
                              "end work (31)\n"
                              "> Terminate\n" +
                              kAsked + "No\nform wähle Verknüpfungsparameter -> OK\n" + kAsked +
                              "No\nform wähle Verknüpfungsparameter -> OK\n"
                              "select set: 3\n"
                              "  GeometryObject auswahl fid=1\n"
                              "  GeometryObject auswahl fid=2\n"
                              "  GeometryObject auswahl fid=3\n"
                              "query folders:\n");
}

struct LinkRun {
    const char* name;
    const char* command;   // of GMOrvada
    std::string workspace; // added to three selected GeoPackage features
    std::string script;
    std::string transcript; // from the begin of the work to the select set
    const char* layer = "auswahl";
};
void PrintTo(const LinkRun& c, std::ostream* os) {
    *os << c.name;
}

class GmHostLinkRunTest : public GmHostOrvadaTransferTest, public ::testing::WithParamInterface<LinkRun> {};

TEST_P(GmHostLinkRunTest, Transcript) {
    const LinkRun& c = GetParam();
    const CommandResult run =
        Run(std::string("GMOrvada.") + c.command, Workspace(3, c.layer) + c.workspace, c.script);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, Started(c.command) + c.transcript +
                              "select set: 3\n"
                              "  GeometryObject " +
                              c.layer + " fid=1\n  GeometryObject " + c.layer + " fid=2\n  GeometryObject " +
                              c.layer + " fid=3\nquery folders:\n");
    EXPECT_THAT(run.output, Not(HasSubstr(kPassword)));
}

const std::string kFilled = "form wähle Verknüpfungsparameter:\n" + kLink + "  click btOK\n";
const std::string kCancelled = "form wähle Verknüpfungsparameter:\n  click BitBtn2\n";
const std::string kCallback = "outside callback 1 after=1\n";
const std::string kAttributes =
    Outside("ZeigeAttribute", kCredentials + "SetFeatureName(\"PARCELS\")\n"
                                             "SetPrimKeyName(\"ID\")\n"
                                             "SetPrimKeyName(\"ZeigeAttribute UserDefined\")\n"
                                             "SetSingleForm(False)\n"
                                             "SetReadOnly(False)\n"
                                             "AddKeyValues(\"1001,1002,1003\")\n") +
    "outside: Callback.SetState(0)\n"
    "outside: ZeigeAttribute.StartDialog()\n"
    "idle (30)\n"
    "outside: Callback.GetState() -> 1 after 1 polls\n"
    "outside: ZeigeAttribute.Finish()\n";
const std::string kAttributesEnd = "end work (31)\n"
                                   "> Terminate\n"
                                   "outside: ZeigeAttribute.SetCallback(nil)\n"
                                   "outside: ZeigeAttribute.Shutdown()\n";
const std::string kAttributesBegin = Outside("ZeigeAttribute", "Reset()\nSetCallback(<object>)\n");
// A text inside a double-quoted script word: its quotes doubled.
std::string ScriptQuoted(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out;
}

const std::string kCommaRefused =
    "Der Wert \"b,c\" des Feldes NAME enthält das Trennzeichen ',' und kann nicht übergeben werden!";
const std::string kBarRefused =
    "Der Wert \"y|z\" des Feldes OBJEKT enthält das Trennzeichen '|' und kann nicht übergeben werden!";
const std::string kTransferBegin = Outside("UebertrageAuswahl", "Reset()\nSetFormFlag(False)\n");

INSTANTIATE_TEST_SUITE_P(
    Runs, GmHostLinkRunTest,
    ::testing::Values(
        // Features of a GeoPackage have no identifier record: the dialog comes at once, its
        // object and number fields hidden; the data server's connections are refreshed after.
        LinkRun{"AttributeDisplayAsksForTheLink", "OVGM_ZeigeAttribute", kCallback,
                kDialog + kLink + "  click btOK\nend\n",
                kAttributesBegin + kFilled + kAttributes +
                    "connection Kataster: refresh (34, False)\n"
                    "document refresh (29)\n" +
                    kAttributesEnd + "form wähle Verknüpfungsparameter -> OK\n"},
        LinkRun{"AttributeDisplayWithoutAutoRefresh", "OVGM_ZeigeAttribute",
                kCallback + "setting SOFTWARE\\Brendholt\\Orvada\\Diverses cOV_AUTOREFRESH False\n",
                kDialog + kLink + "  click btOK\nend\n",
                kAttributesBegin + kFilled + kAttributes + kAttributesEnd +
                    "form wähle Verknüpfungsparameter -> OK\n"},
        LinkRun{"AttributeDisplayCancelledSaysSo", "OVGM_ZeigeAttribute", kCallback,
                kDialog + "  click BitBtn2\nend\nanswer \"Keine Verknüpfungsparameter eingegeben\" OK\n",
                kAttributesBegin + kCancelled + kAttributesEnd +
                    "form wähle Verknüpfungsparameter -> Cancel\n"
                    "message Keine Verknüpfungsparameter eingegeben [Information] -> OK\n"},
        LinkRun{"TransferCancelledEndsSilently", "OVGM_UebertrageAuswahl", "",
                kQuestion + "No\n" + kDialog + "  click BitBtn2\nend\n",
                kCancelled + "end work (31)\n> Terminate\n" + kAsked +
                    "No\n"
                    "form wähle Verknüpfungsparameter -> Cancel\n"},
        LinkRun{"AutomaticTransferRefusesAStoreOutsideTheDataServer", "OVGM_UebertrageAuswahl", "",
                kQuestion + "Yes\nanswer \"Die Featureklasse entstammt keiner Orvada-Verbindung!\" OK\n",
                kTransferBegin + "end work (31)\n> Terminate\n" + kAsked +
                    "Yes\n"
                    "message Die Featureklasse entstammt keiner Orvada-Verbindung! [Information] -> OK\n"},
        // A value holding the separator of its list is refused before anything is handed over.
        LinkRun{"AKeyHoldingACommaIsRefused", "OVGM_UebertrageAuswahl", "",
                kQuestion + "No\n" + kDialog +
                    "  pick cbGMFieldName NAME\n  pick cbConnection Kataster\n  pick cbFeatureName PARCELS\n"
                    "  pick cbKeyField ID\n  click btOK\nend\n"
                    "answer \"" +
                    ScriptQuoted(kCommaRefused) + "\" OK\n",
                "form wähle Verknüpfungsparameter:\n  pick cbGMFieldName NAME\n  pick cbConnection Kataster\n"
                "  pick cbFeatureName PARCELS\n  pick cbKeyField ID\n  click btOK\n" +
                    kTransferBegin + "end work (31)\n> Terminate\n" + kAsked +
                    "No\nform wähle Verknüpfungsparameter -> OK\nmessage " + kCommaRefused +
                    " [Information] -> OK\n",
                "merkmale"},
        LinkRun{"AnObjectValueHoldingABarIsRefused", "OVGM_UebertrageAuswahl", "",
                kQuestion + "No\n" + kDialog + kLink + "  pick cbGMObjectField OBJEKT\n  click btOK\nend\n" +
                    "answer \"" + ScriptQuoted(kBarRefused) + "\" OK\n",
                "form wähle Verknüpfungsparameter:\n" + kLink +
                    "  pick cbGMObjectField OBJEKT\n  click btOK\n" + kTransferBegin +
                    "end work (31)\n> Terminate\n" + kAsked +
                    "No\nform wähle Verknüpfungsparameter -> OK\nmessage " + kBarRefused +
                    " [Information] -> OK\n",
                "merkmale"},
        // Transaction editing on without an edit running: no bind token, read-only.
        LinkRun{
            "TransferWithTransactionEditingButNoEdit", "OVGM_UebertrageAuswahl",
            "setting SOFTWARE\\Brendholt\\Orvada\\Diverses cOV_TRANSACTIONEDIT True\n",
            kQuestion + "No\n" + kDialog + kLink + "  pick cbGMObjectField OBJEKT\n  click btOK\nend\n",
            "form wähle Verknüpfungsparameter:\n" + kLink + "  pick cbGMObjectField OBJEKT\n  click btOK\n" +
                Outside("UebertrageAuswahl", "Reset()\nSetFormFlag(False)\n" + kCredentials +
                                                 "SetTableName(\"\")\n"
                                                 "SetFeatureName(\"PARCELS\")\n"
                                                 "SetPrimKeyName(\"ID\")\n"
                                                 "AddKeyValues(\"1001,1002,1003\")\n"
                                                 "AddObjectValues(\"O1|O2|O3\")\n"
                                                 "SetReadOnly(False)\n"
                                                 "SetBindToken(\"\")\n"
                                                 "SetReadOnly(True)\n"
                                                 "StartDialog()\n") +
                "end work (31)\n> Terminate\n" + kAsked + "No\nform wähle Verknüpfungsparameter -> OK\n"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
