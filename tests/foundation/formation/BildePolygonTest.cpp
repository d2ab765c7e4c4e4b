// Areas traced from small drawn networks.
#include "tests/foundation/formation/BildungNetz.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using Linien = std::vector<std::vector<std::pair<double, double>>>;

// Each polyline is built as consecutive point pairs, one segment per pair, so a polyline of n
// points adds n-1 segments and one with fewer than two points adds nothing; cArt is passed through
// to every segment.
void Zeichne(BildungNetz& n, const Linien& linien, int8_t cArt) {
    for (const auto& l : linien)
        for (std::size_t i = 1; i < l.size(); ++i)
            n.netz.VektorEinbauenRechtsHoch(l[i - 1].first, l[i - 1].second, l[i].first, l[i].second, 0,
                                            cArt);
}

// Closed ring with the first point repeated at the end, traced (0,0) up to (0,10) and round, so
// its face has area 10·10 = 100.
const std::vector<std::pair<double, double>> Quadrat10{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

// Every ring named on a side of a segment runs through both of its end points.
void PruefeSeitenImRing(const BildungNetz& n) {
    // Segment indices run from 1 to ArrayGr inclusive; segments with a negative StrukturFlag are
    // skipped, since removed segments carry cVektorEntfernt and sides of -2 (see
    // EntfernteKetteTraegtEineMarke).
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) {
        const TVektorArrayVektor v = n.netz.GetVektor(i);
        if (v.StrukturFlag < 0) continue;
        // An ASSERT here ends the whole check at the first side that is out of range, so GetPoly
        // is never reached with a bad index.
        for (const int32_t r : {v.Links, v.Rechts}) {
            ASSERT_GE(r, 1) << "segment " << i;
            ASSERT_LE(r, n.polys.ArrayGr()) << "segment " << i;
            // Only membership is checked: both end points must occur somewhere in the ring's point
            // table slice Anfang..Ende, not necessarily next to each other.
            std::set<int32_t> punkte;
            for (int32_t k = n.Poly(r).Anfang; k <= n.Poly(r).Ende; ++k)
                punkte.insert(n.polys.GetPunktTab(k).PunktIndex);
            EXPECT_TRUE(punkte.count(v.Pkt1) && punkte.count(v.Pkt2))
                << "segment " << i << " names ring " << r;
        }
    }
}

// One parametrised case: a drawing, the options handed to BildePolygon, and what the result must
// show; the defaults describe a plain OpenGIS run that keeps dangling segments and cleans nothing.
struct Fall {
    std::string Name;
    Linien Zeichnung;
    bool OpenGIS = true;
    int8_t Fliegende = cFliegendeBehalten;
    // Becomes PruefeAufSchnittPunkt.
    bool Schnitt = false;
    // Becomes BereinigeKreuzung.
    bool Kreuzung = false;
    // Chooses both the network's second constructor argument and the build mode: true draws with
    // cArtLinieZuPunkt, false with cArtVerschmelzen.
    bool KannSchneiden = true;
    // Expected:
    int Flaechen = 0;
    // Holes with area are counted apart from holes without area, which include the outer ring
    // around everything.
    int LoecherMitFlaeche = 0;
    int LoecherOhneFlaeche = 0;
    // Error marks (LochIndex codes) expected on parts, in the order Codes() returns them; empty
    // means an error-free result.
    std::vector<int32_t> Codes;
    double Gesamtflaeche = 0.0;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const Fall& f, std::ostream* os) {
    *os << f.Name;
}

class BildePolygonFall : public ::testing::TestWithParam<Fall> {};

TEST_P(BildePolygonFall, FlaechenLoecherUndCodes) {
    const Fall& f = GetParam();
    // Tolerance 0.001 for every case in the table.
    BildungNetz n(0.001, f.KannSchneiden);
    Zeichne(n, f.Zeichnung, f.KannSchneiden ? cArtLinieZuPunkt : cArtVerschmelzen);
    BildePolygon(n.netz, &n.polys,
                 {.ResetFlag = true,
                  .OpenGIS = f.OpenGIS,
                  .BereinigeFliegende = f.Fliegende,
                  .PruefeAufSchnittPunkt = f.Schnitt,
                  .BereinigeKreuzung = f.Kreuzung});

    EXPECT_EQ(int(n.Flaechen().size()), f.Flaechen);
    EXPECT_EQ(n.LoecherMitFlaeche(), f.LoecherMitFlaeche);
    EXPECT_EQ(n.LoecherOhneFlaeche(), f.LoecherOhneFlaeche);
    EXPECT_EQ(n.Codes(), f.Codes);
    EXPECT_NEAR(n.Gesamtflaeche(), f.Gesamtflaeche, 1e-9);
    // The store's error flag must be set exactly when error marks are expected, so a mark without
    // the flag fails too.
    EXPECT_EQ(n.polys.Fehler(), !f.Codes.empty());
    // The store must report itself cleaned up whether or not errors were found.
    EXPECT_TRUE(n.polys.IstBereinigt());
    // Ring membership of segment sides is only demanded from results without error marks.
    if (f.Codes.empty()) PruefeSeitenImRing(n);
}

// Fills only the name, drawing and expectations; every option keeps the Fall default, so variants
// go through Mit.
Fall F(std::string name, Linien z, int flaechen, int mitFlaeche, int ohneFlaeche, std::vector<int32_t> codes,
       double flaeche) {
    Fall f;
    f.Name = std::move(name);
    f.Zeichnung = std::move(z);
    f.Flaechen = flaechen;
    f.LoecherMitFlaeche = mitFlaeche;
    f.LoecherOhneFlaeche = ohneFlaeche;
    f.Codes = std::move(codes);
    f.Gesamtflaeche = flaeche;
    return f;
}

// Takes the case by value, renames it and lets the lambda change options, leaving the table's base
// case untouched.
template <class Aendern> Fall Mit(Fall f, std::string name, Aendern aendern) {
    f.Name = std::move(name);
    aendern(f);
    return f;
}

// Inner 4×4 square: 100 - 16 = 84 for the ring and 16 for the island.
const Linien QuadratMitLoch{Quadrat10, {{3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}}};
// Triangle touching the shell only at (0,5); base 4 along x = 4 and height 4 give area 8, leaving
// 92 for the shell.
const Linien LochAmRand{Quadrat10, {{0, 5}, {4, 7}, {4, 3}, {0, 5}}};
// Two unit squares meeting only in the corner (1,1).
const Linien Acht{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}};
// A bow tie whose edges cross at (1,1) without a drawn point there.
const Linien Schleife{{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}};
// One dangling segment from the corner (0,0) into the square.
const Linien Fliegend{Quadrat10, {{0, 0}, {3, 3}}};
// A dangling chain of two segments from the corner, so a single-segment pass leaves one behind.
const Linien FliegendeKette{Quadrat10, {{0, 0}, {2, 2}, {4, 3}}};
// Island tied to the left side by a bridge of two segments through (2,5).
const Linien InselMitLangemSteg{
    Quadrat10, {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}}, {{0, 5}, {2, 5}, {4, 5}}};
// Three islands in a 30×10 rectangle, the first tied to the left side and each next one tied to
// the one before.
const Linien InselKette{{{0, 0}, {0, 10}, {30, 10}, {30, 0}, {0, 0}},
                        {{5, 4}, {5, 6}, {8, 6}, {8, 4}, {5, 4}},
                        {{12, 4}, {12, 6}, {15, 6}, {15, 4}, {12, 4}},
                        {{19, 4}, {19, 6}, {22, 6}, {22, 4}, {19, 4}},
                        {{0, 5}, {5, 5}},
                        {{8, 5}, {12, 5}},
                        {{15, 5}, {19, 5}}};
// Two squares joined only by a segment from (10,5) to (20,5).
const Linien Bruecke{Quadrat10, {{20, 0}, {20, 10}, {30, 10}, {30, 0}, {20, 0}}, {{10, 5}, {20, 5}}};
// A 2×2 island tied to the left side of the square by one segment.
const Linien InselMitSteg{Quadrat10, {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}}, {{0, 5}, {4, 5}}};
// Two islands, the first tied to the left side and the second to the right side.
const Linien ZweiInselnMitSteg{Quadrat10,
                               {{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}},
                               {{6, 6}, {6, 8}, {8, 8}, {8, 6}, {6, 6}},
                               {{0, 3}, {2, 3}},
                               {{8, 7}, {10, 7}}};

// Columns of F: name, drawing, faces, holes with area, holes without area, error marks, total
// area; e.g. QuadratMitLoch has the ring and the island as two faces totalling 84 + 16 = 100, and
// the inner square as one hole with area.
const Fall Faelle[] = {
    F("Quadrat", {Quadrat10}, 1, 0, 1, {}, 100),
    F("ZweiQuadrateMitGemeinsamerKante", {Quadrat10, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}}, 2, 0, 1, {},
      200),
    F("QuadratMitLoch", QuadratMitLoch, 2, 1, 1, {}, 100),
    F("LochBeruehrtSchale", LochAmRand, 2, 1, 1, {}, 100),
    Mit(F("", LochAmRand, 2, 0, 1, {}, 100), "LochBeruehrtSchaleOhneOpenGIS",
        [](Fall& f) { f.OpenGIS = false; }),
    F("AchtMitKnoten", Acht, 2, 0, 2, {}, 2),
    Mit(F("", Acht, 2, 0, 1, {}, 2), "AchtMitKnotenOhneOpenGIS", [](Fall& f) { f.OpenGIS = false; }),
    Mit(F("", Schleife, 0, 0, 0, {cRingFehlerhaft, cRingFehlerhaft}, 0), "AchtMitKreuzungOhneKnoten",
        [](Fall& f) {
            // Without cutting, the crossing at (1,1) gets no point, so the tracer sees crossing
            // rings.
            f.KannSchneiden = false;
            // The crossing check then marks both rings cRingFehlerhaft and forms no face.
            f.Schnitt = true;
        }),
    F("FliegendImInnern", Fliegend, 0, 0, 1, {cRingSackgasse}, 0),
    Mit(F("", Fliegend, 1, 0, 1, {}, 100), "FliegendEinzelnEntfernt",
        [](Fall& f) { f.Fliegende = cFliegendeEinzeln; }),
    Mit(F("", Fliegend, 1, 0, 1, {}, 100), "FliegendeKettenEntfernt",
        [](Fall& f) { f.Fliegende = cFliegendeKetten; }),
    // Dropping single dangling segments leaves the rest of a chain dangling.
    Mit(F("", FliegendeKette, 0, 0, 1, {cRingSackgasse}, 0), "FliegendeKetteEinzeln",
        [](Fall& f) { f.Fliegende = cFliegendeEinzeln; }),
    Mit(F("", FliegendeKette, 1, 0, 1, {}, 100), "FliegendeKetteGanz",
        [](Fall& f) { f.Fliegende = cFliegendeKetten; }),
    F("Bruecke", Bruecke, 2, 0, 0, {cRingFehlerhaft}, 200),
    Mit(F("", Bruecke, 2, 0, 2, {}, 200), "BrueckeEntfernt", [](Fall& f) { f.Kreuzung = true; }),
    F("InselMitSteg", InselMitSteg, 1, 0, 1, {cRingFehlerhaft}, 4),
    Mit(F("", InselMitSteg, 2, 1, 1, {}, 100), "InselMitStegEntfernt", [](Fall& f) { f.Kreuzung = true; }),
    Mit(F("", InselMitLangemSteg, 2, 1, 1, {}, 100), "InselMitLangemStegEntfernt",
        [](Fall& f) { f.Kreuzung = true; }),
    Mit(F("", InselKette, 4, 3, 1, {}, 300), "InselKetteEntfernt", [](Fall& f) { f.Kreuzung = true; }),
    Mit(F("", ZweiInselnMitSteg, 3, 2, 1, {}, 100), "ZweiInselnMitStegEntfernt",
        [](Fall& f) { f.Kreuzung = true; }),
};

// Case names become test names, so each must be unique and a valid identifier; Mit-made cases get
// theirs after F.
INSTANTIATE_TEST_SUITE_P(Zeichnungen, BildePolygonFall, ::testing::ValuesIn(Faelle),
                         [](const auto& fall) { return fall.param.Name; });

TEST(BildePolygon, QuadratIstRechtsdrehendUndAussenLiegtDasLochOhneFlaeche) {
    BildungNetz n;
    n.Linie({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    n.Polygon();
    // Exactly two parts: the face and the ring round the outside.
    ASSERT_EQ(n.polys.ArrayGr(), 2);
    const int32_t flaeche = n.Flaechen().at(0);
    // With parts numbered 1 and 2, 3 - flaeche gives the other one: face 2 makes the outside 1.
    const int32_t aussen = 3 - flaeche;
    // The face's turning area comes out negative, the sense in which the square was drawn.
    EXPECT_LT(n.polys.BerechneFlaecheDrehung(n.Poly(flaeche).Anfang, n.Poly(flaeche).Ende, false), 0.0);
    EXPECT_EQ(n.Poly(flaeche).LochIndex, 0);
    EXPECT_DOUBLE_EQ(n.Poly(flaeche).Flaeche, 100.0);
    // The outside ring is the last hole without a parent.
    EXPECT_EQ(n.Poly(aussen).LochIndex, cLetztesLoch);
    EXPECT_EQ(n.Poly(aussen).MutterIndex, -1);
    EXPECT_EQ(n.Ring(flaeche).front(), n.Ring(flaeche).back());

    // After cleaning, the outside is side 0, so every square edge has the pair (0, face).
    BereinigeLinksRechts(n.netz);
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i)
        EXPECT_EQ(n.Seiten(i), std::make_pair(0, flaeche)) << "segment " << i;
}

TEST(BildePolygon, LochWirdAngehaengtUndDieInselMarkiert) {
    BildungNetz n;
    Zeichne(n, QuadratMitLoch, cArtLinieZuPunkt);
    n.Polygon();
    int32_t ring = 0, insel = 0;
    // The larger face (84) is the ring and the smaller (16) the island; the threshold 50 lies
    // between them.
    for (const int32_t i : n.Flaechen()) (n.Poly(i).Flaeche > 50 ? ring : insel) = i;
    ASSERT_GT(ring, 0);
    ASSERT_GT(insel, 0);
    const std::vector<int32_t> loecher = n.Loecher(ring);
    ASSERT_EQ(loecher.size(), 1u);
    EXPECT_EQ(n.Poly(loecher[0]).MutterIndex, ring);
    // 100 minus the 16 of the inner square.
    EXPECT_DOUBLE_EQ(n.Poly(ring).Flaeche, 84.0);
    EXPECT_DOUBLE_EQ(n.Poly(insel).Flaeche, 16.0);
    EXPECT_DOUBLE_EQ(n.Poly(loecher[0]).Flaeche, 16.0);

    // Sides still carry ring numbers: the hole names the island's part in the copy.
    TPolyArray kopie(64, 100);
    // Parts are copied one by one so the island marking can be checked without changing n.polys.
    for (int32_t i = 1; i <= n.polys.ArrayGr(); ++i) kopie.InsertItem(n.Poly(i));
    BereinigePolygoneInInseln(n.netz, kopie);
    for (int32_t i = 1; i <= kopie.ArrayGr(); ++i)
        EXPECT_EQ(kopie.GetPoly(i).LochIndex == cFlaecheInLoch, i == insel) << "part " << i;

    BereinigeLinksRechts(n.netz);
    // Seiten gives the smaller ring number first, so the inner square edge is compared as (min,
    // max) of ring and island.
    EXPECT_EQ(n.Seiten(n.Segment({3, 3}, {3, 7})),
              std::make_pair(std::min(ring, insel), std::max(ring, insel)));
    // A shell edge borders only the outside, side 0.
    EXPECT_EQ(n.Seiten(n.Segment({0, 0}, {0, 10})), std::make_pair(0, ring));
}

TEST(BildePolygon, NachDemTrennenAmDoppelpunktNennenDieSegmenteDieNeuenRinge) {
    BildungNetz n;
    Zeichne(n, LochAmRand, cArtLinieZuPunkt);
    // The true argument makes this run end with the triangle as a hole with area, as in the
    // LochBeruehrtSchale table case.
    n.Polygon(true);
    int32_t schale = 0, dreieck = 0;
    for (const int32_t i : n.Flaechen()) (n.Poly(i).Flaeche > 50 ? schale : dreieck) = i;
    ASSERT_GT(schale, 0);
    ASSERT_GT(dreieck, 0);
    // 100 minus the triangle's 8.
    EXPECT_DOUBLE_EQ(n.Poly(schale).Flaeche, 92.0);
    ASSERT_EQ(n.Loecher(schale).size(), 1u);
    // After the ring is split at the point it touches, segments must name the new rings.
    PruefeSeitenImRing(n);

    BereinigeLinksRechts(n.netz);
    // The left shell edge is split at (0,5) into two segments, each lying between outside and
    // shell.
    for (const auto& [a, b] :
         std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>>{{{0, 0}, {0, 5}},
                                                                                      {{0, 5}, {0, 10}},
                                                                                      {{0, 10}, {10, 10}},
                                                                                      {{10, 10}, {10, 0}},
                                                                                      {{10, 0}, {0, 0}}})
        EXPECT_EQ(n.Seiten(n.Segment(a, b)), std::make_pair(0, schale));
    // Every triangle edge lies between shell and triangle.
    for (const auto& [a, b] : std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>>{
             {{0, 5}, {4, 7}}, {{4, 7}, {4, 3}}, {{4, 3}, {0, 5}}})
        EXPECT_EQ(n.Seiten(n.Segment(a, b)),
                  std::make_pair(std::min(schale, dreieck), std::max(schale, dreieck)));
}

TEST(BildePolygon, SackgasseWirdVomStartRueckwaertsVerlaengert) {
    BildungNetz n;
    Zeichne(n, Fliegend, cArtLinieZuPunkt);
    n.Polygon();
    // If several parts are open, the last one found is checked.
    int32_t offen = 0;
    for (int32_t i = 1; i <= n.polys.ArrayGr(); ++i)
        if (n.Poly(i).LochIndex == cRingSackgasse) offen = i;
    ASSERT_GT(offen, 0);
    const auto ring = n.Ring(offen);
    // The walk ends at the free end; the whole face boundary precedes it.
    EXPECT_EQ(ring.back(), std::make_pair(3.0, 3.0));
    // Five distinct points: the four corners and the free end (3,3).
    EXPECT_EQ(std::set(ring.begin(), ring.end()).size(), 5u);
}

TEST(BildePolygon, EntfernteKetteTraegtEineMarke) {
    // Both removal modes are run on the same two-segment chain.
    for (const int8_t modus : {cFliegendeEinzeln, cFliegendeKetten}) {
        BildungNetz n;
        Zeichne(n, FliegendeKette, cArtLinieZuPunkt);
        n.Polygon(true, modus);
        // The inner segment touches the square's corner, the outer one ends free at (4,3).
        const TVektorArrayVektor innen = n.netz.GetVektor(n.Segment({0, 0}, {2, 2}));
        const TVektorArrayVektor aussen = n.netz.GetVektor(n.Segment({2, 2}, {4, 3}));
        // The free-ended segment is removed in both modes and both its sides set to -2.
        EXPECT_EQ(aussen.StrukturFlag, cVektorEntfernt);
        EXPECT_EQ(std::make_pair(aussen.Links, aussen.Rechts), std::make_pair(-2, -2));
        // Only the chain mode removes the inner segment too; the single mode leaves it in use,
        // hence the open ring in FliegendeKetteEinzeln.
        if (modus == cFliegendeKetten) {
            EXPECT_EQ(innen.StrukturFlag, cVektorEntfernt);
            EXPECT_EQ(std::make_pair(innen.Links, innen.Rechts), std::make_pair(-2, -2));
        } else {
            EXPECT_GE(innen.StrukturFlag, 0);
        }
    }
}

TEST(BildePolygon, LochMitTestpunktenAufDerSchaleBekommtSeineFlaeche) {
    // A hole laid by hand against the right side of its outer ring: the edge midpoint
    // the search starts with and the third vertex both lie on the outer ring.
    BildungNetz n;
    // Appends the given points to the point table and records their slice as a new part, with MBR
    // and area computed from that slice and the given LochIndex; nothing is traced.
    const auto ring = [&](std::initializer_list<std::pair<double, double>> pkte, int32_t lochIndex) {
        TPolyArrayPoly p;
        // The part's points start right after the entries already in the table.
        p.Anfang = n.polys.PunktTab().NumItems() + 1;
        for (const auto& [x, y] : pkte) {
            // InsertRechtsHoch returns a signed index, so abs gives the point index whether the
            // point is new or already there.
            const TPunktTabEintrag e{std::abs(n.punkte.InsertRechtsHoch(x, y)), 0, 0.0};
            n.polys.PunktTab().Insert(&e);
        }
        p.Ende = n.polys.PunktTab().NumItems();
        n.polys.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
        p.Flaeche = n.polys.BerechneFlaeche(p.Anfang, p.Ende, false);
        p.LochIndex = lochIndex;
        n.polys.InsertItem(p);
    };
    // The point array must be set before the first ring, since BerechneMBR and BerechneFlaeche
    // read coordinates through it.
    n.polys.SetPunktArray(&n.punkte);
    ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 0);
    // Triangle with base 6 on x = 10 and height 4: area 12, leaving 100 - 12 = 88.
    ring({{6, 5}, {10, 2}, {10, 8}, {6, 5}}, cLetztesLoch);
    n.netz.SetPolyArray(&n.polys);
    // The area store is attached to the network first, as the post-pass works through netz.
    NachbearbeitePolygone(n.netz, false, false);
    EXPECT_EQ(n.Poly(2).MutterIndex, 1);
    EXPECT_EQ(n.Poly(1).LochIndex, 2);
    EXPECT_DOUBLE_EQ(n.Poly(1).Flaeche, 88.0);
}

// The run is given every clean-up option so that none of them can act without a store.
TEST(BildePolygon, OhneFlaechenspeicherGeschiehtNichts) {
    BildungNetz n;
    n.Linie({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    BildePolygon(n.netz, nullptr,
                 {.ResetFlag = true,
                  .BereinigeBogen = true,
                  .OpenGIS = true,
                  .BereinigeFliegende = cFliegendeKetten,
                  .PruefeAufSchnittPunkt = true,
                  .BereinigeKreuzung = true});
    // No store is attached to the network.
    EXPECT_EQ(n.netz.PolyArray(), nullptr);
    // No segment gets a left ring number.
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) EXPECT_EQ(n.netz.GetVektor(i).Links, 0);
}

// A point that segments name is gone, so tracing raises in the middle of the pre-pass.
// The network must be left with the area store it had before, not with the pre-pass's
// own, and work on once the point is back.
TEST(BildePolygon, AbbruchImVorlaufLaesstDasNetzBenutzbar) {
    BildungNetz n;
    Zeichne(n, InselMitSteg, cArtLinieZuPunkt);
    // A store attached before the run, which the failed run must restore.
    TPolyArray frueher(64, 10);
    n.netz.SetPolyArray(&frueher);
    // The last point is kept so it can be put back under the same index.
    const TPunktArrayPunkt letzter = n.punkte.GetPunkt(n.punkte.ArrayGr());
    // Segments still name the deleted index.
    n.punkte.DeleteItem(n.punkte.ArrayGr());

    const TPolygonOptionen optionen{.ResetFlag = true, .OpenGIS = true, .BereinigeKreuzung = true};
    // The area store given is attached during the run, yet after the throw the earlier one is
    // back.
    EXPECT_THROW(BildePolygon(n.netz, &n.polys, optionen), Exception);
    EXPECT_EQ(n.netz.PolyArray(), &frueher);
    // Cleaning sides on the network straight after the throw must still work.
    BereinigeLinksRechts(n.netz);

    const int32_t zurueck = n.punkte.InsertRechtsHoch(letzter.Rechts, letzter.Hoch);
    // The point comes back as the last index, returned negated, matching the index the segments
    // name.
    ASSERT_EQ(-zurueck, n.punkte.ArrayGr());
    BildePolygon(n.netz, &n.polys, optionen);
    EXPECT_EQ(n.netz.PolyArray(), &n.polys);
    // Shell with the island as a hole with area, and the island itself: two faces.
    EXPECT_EQ(n.Flaechen().size(), 2u);
    EXPECT_EQ(n.LoecherMitFlaeche(), 1);
    EXPECT_TRUE(n.Codes().empty());
}

TEST(BildePolygon, BogenlaeufeBekommenJeEinenBogen) {
    // A half circle over (0,0)-(10,0) cut in its middle by a vertical line: two runs.
    BildungNetz n(0.01);
    n.netz.VektorEinbauenGMOracleBogen(10, 0, 0, 0, 5, false, 1, cArtLinieZuPunkt);
    // The chord from (10,0) to (0,0) closes the half circle.
    n.Linie({{10, 0}, {0, 0}});
    // The vertical line crosses the chord at (5,0) and the arc at (5,5); its ends below and above
    // are dangles that cFliegendeKetten removes.
    n.Linie({{5, -1}, {5, 5}, {5, 8}});
    // One arc entry before the run.
    ASSERT_EQ(n.netz.BogenTab().NumItems(), 1);
    BildePolygon(
        n.netz, &n.polys,
        {.ResetFlag = true, .BereinigeBogen = true, .OpenGIS = true, .BereinigeFliegende = cFliegendeKetten});

    std::set<int32_t> boegen;
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i)
        if (n.netz.GetVektor(i).BogenIndex != 0) boegen.insert(std::abs(n.netz.GetVektor(i).BogenIndex));
    // Each arc run now names its own new entry, 2 or 3, and entry 1 is referenced by no segment.
    EXPECT_EQ(boegen, (std::set<int32_t>{2, 3}));
    for (const int32_t b : boegen) {
        const TBogenEintrag e = n.netz.BogenTab().Item<TBogenEintrag>(b);
        EXPECT_EQ(e.Reserve, 1);
        EXPECT_FALSE(e.GreaterThanPi);
        // Both new entries keep the arc's radius 5.
        EXPECT_DOUBLE_EQ(e.Radius, 5.0);
    }
    // Both quarter-disc faces keep the arcs in their rings, and no arc run wraps round
    // the start of a ring (the outside ring starts inside its arc run when traced).
    ASSERT_EQ(n.Flaechen().size(), 2u);
    for (const int32_t i : n.Flaechen()) {
        EXPECT_TRUE(n.Poly(i).HatArc);
        // A quarter disc of radius 5 has area π·25/4 ≈ 19.63.
        EXPECT_NEAR(n.Poly(i).Flaeche, 3.14159265358979 * 25 / 4, 0.05);
    }
    for (int32_t i = 1; i <= n.polys.ArrayGr(); ++i) {
        const TPolyArrayPoly p = n.Poly(i);
        const int32_t erster = n.polys.GetPunktTab(p.Anfang).BogenIndex;
        // The first point's arc index must be 0 or differ from the one before the closing point,
        // so no run continues over the ring's start.
        EXPECT_TRUE(erster == 0 || erster != n.polys.GetPunktTab(p.Ende - 1).BogenIndex) << "part " << i;
        // The closing point carries no arc index.
        EXPECT_EQ(n.polys.GetPunktTab(p.Ende).BogenIndex, 0) << "part " << i;
    }
}

} // namespace
} // namespace qz::test
