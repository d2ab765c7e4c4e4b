// The input layer dialog of the intersection over the host and the fake data server: which
// feature classes and queries it offers, how it names queries of sub-folders, what it shows
// when it opens, and the field buttons that leave the tolerance being typed alone.
#include "commands/topology/buildintersections/FeatureSelect.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/commands/support/UtilitiesFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vcl::FormDriver;
using vcl::UIResponder;

class FeatureSelectTest : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        UIResponder::Instance().Reset();
        dialog = vcl::CreateForm<TfrmSelect>();
        dialog->GeoMedia = ole::ComPtr<gmapi::DGMApplication>(app.get());
    }
    void TearDown() override {
        dialog.reset();
        UIResponder::Instance().Reset();
        UtilitiesTest::TearDown();
    }

    // Adds a feature class of the fake store's "kataster" to its metadata, and its table.
    static void Klasse(const std::string& name, LONG geometryType,
                       std::vector<test::FakeColumn> columns = {}) {
        auto store = test::FakeStoreAt("kataster");
        store->Table("GFeatures")
            ->rows.push_back({ole::Variant::FromString(name), ole::Variant::FromI4(geometryType),
                              ole::Variant::FromString("GEOMETRY"), ole::Variant::FromString("")});
        if (!columns.empty()) store->tables.push_back(test::FakeTable{name, std::move(columns), {}, {}});
    }

    // Shows the dialog for a new entry; the user's steps run while it shows, then it is
    // cancelled.
    void Zeige(const std::function<void(FormDriver&)>& benutzer) {
        UIResponder::Instance().QueueModalHandler([&](vcl::TCustomForm& f) {
            FormDriver d(f);
            benutzer(d);
            d.Click("btAbbruch");
        });
        dialog->FlagNeu = true;
        dialog->ShowModal();
    }

    static std::vector<std::string> Boxen() {
        std::vector<std::string> out;
        for (const vcl::UIRecord& r : UIResponder::Instance().Messages()) out.push_back(r.text);
        return out;
    }

    vcl::FormPtr<TfrmSelect> dialog;
};

struct TypFall {
    const char* name;
    LONG geometryType;
    bool angeboten;
};

void PrintTo(const TypFall& f, std::ostream* os) {
    *os << f.name;
}

class GeometrieTypTest : public FeatureSelectTest, public ::testing::WithParamInterface<TypFall> {};

// A class is offered by its metadata's geometry type alone: lines, areas, any geometry and
// points, nothing else (GEISTER has no table, only its metadata, and is offered all the same).
TEST_P(GeometrieTypTest, OffersLinesAreasAnyGeometryAndPointsOnly) {
    Klasse("PROBE", GetParam().geometryType);
    Connect("Kataster", "QZGDO.SQLServer", "kataster");
    std::vector<std::string> angeboten;
    Zeige([&](FormDriver& d) {
        d.Pick("cbConnection", "Kataster");
        angeboten = dialog->cbFeatureClass.Items.Items();
        EXPECT_TRUE(dialog->cbFeatureClass.Enabled());
    });
    std::vector<std::string> erwartet{"ADRESSE", "BELIEBIG", "GEISTER", "GRENZE", "PARZELLE"};
    if (GetParam().angeboten) erwartet.push_back("PROBE");
    EXPECT_EQ(angeboten, erwartet);
    EXPECT_THAT(Boxen(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Typen, GeometrieTypTest,
                         ::testing::Values(TypFall{"Linear", 1, true}, TypFall{"Areal", 2, true},
                                           TypFall{"AnySpatial", 3, true}, TypFall{"Point", 10, true},
                                           TypFall{"Image", 4, false}, TypFall{"Text", 5, false},
                                           TypFall{"Zero", 0, false}, TypFall{"NoGeometry", -1, false},
                                           TypFall{"CompoundLinear", 11, false},
                                           TypFall{"CompoundAreal", 12, false},
                                           TypFall{"CompoundAny", 13, false}, TypFall{"Twenty", 20, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Queries of "Queries" and its sub-folders whose first usable geometry field is of a layer's
// kind; a sub-folder's queries carry its name and the separator text. A query of a sub-folder
// is offered, but the lookup by name finds no query for it and it shows no fields.
TEST_F(FeatureSelectTest, QueriesOfSubFoldersAreListedWithTheSeparatorText) {
    Klasse("BILDER", 4, {{"ID", 4}, {"BILD", 32, 4}});
    Klasse("BILDFLAECHE", 3, {{"ID", 4}, {"BILD", 32, 4}, {"FLAECHE", 32, 2}});
    Connect("Kataster", "QZGDO.SQLServer", "kataster");
    File({"Queries"}, "Alle", "PARZELLE");
    File({"Queries"}, "Liste", "LISTE");          // no geometry
    File({"Queries"}, "Luftbilder", "BILDER");    // images only
    File({"Queries"}, "Gemischt", "BILDFLAECHE"); // an image field, then an area field
    File({"Queries", "Nord"}, "Grenzen", "GRENZE");
    File({"Queries", "Nord", "Innen"}, "Adressen", "ADRESSE");
    File({"Fremd"}, "Draussen", "PARZELLE"); // not below "Queries"
    std::vector<std::string> angeboten, felderAlle, felderNord;
    Zeige([&](FormDriver& d) {
        d.Pick("cbConnection", "Queries");
        angeboten = dialog->cbFeatureClass.Items.Items();
        d.Pick("cbFeatureClass", "Alle");
        felderAlle = dialog->clbField.Items.Items();
        d.Pick("cbFeatureClass", "NordcQTrennerGrenzen");
        felderNord = dialog->clbField.Items.Items();
    });
    EXPECT_THAT(angeboten, ElementsAre("Alle", "Gemischt", "NordcQTrennerGrenzen",
                                       "NordcQTrennerInnencQTrennerAdressen"));
    EXPECT_THAT(felderAlle, ElementsAre("ID", "KG", "INTERN"));
    EXPECT_THAT(felderNord, IsEmpty());
    EXPECT_THAT(Boxen(), IsEmpty());
}

// What the dialog shows when it opens for a new entry.
TEST_F(FeatureSelectTest, OpensWithItsCaptionsHintsAndTheOpenConnections) {
    Connect("Kataster", "QZGDO.SQLServer", "kataster");
    Connect("Zu", "QZGDO.SQLServer", "kataster?zu", gmapi::kConnectionClosed);
    Connect("Lesen", "QZGDO.SQLServer", "kataster?lesen", gmapi::kConnectionOpen, 0);
    std::vector<std::string> verbindungen;
    std::string toleranz;
    bool ok = true, klassen = true;
    Zeige([&](FormDriver&) {
        verbindungen = dialog->cbConnection.Items.Items();
        toleranz = dialog->edToleranz.Text();
        ok = dialog->btOK.Enabled();
        klassen = dialog->cbFeatureClass.Enabled();
    });
    EXPECT_THAT(verbindungen, ElementsAre("Kataster", "Lesen", "Queries"));
    EXPECT_EQ(toleranz, "0,01");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(klassen);
    const TfrmSelect& f = *dialog;
    const std::pair<std::string, std::string> texte[] = {
        {f.Caption, "Feature Select"},
        {f.lbConnection.Caption, "Connection"},
        {f.lbFeatureClass.Caption, "FeatureClass"},
        {f.lbField.Caption, "Datenfelder"},
        {f.lbToleranz.Caption, "Toleranz"},
        {f.lbPraefix.Caption, "Präfix"},
        {f.cbBereinigen.Caption, "Struktur (Holes) bereinigen"},
        {f.btAlle.Hint, "alle"},
        {f.btKeines.Hint, "keines"},
    };
    for (const auto& [ist, soll] : texte) EXPECT_EQ(ist, soll);
    EXPECT_TRUE(f.cbFeatureClass.Sorted());
}

// "alle" and "keines" take no focus: a tolerance being typed is not checked by them, and
// their marks go into the field list.
TEST_F(FeatureSelectTest, TheFieldButtonsLeaveTheToleranceBeingTyped) {
    Connect("Kataster", "QZGDO.SQLServer", "kataster");
    std::vector<std::string> alle, keines;
    Zeige([&](FormDriver& d) {
        d.Pick("cbConnection", "Kataster");
        d.Pick("cbFeatureClass", "PARZELLE");
        d.Text("edToleranz", "0");
        d.Click("btAlle");
        alle = dialog->FieldList;
        d.Click("btKeines");
        keines = dialog->FieldList;
        EXPECT_TRUE(dialog->edToleranz.Focused());
    });
    EXPECT_THAT(alle, ElementsAre("ID", "KG"));
    EXPECT_THAT(keines, IsEmpty());
    // Only the cancel button, which takes the focus, let the tolerance be checked.
    EXPECT_THAT(Boxen(), ElementsAre("Die Toleranz muß größer 0 sein!"));
}

} // namespace
} // namespace qz
