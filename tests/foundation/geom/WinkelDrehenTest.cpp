/*
 * Checks the plane-geometry helpers against hand-worked values: the direction angle between two
 * points, rotation of a vector by degrees, polar offsets, scaling to a length, crossing of two
 * lines, the centre of an arc from its chord, an angle's bisector, cross product and distances,
 * the circle through three points, bit and byte-order helpers, and degree trigonometry. Most tests
 * walk a table of cases under SCOPED_TRACE, so a failure names its input. Exact results are
 * compared with EXPECT_EQ, and rounded ones within a tolerance.
 */
#include "foundation/geom/WinkelDrehen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qz {
namespace {

// Tolerance for results that need only one or two rounding steps; the helpers below use it unless
// a case passes a looser one.
constexpr double kGenau = 1e-12;
const double kWurzel2Halbe = std::sqrt(2.0) / 2.0;

void ErwartePunkt(Punkt ist, Punkt soll, double toleranz = kGenau) {
    EXPECT_NEAR(ist.Rechts, soll.Rechts, toleranz);
    EXPECT_NEAR(ist.Hoch, soll.Hoch, toleranz);
}

void ErwarteVektor(Vektor ist, Vektor soll, double toleranz = kGenau) {
    EXPECT_NEAR(ist.dX, soll.dX, toleranz);
    EXPECT_NEAR(ist.dY, soll.dY, toleranz);
}

// Angles run counter-clockwise from the positive X axis, in degrees within [0, 360). Coincident
// points give 90. The shifted repeat uses 1e-9, because subtracting offsets near 100 loses low
// bits of the small differences.
TEST(WinkelDrehen, RichtungswinkelCoversEveryQuadrantAndTheAxes) {
    struct Fall {
        Punkt ziel;
        double winkel;
    };
    const std::vector<Fall> faelle = {
        {{1, 0}, 0},
        {{0, 1}, 90},
        {{-1, 0}, 180},
        {{0, -1}, 270},
        {{1, 1}, 45},
        {{-1, 1}, 135},
        {{-1, -1}, 225},
        {{1, -1}, 315},
        {{0, 0}, 90},
        {{std::sqrt(3.0), 1}, 30},
        {{-1, -std::sqrt(3.0)}, 240},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.ziel.Rechts << ", " << f.ziel.Hoch);
        EXPECT_NEAR(Richtungswinkel({0, 0}, f.ziel), f.winkel, 1e-12);
        // Moving both points keeps the angle.
        EXPECT_NEAR(Richtungswinkel({100, -50}, {100 + f.ziel.Rechts, -50 + f.ziel.Hoch}), f.winkel, 1e-9);
    }
}

// A direction a hair below the X axis has an angle of 360 minus a tiny amount, which rounds to
// exactly 360 in double. The result must still stay below 360.
TEST(WinkelDrehen, RichtungswinkelStaysBelow360JustUnderTheXAxis) {
    const double w = Richtungswinkel({0, 0}, {1, -1e-300});
    EXPECT_GE(w, 0.0);
    EXPECT_LT(w, 360.0);
}

// Quarter turns must come out exact: (3, 4) by 90 becomes (-4, 3) with no rounding residue. The
// zero vector stays zero at any angle.
TEST(WinkelDrehen, DreheVektorIsExactOnQuarterTurnsAndMatchesTheRotationMatrix) {
    EXPECT_EQ(DreheVektor({1, 0}, Grad(90)), (Vektor{-0.0, 1}));
    EXPECT_EQ(DreheVektor({3, 4}, Grad(0)), (Vektor{3, 4}));
    EXPECT_EQ(DreheVektor({3, 4}, Grad(90)), (Vektor{-4, 3}));
    EXPECT_EQ(DreheVektor({3, 4}, Grad(180)), (Vektor{-3, -4}));
    EXPECT_EQ(DreheVektor({3, 4}, Grad(270)), (Vektor{4, -3}));
    EXPECT_EQ(DreheVektor({0, 0}, Grad(33)), (Vektor{0, 0}));
    ErwarteVektor(DreheVektor({1, 0}, Grad(45)), {kWurzel2Halbe, kWurzel2Halbe});
    // Landing on a whole quarter leaves no residue of cos(90).
    EXPECT_EQ(DreheVektor({1, 1}, Grad(45)).dX, 0.0);

    // Every vector is checked at every angle against the rotation matrix (x cos - y sin, x sin + y
    // cos). The angles include negative ones and angles beyond a full turn, such as 725 and -400.
    const std::vector<Vektor> vektoren = {{1, 0}, {0, 2}, {-3, 1}, {-2, -5}, {4, -1}, {0, -1}};
    const std::vector<double> winkel = {1, 30, 89.5, 91, 135, 200, 359, 400, 725, -30, -400};
    for (Vektor v : vektoren)
        for (double a : winkel) {
            SCOPED_TRACE(testing::Message() << v.dX << ", " << v.dY << " by " << a);
            const double c = std::cos(a * M_PI / 180), s = std::sin(a * M_PI / 180);
            ErwarteVektor(DreheVektor(v, Grad(a)), {v.dX * c - v.dY * s, v.dX * s + v.dY * c}, 1e-12);
        }
}

// Both the large finite angle and the infinite one must return a value rather than hang. The
// negated angle for PolarOffsetWinkel mirrors the sine, giving (cos 280, -sin 280). Infinity gives
// NaN.
TEST(WinkelDrehen, HugeAndNonFiniteAnglesEndInsteadOfLoopingForever) {
    // 1e15 degrees is a whole number of turns plus 280 degrees.
    const double a = 1e15;
    const double rest = std::fmod(a, 360.0);
    ErwarteVektor(DreheVektor({1, 0}, Grad(a)), {std::cos(rest * M_PI / 180), std::sin(rest * M_PI / 180)},
                  1e-9);
    ErwarteVektor(PolarOffset(Grad(a), 1), {std::cos(rest * M_PI / 180), std::sin(rest * M_PI / 180)}, 1e-9);
    ErwarteVektor(PolarOffsetWinkel(Grad(-a), 1), {std::cos(rest * M_PI / 180), -std::sin(rest * M_PI / 180)},
                  1e-9);
    EXPECT_TRUE(std::isnan(DreheVektor({1, 0}, Grad(std::numeric_limits<double>::infinity())).dX));
    EXPECT_TRUE(std::isnan(PolarOffset(Grad(std::numeric_limits<double>::infinity()), 1).dX));
    EXPECT_TRUE(std::isnan(PolarOffsetWinkel(Grad(-std::numeric_limits<double>::infinity()), 1).dX));
}

// Each offset is the length times (cos, sin) of the angle. With length 2, the angle 450 lands on
// (0, 2) and -135 lands on (-√2, -√2).
TEST(WinkelDrehen, PolarOffsetsByQuarter) {
    struct Fall {
        double winkel;
        Vektor polar;
        Vektor polarWinkel;
    };
    const double l = 2;
    // PolarOffset leaves a negative angle unreduced; PolarOffsetWinkel normalises it.
    const std::vector<Fall> faelle = {
        {0, {2, 0}, {2, 0}},
        {90, {0, 2}, {0, 2}},
        {180, {-2, 0}, {-2, 0}},
        {270, {0, -2}, {0, -2}},
        {360, {2, 0}, {2, 0}},
        {450, {0, 2}, {0, 2}},
        {45, {l * kWurzel2Halbe, l * kWurzel2Halbe}, {l * kWurzel2Halbe, l * kWurzel2Halbe}},
        {-90, {0, -2}, {0, -2}},
        {-135, {-l * kWurzel2Halbe, -l * kWurzel2Halbe}, {-l * kWurzel2Halbe, -l * kWurzel2Halbe}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.winkel);
        ErwarteVektor(PolarOffset(Grad(f.winkel), l), f.polar, 1e-15);
        ErwarteVektor(PolarOffsetWinkel(Grad(f.winkel), l), f.polarWinkel, 1e-15);
    }
    // Whole quarter turns are exact, with no rounding residue from cos(90).
    EXPECT_EQ(PolarOffset(Grad(180), 2).dY, 0.0);
    EXPECT_EQ(PolarOffsetWinkel(Grad(-90), 2).dX, 0.0);
    EXPECT_EQ(PolarOffsetWinkel(Grad(123), 0), (Vektor{0, 0}));
}

// The vector is rescaled to the given length: (3, 4) has length 5, so length 10 gives (6, 8). A
// negative length reverses it to (-3, -4). The zero vector stays zero, because it has no direction
// to scale.
TEST(WinkelDrehen, SkaliereVektorKeepsTheDirectionAndLeavesTheZeroVectorZero) {
    ErwarteVektor(SkaliereVektor({3, 4}, 10), {6, 8});
    ErwarteVektor(SkaliereVektor({-3, 0}, 2), {-2, 0});
    ErwarteVektor(SkaliereVektor({3, 4}, -5), {-3, -4});
    const Vektor null = SkaliereVektor({0, 0}, 5);
    EXPECT_EQ(null, (Vektor{0, 0}));
}

// Each line is a point plus a direction. For example, (0, 0) + t(1, 2) meets the vertical through
// (3, 0) at t = 3, giving (3, 6). Parallel lines, the same line and a zero direction report
// nothing found, with Ort set to KeinErgebnis.
TEST(WinkelDrehen, Schnittpunkt) {
    struct Fall {
        const char* name;
        Gerade a;
        Gerade b;
        bool gefunden;
        Punkt ort;
    };
    const Punkt kein{KeinErgebnis, KeinErgebnis};
    const std::vector<Fall> faelle = {
        {"oblique and vertical", {{0, 0}, {1, 2}}, {{3, 0}, {0, 1}}, true, {3, 6}},
        {"horizontal A", {{0, 5}, {1, 0}}, {{2, 1}, {1, 1}}, true, {6, 5}},
        {"horizontal B", {{2, 1}, {1, 1}}, {{0, 5}, {-3, 0}}, true, {6, 5}},
        {"both horizontal", {{0, 0}, {1, 0}}, {{0, 1}, {1, 0}}, false, kein},
        {"parallel", {{0, 0}, {1, 1}}, {{1, 0}, {2, 2}}, false, kein},
        {"same line", {{0, 0}, {1, 1}}, {{2, 2}, {1, 1}}, false, kein},
        {"A without direction", {{0, 5}, {0, 0}}, {{0, 0}, {0, 1}}, false, kein},
        {"B without direction", {{0, 0}, {1, 1}}, {{4, 5}, {0, 0}}, false, kein},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const Schnitt s = Schnittpunkt(f.a, f.b);
        EXPECT_EQ(s.Gefunden, f.gefunden);
        ErwartePunkt(s.Ort, f.ort);
    }
}

// The chord (0, 0)–(2, 0) has half-length 1, and with radius √2 the centre sits sqrt(2 - 1) = 1
// off the chord at (1, ±1). An Ergebnis of 2 marks a chord shorter than the diameter, and the
// flags choose the side.
TEST(WinkelDrehen, BerechneBogenPunktPicksTheCentreByTheArcsFlags) {
    const Punkt a{0, 0}, e{2, 0};
    const double r = std::sqrt(2.0);
    struct Fall {
        bool groesser;
        int richtung;
        Punkt mitte;
    };
    // Centre left of the chord for a counter-clockwise arc up to a half circle, right for
    // a longer one; a clockwise arc mirrors both.
    const std::vector<Fall> faelle = {
        {false, 1, {1, 1}},
        {true, 1, {1, -1}},
        {false, -1, {1, -1}},
        {true, -1, {1, 1}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.groesser << " " << f.richtung);
        const BogenMittelpunkt m = BerechneBogenPunkt({a, e, r, f.groesser, f.richtung}, 0.001);
        EXPECT_EQ(m.Ergebnis, 2);
        ErwartePunkt(m.Mittelpunkt, f.mitte, 1e-12);
    }
    // A slanted chord: the centre is at the radius from both ends.
    const BogenMittelpunkt schraeg = BerechneBogenPunkt({{10, 20}, {13, 24}, 4, false, -1}, 0.001);
    ASSERT_EQ(schraeg.Ergebnis, 2);
    EXPECT_NEAR(Abstand(schraeg.Mittelpunkt, {10, 20}), 4, 1e-9);
    EXPECT_NEAR(Abstand(schraeg.Mittelpunkt, {13, 24}), 4, 1e-9);
    // The slanted chord is 5 long, as in a 3-4-5 triangle. A clockwise arc up to a half circle
    // puts its centre right of the chord's direction, like the (1, -1) case above.
    EXPECT_TRUE(LiegtRechts({10, 20}, {13, 24}, schraeg.Mittelpunkt));
}

// Ergebnis is 1 when the radius equals the half chord within the tolerance, so 1.0004 counts as a
// diameter under 0.001 and the centre is the chord's midpoint. A radius below the half chord, or a
// negative one, gives 0 and KeinErgebnis.
TEST(WinkelDrehen, BerechneBogenPunktOnDiametersAndImpossibleRadii) {
    struct Fall {
        Bogen bogen;
        int ergebnis;
        Punkt mitte;
    };
    const Punkt kein{KeinErgebnis, KeinErgebnis};
    const std::vector<Fall> faelle = {
        {{{0, 0}, {2, 0}, 1}, 1, {1, 0}}, {{{0, 0}, {2, 0}, 1.0004}, 1, {1, 0}}, // within the tolerance
        {{{0, 0}, {2, 0}, 0.9}, 0, kein}, {{{0, 0}, {2, 0}, -1}, 0, kein},
        {{{5, 5}, {5, 5}, 0}, 1, {5, 5}}, // a point and radius 0
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.bogen.Radius);
        const BogenMittelpunkt m = BerechneBogenPunkt(f.bogen, 0.001);
        EXPECT_EQ(m.Ergebnis, f.ergebnis);
        ErwartePunkt(m.Mittelpunkt, f.mitte);
    }
    // A negative tolerance with coincident ends would divide zero by zero.
    EXPECT_EQ(BerechneBogenPunkt({{5, 5}, {5, 5}, 0}, -1).Ergebnis, 0);
}

// The result lies on the bisector at Nachbar1's distance from the vertex: 2 for the right angle, 1
// for the arc. Sense 1 sweeps counter-clockwise from Nachbar1 to Nachbar2, and -1 sweeps the other
// way. For the right angle, -1 spans 270 degrees, so the bisector points at 225 degrees.
TEST(WinkelDrehen, BerechneWinkelhalbierendeFollowsTheSense) {
    const Winkel rechterWinkel{.Nachbar1 = {2, 0}, .Nachbar2 = {0, 5}, .Scheitel = {0, 0}};
    ErwartePunkt(BerechneWinkelhalbierende(1, rechterWinkel), {2 * kWurzel2Halbe, 2 * kWurzel2Halbe});
    ErwartePunkt(BerechneWinkelhalbierende(-1, rechterWinkel), {-2 * kWurzel2Halbe, -2 * kWurzel2Halbe});

    // The middle of an arc about its centre: a quarter circle from (11, 0) to (10, 1).
    const Winkel bogen{.Nachbar1 = {11, 0}, .Nachbar2 = {10, 1}, .Scheitel = {10, 0}};
    ErwartePunkt(BerechneWinkelhalbierende(1, bogen), {10 + kWurzel2Halbe, kWurzel2Halbe});
    ErwartePunkt(BerechneWinkelhalbierende(-1, bogen), {10 - kWurzel2Halbe, -kWurzel2Halbe});

    // Crossing the zero direction: from 315 to 45 counter-clockwise is bisected at 0.
    const Winkel ueberNull{.Nachbar1 = {1, -1}, .Nachbar2 = {1, 1}, .Scheitel = {0, 0}};
    ErwartePunkt(BerechneWinkelhalbierende(1, ueberNull), {std::sqrt(2.0), 0});
    ErwartePunkt(BerechneWinkelhalbierende(-1, ueberNull), {-std::sqrt(2.0), 0});

    // A neighbour on the vertex gives the vertex itself.
    ErwartePunkt(BerechneWinkelhalbierende(1, {.Nachbar1 = {3, 3}, .Nachbar2 = {4, 4}, .Scheitel = {3, 3}}),
                 {3, 3});
}

// Kreuzprodukt is (b - a) × (c - a), so (1, 0) × (0, 1) = 1. The point (5, 5e-8) gives 5e-8, which
// falls within Epsilon and is snapped to 0.
TEST(WinkelDrehen, KreuzproduktLiegtRechtsAndAbstandPunktLinie) {
    EXPECT_DOUBLE_EQ(Kreuzprodukt({0, 0}, {1, 0}, {0, 1}), 1.0);
    EXPECT_DOUBLE_EQ(Kreuzprodukt({0, 0}, {1, 0}, {0, -2}), -2.0);
    EXPECT_EQ(Kreuzprodukt({0, 0}, {1, 0}, {5, 5e-8}), 0.0); // within Epsilon

    // LiegtRechts counts a point on the line ahead, such as (2, 0), as right. It has no tolerance,
    // so (5, 5e-8) is left.
    EXPECT_TRUE(LiegtRechts({0, 0}, {1, 0}, {0, -1}));
    EXPECT_FALSE(LiegtRechts({0, 0}, {1, 0}, {0, 1}));
    EXPECT_TRUE(LiegtRechts({0, 0}, {1, 0}, {2, 0}));
    EXPECT_FALSE(LiegtRechts({0, 0}, {1, 0}, {5, 5e-8})); // no tolerance here

    // The distance is measured to the infinite line, so (3, 3) beyond the end (1, 1) of the line
    // through the origin still lies on it at distance 0.
    EXPECT_DOUBLE_EQ(AbstandPunktLinie({1, 3}, {0, 0}, {2, 0}), 3.0);
    EXPECT_DOUBLE_EQ(AbstandPunktLinie({0, 2}, {0, 0}, {2, 2}), std::sqrt(2.0));
    EXPECT_EQ(AbstandPunktLinie({7, 7}, {1, 1}, {1, 1}), 0.0);
    EXPECT_EQ(AbstandPunktLinie({3, 3}, {0, 0}, {1, 1}), 0.0);
    // Products beyond the number range: no distance to tell, so the point is far, never near.
    EXPECT_EQ(AbstandPunktLinie({1e308, 5}, {-1e308, 0}, {1e308, 1e308}),
              std::numeric_limits<double>::infinity());

    // Epsilon lies between 1e-8 and 1e-6.
    EXPECT_TRUE(GleichEpsilon(1.0, 1.0 + 1e-8));
    EXPECT_FALSE(GleichEpsilon(1.0, 1.0 + 1e-6));
    EXPECT_DOUBLE_EQ(Abstand({1, 1}, {4, 5}), 5.0);
}

// The three points lie on a circle: (7, 3), (2, 8) and (-3, 3) are each 5 from (2, 3). Collinear
// or coincident points leave no circle, so Gefunden is false and the centre is KeinErgebnis.
TEST(WinkelDrehen, Kreismittelpunkt) {
    const Kreis k = Kreismittelpunkt({0, 0}, {2, 0}, {1, 1});
    EXPECT_TRUE(k.Gefunden);
    ErwartePunkt(k.Mittelpunkt, {1, 0});
    EXPECT_NEAR(k.Radius, 1.0, kGenau);

    const Kreis schraeg = Kreismittelpunkt({7, 3}, {2, 8}, {-3, 3});
    EXPECT_TRUE(schraeg.Gefunden);
    ErwartePunkt(schraeg.Mittelpunkt, {2, 3}, 1e-9);
    EXPECT_NEAR(schraeg.Radius, 5.0, 1e-9);

    struct Fall {
        const char* name;
        Punkt p1, p2, p3;
    };
    const std::vector<Fall> ohneKreis = {
        {"collinear", {0, 0}, {1, 1}, {3, 3}},
        {"first two coincide", {1, 1}, {1, 1}, {4, 0}},
        {"last two coincide", {0, 0}, {4, 0}, {4, 0}},
        {"all three coincide", {2, 2}, {2, 2}, {2, 2}},
    };
    for (const Fall& f : ohneKreis) {
        SCOPED_TRACE(f.name);
        const Kreis n = Kreismittelpunkt(f.p1, f.p2, f.p3);
        EXPECT_FALSE(n.Gefunden);
        EXPECT_EQ(n.Mittelpunkt, (Punkt{KeinErgebnis, KeinErgebnis}));
        EXPECT_DOUBLE_EQ(n.Radius, Abstand(f.p1, {KeinErgebnis, KeinErgebnis}));
    }
}

// Bit indices count from 0, so bit 31 is the sign bit. Indices 32 and -1 read as unset and leave
// the value unchanged when set. SwapInteger reverses the four bytes, and SwapDouble reverses all
// eight bytes, so applying it twice restores the value.
TEST(WinkelDrehen, BitsAndByteOrder) {
    EXPECT_TRUE(IstBitGesetzt(0b1010, 1));
    EXPECT_FALSE(IstBitGesetzt(0b1010, 2));
    EXPECT_TRUE(IstBitGesetzt(INT32_MIN, 31));
    EXPECT_FALSE(IstBitGesetzt(-1, 32));
    EXPECT_FALSE(IstBitGesetzt(-1, -1));
    EXPECT_EQ(SetzeBit(0, 20), 1 << 20);
    EXPECT_EQ(SetzeBit(0, 31), INT32_MIN);
    EXPECT_EQ(SetzeBit(5, 32), 5);

    EXPECT_EQ(SwapInteger(0x01020304), 0x04030201);
    EXPECT_EQ(SwapInteger(static_cast<int32_t>(0xFF000000u)), 0xFF);
    const double d = 1234.5678;
    unsigned char vor[8], nach[8];
    const double s = SwapDouble(d);
    std::memcpy(vor, &d, 8);
    std::memcpy(nach, &s, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(vor[i], nach[7 - i]);
    EXPECT_EQ(SwapDouble(s), d);
}

TEST(WinkelDrehen, DegreeHelpers) {
    EXPECT_DOUBLE_EQ(GradToRad(180), M_PI);
    EXPECT_DOUBLE_EQ(RadToGrad(M_PI / 2), 90);
    EXPECT_DOUBLE_EQ(ArcTanGrad(1), 45);
    EXPECT_DOUBLE_EQ(ArcCosGrad(0.5), 60);
    EXPECT_DOUBLE_EQ(SinGrad(30), 0.5);
    // Here cos(π/3) in double is not exactly 0.5, so this check uses a small tolerance instead of
    // an exact comparison.
    EXPECT_NEAR(CosGrad(60), 0.5, 1e-15);
}

} // namespace
} // namespace qz
