// The forms of build lines and reduce points, driven as the user with FormDriver over
// GeoPackage files that ogr2ogr wrote, through the host and the data server in this process.
#include "commands/topology/buildlines/FormBuildLines.h"
#include "commands/topology/reducepoints/FormReducePoints.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/e2e/topology/TopologyHostFixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <ostream>

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using vcl::FormDriver;

using Act = std::function<void(FormDriver&)>;

// Three layers in one file: a 10 by 10 square, a line crossing it at x = 5 from y = -5 to 15, and
// a straight line of five collinear vertices for reduce points.
class TopologyFormsTest : public TopologyHostTest {
protected:
    void SetUp() override {
        TopologyHostTest::SetUp();
        // UIResponder is one instance for the process; resetting it here and in TearDown drops
        // handlers queued and messages recorded by other tests.
        vcl::UIResponder::Instance().Reset();
        quelle = files.Dir() + "quelle.gpkg";
        files.AddLayer(quelle, "flaechen", "WKT,nr\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",1\n", "EPSG:31256",
                       "-nlt POLYGON");
        files.AddLayer(quelle, "wege", "WKT,nr\n\"LINESTRING(5 -5,5 15)\",1\n", "EPSG:31256",
                       "-nlt LINESTRING");
        files.AddLayer(quelle, "gerade", "WKT,nr\n\"LINESTRING(0 0,1 0,2 0,3 0,4 0)\",1\n", "EPSG:31256",
                       "-nlt LINESTRING");
        ConnectGpkg("Quelle", quelle);
    }
    void TearDown() override {
        vcl::UIResponder::Instance().Reset();
        TopologyHostTest::TearDown();
    }

    // Queues what the user does in the next modal forms, in the order they open.
    static void User(std::initializer_list<Act> acts) {
        // Each act is captured by copy, since the initializer list ends with this call; the
        // handler wraps whatever form opens next in a FormDriver.
        for (const Act& act : acts)
            vcl::UIResponder::Instance().QueueModalHandler([act](vcl::TCustomForm& form) {
                FormDriver user(form);
                act(user);
            });
    }

    // A layer chosen in the layer dialog; `toleranz` replaces the tolerance text when given.
    static Act Layer(std::string connection, std::string feature, std::string toleranz = {}) {
        // Captures the strings by copy so they outlive the call that made the act.
        return [=](FormDriver& d) {
            d.Pick("cbConnection", connection);
            d.Pick("cbFeature", feature);
            // An empty toleranz leaves the dialog's own text in place, which is why the empty
            // string cannot serve as a refused-tolerance case.
            if (!toleranz.empty()) d.Text("edToleranz", toleranz);
            d.Click("btOK");
        };
    }

    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        // Texts of the message boxes shown so far, in the order they appeared.
        for (const auto& r : vcl::UIResponder::Instance().Messages()) texts.push_back(r.text);
        return texts;
    }

    std::string Sql(const std::string& statement) {
        return RunCommand("ogrinfo -ro -q -dialect SQLite -sql " + ShellQuote(statement) + " " +
                          ShellQuote(quelle))
            .output;
    }

    std::string quelle;
};

TEST_F(TopologyFormsTest, BuildLinesKeepsOneEntryPerLayerRefusesATakenNameAndWritesTheClass) {
    std::vector<std::string> list;
    // This act drives the main form; the four Layer acts answer, in order, the dialogs opened by
    // the three btNeu clicks and by btBearbeiten, which edits the second of the two entries to
    // flaechen.
    User({[&](FormDriver& d) {
              d.Click("btNeu");
              d.Click("btNeu");
              d.Click("btNeu");
              d.GridSelect("lbAusgang", 2);
              d.Click("btBearbeiten");
              // Read while the form is still open, after the edit.
              list = static_cast<TfrmBuildLines&>(d.Form()).lbAusgang.Items.Items();
              d.Pick("cbOutConnection", "Quelle");
              // WEGE differs from the existing class wege only in case; moving the focus to
              // btConnection leaves the field before linien replaces the text.
              d.Type("edOutFeature", "WEGE");
              d.Focus("btConnection");
              d.Type("edOutFeature", "linien");
              d.Click("btStart");
          },
          Layer("Quelle", "flaechen"), Layer("Quelle", "flaechen"), Layer("Quelle", "wege"),
          Layer("Quelle", "flaechen")});
    auto form = vcl::CreateForm<TfrmBuildLines>();
    form->SetGeoMedia(ole::ComPtr<gmapi::DGMApplication>(static_cast<gmapi::DGMApplication*>(app.get())));
    // btStart closes the form with mrOk once the lines are written.
    EXPECT_EQ(form->ShowModal(), vcl::mrOk);
    // Added twice, kept once; edited into the text of the other entry: both unchanged.
    EXPECT_THAT(list, ElementsAre("Quelle.flaechen", "Quelle.wege"));
    EXPECT_THAT(Boxes(), ElementsAre("FeatureClass bereits vorhanden!"));
    EXPECT_EQ(form->FFCName, "linien");
    // The line cuts the square at (5 0) and (5 10): the boundary splits into 2 pieces and the line
    // into 3, 5 in all, and their lengths add to 40 + 20 = 60.
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n, SUM(ST_Length(GEOMETRY)) AS l FROM linien"),
                AllOf(HasSubstr("n (Integer) = 5"), HasSubstr("l (Real) = 60")));
}

struct ToleranzCase {
    const char* name;
    const char* text;
};

void PrintTo(const ToleranzCase& c, std::ostream* os) {
    *os << c.name;
}

class TopologyToleranzTest : public TopologyFormsTest, public ::testing::WithParamInterface<ToleranzCase> {};

TEST_P(TopologyToleranzTest, ATextThatIsNoFiniteNumberIsRefusedAndNothingIsAdded) {
    // 99 tells a handler that never ran apart from one that found no entries.
    std::size_t entries = 99;
    // btNeu opens the layer dialog answered by the Layer act with the refused text; the table size
    // is read only after that dialog has closed.
    User({[&](FormDriver& d) {
              d.Click("btNeu");
              entries = static_cast<TfrmBuildLines&>(d.Form()).FLayerTab.size();
              d.Click("btClose");
          },
          Layer("Quelle", "flaechen", GetParam().text)});
    auto form = vcl::CreateForm<TfrmBuildLines>();
    form->SetGeoMedia(ole::ComPtr<gmapi::DGMApplication>(static_cast<gmapi::DGMApplication*>(app.get())));
    EXPECT_EQ(form->ShowModal(), vcl::mrCancel);
    EXPECT_EQ(entries, 0u);
    // The edit's own check refuses it when the focus leaves for OK; the dialog closes cancelled.
    EXPECT_THAT(Boxes(), ElementsAre("Ungültige Zahl!"));
}

// 0,01 is read with a decimal comma; 1e400 and -1e400 overflow a double, and the empty text is
// refused as well.
TEST(EndlicheZahlTest, ReadsOnlyFiniteNumbers) {
    EXPECT_DOUBLE_EQ(EndlicheZahl("0,01"), 0.01);
    for (const char* text : {"abc", "NaN", "1e400", "-1e400", ""})
        EXPECT_THROW(EndlicheZahl(text), EConvertError) << text;
}

// The empty text is checked only above, since Layer would not type it into the dialog.
INSTANTIATE_TEST_SUITE_P(Texts, TopologyToleranzTest,
                         ::testing::Values(ToleranzCase{"Letters", "abc"}, ToleranzCase{"NotANumber", "NaN"},
                                           ToleranzCase{"Overflow", "1e400"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(TopologyFormsTest, ReducePointsReportsTheRemovedPointsAndCloses) {
    // The tolerance fields keep the form's defaults; only connection and class are picked.
    User({[](FormDriver& d) {
        d.Pick("cbConnection", "Quelle");
        d.Pick("cbFeature", "gerade");
        d.Click("btStart");
    }});
    auto form = vcl::CreateForm<TfrmReducePoints>();
    form->SetGeoMedia(ole::ComPtr<gmapi::DGMApplication>(static_cast<gmapi::DGMApplication*>(app.get())));
    EXPECT_EQ(form->ShowModal(), vcl::mrOk);
    // Three of the five collinear vertices of gerade go, leaving its two ends.
    EXPECT_THAT(Boxes(), ElementsAre("Es wurden 3 Punkte entfernt!"));
    EXPECT_THAT(Sql("SELECT ST_NPoints(geom) AS n FROM gerade"), HasSubstr("n (Integer) = 2"));
}

TEST_F(TopologyFormsTest, ReducePointsFailingHalfwayShowsTheErrorKeepsTheFormAndChangesNothing) {
    const std::string before = Sql("SELECT group_concat(ST_AsText(geom), ' | ') AS g FROM gerade");
    // Any update of gerade is aborted with abgelehnt, so the run fails at its first write.
    const CommandResult arm = RunCommand("sqlite3 " + ShellQuote(quelle) + " " +
                                         ShellQuote("CREATE TRIGGER stopp BEFORE UPDATE ON gerade "
                                                    "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
    ASSERT_EQ(arm.status, 0) << arm.output;
    // btClose is needed because the form stays open after the error, and it makes ShowModal return
    // mrCancel.
    User({[](FormDriver& d) {
        d.Pick("cbConnection", "Quelle");
        d.Pick("cbFeature", "gerade");
        d.Click("btStart");
        d.Click("btClose");
    }});
    auto form = vcl::CreateForm<TfrmReducePoints>();
    form->SetGeoMedia(ole::ComPtr<gmapi::DGMApplication>(static_cast<gmapi::DGMApplication*>(app.get())));
    EXPECT_EQ(form->ShowModal(), vcl::mrCancel);
    const std::vector<std::string> boxes = Boxes();
    // Exactly one box: the error, with no count message after it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("abgelehnt"));
    // The geometry is as it was before the run.
    EXPECT_EQ(Sql("SELECT group_concat(ST_AsText(geom), ' | ') AS g FROM gerade"), before);
}

} // namespace
} // namespace qz::test
