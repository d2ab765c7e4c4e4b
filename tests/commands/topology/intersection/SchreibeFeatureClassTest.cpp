#include "commands/topology/intersection/SchreibeFeatureClass.h"

#include "commands/topology/intersection/SetzeLayerBits.h"
#include "tests/commands/topology/intersection/LayerLader.h"
#include "tests/foundation/io/WkbBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using Pkt = std::pair<double, double>;

std::string Polygon(const std::vector<std::vector<Pkt>>& ringe) {
    test::wkb::Wkb w;
    w.Header(3).U32(uint32_t(ringe.size()));
    for (const auto& r : ringe) {
        w.U32(uint32_t(r.size()));
        for (const Pkt& p : r) w.Coords({p.first, p.second});
    }
    return w.s;
}

std::string Linie(const std::vector<Pkt>& pkte) {
    test::wkb::Wkb w;
    w.Header(2).U32(uint32_t(pkte.size()));
    for (const Pkt& p : pkte) w.Coords({p.first, p.second});
    return w.s;
}

std::vector<Pkt> Quadrat(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Layer 1 (areas): record 1 is F = [0,30]x[0,20] with holes H1 = [5,10]x[5,10] and
// H2 = [15,20]x[5,10]. Layer 2 (points): 1 at (25,15) and 2 at (2,2) in F, 3 at (7,7)
// in H1, 4 on F's right edge. Layer 3 (lines): 1 and 2 along F's bottom edge, meeting at
// (15,0); 3 free inside F; 4 free outside everything; 5 a spur from F's left edge into F.
struct Fenster : ::testing::Test {
    void Lade(bool fliegendeIgnorieren, bool bereinigen = false) {
        liste.resize(3);
        liste[0].Bereinigen = bereinigen;
        liste[1].IstPunkt = true;
        liste[2].IstLinie = true;
        test::LadeLayer(lauf, liste,
                        {{Polygon({Quadrat(0, 0, 30, 20), Quadrat(5, 5, 10, 10), Quadrat(15, 5, 20, 10)})},
                         {test::wkb::Point2D(25, 15), test::wkb::Point2D(2, 2), test::wkb::Point2D(7, 7),
                          test::wkb::Point2D(30, 10)},
                         {Linie({{0, 0}, {15, 0}}), Linie({{15, 0}, {30, 0}}), Linie({{22, 12}, {26, 12}}),
                          Linie({{40, 5}, {45, 5}}), Linie({{0, 15}, {3, 15}})}});
        lauf.BildeFlaechen(fliegendeIgnorieren, {});
        flaechen = ErmittleFlaechenSaetze(lauf.Strukturen(), liste, lauf.ToleranzMax(), lauf.ToleranzMin());
    }

    void LadeLinien() {
        lauf.BildeLinien(false, liste);
        linien = ErmittleLinienSaetze(lauf.Netz(), *lauf.Strukturen().Flaechen, *lauf.Linien(), liste,
                                      lauf.ToleranzMax(), lauf.ToleranzMin());
    }

    static bool Box(const TPolyArrayPoly& r, Pkt p) {
        return r.RechtsMin < p.first && p.first < r.RechtsMax && r.HochMin < p.second && p.second < r.HochMax;
    }

    // The record of the smallest written ring (error rings included) containing the point.
    const TFlaechenSatz* Satz(Pkt p) {
        const TPolyArray& f = *lauf.Strukturen().Flaechen;
        const TFlaechenSatz* best = nullptr;
        for (const TFlaechenSatz& s : flaechen)
            // The box first: the point test takes far points for inside a ring of no area.
            if (Box(f.GetPoly(s.Ring), p) &&
                f.Innerhalb(p.first, p.second, 0.0, s.Ring, false) == cInnerhalb &&
                (!best || f.GetPoly(s.Ring).Flaeche < f.GetPoly(best->Ring).Flaeche))
                best = &s;
        if (!best) ADD_FAILURE() << "no area at " << p.first << " " << p.second;
        return best;
    }

    // The line records whose first step starts or ends at a and whose part reaches b.
    std::vector<const TLinienSatz*> Teile(Pkt a, Pkt b) const {
        std::vector<const TLinienSatz*> r;
        const TPolylineArray& l = *lauf.Linien();
        for (const TLinienSatz& s : linien) {
            std::vector<Pkt> pkte;
            for (int32_t k = s.Anfang; k <= s.Ende; ++k) {
                const TPunktArrayPunkt p =
                    l.PunktArray()->GetPunkt(l.PunktTab().Bereich<TPunktTabEintrag>(k, k)[0].PunktIndex);
                pkte.emplace_back(p.Rechts, p.Hoch);
            }
            if ((pkte.front() == a && pkte.back() == b) || (pkte.front() == b && pkte.back() == a))
                r.push_back(&s);
        }
        return r;
    }

    TVerschneidung lauf;
    TLayerliste liste;
    std::vector<TFlaechenSatz> flaechen;
    std::vector<TLinienSatz> linien;
};

TEST_F(Fenster, AreasCarryMeasuresAndTheRecordsAroundTheirPoint) {
    Lade(true);
    const TFlaechenSatz* f = Satz({1, 1});
    const TFlaechenSatz* i1 = Satz({7, 7});
    const TFlaechenSatz* i2 = Satz({17, 7});
    ASSERT_TRUE(f && i1 && i2);
    EXPECT_EQ(flaechen.size(), 3u);
    EXPECT_EQ(f->ErrorCode, 0);
    EXPECT_NEAR(f->Area, 600.0 - 50.0, 1e-9);
    EXPECT_NEAR(f->Perimeter, 100.0, 1e-9) << "the outer ring alone";
    ASSERT_TRUE(f->Ratio);
    EXPECT_NEAR(*f->Ratio, 550.0 / 10000.0, 1e-12);
    // Layer 1: F's record; the islands lie in its holes. Layer 2: the lowest point inside.
    EXPECT_EQ(f->Quelle, (std::vector<int32_t>{1, 1, -1}));
    EXPECT_EQ(i1->Quelle, (std::vector<int32_t>{-1, 3, -1}));
    EXPECT_EQ(i2->Quelle, (std::vector<int32_t>{-1, -1, -1}));
}

TEST_F(Fenster, CleanedLayerTakesItsHolesAsPartOfTheArea) {
    Lade(true, true);
    ASSERT_TRUE(Satz({7, 7}));
    EXPECT_EQ(Satz({7, 7})->Quelle[0], 1);
    EXPECT_EQ(Satz({1, 1})->Quelle[0], 1);
}

TEST_F(Fenster, ErrorRingsKeepTheirMarkerUnlessTheyHaveNoInteriorPoint) {
    Lade(false);
    std::vector<int32_t> codes;
    for (const TFlaechenSatz& s : flaechen) {
        if (s.ErrorCode != 0) {
            EXPECT_FALSE(s.MitMassen);
            EXPECT_FALSE(s.Ratio);
        }
        codes.push_back(s.ErrorCode);
    }
    // F's ring runs into the spur's open end and keeps that marker, as it has an interior
    // point; each free line gives two rings of no width, where no point can be found.
    const TFlaechenSatz* f = Satz({1, 1});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ErrorCode, cRingSackgasse);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), cKeinAttributPunkt), 4);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 2) << "the two islands";
}

TEST_F(Fenster, LinesAlongEveryHoleNameTheAreaTheHoleBelongsTo) {
    Lade(true);
    LadeLinien();
    const int32_t f = Satz({1, 1})->Ring;
    for (const auto& [insel, ecke] : {std::pair{Pkt{7, 7}, Pkt{5, 5}}, std::pair{Pkt{17, 7}, Pkt{15, 5}}}) {
        const int32_t i = Satz(insel)->Ring;
        bool gesehen = false;
        for (const TLinienSatz& s : linien) {
            const std::vector<int32_t> seiten{std::min(s.Links.Ring, s.Rechts.Ring),
                                              std::max(s.Links.Ring, s.Rechts.Ring)};
            if (seiten == std::vector<int32_t>{std::min(f, i), std::max(f, i)}) gesehen = true;
            EXPECT_FALSE(s.Links.Ring == i && s.Rechts.Ring != f) << "island " << i;
            EXPECT_FALSE(s.Rechts.Ring == i && s.Links.Ring != f) << "island " << i;
        }
        EXPECT_TRUE(gesehen) << "no line between F and the island at " << ecke.first;
    }
}

TEST_F(Fenster, LinesSplitWhereTheInputLineChangesAndTakeItsRecord) {
    Lade(true);
    LadeLinien();
    const auto links = Teile({0, 0}, {15, 0});
    const auto rechts = Teile({15, 0}, {30, 0});
    ASSERT_EQ(links.size(), 1u);
    ASSERT_EQ(rechts.size(), 1u);
    EXPECT_EQ(links[0]->Quelle[2], 1);
    EXPECT_EQ(rechts[0]->Quelle[2], 2);
    EXPECT_NEAR(links[0]->Laenge, 15.0, 1e-12);
    // The outer side of F's border has no area and no input area.
    for (const TLinienSatz* s : {links[0], rechts[0]}) {
        const TLinienSeite& aussen = s->Links.Ring == -1 ? s->Links : s->Rechts;
        const TLinienSeite& innen = s->Links.Ring == -1 ? s->Rechts : s->Links;
        EXPECT_EQ(aussen.Ring, -1);
        EXPECT_EQ(innen.Ring, Satz({1, 1})->Ring);
    }
}

TEST_F(Fenster, FreeSegmentsAndPointsOnLines) {
    Lade(true);
    LadeLinien();
    const auto innen = Teile({22, 12}, {26, 12});
    ASSERT_EQ(innen.size(), 1u);
    EXPECT_EQ(innen[0]->Links.Ring, Satz({1, 1})->Ring);
    EXPECT_EQ(innen[0]->Rechts.Ring, Satz({1, 1})->Ring);
    EXPECT_EQ(innen[0]->Quelle[2], 3);

    const auto aussen = Teile({40, 5}, {45, 5});
    ASSERT_EQ(aussen.size(), 1u);
    for (const TLinienSeite* seite : {&aussen[0]->Links, &aussen[0]->Rechts}) {
        EXPECT_EQ(seite->Ring, -1);
        EXPECT_EQ(seite->Quelle, (std::vector<int32_t>{-1, -1, -1}));
    }
    // The point on F's right edge goes to the line there, and to no other.
    int32_t mitPunkt = 0;
    for (const TLinienSatz& s : linien)
        if (s.Quelle[1] != -1) {
            ++mitPunkt;
            EXPECT_EQ(s.Quelle[1], 4);
        }
    EXPECT_EQ(mitPunkt, 1);
}

TEST(SeitenPunkt, LeftOfTheDirectionAtOnePointZeroFiveTimesTheDistance) {
    double x = 0, y = 0;
    SeitenPunkt(0, 0, 10, 0, 1.0, x, y);
    EXPECT_DOUBLE_EQ(x, 5.0);
    EXPECT_DOUBLE_EQ(y, 1.05);
    SeitenPunkt(10, 0, 0, 0, 1.0, x, y);
    EXPECT_DOUBLE_EQ(y, -1.05);
    SeitenPunkt(3, 3, 3, 3, 1.0, x, y);
    EXPECT_DOUBLE_EQ(x, 3.0);
}

} // namespace
} // namespace qz
