// The formation of areas checked against GEOS's polygonizer on generated networks:
// random line arrangements and jittered parcel grids with islands, dangles and
// bridges. GEOS polygonizes exactly the segments of our network, so the comparison
// tests the formation and not the noding.
#include "tests/foundation/formation/BildungNetz.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qz::test {
namespace {

// Opens a GEOS context on construction and closes it on destruction, so every return path releases
// it.
struct GeosKontext {
    GEOSContextHandle_t h = GEOS_init_r();
    ~GeosKontext() { GEOS_finish_r(h); }
};

struct GeosErgebnis {
    int Polygone = 0;
    int Loecher = 0;
    double Flaeche = 0.0;
    // Set when GEOS reports cut edges, edges with a face on both sides that join nothing.
    bool Schnittkanten = false;
    bool Fliegende = false;
    bool UngueltigeRinge = false;
};

// Each segment becomes its own two-point line string, so GEOS sees exactly the network's segments
// and noding.
GeosErgebnis Polygonisiere(const BildungNetz& n) {
    GeosKontext g;
    std::vector<GEOSGeometry*> linien;
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) {
        const TVektorArrayVektor v = n.netz.GetVektor(i);
        const TPunktArrayPunkt a = n.punkte.GetPunkt(v.Pkt1), b = n.punkte.GetPunkt(v.Pkt2);
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(g.h, 2, 2);
        GEOSCoordSeq_setXY_r(g.h, cs, 0, a.Rechts, a.Hoch);
        GEOSCoordSeq_setXY_r(g.h, cs, 1, b.Rechts, b.Hoch);
        linien.push_back(GEOSGeom_createLineString_r(g.h, cs));
    }
    GEOSGeometry* eingabe =
        GEOSGeom_createCollection_r(g.h, GEOS_MULTILINESTRING, linien.data(), unsigned(linien.size()));
    GEOSGeometry *schnitt = nullptr, *fliegend = nullptr, *ungueltig = nullptr;
    // Besides the polygons, GEOS returns cut edges, dangles and invalid rings through the three
    // out-parameters.
    GEOSGeometry* polys = GEOSPolygonize_full_r(g.h, eingabe, &schnitt, &fliegend, &ungueltig);
    GeosErgebnis e;
    e.Polygone = GEOSGetNumGeometries_r(g.h, polys);
    for (int i = 0; i < e.Polygone; ++i) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(g.h, polys, i);
        // Interior rings are GEOS's holes, compared with our holes with area.
        e.Loecher += GEOSGetNumInteriorRings_r(g.h, p);
        double a = 0.0;
        GEOSArea_r(g.h, p, &a);
        e.Flaeche += a;
    }
    e.Schnittkanten = GEOSGetNumGeometries_r(g.h, schnitt) > 0;
    e.Fliegende = GEOSGetNumGeometries_r(g.h, fliegend) > 0;
    e.UngueltigeRinge = GEOSGetNumGeometries_r(g.h, ungueltig) > 0;
    // The five results are destroyed within the context's lifetime, as g lives until the return.
    for (GEOSGeometry* x : {eingabe, polys, schnitt, fliegend, ungueltig}) GEOSGeom_destroy_r(g.h, x);
    return e;
}

// True if any part carries the given mark as its LochIndex.
bool HatCode(const TPolyArray& polys, int32_t code) {
    for (int32_t i = 1; i <= polys.ArrayGr(); ++i)
        if (polys.GetPoly(i).LochIndex == code) return true;
    return false;
}

using Erzeuger = void (*)(BildungNetz&, std::mt19937&);

// Random straight lines across a square.
void Zufallslinien(BildungNetz& n, std::mt19937& rng) {
    std::uniform_real_distribution<double> k(0.0, 100.0);
    // Between 4 and 30 segments with end points anywhere in the 100×100 square.
    const int anzahl = std::uniform_int_distribution<int>(4, 30)(rng);
    for (int i = 0; i < anzahl; ++i)
        n.netz.VektorEinbauenRechtsHoch(k(rng), k(rng), k(rng), k(rng), 0, cArtLinieZuPunkt);
}

// Closed star-shaped rings of random size and place: crossing, nested or apart.
void Zufallsringe(BildungNetz& n, std::mt19937& rng) {
    std::uniform_real_distribution<double> ort(0.0, 100.0), radius(3.0, 40.0), form(0.4, 1.0);
    const int ringe = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int r = 0; r < ringe; ++r) {
        const double mx = ort(rng), my = ort(rng), rad = radius(rng);
        const int ecken = std::uniform_int_distribution<int>(3, 9)(rng);
        std::vector<std::pair<double, double>> p;
        for (int e = 0; e < ecken; ++e) {
            // Vertices at equal angles round the centre, each at 0.4 to 1 times the radius, so
            // rings are star-shaped but not convex.
            const double w = 2.0 * 3.14159265358979 * e / ecken, l = rad * form(rng);
            p.emplace_back(mx + l * std::cos(w), my + l * std::sin(w));
        }
        for (int e = 0; e < ecken; ++e) {
            const auto& a = p[std::size_t(e)];
            const auto& b = p[std::size_t((e + 1) % ecken)];
            n.netz.VektorEinbauenRechtsHoch(a.first, a.second, b.first, b.second, 0, cArtLinieZuPunkt);
        }
    }
}

// A parcel grid with jittered inner nodes; some parcels hold an island, some an island
// tied to the parcel's corner by a bridge, some a chain of three bridged islands, some
// a dangling segment.
void Flurstuecke(BildungNetz& n, std::mt19937& rng) {
    const int nx = std::uniform_int_distribution<int>(2, 9)(rng);
    const int ny = std::uniform_int_distribution<int>(2, 9)(rng);
    std::uniform_real_distribution<double> zitter(-2.5, 2.5);
    std::vector<std::pair<double, double>> knoten;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Border nodes are not jittered, so the outline stays the rectangle nx·10 by ny·10.
            const bool rand = i == 0 || j == 0 || i == nx || j == ny;
            // Inner nodes move by up to 2.5 in each direction, less than half the 10 cell size.
            knoten.emplace_back(10.0 * i + (rand ? 0.0 : zitter(rng)), 10.0 * j + (rand ? 0.0 : zitter(rng)));
        }
    // Nodes are stored row by row, nx + 1 per row.
    const auto K = [&](int i, int j) { return knoten[std::size_t(j * (nx + 1) + i)]; };
    const auto linie = [&](std::pair<double, double> a, std::pair<double, double> b) {
        n.netz.VektorEinbauenRechtsHoch(a.first, a.second, b.first, b.second, 0, cArtLinieZuPunkt);
    };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            if (i < nx) linie(K(i, j), K(i + 1, j));
            if (j < ny) linie(K(i, j), K(i, j + 1));
        }
    // Per cell, 0 to 2 draw an island of half-size 1, 1.3 or 1.6 (2 also bridges it to the
    // corner), 3 a dangle, 4 an island chain; 5 to 9 leave the cell empty.
    std::uniform_int_distribution<int> art(0, 9);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double mx = 10.0 * i + 5.0, my = 10.0 * j + 5.0;
            const int a = art(rng);
            const auto insel = [&](double x, double y, double s) {
                linie({x - s, y - s}, {x - s, y + s});
                linie({x - s, y + s}, {x + s, y + s});
                linie({x + s, y + s}, {x + s, y - s});
                linie({x + s, y - s}, {x - s, y - s});
            };
            if (a <= 2) {
                const double s = 1.0 + a * 0.3;
                insel(mx, my, s);
                // Bridge from the island's lower left corner to the cell's lower left node.
                if (a == 2) linie({mx - s, my - s}, K(i, j));
            } else if (a == 4) {
                // Three islands in a row, tied to each other and to the parcel's corner.
                for (int e = -1; e <= 1; ++e) insel(mx + 2.0 * e, my, 0.6);
                // The islands span mx-2.6..mx-1.4, mx-0.6..mx+0.6 and mx+1.4..mx+2.6, so these
                // segments run from edge to edge between neighbours.
                linie({mx - 1.4, my}, {mx - 0.6, my});
                linie({mx + 0.6, my}, {mx + 1.4, my});
                // From the left island's lower left corner to the cell's corner node.
                linie({mx - 2.6, my - 0.6}, K(i, j));
            } else if (a == 3) {
                // Dangle from the cell's corner node to its centre.
                linie(K(i, j), {mx, my});
            }
        }
}

// A named generator, so each instantiation runs the same 60 seeds on one kind of network.
struct Lauf {
    std::string Name;
    Erzeuger Erzeuge;
};

// A failing case names itself (and CTest names stay the same from build to build).
void PrintTo(const Lauf& fall, std::ostream* os) {
    *os << fall.Name;
}

class BildungGegenGeos : public ::testing::TestWithParam<Lauf> {};

TEST_P(BildungGegenGeos, GleicheFlaechenLoecherUndFehlermarken) {
    // Seeds 1 to 60 make each run repeatable; the trace names the seed on failure.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        BildungNetz n(1e-6);
        GetParam().Erzeuge(n, rng);
        const GeosErgebnis geos = Polygonisiere(n);

        // Everything that separates nothing removed first: the faces GEOS forms.
        BildePolygon(n.netz, &n.polys,
                     {.ResetFlag = true,
                      .OpenGIS = true,
                      .BereinigeFliegende = cFliegendeKetten,
                      .BereinigeKreuzung = true});
        EXPECT_TRUE(n.Codes().empty());
        EXPECT_EQ(int(n.Flaechen().size()), geos.Polygone);
        EXPECT_EQ(n.LoecherMitFlaeche(), geos.Loecher);
        // Relative tolerance, as summed areas reach thousands on grids.
        EXPECT_NEAR(n.Gesamtflaeche(), geos.Flaeche, 1e-9 * std::max(1.0, geos.Flaeche));
        EXPECT_FALSE(geos.UngueltigeRinge);

        // Without clean-up the faulty rings carry the marks where GEOS finds the faults.
        TPolyArray roh(64, 100);
        // A second store from the same network: no clean-up, so faults show up as marks.
        BildePolygon(n.netz, &roh, {.ResetFlag = true, .OpenGIS = true});
        EXPECT_EQ(HatCode(roh, cRingSackgasse), geos.Fliegende);
        // The error flag is set exactly when GEOS finds dangles or cut edges.
        EXPECT_EQ(roh.Fehler(), geos.Fliegende || geos.Schnittkanten);

        TPolyArray ohneFliegende(64, 100);
        BildePolygon(n.netz, &ohneFliegende,
                     {.ResetFlag = true, .OpenGIS = true, .BereinigeFliegende = cFliegendeKetten});
        // With dangles gone, cRingFehlerhaft must appear exactly when GEOS finds cut edges.
        EXPECT_EQ(HatCode(ohneFliegende, cRingFehlerhaft), geos.Schnittkanten);
    }
}

// Rings drawn through random points in random order, one per cell of a row, built in
// without cutting: many cross themselves.
TEST(BildungGegenGeos, SichSelbstKreuzendeRingeWerdenMarkiert) {
    int gekreuzt = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // No cutting, and segments drawn with cArtVerschmelzen, so self-crossings stay unnoded.
        BildungNetz n(1e-6, false);
        std::uniform_real_distribution<double> k(0.0, 10.0);
        const int ringe = std::uniform_int_distribution<int>(1, 5)(rng);
        for (int r = 0; r < ringe; ++r) {
            std::vector<std::pair<double, double>> p(
                std::size_t(std::uniform_int_distribution<int>(3, 7)(rng)));
            // Ring r uses x from 20r to 20r+10, so rings of different r never touch.
            for (auto& q : p) q = {20.0 * r + k(rng), k(rng)};
            for (std::size_t e = 0; e < p.size(); ++e) {
                const auto& a = p[e];
                const auto& b = p[(e + 1) % p.size()];
                n.netz.VektorEinbauenRechtsHoch(a.first, a.second, b.first, b.second, 0, cArtVerschmelzen);
            }
        }
        const GeosErgebnis geos = Polygonisiere(n);
        BildePolygon(n.netz, &n.polys, {.ResetFlag = true, .OpenGIS = true, .PruefeAufSchnittPunkt = true});
        // A crossing ring is marked cRingFehlerhaft exactly when GEOS calls a ring invalid.
        EXPECT_EQ(HatCode(n.polys, cRingFehlerhaft), geos.UngueltigeRinge);
        EXPECT_EQ(n.polys.Fehler(), geos.UngueltigeRinge);
        EXPECT_EQ(int(n.Flaechen().size()), geos.Polygone);
        EXPECT_NEAR(n.Gesamtflaeche(), geos.Flaeche, 1e-9 * std::max(1.0, geos.Flaeche));
        gekreuzt += geos.UngueltigeRinge;
    }
    // Between 11 and 59 of the 60 seeds cross, so both outcomes are covered.
    EXPECT_GT(gekreuzt, 10);
    EXPECT_LT(gekreuzt, 60);
}

INSTANTIATE_TEST_SUITE_P(Netze, BildungGegenGeos,
                         ::testing::Values(Lauf{"Zufallslinien", Zufallslinien},
                                           Lauf{"Zufallsringe", Zufallsringe},
                                           Lauf{"Flurstuecke", Flurstuecke}),
                         [](const auto& fall) { return fall.param.Name; });

} // namespace
} // namespace qz::test
