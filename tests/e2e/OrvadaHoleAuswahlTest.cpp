// The get-selection command of GMOrvada over a GeoPackage: the library and the data server
// registered and loaded as the host loads them, the host built in this process so that a test
// can act as the user in the modal dialog, and the outside application's stand-in answering
// the lists. One more run goes through `gmhost run` as a process, where the dialog is cancelled.
#include "host/access/AccessDataServer.h"
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/application/SelectSet.h"
#include "host/application/Windows.h"
#include "host/connections/Pipes.h"
#include "host/outside/OutsideApplication.h"
#include "platform/gmapi/Pipes.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/e2e/GmHostRun.h"
#include "tests/e2e/OrvadaCommandHost.h"
#include "tests/e2e/OrvadaTranscripts.h"
#include "typelibs/GMOrvada_TLB.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A text inside a double-quoted script word: its quotes doubled.
std::string ScriptQuoted(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out;
}

const char* const kSettingsKey = "\\SOFTWARE\\Brendholt\\Orvada\\DiversesHoleAuswahl";

// The GeoPackage every test reads: parcels (800 points, nr 1 to 800, a name each; parcel 5
// is O'Brien's), points (nr 1, 11, 111) and a line layer.
class GeoPackageFile {
public:
    GeoPackageFile() {
        path = folder.Dir() + "kataster.gpkg";
        std::string parcels = "WKT,nr,name\n";
        for (int i = 1; i <= 800; ++i)
            parcels += "\"POINT(" + std::to_string(i) + " 1)\"," + std::to_string(i) + "," +
                       (i == 5 ? std::string("O'Brien") : "Name" + std::to_string(i)) + "\n";
        folder.AddLayer(path, "parzellen", parcels, "EPSG:31256", "-nlt POINT -oo AUTODETECT_TYPE=YES");
        folder.AddLayer(
            path, "punkte",
            "WKT,nr,name\n\"POINT(1 2)\",1,eins\n\"POINT(3 4)\",11,elf\n\"POINT(5 6)\",111,hundertelf\n",
            "EPSG:31256", "-nlt POINT -oo AUTODETECT_TYPE=YES");
        folder.AddLayer(path, "grenze", "WKT,art\n\"LINESTRING(0 0,10 0)\",Mauer\n", "EPSG:31256",
                        "-nlt LINESTRING");
    }
    GPFolder folder;
    std::string path;
};

// The outside component's lists: table GST with fields NR and NAME, and the values of NR.
host::OutsideScript Outside(std::vector<std::string> nr, std::vector<std::string> name = {}) {
    host::OutsideScript s;
    s.tables = {"GST", "EZ"};
    s.fields["GST"] = {"NR", "NAME"};
    s.fields["EZ"] = {"EZ_NR"};
    s.values[{"GST", "NR"}] = std::move(nr);
    s.values[{"GST", "NAME"}] = std::move(name);
    return s;
}

std::vector<std::string> Range(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

class HoleAuswahlTest : public OrvadaCommandHost {
protected:
    static void SetUpTestSuite() { gpkg_ = std::make_unique<GeoPackageFile>(); }
    static void TearDownTestSuite() { gpkg_.reset(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OrvadaCommandHost::SetUp());
        OpenHost();
        doc_->AddConnection({"GP", "QZGDO.GeoPackage", gpkg_->path, {}, gmapi::kConnectionReadWrite, {}}, 1);
        doc_->QueryFolders().Add("Queries");
    }

    static std::string ReadSetting(const std::string& name) {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        if (!reg.OpenKeyReadOnly(kSettingsKey) || !reg.ValueExists(name)) return "<none>";
        return reg.ReadString(name);
    }

    ComPtr<gdo::GRecordset> Features(const std::string& feature) {
        ComPtr<IDispatch> made;
        ole::OleCheck(doc_->Connections().Find("GP")->raw_CreateOriginatingPipe(made.out()));
        auto pipe = made.As<gmapi::OriginatingPipe>();
        ole::OleCheck(pipe->put_Table(ole::Bstr(feature).get()));
        ComPtr<gdo::GRecordset> rs;
        ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
        return rs;
    }

    // A map window whose legend shows these feature classes under these titles.
    ComPtr<host::TMapWindow> MapWindow(const std::vector<std::pair<std::string, std::string>>& entries) {
        ComPtr<host::TMapWindow> window = app_->OpenMapWindow();
        for (const auto& [feature, title] : entries) {
            host::LegendEntrySettings settings;
            settings.title = title;
            ComPtr<gdo::GRecordset> rs = Features(feature);
            window->View().Legend().Entries().Items().push_back(ole::MakeComObject<host::TLegendEntry>(
                settings, ComPtr<IDispatch>(rs.get()), ComPtr<IDispatch>(rs.get())));
        }
        return window;
    }

    // Runs the command once, the user acting in its dialog as `user` says (nothing: the
    // dialog is cancelled); returns the journal of the run.
    std::vector<std::string> Run(host::OutsideScript outside, std::function<void(vcl::FormDriver&)> user) {
        std::vector<std::function<void(vcl::FormDriver&)>> users;
        if (user) users.push_back(std::move(user));
        return ActivateCommand("GMOrvada.OVGM_HoleAuswahl", std::move(outside), users, false);
    }

    // The queries under "Queries": "name: filter (rows)", a union as its filters joined by " | ".
    std::vector<std::string> Queries() {
        std::vector<std::string> list;
        for (const auto& q : doc_->QueryFolders().Find("Queries")->Queries().Items()) {
            ole::Bstr name;
            q->get_Name(name.out());
            ComPtr<IDispatch> out;
            ole::OleCheck(q->get_OutputRecordset(out.out()));
            auto rs = out.As<gdo::GRecordset>();
            list.push_back(name.utf8() + ": " + Filters(*rs) + " (" + std::to_string(Count(*rs)) + ")");
        }
        return list;
    }
    static std::string Filters(gdo::GRecordset& rs) {
        ComPtr<IDispatch> pipe;
        if (SUCCEEDED(rs.raw_GetExtension(ole::Bstr("AttributeFilterPipe").get(), pipe.out()))) {
            const std::string f = host::VariantText(ole::GetProperty(pipe.get(), "Filter"));
            return f.size() > 60 ? f.substr(0, 30) + "..." + f.substr(f.size() - 20) : f;
        }
        if (SUCCEEDED(rs.raw_GetExtension(ole::Bstr("UnionPipe").get(), pipe.out()))) {
            auto inputs = ole::GetProperty(pipe.get(), "InputRecordsets");
            const LONG n = ole::GetProperty(inputs.pdispVal, "Count").lVal;
            std::string s;
            for (LONG i = 1; i <= n; ++i) {
                auto item = ole::GetProperty(inputs.pdispVal, "Item", {Variant::FromI4(i)});
                ComPtr<gdo::GRecordset> input;
                item.pdispVal->QueryInterface(ole::IidOf<gdo::GRecordset>(), input.outVoid());
                s += (i > 1 ? " | " : "") + Filters(*input);
            }
            return s;
        }
        return "?";
    }
    static LONG Count(gdo::GRecordset& rs) {
        LONG n = 0;
        VARIANT_BOOL eof = VARIANT_FALSE;
        ole::OleCheck(rs.raw_MoveFirst());
        for (ole::OleCheck(rs.get_EOF(&eof)); !eof; ole::OleCheck(rs.get_EOF(&eof))) {
            ++n;
            ole::OleCheck(rs.raw_MoveNext());
        }
        return n;
    }

    // The select set: the table and nr of each record.
    std::vector<std::string> Selected() {
        std::vector<std::string> list;
        for (const auto& item : doc_->SelectSet()->Items()) {
            ComPtr<IDispatch> rsObject;
            item->get_Recordset(rsObject.out());
            auto rs = rsObject.As<gdo::GRecordset>();
            Variant bookmark;
            item->get_Bookmark(&bookmark);
            ole::OleCheck(rs->put_Bookmark(bookmark));
            ole::Bstr table;
            rs->get_Name(table.out());
            ComPtr<gdo::GFields> fields;
            ole::OleCheck(rs->get_GFields(fields.out()));
            ComPtr<gdo::GField> nr;
            ole::OleCheck(fields->get_Item(Variant::FromString("nr"), nr.out()));
            Variant v;
            ole::OleCheck(nr->get_Value(&v));
            list.push_back(table.utf8() + " " + host::VariantText(v));
        }
        return list;
    }

    static inline std::unique_ptr<GeoPackageFile> gpkg_;
};

// The user on page "Query": the parcels' field `field`, the outside table GST's field
// `outsideField`, one query per value or one named `name`.
std::function<void(vcl::FormDriver&)> QueryPage(std::string field, std::string outsideField, bool each,
                                                std::string name = {}) {
    return [=](vcl::FormDriver& d) {
        d.Pick("cbConnection", "GP");
        d.Pick("cbFeatureClass", "parzellen");
        d.Pick("cbField", field);
        d.Pick("cbTableOV_Q", "GST");
        d.Pick("cbFieldOV_Q", outsideField);
        d.Check("cbEinzeln", each);
        if (!each) {
            d.Text("edQueryName", name);
            d.Focus("cbFieldOV_Q"); // leaving the name checks it and enables OK
        }
        d.Click("btOK");
    };
}

TEST_F(HoleAuswahlTest, ThreeLegendEntriesOfOneTitleAreListedApartAndEachPicksItsOwn) {
    MapWindow({{"grenze", "T"}, {"punkte", "T"}, {"parzellen", "T"}});
    std::vector<std::string> items;
    Run(Outside({"11"}), [&](vcl::FormDriver& d) {
        d.Click("pgSelectTable", "SelectSet");
        auto& combo = static_cast<vcl::TComboBox&>(*d.Form().FindControl("cbTableGM"));
        items = combo.Items.Items();
        d.Pick("cbTableGM", "T_1");
        d.Pick("cbFieldGM", "nr");
        d.Pick("cbTableOV", "GST");
        d.Pick("cbFieldOV", "NR");
        d.Click("btOK");
    });
    EXPECT_THAT(items, ElementsAre("T", "T_1", "T_2"));
    // T_1 is the points: 11 is selected, 1 and 111 (which hold "1"s too) are not.
    EXPECT_THAT(Selected(), ElementsAre("punkte 11"));
    EXPECT_THAT(Messages(), ElementsAre());

    // T_2 on the next run: the parcels, and the settings preselect the rest.
    EXPECT_EQ(ReadSetting("TableGM"), "T_1");
    Run(Outside({"800", "1", "799"}), [&](vcl::FormDriver& d) {
        d.Click("pgSelectTable", "SelectSet");
        d.Pick("cbTableGM", "T_2");
        d.Pick("cbFieldGM", "nr");
        d.Click("btOK");
    });
    EXPECT_THAT(Selected(), ElementsAre("parzellen 1", "parzellen 799", "parzellen 800"));
}

TEST_F(HoleAuswahlTest, MapWindowRunTalksToTheOutsideApplicationAndTheMapAsTheHostExpects) {
    MapWindow({{"punkte", "Punkte"}});
    const auto journal = Run(Outside({"1", "111"}), [](vcl::FormDriver& d) {
        d.Click("pgSelectTable", "SelectSet");
        d.Pick("cbTableGM", "Punkte");
        d.Pick("cbFieldGM", "nr");
        d.Pick("cbTableOV", "GST");
        d.Pick("cbFieldOV", "NR");
        d.Click("btOK");
    });
    EXPECT_THAT(journal, ElementsAre("begin work (29)", "outside: HoleAuswahl.GetTables() -> 2 tables",
                                     "outside: HoleAuswahl.GetFields(\"GST\") -> 2 fields",
                                     "outside: HoleAuswahl.GetValues(\"GST\", \"NR\") -> 2 values",
                                     "select set: cleared", "select set: add (1)", "select set: add (2)",
                                     "map view: redraw (29, 1)", "map view: show selection (23, False)",
                                     "end work (31)"));
    EXPECT_THAT(Selected(), ElementsAre("punkte 1", "punkte 111"));
}

// A record is picked when its value, written as text, is one of the listed values as a whole:
// an integer is not picked by another spelling of its number.
struct MatchCase {
    const char* name;
    const char* field;
    std::vector<std::string> values;
    std::vector<std::string> selected;
};
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}
class HoleAuswahlMatchTest : public HoleAuswahlTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(HoleAuswahlMatchTest, OnlyWholeValuesPickARecord) {
    const MatchCase& c = GetParam();
    MapWindow({{"punkte", "Punkte"}});
    const std::string field = c.field;
    Run(Outside(c.values, c.values), [&](vcl::FormDriver& d) {
        d.Click("pgSelectTable", "SelectSet");
        d.Pick("cbTableGM", "Punkte");
        d.Pick("cbFieldGM", field);
        d.Pick("cbTableOV", "GST");
        d.Pick("cbFieldOV", field == "nr" ? "NR" : "NAME");
        d.Click("btOK");
    });
    EXPECT_EQ(Selected(), c.selected);
}
INSTANTIATE_TEST_SUITE_P(
    Values, HoleAuswahlMatchTest,
    ::testing::Values(MatchCase{"other_spellings_of_numbers", "nr", {"01", "+11", "111.0", "1e0"}, {}},
                      MatchCase{
                          "plain_number_among_other_spellings", "nr", {"011", "111", "-0"}, {"punkte 111"}},
                      MatchCase{"texts", "name", {"elf", "Eins", "hundert"}, {"punkte 11"}}),
    [](const ::testing::TestParamInfo<MatchCase>& p) { return std::string(p.param.name); });

TEST_F(HoleAuswahlTest, DataWindowSelectsEveryMatchingRow) {
    auto window = app_->OpenDataWindow("Parzellen", Features("parzellen"));
    window->View().SetSelectedRows({0, 1});
    const auto journal = Run(Outside(Range(51, 750)), [](vcl::FormDriver& d) {
        d.Click("pgSelectTable", "SelectSet");
        d.Pick("cbFieldGM", "nr");
        d.Pick("cbTableOV", "GST");
        d.Pick("cbFieldOV", "NR");
        d.Click("btOK");
    });
    ASSERT_EQ(journal.size(), 7u);
    EXPECT_THAT(std::vector<std::string>(journal.begin(), journal.begin() + 5),
                ElementsAre("begin work (29)", "outside: HoleAuswahl.GetTables() -> 2 tables",
                            "outside: HoleAuswahl.GetFields(\"GST\") -> 2 fields",
                            "data view: selection cleared",
                            "outside: HoleAuswahl.GetValues(\"GST\", \"NR\") -> 700 values"));
    EXPECT_THAT(journal[5], ::testing::StartsWith("data view: select rows 50, 51, 52, "));
    EXPECT_EQ(journal[6], "end work (31)");
    // Values 51 to 750: rows 50 to 749, the earlier selection dropped.
    std::vector<LONG> expected;
    for (LONG r = 50; r < 750; ++r) expected.push_back(r);
    EXPECT_EQ(window->View().SelectedRows(), expected);
}

TEST_F(HoleAuswahlTest, PerValueQueriesOneForEachValueWithTheValueAsALiteralOfTheField) {
    // The stand-in frames the list with separators: "\t10\t20\t"; 20 twice gives one query.
    Run(Outside({"10", "20", "20"}, {"O'Brien"}), QueryPage("nr", "NR", true));
    EXPECT_THAT(Queries(), ElementsAre("parzellen_10: nr = 10 (1)", "parzellen_20: nr = 20 (1)"));
    Run(Outside({}, {"O'Brien"}), QueryPage("name", "NAME", true));
    EXPECT_THAT(Queries(), ElementsAre("parzellen_10: nr = 10 (1)", "parzellen_20: nr = 20 (1)",
                                       "parzellen_O'Brien: name = 'O''Brien' (1)"));
    EXPECT_THAT(Messages(), ElementsAre());
}

TEST_F(HoleAuswahlTest, CombinedQueryUsesOneFilterUpToTheLimitAndAUnionPastIt) {
    Run(Outside({"1", "2", "5"}), QueryPage("nr", "NR", false, "Drei"));
    EXPECT_THAT(Queries(), ElementsAre("Drei: nr in(1,2,5) (3)"));
    // 3000 values of four digits, the last one of five: 15000 characters, one filter.
    std::vector<std::string> values = Range(1000, 3999);
    values.back() = "39999";
    Run(Outside(values), QueryPage("nr", "NR", false, "Genau"));
    // One more digit: 15001 characters, cut at the comma at character 14995.
    values.back() = "399999";
    values[1] = "0800"; // the number 800: one row
    Run(Outside(values), QueryPage("nr", "NR", false, "Mehr"));
    EXPECT_THAT(
        Queries(),
        ElementsAre("Drei: nr in(1,2,5) (3)",
                    "Genau: nr in(1000,1001,1002,1003,1004...996,3997,3998,39999) (0)",
                    "Mehr: nr in(1000,0800,1002,1003,1004...3995,3996,3997,3998) | nr in(399999) (1)"));
    EXPECT_THAT(Messages(), ElementsAre());
}

TEST_F(HoleAuswahlTest, ListsOfAnyLengthAreHandledInFull) {
    // 60,000 values, 360,000 characters: every value reaches a filter.
    std::vector<std::string> values = Range(100001, 160000);
    values[30000] = "800";
    values.back() = "799";
    Run(Outside(values), QueryPage("nr", "NR", false, "Lang"));
    const auto queries = Queries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_THAT(queries[0], HasSubstr(" (2)"));
    // 2142 values of six digits fill a filter: 29 filters.
    EXPECT_EQ(std::count(queries[0].begin(), queries[0].end(), '|'), 28);
    // A value over the limit without a comma: a filter of its own.
    Run(Outside({}, {std::string(15001, 'x'), "O'Brien"}), QueryPage("name", "NAME", false, "Gross"));
    EXPECT_EQ(Queries().back(),
              "Gross: name in('xxxxxxxxxxxxxxxxxxxxx...xxxxxxxxxxxxxxxxxx') | name in('O''Brien') (1)");
    EXPECT_THAT(Messages(), ElementsAre());
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> nr;
    bool each;
    const char* message;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class HoleAuswahlRefusedTest : public HoleAuswahlTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(HoleAuswahlRefusedTest, NothingIsFiledAndTheMessageSaysWhy) {
    const RefusedCase& c = GetParam();
    // A query the folder holds already.
    ComPtr<gdo::GRecordset> rs = Features("punkte");
    ComPtr<IDispatch> made;
    ole::OleCheck(rs->raw_GetExtension(ole::Bstr("Name").get(), made.out()));
    auto query = made.As<gmapi::_DGMQuery>();
    ole::OleCheck(query->put_Name(ole::Bstr("parzellen_20").get()));
    doc_->QueryFolders().Find("Queries")->Queries().Append(query);
    const auto before = Queries();

    Run(Outside(c.nr), QueryPage("nr", "NR", c.each, "Auswahl"));
    EXPECT_EQ(Queries(), before);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(c.message));
    EXPECT_THAT(messages[0], HasSubstr("[Information]"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoleAuswahlRefusedTest,
    ::testing::Values(
        RefusedCase{
            "or_per_value", {"1", "1 OR 1=1"}, true, "Der Wert \"1 OR 1=1\" (Feld nr) ist keine Zahl!"},
        RefusedCase{
            "or_combined", {"1", "1 OR 1=1"}, false, "Der Wert \"1 OR 1=1\" (Feld nr) ist keine Zahl!"},
        RefusedCase{"parenthesis_combined", {"2", "1) OR (1=1"}, false, "\"1) OR (1=1\""},
        RefusedCase{"name_taken", {"10", "20"}, true, "Query-Name \"parzellen_20\" nicht eindeutig!"},
        RefusedCase{"empty_list", {}, true, "Keine Werte erhalten: es wurde kein Query angelegt."}),
    [](const ::testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

TEST_F(HoleAuswahlTest, OutsideComponentNotInstalledIsReportedAndNothingChanges) {
    MapWindow({{"punkte", "Punkte"}});
    host::OutsideScript outside = Outside({"1"});
    outside.missing = true;
    bool shown = false;
    Run(outside, [&](vcl::FormDriver&) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_THAT(Messages(),
                ElementsAre(::testing::StartsWith(
                    "Die Orvada-Komponente \"Hole Auswahl\" ist nicht installiert (Fehler 0x80040154)!")));
    EXPECT_THAT(Selected(), ElementsAre());
    EXPECT_THAT(Queries(), ElementsAre());
    vcl::UIResponder::Instance().Reset();
}

TEST_F(HoleAuswahlTest, TheNineSettingsAreWrittenOnOKAndOfferedOnTheNextRun) {
    MapWindow({{"punkte", "Punkte"}});
    Run(Outside({"1", "2"}), [](vcl::FormDriver& d) {
        d.Click("pgSelectTable", "SelectSet");
        d.Pick("cbTableGM", "Punkte");
        d.Pick("cbFieldGM", "nr");
        d.Pick("cbTableOV", "EZ");
        d.Pick("cbFieldOV", "EZ_NR");
        d.Click("pgSelectTable", "Query");
        QueryPage("nr", "NR", false, "Erste")(d);
    });
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"TableGM", "Punkte"}, {"FieldGM", "nr"},    {"TableOV", "EZ"},
        {"FieldOV", "EZ_NR"},  {"Connection", "GP"}, {"FeatureClass", "parzellen"},
        {"Field", "nr"},       {"TableOV_Q", "GST"}, {"FieldOV_Q", "NR"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(ReadSetting(name), value) << name;
    // The next run offers them: the user only names the query.
    std::map<std::string, std::string> offered;
    Run(Outside({"1", "2"}), [&](vcl::FormDriver& d) {
        for (const auto& [name, value] : expected)
            offered[name] =
                static_cast<vcl::TComboBox&>(*d.Form().FindControl(std::string("cb") + name)).Text();
        d.Check("cbEinzeln", false);
        d.Text("edQueryName", "Zweite");
        d.Focus("cbField");
        d.Click("btOK");
    });
    for (const auto& [name, value] : expected) EXPECT_EQ(offered[name], value) << name;
    EXPECT_THAT(Queries(), ElementsAre("Erste: nr in(1,2) (2)", "Zweite: nr in(1,2) (2)"));
}

// `gmhost run` as a process, with the bundled sample's workspace over a GeoPackage of the
// sample parcels: the dialog is offered its lists and cancelled (gmhost cannot fill it in).
class HoleAuswahlGmHostTest : public HoleAuswahlTest {
protected:
    CommandResult RunGmHost(const std::string& workspace, const std::string& script) {
        return GmHostRun::Run("GMOrvada.OVGM_HoleAuswahl", workspace, script);
    }
    std::string SampleWorkspace() {
        const std::string demo = gpkg_->folder.Dir() + "demo.gpkg";
        if (!std::filesystem::exists(demo)) {
            const CommandResult r =
                RunCommand("ogr2ogr -f GPKG " + ShellQuote(demo) + " " +
                           ShellQuote(std::string(QZ_SAMPLES_DIR) + "/geopackage/parcels.csv") +
                           " -nln parcels -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO "
                           "-a_srs EPSG:31256");
            EXPECT_EQ(r.status, 0) << r.output;
        }
        std::string text = ReadBytes(std::string(QZ_SAMPLES_DIR) + "/holeauswahl/workspace.txt");
        const std::string from = "location=build/demo.gpkg";
        text.replace(text.find(from), from.size(), "location=" + demo);
        return "setting SOFTWARE\\Brendholt\\QZGDO EPSGFolder " QZ_CATALOG_DIR "/\n" + text;
    }
    // The sample's workspace with other values of the temporal application's field GST_NR.
    std::string WithValues(const std::string& values) {
        std::string text = SampleWorkspace();
        const std::string from = "outside values GST GST_NR 101/1 102";
        text.replace(text.find(from), from.size(), "outside values GST GST_NR " + values);
        // a query already filed, so that the folder "Queries" is there
        return text + "query Vorhanden Demo parcels filter=\"area > 0\"\n";
    }
};

// The run up to its dialog: the outside application's tables and the fields of GST offered.
const std::string kOffered = Started("OVGM_HoleAuswahl") +
                             "outside: HoleAuswahl.GetTables() -> 1 tables\n"
                             "outside: HoleAuswahl.GetFields(\"GST\") -> 1 fields\n";

TEST_F(HoleAuswahlGmHostTest, ADialogTheScriptDoesNotFillInEndsCancelledAndWritesNoSettings) {
    const CommandResult run = RunGmHost(SampleWorkspace(), "");
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_EQ(run.output, kOffered + "end work (31)\n"
                                     "> Terminate\n"
                                     "form wähle Tabelle/Verknüpfungsfeld -> Cancel\n"
                                     "dialog without answer: form wähle Tabelle/Verknüpfungsfeld\n"
                                     "select set: 0\n"
                                     "query folders:\n");
    // A cancelled dialog writes no settings: the sample's stay.
    EXPECT_EQ(ReadSetting("TableGM"), "Parzellen");
    EXPECT_EQ(ReadSetting("Connection"), "<none>");
}

// The bundled sample as a user runs it: the dialog filled in by the script's form block.
TEST_F(HoleAuswahlGmHostTest, TheSampleRunSelectsTheListedParcels) {
    const CommandResult run =
        RunGmHost(SampleWorkspace(), ReadBytes(std::string(QZ_SAMPLES_DIR) + "/holeauswahl/script.txt"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, kOffered + "form wähle Tabelle/Verknüpfungsfeld:\n"
                                     "  click pgSelectTable SelectSet\n"
                                     "  click btOK\n"
                                     "outside: HoleAuswahl.GetValues(\"GST\", \"GST_NR\") -> 2 values\n"
                                     "select set: cleared\n"
                                     "select set: add (1)\n"
                                     "select set: add (2)\n"
                                     "map view: redraw (29, 1)\n"
                                     "map view: show selection (23, False)\n"
                                     "end work (31)\n"
                                     "> Terminate\n"
                                     "form wähle Tabelle/Verknüpfungsfeld -> OK\n"
                                     "select set: 2\n"
                                     "  GeometryObject parcels fid=1\n"
                                     "  GeometryObject parcels fid=3\n"
                                     "query folders:\n");
}

// The query page filled in through `gmhost run`: the filters filed, a hostile value refused
// with the folder left as it was, and the settings the run wrote offered to the next.
struct QueryRun {
    const char* name;
    const char* values; // the temporal application's list, as workspace words
    const char* field;
    bool perItem;
    const char* refusal; // the message that refuses the list, answered by the script
    std::string outcome; // the transcript after the dialog's OK
};
void PrintTo(const QueryRun& r, std::ostream* os) {
    *os << r.name;
}
class HoleAuswahlQueryRunTest : public HoleAuswahlGmHostTest,
                                public ::testing::WithParamInterface<QueryRun> {};

std::string QueryBlock(const std::string& field, bool perItem) {
    return "form \"wähle Tabelle/Verknüpfungsfeld\"\n"
           "  click pgSelectTable Query\n"
           "  pick cbConnection Demo\n"
           "  pick cbFeatureClass parcels\n"
           "  pick cbField " +
           field +
           "\n"
           "  pick cbTableOV_Q GST\n"
           "  pick cbFieldOV_Q GST_NR\n" +
           (perItem ? std::string()
                    : "  check cbEinzeln false\n  text edQueryName Auswahl\n  focus cbField\n") +
           "  click btOK\n"
           "end\n";
}

TEST_P(HoleAuswahlQueryRunTest, TheQueryPageFilesTheFiltersOrRefusesTheList) {
    const QueryRun& r = GetParam();
    const std::string answer = *r.refusal ? "answer \"" + ScriptQuoted(r.refusal) + "\" OK\n" : std::string();
    const CommandResult run = RunGmHost(WithValues(r.values), QueryBlock(r.field, r.perItem) + answer);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string ok = "form wähle Tabelle/Verknüpfungsfeld -> OK\n";
    const std::size_t at = run.output.find(ok);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(at + ok.size()), r.outcome);
}
const char* const kFolderBefore = "query folders:\n  Queries\n    Vorhanden (parcels)\n";
INSTANTIATE_TEST_SUITE_P(
    Runs, HoleAuswahlQueryRunTest,
    ::testing::Values(
        QueryRun{"per_item_texts_quoted", "Garten \"O'Brien\"", "land_use", true, "",
                 std::string("select set: 0\n") + kFolderBefore +
                     "    parcels_Garten (AttributeFilter)\n    parcels_O'Brien (AttributeFilter)\n"},
        QueryRun{"combined_numbers", "9600 9100", "area", false, "",
                 std::string("select set: 0\n") + kFolderBefore + "    Auswahl (AttributeFilter)\n"},
        QueryRun{"hostile_number_refused", "9600 \"1 OR 1=1\"", "area", false,
                 "Der Wert \"1 OR 1=1\" (Feld area) ist keine Zahl!",
                 std::string("message Der Wert \"1 OR 1=1\" (Feld area) ist keine Zahl! [Information] -> OK\n"
                             "select set: 0\n") +
                     kFolderBefore},
        QueryRun{
            "hostile_parenthesis_refused", "\"1) OR (1=1\"", "area", true,
            "Der Wert \"1) OR (1=1\" (Feld area) ist keine Zahl!",
            std::string("message Der Wert \"1) OR (1=1\" (Feld area) ist keine Zahl! [Information] -> OK\n"
                        "select set: 0\n") +
                kFolderBefore}),
    [](const ::testing::TestParamInfo<QueryRun>& p) { return std::string(p.param.name); });

// The settings written by one run through the dialog are what the next run's dialog offers:
// the second run's block only names the query and confirms.
TEST_F(HoleAuswahlGmHostTest, TheSettingsOfOneRunAreOfferedToTheNext) {
    const std::string workspace = WithValues("9600 9100");
    CommandResult run = RunGmHost(workspace, QueryBlock("area", false));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadSetting("Connection"), "Demo");
    EXPECT_EQ(ReadSetting("FeatureClass"), "parcels");
    EXPECT_EQ(ReadSetting("Field"), "area");
    run = RunGmHost(workspace, "form \"wähle Tabelle/Verknüpfungsfeld\"\n"
                               "  click pgSelectTable Query\n"
                               "  check cbEinzeln false\n"
                               "  text edQueryName Wieder\n"
                               "  focus cbField\n"
                               "  click btOK\n"
                               "end\n");
    EXPECT_EQ(run.status, 0) << run.output;
    // each run starts from the workspace's folder; the stored connection, feature class, field
    // and table were offered, the script gave only the name
    EXPECT_THAT(run.output, HasSubstr("    Vorhanden (parcels)\n    Wieder (AttributeFilter)\n"));
}

TEST_F(HoleAuswahlGmHostTest, WithoutTheOutsideApplicationTheRunSaysSoAndChangesNothing) {
    const std::string message =
        "Die Orvada-Komponente \"Hole Auswahl\" ist nicht installiert (Fehler 0x80040154)!";
    const CommandResult run =
        RunGmHost(SampleWorkspace() + "outside missing\nselect Demo parcels key=parcel_no 102\n",
                  "answer \"" + ScriptQuoted(message) + "\" OK\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, Started("OVGM_HoleAuswahl") +
                              "end work (31)\n"
                              "> Terminate\n"
                              "message " +
                              message +
                              " [Information] -> OK\n"
                              "select set: 1\n"
                              "  GeometryObject parcels fid=3\n"
                              "query folders:\n");
}

} // namespace
} // namespace qz::test
