#include "commands/topology/intersection/BildeFlaechen.h"
#include "commands/topology/intersection/Struktur_Utilities.h"

#include "foundation/formation/Bildung.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using Pkt = std::pair<double, double>;

// A polyline drawn into the network with the layer bits it carries (negated, as loaded).
struct Zug {
    std::vector<Pkt> punkte;
    int32_t bits = -16; // layer 4 alone: never weighted
};

struct MergeFall {
    const char* name;
    std::vector<Zug> zuege;
    TVerschmelzOptionen optionen;
    Pkt klein;                     // a point inside the small area
    std::optional<Pkt> empfaenger; // a point inside the area that should receive it; none: not merged
    double flaecheDanach;          // area of the result face holding `klein`
};

void PrintTo(const MergeFall& f, std::ostream* os) {
    *os << f.name;
}

// An overlay network of the drawn lines, its areas built with or without the merge.
struct Overlay {
    explicit Overlay(const std::vector<Zug>& zuege) : punkte(48, 100, 0.001), netz(64, 100, 0.001, true) {
        netz.SetPunktArray(&punkte);
        for (const Zug& z : zuege) {
            netz.SetUserFlag(z.bits);
            for (std::size_t i = 1; i < z.punkte.size(); ++i)
                netz.VektorEinbauenRechtsHoch(z.punkte[i - 1].first, z.punkte[i - 1].second,
                                              z.punkte[i].first, z.punkte[i].second, 0, cArtLinieZuPunkt);
        }
    }

    // The outer ring of `store` containing the point, -1 when none.
    static int32_t Ring(TPolyArray& store, Pkt p) {
        store.BuildSpatialIndex();
        return store.Suche(p.first, p.second, false);
    }

    TPunktArray punkte;
    TVektorArray netz;
    TFlaechenStrukturen s;
};

Zug Rechteck(double x0, double y0, double x1, double y1, int32_t bits = -16) {
    return {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}, bits};
}

// A = [0,10]x[0,10], sliver S = [10,10.2]x[0,10] (area 2, ratio 2/20.4^2 = 0.0048),
// B = [10.2,30]x[0,6], C = [10.2,30]x[6,10]. S borders A over 10, B over 6 (layer 1's
// bits: weighted) and C over 4.
std::vector<Zug> Streifen() {
    return {{{{0, 0}, {0, 10}, {10, 10}}}, {{{0, 0}, {10, 0}}},
            {{{10, 0}, {10, 10}}},         {{{10, 10}, {10.2, 10}, {30, 10}, {30, 0}, {10.2, 0}, {10, 0}}},
            {{{10.2, 0}, {10.2, 6}}, -2},  {{{10.2, 6}, {10.2, 10}}},
            {{{10.2, 6}, {30, 6}}}};
}

// Two slivers side by side between A1/A2 and B: S1 = [10,10.2]x[0,10] borders S2 over
// 10 and A1, A2 over 5 each; S2 = [10.2,10.3]x[-1,11] borders B over 12. S1 goes to S2
// and S2 to B, so both end in B whichever is merged first.
std::vector<Zug> Kette(bool linksZuerst) {
    std::vector<Zug> a{Rechteck(0, 0, 10, 5), Rechteck(0, 5, 10, 10), Rechteck(10, 0, 10.2, 10)};
    std::vector<Zug> b{Rechteck(10.2, -1, 10.3, 11), Rechteck(10.3, -1, 30, 11)};
    if (!linksZuerst) std::swap(a, b);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Zug> InsellInLoch() {
    return {Rechteck(0, 0, 100, 100), Rechteck(40, 40, 41, 41)};
}

std::vector<Zug> Allein() {
    return {Rechteck(0, 0, 10, 10), Rechteck(50, 50, 51, 51)};
}

TVerschmelzOptionen Opt(uint8_t mode, double faktor, double abs, double fl, double umf) {
    return {.Aktiv = true,
            .Mode = mode,
            .Faktor = faktor,
            .GrenzeFlAbs = abs,
            .GrenzeFl = fl,
            .GrenzeFlUmf = umf};
}

const MergeFall kFaelle[] = {
    {"ThresholdsZeroMergeNothing", Streifen(), Opt(0, 2, 0, 0, 0), {10.1, 5}, std::nullopt, 2.0},
    {"AbsoluteThresholdAloneLongestBorder", Streifen(), Opt(1, 2, 3, 0, 0), {10.1, 5}, Pkt{5, 5}, 102.0},
    {"WeightedBorderFavoursLayerOne", Streifen(), Opt(0, 2, 3, 0, 0), {10.1, 5}, Pkt{20, 3}, 120.8},
    {"ModeOneCountsEverySegmentOnce", Streifen(), Opt(1, 10, 3, 0, 0), {10.1, 5}, Pkt{5, 5}, 102.0},
    {"LargestNeighbour", Streifen(), Opt(2, 2, 3, 0, 0), {10.1, 5}, Pkt{20, 3}, 120.8},
    {"UnknownModeActsAsModeOne", Streifen(), Opt(7, 2, 3, 0, 0), {10.1, 5}, Pkt{5, 5}, 102.0},
    {"ThinBySizeAndRatio", Streifen(), Opt(1, 2, 0, 3, 0.005), {10.1, 5}, Pkt{5, 5}, 102.0},
    {"RatioAboveLimitStays", Streifen(), Opt(1, 2, 0, 3, 0.004), {10.1, 5}, std::nullopt, 2.0},
    {"SizeAboveLimitStays", Streifen(), Opt(1, 2, 0, 1.5, 1.0), {10.1, 5}, std::nullopt, 2.0},
    {"IslandGoesToTheAreaAroundItsHole",
     InsellInLoch(),
     Opt(2, 2, 3, 0, 0),
     {40.5, 40.5},
     Pkt{10, 10},
     10000.0},
    {"IslandByBorderToo", InsellInLoch(), Opt(0, 2, 3, 0, 0), {40.5, 40.5}, Pkt{10, 10}, 10000.0},
    {"NoNeighbourStays", Allein(), Opt(0, 2, 3, 0, 0), {50.5, 50.5}, std::nullopt, 1.0},
    {"ChainDrawnLeftFirst", Kette(true), Opt(1, 2, 3, 0, 0), {10.1, 5}, Pkt{20, 5}, 239.6},
    {"ChainDrawnRightFirst", Kette(false), Opt(1, 2, 3, 0, 0), {10.1, 5}, Pkt{20, 5}, 239.6},
};

class Verschmelzen : public ::testing::TestWithParam<MergeFall> {};

TEST_P(Verschmelzen, SmallAreaJoinsTheChosenNeighbour) {
    const MergeFall& fall = GetParam();
    Overlay o(fall.zuege);
    BildeFlaechen(o.netz, true, fall.optionen, o.s);
    ASSERT_TRUE(o.s.Vorflaechen && o.s.Verschmolzen);
    const int32_t klein = Overlay::Ring(*o.s.Vorflaechen, fall.klein);
    ASSERT_GT(klein, 0);

    int32_t gefunden = 0;
    for (int32_t i = 1; i <= o.s.Verschmolzen->ArrayGr(); ++i) {
        const TPolyArrayPoly v = o.s.Verschmolzen->GetPoly(i);
        // Every record points at a ring that was not merged away itself.
        for (int32_t k = 1; k <= o.s.Verschmolzen->ArrayGr(); ++k)
            EXPECT_NE(o.s.Verschmolzen->GetPoly(k).UserFlag, v.MutterIndex) << "record " << i;
        // Its ring is a copy of the merged one.
        EXPECT_DOUBLE_EQ(v.Flaeche, o.s.Vorflaechen->GetPoly(v.UserFlag).Flaeche);
        EXPECT_EQ(v.Ende - v.Anfang,
                  o.s.Vorflaechen->GetPoly(v.UserFlag).Ende - o.s.Vorflaechen->GetPoly(v.UserFlag).Anfang);
        if (v.UserFlag != klein) continue;
        ++gefunden;
        ASSERT_TRUE(fall.empfaenger.has_value()) << "merged into " << v.MutterIndex;
        EXPECT_EQ(v.MutterIndex, Overlay::Ring(*o.s.Vorflaechen, *fall.empfaenger));
    }
    EXPECT_EQ(gefunden, fall.empfaenger ? 1 : 0);

    const int32_t ergebnis = Overlay::Ring(*o.s.Flaechen, fall.klein);
    ASSERT_GT(ergebnis, 0);
    EXPECT_NEAR(o.s.Flaechen->GetPoly(ergebnis).Flaeche, fall.flaecheDanach, 1e-9);
    if (fall.empfaenger) {
        EXPECT_EQ(Overlay::Ring(*o.s.Flaechen, *fall.empfaenger), ergebnis);
    }
}

INSTANTIATE_TEST_SUITE_P(Faelle, Verschmelzen, ::testing::ValuesIn(kFaelle),
                         [](const ::testing::TestParamInfo<MergeFall>& i) {
                             return std::string(i.param.name);
                         });

TEST(Verschmelzen, WithoutTheOptionOnlyFlaechenIsBuilt) {
    Overlay o(Streifen());
    BildeFlaechen(o.netz, true, {}, o.s);
    EXPECT_FALSE(o.s.Vorflaechen);
    EXPECT_FALSE(o.s.Verschmolzen);
    EXPECT_EQ(o.s.Flaechen->ZentrumSuche(), TZentrumSuche::Raster);
    EXPECT_GT(Overlay::Ring(*o.s.Flaechen, {10.1, 5}), 0);
}

// Chains in Verschmolzen in any record order end at the ring that was not merged.
struct KettenFall {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> saetze; // (merged ring, merged into)
    std::vector<int32_t> ziele;
};

void PrintTo(const KettenFall& f, std::ostream* os) {
    *os << f.name;
}

class KettenAufloesen : public ::testing::TestWithParam<KettenFall> {};

TEST_P(KettenAufloesen, EveryRecordReachesTheEndOfItsChain) {
    TPunktArray punkte(48, 10, 0.01);
    TPolyArray versch(64, 10);
    versch.SetPunktArray(&punkte);
    for (const auto& [ring, ziel] : GetParam().saetze) {
        TPolyArrayPoly p;
        p.UserFlag = ring;
        p.MutterIndex = ziel;
        versch.InsertItem(p);
    }
    LoeseKettenAuf(versch);
    ASSERT_EQ(versch.ArrayGr(), int32_t(GetParam().ziele.size()));
    for (int32_t i = 1; i <= versch.ArrayGr(); ++i)
        EXPECT_EQ(versch.GetPoly(i).MutterIndex, GetParam().ziele[std::size_t(i - 1)]) << "record " << i;
}

const KettenFall kKetten[] = {
    {"RisingOrder", {{1, 2}, {2, 3}, {3, 9}}, {9, 9, 9}},
    {"FallingOrder", {{3, 9}, {2, 3}, {1, 2}}, {9, 9, 9}},
    {"Mixed", {{2, 3}, {1, 2}, {3, 9}, {5, 1}}, {9, 9, 9, 9}},
    {"Independent", {{1, 7}, {2, 8}}, {7, 8}},
    {"LoopStopsBeforeTheRepeatedRing", {{1, 2}, {2, 1}}, {2, 1}},
};

INSTANTIATE_TEST_SUITE_P(Faelle, KettenAufloesen, ::testing::ValuesIn(kKetten),
                         [](const ::testing::TestParamInfo<KettenFall>& i) {
                             return std::string(i.param.name);
                         });

TEST(Verhaeltnis, ZeroPerimeterHasNoRatioAndIsSmallOnlyByAbsoluteArea) {
    EXPECT_DOUBLE_EQ(*FlaecheUmfangVerhaeltnis(2.0, 4.0), 0.125);
    EXPECT_FALSE(FlaecheUmfangVerhaeltnis(0.0, 0.0));
    EXPECT_FALSE(FlaecheUmfangVerhaeltnis(1.0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(IstKleineFlaeche(0.0, 0.0, 1.0, 1.0, 0.0));
    EXPECT_TRUE(IstKleineFlaeche(0.0, 0.0, 1.0, 1.0, 0.5));
    EXPECT_TRUE(IstKleineFlaeche(0.5, 10.0, 0.01, 1.0, 0.0));
}

TEST(Verhaeltnis, WeightedLengthByLayerBitsModulo100) {
    const struct {
        int32_t bits;
        double erwartet;
    } faelle[] = {{-2, 20},  {-6, 20},  {-8, 20},   {-9, 20}, {-1, 10},
                  {-10, 10}, {-16, 10}, {-102, 20}, {0, 10}};
    for (const auto& f : faelle) EXPECT_DOUBLE_EQ(GewichteteLaenge(f.bits, 10.0, 2.0), f.erwartet) << f.bits;
    EXPECT_DOUBLE_EQ(GewichteteLaenge(std::numeric_limits<int32_t>::min(), 1.0, 2.0), 1.0);
}

} // namespace
} // namespace qz
