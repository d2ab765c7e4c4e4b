// A layer whose coordinate system the host cannot transform from: the run warns once, in
// the words the user knows, and goes on with the layer as it is stored.
#include "tests/commands/topology/lauf/LaufFixture.h"

#include <gmock/gmock.h>

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A transverse Mercator of its own: GDAL stores it under srs_id 100000, which no register
// knows, so the host finds no way from it into the document's system.
constexpr const char* kEigenesSystem =
    "+proj=tmerc +lat_0=0 +lon_0=16.33 +k=1 +x_0=0 +y_0=-5000000 +ellps=bessel +units=m +no_defs";

class FremdesSystemTest : public LaufTest {
protected:
    void SetUp() override {
        LaufTest::SetUp();
        // The zone overlaps both parcels where both are read in the same system.
        Parzellen();
        folder.AddLayer(gpkg, "fremd", "WKT,ZONE\n\"POLYGON((5 -5,15 -5,15 5,5 5,5 -5))\",z1\n",
                        ShellQuote(kEigenesSystem), "-nlt POLYGON");
        Oeffne();
        liste.push_back(Eintrag("parzellen", {"NAME"}));
        liste.push_back(Eintrag("fremd", {"ZONE"}));
        optionen.OutConnection = "Daten";
        optionen.OutAreaFC = "flaechen";
    }

    // The boxes shown as "icon|text|buttons".
    static std::vector<std::string> Warnungen() {
        std::vector<std::string> out;
        for (const vcl::UIRecord& r : vcl::UIResponder::Instance().Messages())
            if (r.icon == vcl::TMsgDlgType::mtWarning)
                out.push_back(r.text +
                              (r.buttons == vcl::TMsgDlgButtons{vcl::TMsgDlgBtn::mbOK} ? "|OK" : "|?"));
        return out;
    }

    TLayerliste liste;
    TLaufOptionen optionen;
};

TEST_F(FremdesSystemTest, UnderADocumentSystemTheLayerIsLoadedUntransformedAfterAWarning) {
    DokumentSystem(31287);
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    EXPECT_THAT(
        Warnungen(),
        ElementsAre("Fehlerhaftes Koordinatensystem!\rDie Daten werden ohne Transformation geladen!|OK"));
    // The parcels moved into the document's system, the zone stayed where its numbers are:
    // nothing overlaps, so every input area is a face of its own.
    EXPECT_THAT(Zeilen("SELECT coalesce(NAME, '-') || ' ' || coalesce(ZONE, '-') FROM flaechen"),
                UnorderedElementsAre("a1 -", "a2 -", "- z1"));
}

TEST_F(FremdesSystemTest, WithoutADocumentSystemNothingIsTransformedAndNoWarningShows) {
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    EXPECT_THAT(Warnungen(), ElementsAre());
    EXPECT_THAT(Zeilen("SELECT count(*) FROM flaechen WHERE NAME IS NOT NULL AND ZONE IS NOT NULL"),
                ElementsAre("2"));
}

} // namespace
} // namespace qz::test
