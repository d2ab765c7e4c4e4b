// The intersection run over the host against GEOS on two jittered parcel grids with holes
// and a line layer: faces, their attributes, the areas per pair of input parcels, and the
// sides and paths of the lines.
#include "tests/commands/topology/lauf/GeosVergleich.h"
#include "tests/commands/topology/lauf/LaufFixture.h"

#include <gmock/gmock.h>

namespace qz::test {
namespace {

class GeosVergleichTest : public LaufTest {};

TEST_F(GeosVergleichTest, FacesAttributesAndLinesAgreeWithGeos) {
    const geosvergleich::Eingabe e = geosvergleich::Erzeuge(15);
    folder.AddLayer(gpkg, "parzellen", geosvergleich::Csv(e.a, "NAME"), "EPSG:31256", "-nlt POLYGON");
    folder.AddLayer(gpkg, "zonen", geosvergleich::Csv(e.b, "ZONE"), "EPSG:31256", "-nlt POLYGON");
    folder.AddLayer(gpkg, "wege", geosvergleich::Csv(e.w, "WEG"), "EPSG:31256", "-nlt LINESTRING");
    Oeffne();
    TLayerliste liste;
    liste.push_back(Eintrag("parzellen", {"NAME"}));
    liste.push_back(Eintrag("zonen", {"ZONE"}));
    liste.push_back(Eintrag("wege", {"WEG"}));
    TLaufOptionen optionen;
    optionen.OutConnection = "Daten";
    optionen.OutAreaFC = "flaechen";
    optionen.LinienErzeugen = true;
    optionen.OutLineFC = "linien";
    ASSERT_TRUE(Lauf(liste, optionen)) << ::testing::PrintToString(Boxen());
    EXPECT_THAT(geosvergleich::Vergleiche(e, gpkg), ::testing::IsEmpty());
}

} // namespace
} // namespace qz::test
