// The intersection form and its input layer dialog over a GeoPackage connection, driven as
// the user drives them: the layer list, the output names, the options and the run that
// closes the form.
#include "commands/topology/buildintersections/FormVerschneidung.h"
#include "commands/topology/intersection/Layerliste.h"
#include "platform/vcl/forms/FormDriver.h"
#include "tests/commands/topology/lauf/LaufFixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <ostream>

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using Driver = vcl::FormDriver;

// One showing of the input layer dialog: connection, class, the fields to check (a "-"
// in front unchecks one, such as the key the dialog checks itself), OK.
std::function<void(vcl::TCustomForm&)> Auswahl(std::string klasse, std::vector<std::string> felder,
                                               std::string praefix = {}) {
    // The lambda copies its arguments, so it outlives the Auswahl call and runs later when the
    // dialog shows. It picks the connection and then the class, sets the fields in the given
    // order, types the prefix only when one is given, and confirms with OK.
    return [=](vcl::TCustomForm& form) {
        Driver d(form);
        d.Pick("cbConnection", "Daten");
        d.Pick("cbFeatureClass", klasse);
        // A leading "-" unchecks the field named by the rest of the string, and any other entry
        // checks the field.
        for (const std::string& f : felder)
            if (f.starts_with("-"))
                d.Check("clbField", false, f.substr(1));
            else
                d.Check("clbField", true, f);
        if (!praefix.empty()) d.Text("edPraefix", praefix);
        d.Click("btOK");
    };
}

// Every test starts with the fixture's setup done, the form created and the application handed to
// it.
class FormTest : public LaufTest {
protected:
    void SetUp() override {
        LaufTest::SetUp();
        Parzellen();
        Zonen();
        Oeffne();
        form = vcl::CreateForm<TfrmVerschneidung>();
        form->GeoMedia = ole::ComPtr<gmapi::DGMApplication>(app.get());
    }
    void TearDown() override {
        // The form is released before the base teardown, so its GeoMedia reference to app is
        // dropped first.
        form.reset();
        LaufTest::TearDown();
    }

    // Shows the form modally with the steps of Benutzer, the dialogs answered in order.
    vcl::TModalResult Zeige(std::function<void(Driver&)> benutzer,
                            std::vector<std::function<void(vcl::TCustomForm&)>> dialoge = {}) {
        // The user's handler is queued first because the form itself is the first modal window to
        // open; the dialog handlers follow in the order the user's steps open dialogs.
        vcl::UIResponder& ui = vcl::UIResponder::Instance();
        ui.QueueModalHandler([benutzer](vcl::TCustomForm& f) {
            Driver d(f);
            benutzer(d);
        });
        for (auto& h : dialoge) ui.QueueModalHandler(h);
        // ShowModal returns whatever result closed the form, whether the user or the run closed
        // it.
        return form->ShowModal();
    }

    vcl::FormPtr<TfrmVerschneidung> form;
};

// Each btNeu click opens one input dialog, and the two Auswahl handlers answer them in order.
TEST_F(FormTest, TheUserListsTwoLayersNamesTheOutputAndStartsTheRun) {
    const vcl::TModalResult r = Zeige(
        [](Driver& d) {
            d.Click("btNeu");
            d.Click("btNeu");
            d.Pick("cbOutConnection", "Daten");
            d.Text("edOutAreaFC", "flaechen");
            d.Focus("cbOutConnection");
            d.Click("btStart");
        },
        {Auswahl("parzellen", {"NAME"}), Auswahl("zonen", {"ZONE"})});
    EXPECT_EQ(r, vcl::mrOk);
    EXPECT_THAT(Boxen(), ::testing::IsEmpty());
    // Parcels a1 and a2 each split into 25 inside z1 and 75 outside it, and z1 keeps 50 outside
    // both; '-' marks a NULL field.
    EXPECT_THAT(Zeilen("SELECT coalesce(NAME, '-') || ' ' || coalesce(ZONE, '-') || ' ' || "
                       "printf('%.1f', AREA) FROM flaechen"),
                UnorderedElementsAre("a1 z1 25.0", "a1 - 75.0", "a2 z1 25.0", "a2 - 75.0", "- z1 50.0"));
}

TEST_F(FormTest, ARunFailingHalfwayClosesTheFormWithItsMessage) {
    // Writing "flaechen" is made to fail partway through the run.
    BrichBeimZweitenSatzAb(gpkg, "flaechen");
    const vcl::TModalResult r = Zeige(
        [&](Driver& d) {
            d.Click("btNeu");
            d.Pick("cbOutConnection", "Daten");
            d.Text("edOutAreaFC", "flaechen");
            d.Focus("cbOutConnection");
            d.Click("btStart");
        },
        {Auswahl("parzellen", {"NAME"})});
    // The run closed the form (its result), not the user.
    EXPECT_EQ(r, vcl::mrOk);
    ASSERT_EQ(Boxen().size(), 1u);
    EXPECT_THAT(Boxen()[0], HasSubstr("Satz abgewiesen"));
    // After the failure the output table does not exist at all, not even partly written.
    EXPECT_THAT(Zeilen("SELECT count(*) FROM sqlite_master WHERE name = 'flaechen'"), ElementsAre("0"));
    // Equal counts of begin and end entries show that every piece of work begun was also ended,
    // even on failure.
    EXPECT_EQ(Anzahl("begin work (29)"), Anzahl("end work (31)"));
    // LoggingAus reads "False" after the failed run.
    EXPECT_EQ(LoggingAus(), "False");
}

TEST_F(FormTest, AnOptionTextThatIsNoNumberEndsTheRunBeforeItStarts) {
    const vcl::TModalResult r = Zeige(
        [](Driver& d) {
            d.Click("btNeu");
            d.Pick("cbOutConnection", "Daten");
            d.Text("edOutAreaFC", "flaechen");
            // The emptied tolerance text is refused when Start is clicked: one box appears, no
            // table is created, and the form still closes with mrOk.
            d.Text("edToleranzBogen", "");
            d.Focus("cbOutConnection");
            d.Click("btStart");
        },
        {Auswahl("parzellen", {"NAME"})});
    EXPECT_EQ(r, vcl::mrOk);
    ASSERT_EQ(Boxen().size(), 1u);
    EXPECT_THAT(Zeilen("SELECT count(*) FROM sqlite_master WHERE name = 'flaechen'"), ElementsAre("0"));
}

// What the form does with the layer list and the output names before any run.
struct ListenFall {
    const char* name;
    std::function<void(Driver&)> benutzer;
    std::vector<std::function<void(vcl::TCustomForm&)>> dialoge;
    // The items of lbAusgang, read while the form is still open.
    std::vector<std::string> liste; // lbAusgang afterwards
    std::vector<std::string> boxen;
    // Whether btStart is enabled once the user's steps are done.
    bool start;
};
void PrintTo(const ListenFall& f, std::ostream* os) {
    *os << f.name;
}

class ListenTest : public FormTest, public ::testing::WithParamInterface<ListenFall> {};

TEST_P(ListenTest, KeepsTheListAndTheOutputNamesValid) {
    const ListenFall& f = GetParam();
    std::vector<std::string> liste;
    bool start = false;
    Zeige(
        [&](Driver& d) {
            f.benutzer(d);
            // Both values are read inside the handler, before BitBtn1 closes the form, so they
            // show the state the user left.
            liste = form->lbAusgang.Items.Items();
            start = form->btStart.Enabled();
            d.Click("BitBtn1");
        },
        f.dialoge);
    EXPECT_EQ(liste, f.liste);
    EXPECT_EQ(Boxen(), f.boxen);
    EXPECT_EQ(start, f.start);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, ListenTest,
    ::testing::Values(ListenFall{"StartWaitsForALayer",
                                 [](Driver& d) {
                                     // An output connection and a name are given but no layer is
                                     // listed, so Start stays disabled.
                                     d.Pick("cbOutConnection", "Daten");
                                     d.Text("edOutAreaFC", "flaechen");
                                     d.Focus("cbOutConnection");
                                 },
                                 {},
                                 {},
                                 {},
                                 false},
                      ListenFall{"ALayerListedTwiceStaysOnce",
                                 [](Driver& d) {
                                     // The second dialog picks parzellen again, and the list keeps
                                     // a single entry with no message.
                                     d.Click("btNeu");
                                     d.Click("btNeu");
                                 },
                                 {Auswahl("parzellen", {"NAME"}), Auswahl("parzellen", {})},
                                 {"Daten.parzellen"},
                                 {},
                                 false},
                      ListenFall{"AnEditMakingTwoEntriesEqualChangesNothing",
                                 [](Driver& d) {
                                     d.Click("btNeu");
                                     d.Click("btNeu");
                                     // Editing zonen into parzellen would duplicate an entry, so
                                     // the third dialog's choice leaves both entries as they were.
                                     d.Click("lbAusgang", "Daten.zonen");
                                     d.Click("btBearbeiten");
                                 },
                                 {Auswahl("parzellen", {"NAME"}), Auswahl("zonen", {"ZONE"}),
                                  Auswahl("parzellen", {})},
                                 {"Daten.parzellen", "Daten.zonen"},
                                 {},
                                 false},
                      ListenFall{"AnExistingClassNameIsRefusedWhateverItsCase",
                                 [](Driver& d) {
                                     d.Click("btNeu");
                                     d.Pick("cbOutConnection", "Daten");
                                     // "PARZELLEN" differs from the existing class "parzellen"
                                     // only in case and is still refused.
                                     d.Text("edOutAreaFC", "PARZELLEN");
                                     d.Focus("cbOutConnection");
                                 },
                                 {Auswahl("zonen", {"ZONE"})},
                                 {"Daten.zonen"},
                                 {"FeatureClass bereits vorhanden!"},
                                 false},
                      ListenFall{"ANameWithABlankIsRefused",
                                 [](Driver& d) {
                                     d.Click("btNeu");
                                     // The name is typed before the connection is picked, and the
                                     // refusal comes without any focus change.
                                     d.Text("edOutAreaFC", "neue flaechen");
                                     d.Pick("cbOutConnection", "Daten");
                                 },
                                 {Auswahl("zonen", {"ZONE"})},
                                 {"Daten.zonen"},
                                 {"Name darf keine Leerzeichen enthalten!"},
                                 false},
                      ListenFall{"DeletingTheSelectedEntry",
                                 [](Driver& d) {
                                     d.Click("btNeu");
                                     d.Click("btNeu");
                                     // Only the selected entry is removed and the other stays
                                     // listed.
                                     d.Click("lbAusgang", "Daten.parzellen");
                                     d.Click("btLoeschen");
                                 },
                                 {Auswahl("parzellen", {"NAME"}), Auswahl("zonen", {"ZONE"})},
                                 {"Daten.zonen"},
                                 {},
                                 false}),
    [](const ::testing::TestParamInfo<ListenFall>& i) { return std::string(i.param.name); });

TEST_F(FormTest, ATwentyFirstLayerIsRefused) {
    Zeige([&](Driver& d) {
        // Twenty entries with distinct class names klasse0 to klasse19 go straight into the layer
        // list and lbAusgang, bypassing the dialog, so the duplicate rule cannot interfere.
        for (int i = 0; i < 20; ++i) {
            TLayerEingabe e;
            e.Connection = "Daten";
            e.FeatureClass = "klasse" + std::to_string(i);
            FuegeLayerHinzu(*form->Layerliste(), e);
            form->lbAusgang.Items.Add(e.Connection + "." + e.FeatureClass);
        }
        // The twenty-first layer is refused with the cZuVieleLayer message.
        d.Click("btNeu");
        d.Click("BitBtn1");
    });
    EXPECT_THAT(Boxen(), ElementsAre(cZuVieleLayer));
}

TEST_F(FormTest, TheDialogReopensAnEntryWithExactlyItsFieldsAndItsPrefixCut) {
    std::vector<std::string> gehakt;
    Zeige(
        [&](Driver& d) {
            d.Click("btNeu");
            d.Click("lbAusgang", "Daten.parzellen");
            d.Click("btBearbeiten");
        },
        {Auswahl("parzellen", {"-fid", "NAME"}, "Flurstk"), [&](vcl::TCustomForm& f) {
             auto& dialog = dynamic_cast<TfrmSelect&>(f);
             for (std::size_t i = 0; i < dialog.clbField.Items.Count(); ++i)
                 if (dialog.clbField.Checked(i)) gehakt.push_back(dialog.clbField.Items[i]);
             // The prefix comes back cut to five characters: "Flurstk" becomes "Flurs".
             EXPECT_EQ(dialog.edPraefix.Text(), "Flurs");
             // The edit is cancelled, so the entry keeps what the first dialog set.
             Driver(f).Click("btAbbruch");
         }});
    EXPECT_THAT(gehakt, ElementsAre("NAME"));
    // The single box comes from unchecking fid in the first dialog.
    EXPECT_THAT(Boxen(), ElementsAre("Sie haben den Primay-Key deaktiviert!"));
}

// Tolerance texts the dialog does not take: a warning, and OK stays off.
class ToleranzTest : public FormTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ToleranzTest, IsRefusedWithAWarning) {
    bool ok = true;
    Zeige([](Driver& d) { d.Click("btNeu"); }, {[&](vcl::TCustomForm& f) {
              Driver d(f);
              d.Pick("cbConnection", "Daten");
              d.Pick("cbFeatureClass", "zonen");
              d.Text("edToleranz", GetParam());
              // Moving the focus to edPraefix is what triggers the check of the tolerance text,
              // after which the state of OK is read.
              d.Focus("edPraefix");
              ok = dynamic_cast<TfrmSelect&>(f).btOK.Enabled();
              d.Click("btAbbruch");
          }});
    EXPECT_FALSE(ok);
    EXPECT_THAT(Boxen(), ::testing::Contains("Die Toleranz muß größer 0 sein!"));
}

INSTANTIATE_TEST_SUITE_P(Texte, ToleranzTest, ::testing::Values("0", "abc", "NaN", "-1"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             const std::string p = i.param;
                             // "-" is not allowed in a gtest name, so "-1" and "0" get names of
                             // their own while "abc" and "NaN" keep their text.
                             return p == "-1" ? std::string("Negativ") : p == "0" ? std::string("Null") : p;
                         });

TEST_F(FormTest, OnlyOpenWritableConnectionsAreOutputs) {
    // Two more connections to the same file are added, yet neither appears among the outputs; only
    // "Daten" does.
    app->Document()->AddConnection({"NurLesen", "QZGDO.GeoPackage", gpkg, {}, 0, {}}, 1);
    app->Document()->AddConnection({"Zu", "QZGDO.GeoPackage", gpkg, {}, 1, {}}, 0);
    std::vector<std::string> ausgaben;
    Zeige([&](Driver& d) {
        ausgaben = form->cbOutConnection.Items.Items();
        d.Click("BitBtn1");
    });
    EXPECT_THAT(ausgaben, ElementsAre("Daten"));
}

TEST_F(FormTest, TheMergeOptionsFollowTheirBoxAndMode) {
    Zeige([&](Driver& d) {
        // Checking the box enables edGrenzeFl and shows the factor "2" for the starting mode.
        d.Check("cbBereinigePoly", true);
        EXPECT_TRUE(form->edGrenzeFl.Enabled());
        EXPECT_EQ(form->edFaktor.Text(), "2");
        d.Pick("rgTyp", "größter Flächeninhalt");
        // The largest-area mode sets the factor to 1 and disables it.
        EXPECT_EQ(form->edFaktor.Text(), "1");
        EXPECT_FALSE(form->edFaktor.Enabled());
        d.Pick("rgTyp", "gewichtete längste gemeinsame Grenze");
        d.Check("cbBereinigePoly", false);
        // The mode's handler runs last and enables the factor again.
        EXPECT_FALSE(form->edGrenzeFl.Enabled());
        EXPECT_TRUE(form->edFaktor.Enabled());
        d.Click("BitBtn1");
    });
}

} // namespace
} // namespace qz::test
