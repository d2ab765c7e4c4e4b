// The intersection run over the host on a GeoPackage: the output classes and their records
// against areas worked out by hand, the transaction that keeps a failed run from leaving a
// partly filled class, and input the run must refuse before it writes anything.
#include "tests/commands/topology/lauf/LaufFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Two parcels side by side, a zone over their common border, a path across all.
//   parcels a1 (0..10 x 0..10), a2 (10..20 x 0..10); zone z1 (5..15 x -5..5)
class ZweiLayerTest : public LaufTest {
protected:
    void SetUp() override {
        LaufTest::SetUp();
        Parzellen();
        Zonen();
        Layer("wege", "LINESTRING", "WEG", {{"LINESTRING(-5 8,25 8)", "w1"}});
        Layer("punkte", "POINT", "PUNKT",
              {{"POINT(2 2)", "p1"}, {"POINT(3 3)", "p2"}, {"POINT(10 7)", "p3"}});
        MehrLayer();
        Oeffne();
        liste.push_back(Eintrag("parzellen", {"NAME"}));
        liste.push_back(Eintrag("zonen", {"ZONE"}));
        optionen.OutConnection = "Daten";
        optionen.OutAreaFC = "flaechen";
    }

    virtual void MehrLayer() {}

    TLayerliste liste;
    TLaufOptionen optionen;
};

TEST_F(ZweiLayerTest, EveryFaceCarriesTheAttributesOfTheAreasItLiesIn) {
    optionen.Masse.MitUmfang = true;
    optionen.Masse.MitVerhaeltnis = true;
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    EXPECT_THAT(
        Zeilen("SELECT coalesce(NAME, '-') || ' ' || coalesce(ZONE, '-') || ' ' || "
               "printf('%.3f %.3f %.3f %.4f', ST_Area(GeomFromGPB(GEOMETRY)), AREA, PERIMETER, "
               "AREA_PERIMETER_RATIO) || ' ' || ERROR_CODE FROM flaechen"),
        UnorderedElementsAre("a1 z1 25.000 25.000 20.000 0.0625 0", "a1 - 75.000 75.000 40.000 0.0469 0",
                             "a2 z1 25.000 25.000 20.000 0.0625 0", "a2 - 75.000 75.000 40.000 0.0469 0",
                             "- z1 50.000 50.000 30.000 0.0556 0"));
    EXPECT_EQ(app->StatusText(), "Bearbeitung abgeschlossen");
    EXPECT_TRUE(liste.empty());
}

TEST_F(ZweiLayerTest, UnderADocumentInAnotherSystemTheResultIsStoredInTheFieldsSystem) {
    DokumentSystem(31287);
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    // Measured in the document's system, stored back in the file's: the stored faces are
    // those of the input, while AREA is the document's measure.
    EXPECT_THAT(Zeilen("SELECT coalesce(NAME, '-') || ' ' || coalesce(ZONE, '-') || ' ' || "
                       "printf('%.4f', ST_Area(GeomFromGPB(GEOMETRY))) || ' ' || (abs(AREA - "
                       "ST_Area(GeomFromGPB(GEOMETRY))) > 1e-4) FROM flaechen"),
                UnorderedElementsAre("a1 z1 25.0000 1", "a1 - 75.0000 1", "a2 z1 25.0000 1", "a2 - 75.0000 1",
                                     "- z1 50.0000 1"));
}

TEST_F(ZweiLayerTest, LinesCarryTheAreasOnTheirSidesAndThePathUnderThem) {
    liste.push_back(Eintrag("wege", {"WEG"}));
    optionen.LinienErzeugen = true;
    optionen.OutLineFC = "linien";
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    // The path cuts the upper strip off each parcel.
    EXPECT_THAT(Zeilen("SELECT coalesce(NAME, '-') || ' ' || coalesce(ZONE, '-') || ' ' || "
                       "printf('%.3f', ST_Area(GeomFromGPB(GEOMETRY))) FROM flaechen"),
                UnorderedElementsAre("a1 z1 25.000", "a1 - 55.000", "a1 - 20.000", "a2 z1 25.000",
                                     "a2 - 55.000", "a2 - 20.000", "- z1 50.000"));
    // Outside the parcels the path has no area on either side and takes nothing.
    EXPECT_THAT(
        Zeilen("SELECT coalesce(L_NAME, '-') || coalesce(R_NAME, '-') || ' ' || (L_ID IS NOT NULL) || "
               "(R_ID IS NOT NULL) || coalesce(L_ID = R_ID, 0) || ' ' || printf('%.1f', LENGTH) FROM linien "
               "WHERE WEG = 'w1' ORDER BY ST_MinX(GeomFromGPB(GEOMETRY))"),
        ElementsAre("-- 000 5.0", "a1a1 110 10.0", "a2a2 110 10.0", "-- 000 5.0"));
    // The parcels' common border inside the zone: the parcels on its two sides, the zone on both.
    EXPECT_THAT(Zeilen("SELECT min(L_NAME, R_NAME) || max(L_NAME, R_NAME) || ' ' || printf('%.1f', LENGTH) "
                       "FROM linien WHERE L_ZONE = 'z1' AND R_ZONE = 'z1' AND L_NAME <> R_NAME"),
                ElementsAre("a1a2 5.0"));
    // Every side's attributes are those of the area record whose ID it carries.
    EXPECT_THAT(Zeilen("SELECT count(*) FROM linien l JOIN flaechen f ON f.ID = l.L_ID OR f.ID = l.R_ID "
                       "WHERE (f.ID = l.L_ID AND (coalesce(f.NAME, '') <> coalesce(l.L_NAME, '') OR "
                       "coalesce(f.ZONE, '') <> coalesce(l.L_ZONE, ''))) OR (f.ID = l.R_ID AND "
                       "(coalesce(f.NAME, '') <> coalesce(l.R_NAME, '') OR coalesce(f.ZONE, '') <> "
                       "coalesce(l.R_ZONE, '')))"),
                ElementsAre("0"));
    EXPECT_EQ(Zeilen("SELECT count(*) FROM linien WHERE L_ID IS NOT NULL")[0], "9");
}

TEST_F(ZweiLayerTest, PointLayersFillTheirFieldsInAreasAndLines) {
    liste.push_back(Eintrag("punkte", {"PUNKT"}));
    optionen.LinienErzeugen = true;
    optionen.OutLineFC = "linien";
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    // Of two points in one area the lower record wins.
    EXPECT_THAT(Zeilen("SELECT PUNKT FROM flaechen WHERE NAME = 'a1' AND ZONE IS NULL"), ElementsAre("p1"));
    // A point on the parcels' common border goes to the line there, and only to it.
    EXPECT_THAT(Zeilen("SELECT PUNKT || ' ' || min(L_NAME, R_NAME) || max(L_NAME, R_NAME) FROM linien WHERE "
                       "PUNKT IS NOT NULL"),
                ElementsAre("p3 a1a2"));
}

// Both classes in the connection's metadata as the host's metadata service reads it back:
// the class's row, the key ID with its number format, GEOMETRY as the primary geometry.
TEST_F(ZweiLayerTest, TheOutputClassesAndTheirKeyAndGeometryAreInTheMetadata) {
    optionen.LinienErzeugen = true;
    optionen.OutLineFC = "linien";
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    auto service =
        host::CreateHostObject("GMService.MetadataService", nullptr).As<gmapi::DGMMetadataService>();
    ASSERT_EQ(service->putref_Connection(static_cast<gmapi::DGMConnection*>(connection.get())), S_OK);
    struct Klasse {
        const char* name;
        LONG geometryType;
    };
    for (const Klasse k : {Klasse{"flaechen", 2}, Klasse{"linien", 1}}) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(service->put_TableName(ole::Bstr(k.name).get()), S_OK);
        auto table = host::CreateHostObject("GMService.TableProperty", nullptr).As<gmapi::DGMTableProperty>();
        ASSERT_EQ(service->raw_GetTableMetadata(table.get()), S_OK);
        LONG geometryType = 0;
        ole::Bstr description, geometryField;
        table->get_GeometryType(&geometryType);
        table->get_Description(description.out());
        table->get_PrimaryGeometryFieldName(geometryField.out());
        EXPECT_EQ(geometryType, k.geometryType);
        EXPECT_EQ(description.utf8(), "Verschneidung");
        EXPECT_EQ(geometryField.utf8(), "GEOMETRY");

        // name: Key, Displayable, PrimaryGeometryFlag, Format
        const auto feld = [&](const char* name) {
            auto f = host::CreateHostObject("GMService.FieldProperty", nullptr).As<gmapi::DGMFieldProperty>();
            f->put_Name(ole::Bstr(name).get());
            ole::OleCheck(service->raw_GetFieldMetadata(f.get()));
            VARIANT_BOOL key = VARIANT_FALSE, displayable = VARIANT_FALSE, primary = VARIANT_FALSE;
            ole::Bstr format;
            f->get_Key(&key);
            f->get_Displayable(&displayable);
            f->get_PrimaryGeometryFlag(&primary);
            f->get_Format(format.out());
            return std::string(name) + ": " + (key != VARIANT_FALSE ? "key " : "") +
                   (displayable != VARIANT_FALSE ? "displayable " : "") +
                   (primary != VARIANT_FALSE ? "primary " : "") + format.utf8();
        };
        EXPECT_EQ(feld("ID"), "ID: key displayable General Number");
        EXPECT_EQ(feld("GEOMETRY"), "GEOMETRY: displayable primary ");
    }
}

// Which layers the run says it cleans, in the status line between their loads.
struct BereinigenFall {
    const char* name;
    std::vector<std::string> bereinigt; // the layers with hole cleaning on
    std::vector<std::string> status;    // the load and cleaning lines, in order
};
void PrintTo(const BereinigenFall& f, std::ostream* os) {
    *os << f.name;
}

class BereinigenTest : public ZweiLayerTest, public ::testing::WithParamInterface<BereinigenFall> {};

TEST_P(BereinigenTest, OnlyAreaLayersWithCleaningAreAnnounced) {
    liste.push_back(Eintrag("wege", {"WEG"}));
    for (TAusgangsLayer& l : liste)
        l.Bereinigen = std::find(GetParam().bereinigt.begin(), GetParam().bereinigt.end(), l.FeatureClass) !=
                       GetParam().bereinigt.end();
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    std::vector<std::string> status;
    for (const std::string& l : Journal())
        if (l.starts_with("status: Lade: ") || l.starts_with("status: Bereinige: ")) status.push_back(l);
    EXPECT_EQ(status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Layer, BereinigenTest,
    ::testing::Values(
        BereinigenFall{"None", {}, {"status: Lade: parzellen", "status: Lade: zonen", "status: Lade: wege"}},
        BereinigenFall{"FirstArea",
                       {"parzellen"},
                       {"status: Lade: parzellen", "status: Bereinige: parzellen", "status: Lade: zonen",
                        "status: Lade: wege"}},
        BereinigenFall{"BothAreas",
                       {"parzellen", "zonen"},
                       {"status: Lade: parzellen", "status: Bereinige: parzellen", "status: Lade: zonen",
                        "status: Bereinige: zonen", "status: Lade: wege"}},
        BereinigenFall{"ALineLayerHasNoHoles",
                       {"wege"},
                       {"status: Lade: parzellen", "status: Lade: zonen", "status: Lade: wege"}}),
    [](const auto& p) { return std::string(p.param.name); });

class AbbruchTest : public ZweiLayerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AbbruchTest, ARunFailingHalfwayLeavesNoClassAndTheHostAsItWas) {
    BrichBeimZweitenSatzAb(gpkg, GetParam());
    liste.push_back(Eintrag("wege", {"WEG"}));
    optionen.LinienErzeugen = true;
    optionen.OutLineFC = "linien";
    EXPECT_FALSE(Lauf(liste, optionen));
    ASSERT_EQ(Boxen().size(), 1u);
    EXPECT_THAT(Boxen()[0], HasSubstr("Satz abgewiesen"));
    EXPECT_THAT(Boxen()[0], HasSubstr("Die Objektklassen wurden nicht angelegt: flaechen, linien"));
    // The classes were made in the transaction the failure rolled back.
    EXPECT_THAT(Zeilen("SELECT count(*) FROM sqlite_master WHERE name IN ('flaechen', 'linien')"),
                ElementsAre("0"));
    EXPECT_THAT(Zeilen("SELECT count(*) FROM gpkg_contents WHERE table_name IN ('flaechen', 'linien')"),
                ElementsAre("0"));
    EXPECT_THAT(Zeilen("SELECT group_concat(NAME) FROM parzellen"), ElementsAre("a1,a2"));
    EXPECT_EQ(app->StatusText(), "Bearbeitung abgebrochen");
    EXPECT_EQ(Anzahl("begin work (29)"), 1u);
    EXPECT_EQ(Anzahl("end work (31)"), 1u);
    EXPECT_EQ(LoggingAus(), "False");
    EXPECT_TRUE(liste.empty());
}

INSTANTIATE_TEST_SUITE_P(InDerKlasse, AbbruchTest, ::testing::Values("flaechen", "linien"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// Input the run refuses: a clear message, nothing written, the host as it was.
struct FeindlicheEingabe {
    const char* name;
    std::function<void(TLayerliste&, TLaufOptionen&)> aendere;
    const char* meldung;
};
void PrintTo(const FeindlicheEingabe& e, std::ostream* os) {
    *os << e.name;
}

class FeindlicheEingabeTest : public ZweiLayerTest, public ::testing::WithParamInterface<FeindlicheEingabe> {
protected:
    void MehrLayer() override {
        // A triangle whose third x is NaN, written as GeoPackage bytes (GDAL's text
        // reader makes no NaN): header, little-endian polygon of one ring of 4 points.
        folder.AddLayer(gpkg, "kaputt", "WKT,NAME\n\"POLYGON((0 0,10 0,10 10,0 0))\",k\n", "EPSG:31256",
                        "-nlt POLYGON -lco SPATIAL_INDEX=NO");
        SQLite(gpkg, false)
            .Scalar("UPDATE kaputt SET geom = X'47500001187A0000' || X'01030000000100000004000000' || "
                    "X'00000000000000000000000000000000' || X'00000000000024400000000000000000' || "
                    "X'000000000000F87F0000000000002440' || X'00000000000000000000000000000000'");
    }
};

TEST_P(FeindlicheEingabeTest, IsRefusedBeforeAnythingIsWritten) {
    GetParam().aendere(liste, optionen);
    EXPECT_FALSE(Lauf(liste, optionen));
    ASSERT_EQ(Boxen().size(), 1u);
    EXPECT_THAT(Boxen()[0], HasSubstr(GetParam().meldung));
    EXPECT_THAT(Zeilen("SELECT count(*) FROM sqlite_master WHERE name IN ('flaechen', 'linien') OR name LIKE "
                       "'%;%' OR name LIKE '%\"%'"),
                ElementsAre("0"));
    EXPECT_THAT(Zeilen("SELECT group_concat(NAME) FROM parzellen"), ElementsAre("a1,a2"));
    EXPECT_EQ(Anzahl("begin work (29)"), Anzahl("end work (31)"));
    EXPECT_EQ(LoggingAus(), "False");
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, FeindlicheEingabeTest,
    ::testing::Values(
        FeindlicheEingabe{"EinundzwanzigLayer",
                          [](TLayerliste& l, TLaufOptionen&) {
                              TLayerliste mehr;
                              for (int i = 0; i < 21; ++i) {
                                  TAusgangsLayer k;
                                  k.Connection = "Daten";
                                  k.FeatureClass = i % 2 ? "zonen" : "parzellen";
                                  mehr.push_back(std::move(k));
                              }
                              l = std::move(mehr);
                          },
                          "höchstens 20"},
        FeindlicheEingabe{"ToleranzNull", [](TLayerliste& l, TLaufOptionen&) { l[1].Toleranz = 0.0; },
                          "Die Toleranz muß größer 0 sein!"},
        FeindlicheEingabe{"ToleranzNaN", [](TLayerliste& l, TLaufOptionen&) { l[0].Toleranz = std::nan(""); },
                          "Die Toleranz muß größer 0 sein!"},
        FeindlicheEingabe{"FeldFehlt",
                          [](TLayerliste& l, TLaufOptionen&) { l[1].Felder[0].Name = "NICHTDA"; },
                          "Das Feld NICHTDA fehlt in Daten.zonen!"},
        FeindlicheEingabe{"NameMitAnfuehrung", [](TLayerliste&, TLaufOptionen& o) { o.OutAreaFC = "fl\"x"; },
                          "Ungültiger Name"},
        FeindlicheEingabe{"NameMitStrichpunkt",
                          [](TLayerliste&, TLaufOptionen& o) {
                              o.LinienErzeugen = true;
                              o.OutLineFC = "li;DROP TABLE parzellen";
                          },
                          "Ungültiger Name"},
        FeindlicheEingabe{"KoordinateNaN",
                          [](TLayerliste& l, TLaufOptionen&) {
                              l[1].FeatureClass = "kaputt";
                              l[1].Felder[0].Name = "NAME";
                          },
                          "Objektklasse kaputt, Datensatz 1: "},
        FeindlicheEingabe{"LayerFehlt",
                          [](TLayerliste& l, TLaufOptionen&) { l[1].FeatureClass = "gibtsnicht"; },
                          "gibtsnicht"}),
    [](const ::testing::TestParamInfo<FeindlicheEingabe>& i) { return std::string(i.param.name); });

} // namespace
} // namespace qz::test
