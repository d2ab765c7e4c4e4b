// The insert modes of the segment network on small drawn cases.
#include "tests/foundation/network/VektorNetz.h"

#include "foundation/geom/WinkelDrehen.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qz {
namespace {

using test::VektorNetz;
using Kanten = std::vector<std::pair<int32_t, int32_t>>;

// The snap tolerance for every network here except the arc cases, which pass their own.
constexpr double T = 0.01;

// --- merge --------------------------------------------------------------------

struct MergeFall {
    const char* name;
    // The insert mode passed to each call.
    int8_t cArt;
    // Whether the network may cut segments at crossings, given to VektorNetz.
    bool kannSchneiden;
    // Inserts the repeat as (2, 1) instead of (1, 2), to show that direction does not matter.
    bool umgekehrt;
};

// A failing case names itself (and CTest names stay the same from build to build).
void PrintTo(const MergeFall& fall, std::ostream* os) {
    *os << fall.name;
}

class Merge : public testing::TestWithParam<MergeFall> {};

// Inserts the same segment again by its point indices under another user flag. No segment is
// added: Zaehler goes to 2, the first flag 7 stays, and DidSnap is set again after being cleared,
// so it is the repeat that sets it.
TEST_P(Merge, IdenticalSegmentOnlyRaisesZaehler) {
    const MergeFall& f = GetParam();
    VektorNetz n(T, f.kannSchneiden);
    n.netz.SetUserFlag(7);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 0, 0, f.cArt);
    n.netz.SetDidSnap(false);
    n.netz.SetUserFlag(8);
    if (f.umgekehrt)
        n.netz.VektorEinbauenPkt(2, 1, 0, f.cArt);
    else
        n.netz.VektorEinbauenPkt(1, 2, 0, f.cArt);

    ASSERT_EQ(n.netz.ArrayGr(), 1);
    EXPECT_EQ(n.V(1).Zaehler, 2);
    EXPECT_EQ(n.V(1).UserFlag, 7) << "the stored tag stays";
    EXPECT_TRUE(n.netz.DidSnap());
}

// Merging holds in every mode and also with cutting off; the name of each case becomes its test
// name.
INSTANTIATE_TEST_SUITE_P(Modes, Merge,
                         testing::Values(MergeFall{"plain", cArtVerschmelzen, true, false},
                                         MergeFall{"plainReversed", cArtVerschmelzen, true, true},
                                         MergeFall{"crossingReversed", cArtVerschneiden, true, true},
                                         MergeFall{"pointToLine", cArtPunktZuLinie, true, false},
                                         MergeFall{"lineToPoint", cArtLinieZuPunkt, true, true},
                                         MergeFall{"noCutting", cArtLinieZuPunkt, false, true}),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST(VektorEinbauen, JitteredRepeatSnapsAndMerges) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 0, 0, cArtLinieZuPunkt);
    // The new ends lie 0.005 and about 0.0045 from (10, 0) and (0, 0), both under T, so they snap
    // onto points 2 and 1 and the repeat merges.
    n.netz.VektorEinbauenRechtsHoch(9.996, 0.003, 0.004, -0.002, 0, cArtLinieZuPunkt);
    EXPECT_EQ(n.punkte.ArrayGr(), 2);
    ASSERT_EQ(n.netz.ArrayGr(), 1);
    EXPECT_EQ(n.V(1).Zaehler, 2);
}

TEST(VektorEinbauen, DegenerateSegmentIsDropped) {
    VektorNetz n(T);
    // The two ends are 0.005 apart, under T, so the second end snaps onto the first point and the
    // zero-length segment is not stored.
    n.netz.VektorEinbauenRechtsHoch(1, 1, 1.004, 1.003, 0, cArtLinieZuPunkt);
    EXPECT_EQ(n.netz.ArrayGr(), 0);
    EXPECT_EQ(n.punkte.ArrayGr(), 1);
}

TEST(VektorEinbauen, ZaehlerStopsAt255) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 1, 0, 0, cArtVerschmelzen);
    // 300 repeats would take Zaehler to 301; it stops at 255.
    for (int i = 0; i < 300; ++i) n.netz.VektorEinbauenPkt(1, 2, 0, cArtVerschmelzen);
    EXPECT_EQ(n.V(1).Zaehler, 255);
}

// --- crossings ------------------------------------------------------------------

class Kreuzung : public testing::TestWithParam<int8_t> {};

TEST_P(Kreuzung, XBecomesFourSectionsAtANewPoint) {
    VektorNetz n(T);
    n.netz.SetUserFlag(1);
    // Every cutting mode is tested, and the two diagonals cross at (5, 5).
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 10, 0, GetParam());
    n.netz.SetUserFlag(2);
    n.netz.SetDidSnap(false);
    n.netz.VektorEinbauenRechtsHoch(0, 10, 10, 0, 0, GetParam());

    ASSERT_EQ(n.punkte.ArrayGr(), 5);
    const int32_t s = n.PunktBei(5, 5);
    ASSERT_EQ(s, 5);
    // The crossing is a new point 5, marked with cBitSchnittpunkt, and every section runs from it
    // to one of the four ends.
    EXPECT_TRUE(IstBitGesetzt(n.P(s).StrukturBits, cBitSchnittpunkt));
    EXPECT_EQ(n.Kanten(), (Kanten{{1, 5}, {2, 5}, {3, 5}, {4, 5}}));
    EXPECT_TRUE(n.netz.DidSnap());
    // Sections keep the tag of the segment they were split from.
    for (int32_t i = 1; i <= 4; ++i) {
        const TVektorArrayVektor v = n.V(i);
        const int32_t ende = v.Pkt1 == s ? v.Pkt2 : v.Pkt1;
        // Ends 1 and 2 come from the first diagonal, which had flag 1; ends 3 and 4 come from the
        // second, which had flag 2.
        EXPECT_EQ(v.UserFlag, ende <= 2 ? 1 : 2) << "segment " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Kreuzung,
                         testing::Values(cArtVerschneiden, cArtPunktZuLinie, cArtLinieZuPunkt));

TEST(VektorEinbauen, CrossingReusesAPointLyingExactlyThere) {
    VektorNetz n(T);
    // Point 1 lies on the crossing before either diagonal is inserted, so the ends become points 2
    // to 5 and no new point is made.
    n.punkte.InsertRechtsHoch(5, 5);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 10, 0, cArtVerschneiden);
    n.netz.VektorEinbauenRechtsHoch(0, 10, 10, 0, 0, cArtVerschneiden);
    EXPECT_EQ(n.punkte.ArrayGr(), 5);
    EXPECT_EQ(n.Kanten(), (Kanten{{1, 2}, {1, 3}, {1, 4}, {1, 5}}));
}

TEST(VektorEinbauen, PlainModeDoesNotCut) {
    VektorNetz n(T);
    // In merge mode the diagonals stay whole and cross without a shared point.
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 10, 0, cArtVerschmelzen);
    n.netz.VektorEinbauenRechtsHoch(0, 10, 10, 0, 0, cArtVerschmelzen);
    EXPECT_EQ(n.netz.ArrayGr(), 2);
    EXPECT_EQ(n.punkte.ArrayGr(), 4);
}

TEST(VektorEinbauen, SegmentCrossingSeveralIsSplitInOrder) {
    // A ladder: the long rail is built in last and crosses every rung.
    VektorNetz n(T);
    // Five rungs at x = 1..5 from y = -1 to 1; the rail from x = 6 to 0 crosses each one.
    for (int x = 1; x <= 5; ++x) n.netz.VektorEinbauenRechtsHoch(x, -1, x, 1, 0, cArtLinieZuPunkt);
    n.netz.VektorEinbauenRechtsHoch(6, 0, 0, 0, 0, cArtLinieZuPunkt);
    // Each rung is cut in two (10 sections) and the rail in six (from 6 to 5, 5 to 4, and so on
    // down to 0).
    EXPECT_EQ(n.netz.ArrayGr(), 5 * 2 + 6);
    for (int x = 1; x <= 5; ++x) {
        const int32_t s = n.PunktBei(x, 0);
        ASSERT_GT(s, 0) << x;
        // Each crossing must touch exactly four sections: two of its rung and two of the rail.
        n.netz.SucheOder(s);
        EXPECT_EQ(n.Ergebnis().size(), 4u) << x;
    }
}

// --- point onto segment ------------------------------------------------------------

struct SnapFall {
    const char* name;
    int8_t cArt;
    // A distance under T moves the end onto the segment; the cases use 0.008, -0.008 and 0.02.
    double abstand; // of the new segment's free end from the existing segment
    bool verschoben;
};

// A failing case names itself (and CTest names stay the same from build to build).
void PrintTo(const SnapFall& fall, std::ostream* os) {
    *os << fall.name;
}

class PunktAufLinie : public testing::TestWithParam<SnapFall> {};

TEST_P(PunktAufLinie, FreeEndWithinToleranceMovesOntoSegment) {
    const SnapFall& f = GetParam();
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 0, 0, f.cArt);
    n.netz.SetDidSnap(false);
    // The new segment runs upward from (4, abstand), so only its lower end is near the first
    // segment.
    n.netz.VektorEinbauenRechtsHoch(4, f.abstand, 4, 5, 0, f.cArt);

    const TPunktArrayPunkt p = n.P(3);
    if (!f.verschoben) {
        EXPECT_EQ(n.netz.ArrayGr(), 2);
        EXPECT_EQ(p.Hoch, f.abstand);
        EXPECT_FALSE(n.netz.DidSnap());
        return;
    }
    EXPECT_EQ(p.Rechts, 4.0);
    EXPECT_EQ(p.Hoch, 0.0);
    EXPECT_TRUE(IstBitGesetzt(p.StrukturBits, cBitAufLinieVerschoben));
    // Points 1 and 2 end the first segment, point 3 is the moved end and point 4 is (4, 5); the
    // first segment is cut at 3.
    EXPECT_EQ(p.Zaehler, 2u) << "grows by the split segment's Zaehler";
    EXPECT_EQ(n.Kanten(), (Kanten{{1, 3}, {2, 3}, {3, 4}}));
    EXPECT_TRUE(n.netz.DidSnap());
}

// The end is moved only when it lies within T (on either side), and not at all in crossing-only
// mode.
INSTANTIATE_TEST_SUITE_P(Cases, PunktAufLinie,
                         testing::Values(SnapFall{"within", cArtPunktZuLinie, 0.008, true},
                                         SnapFall{"withinMode3", cArtLinieZuPunkt, -0.008, true},
                                         SnapFall{"beyond", cArtLinieZuPunkt, 0.02, false},
                                         SnapFall{"crossingModeOnly", cArtVerschneiden, 0.008, false}),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST(VektorEinbauen, EndAlreadyInUseIsNotMoved) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 0, 0, cArtLinieZuPunkt);
    n.netz.VektorEinbauenRechtsHoch(4, 0.008, 4, 5, 0, cArtVerschmelzen);
    // Point 3 at (4, 0.008) already ends the merge-mode segment, so the mode 3 segment starting
    // there reuses it unmoved, and the first segment stays whole.
    n.netz.VektorEinbauenRechtsHoch(4, 0.008, 5, 5, 0, cArtLinieZuPunkt);
    EXPECT_EQ(n.P(3).Hoch, 0.008);
    EXPECT_EQ(n.netz.ArrayGr(), 3);
}

TEST(VektorEinbauen, BothEndsOnOneSegmentMergeWithTheSection) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 0, 0, cArtPunktZuLinie);
    // Both ends lie within T of the first segment and are moved onto it at (3, 0) and (6, 0),
    // splitting it in three; the new segment then equals the middle section.
    n.netz.VektorEinbauenRechtsHoch(3, 0.005, 6, -0.005, 0, cArtPunktZuLinie);
    EXPECT_EQ(n.Kanten(), (Kanten{{1, 3}, {2, 4}, {3, 4}}));
    // The middle section may be stored in either direction, so both are searched.
    const int32_t mitte = n.netz.SucheUnd(3, 4) > 0 ? n.netz.SucheUnd(3, 4) : n.netz.SucheUnd(4, 3);
    ASSERT_GT(mitte, 0);
    EXPECT_EQ(n.V(mitte).Zaehler, 2);
}

TEST(PunktEinbauen, SnapsALoosePointOntoTheNetwork) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 0, 0, cArtVerschmelzen);
    const int32_t p = -n.punkte.InsertRechtsHoch(2, 0.009);
    // The new point's index is negated as InsertRechtsHoch returns it.
    n.netz.PunktEinbauen(p, cArtVerschneiden);
    EXPECT_EQ(n.netz.ArrayGr(), 1) << "mode 1 leaves points alone";
    n.netz.PunktEinbauen(p, cArtPunktZuLinie);
    EXPECT_EQ(n.P(p).Hoch, 0.0);
    // In mode 2 the point is moved to (2, 0) and splits the segment.
    EXPECT_EQ(n.Kanten(), (Kanten{{1, 3}, {2, 3}}));
}

// --- split at an existing point -------------------------------------------------------

struct TeilFall {
    const char* name;
    int8_t cArt;
    // It must lie within T / 2 = 0.005 to split; the cases use 0.004, 0, and 0.007 beyond that.
    double abstand; // of the existing end point from the new segment
    bool geteilt;
};

// A failing case names itself (and CTest names stay the same from build to build).
void PrintTo(const TeilFall& fall, std::ostream* os) {
    *os << fall.name;
}

class TeilungAnPunkt : public testing::TestWithParam<TeilFall> {};

TEST_P(TeilungAnPunkt, ExistingEndWithinHalfToleranceSplitsNewSegment) {
    const TeilFall& f = GetParam();
    VektorNetz n(T);
    // The upright segment goes in first, so that its lower end is the existing point 1 when the
    // horizontal segment is inserted.
    n.netz.VektorEinbauenRechtsHoch(4, f.abstand, 4, 5, 0, f.cArt);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 0, 0, f.cArt);

    if (!f.geteilt) {
        EXPECT_EQ(n.Kanten(), (Kanten{{1, 2}, {3, 4}}));
        return;
    }
    // Points 1 and 2 make the upright segment and points 3 and 4 are the horizontal ends; the
    // horizontal segment is split at point 1.
    EXPECT_EQ(n.Kanten(), (Kanten{{1, 2}, {1, 3}, {1, 4}}));
    EXPECT_EQ(n.P(1).Hoch, f.abstand) << "the existing point stays";
    EXPECT_TRUE(IstBitGesetzt(n.P(1).StrukturBits, cBitTeiltLinie));
    EXPECT_EQ(n.P(1).Zaehler, 2u);
}

// Splitting happens in mode 3 within half the tolerance; mode 2 leaves the new segment whole.
INSTANTIATE_TEST_SUITE_P(Cases, TeilungAnPunkt,
                         testing::Values(TeilFall{"within", cArtLinieZuPunkt, 0.004, true},
                                         TeilFall{"onTheLine", cArtLinieZuPunkt, 0.0, true},
                                         TeilFall{"beyondHalf", cArtLinieZuPunkt, 0.007, false},
                                         TeilFall{"mode2", cArtPunktZuLinie, 0.004, false}),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST(VektorEinbauen, OverlappingCollinearSegmentsAreResolvedInMode3) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 6, 0, 0, cArtLinieZuPunkt);
    n.netz.VektorEinbauenRechtsHoch(3, 0, 9, 0, 0, cArtLinieZuPunkt);
    // (3,0) is snapped onto the first segment, which (6,0) then splits again.
    EXPECT_EQ(n.netz.ArrayGr(), 3);
    int32_t doppelt = 0;
    // Counts the sections whose Zaehler is 2.
    for (int32_t i = 1; i <= 3; ++i) doppelt += n.V(i).Zaehler == 2;
    EXPECT_EQ(doppelt, 1) << "the shared stretch 3..6 exists once, counted twice";
}

// --- cutting switched on later -----------------------------------------------------------

TEST(KannSchneiden, OffNeverCutsAndSwitchingOnCutsFromThen) {
    // The network is built with cutting off.
    VektorNetz n(T, false);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 10, 10, 0, cArtLinieZuPunkt);
    n.netz.VektorEinbauenRechtsHoch(0, 10, 10, 0, 0, cArtLinieZuPunkt);
    // With no cut at (5, 5) there is no point there for (5, 5.004) to snap to, so all six ends
    // stay separate points.
    n.netz.VektorEinbauenRechtsHoch(5, 5.004, 5, 8, 0, cArtLinieZuPunkt);
    EXPECT_EQ(n.netz.ArrayGr(), 3);
    EXPECT_EQ(n.punkte.ArrayGr(), 6);
    n.netz.SucheBereich(-100, 100, -100, 100);
    // While cutting is off, the range search finds nothing at all.
    EXPECT_TRUE(n.Bereich().empty());

    // Switching off again is harmless; it only has to be on before the next insert.
    n.netz.SetKannSchneiden(false);
    EXPECT_FALSE(n.netz.KannSchneiden());
    n.netz.SetKannSchneiden(true);
    ASSERT_TRUE(n.netz.KannSchneiden());
    // Crossings among the segments already stored are not looked for; the new
    // segment is cut where it crosses both diagonals.
    n.netz.VektorEinbauenRechtsHoch(0, 2, 10, 2, 0, cArtLinieZuPunkt);
    // One upright segment, each diagonal cut once at y = 2 (2 + 2), and the new segment cut twice
    // into 3.
    EXPECT_EQ(n.netz.ArrayGr(), 1 + 2 + 2 + 3);
    EXPECT_GT(n.PunktBei(2, 2), 0);
    EXPECT_GT(n.PunktBei(8, 2), 0);
    // The old crossing at (5, 5) is still not a point.
    EXPECT_EQ(n.PunktBei(5, 5), 0);
    n.netz.SucheBereich(-100, 100, -100, 100);
    // Once cutting is on, the range search finds all 8 sections.
    EXPECT_EQ(n.Bereich().size(), 8u);
}

// --- arcs ----------------------------------------------------------------------------------

struct BogenFall {
    const char* name;
    // The snap tolerance of this case's network, which sets how far a section may stray from the
    // circle.
    double toleranz;
    // The start and end as r1, h1 and r2, h2, and the radius.
    double r1, h1, r2, h2, radius;
    // Its sign chooses the side of the chord the arc runs on and the stored Richtung.
    int16_t normal3;
    int32_t abschnitte; // expected sections; 1 with BogenIndex 0 for a straight segment
    bool gerade;
};

// A failing case names itself (and CTest names stay the same from build to build).
void PrintTo(const BogenFall& fall, std::ostream* os) {
    *os << fall.name;
}

class BogenEinbauen : public testing::TestWithParam<BogenFall> {};

TEST_P(BogenEinbauen, SectionsStayOnTheCircleAndWithinHalfTheTolerance) {
    const BogenFall& f = GetParam();
    VektorNetz n(f.toleranz);
    // Builds the arc in mode 3 from the case's ends, radius and normal.
    n.netz.VektorEinbauenGMOracleBogen(f.r1, f.h1, f.r2, f.h2, f.radius, false, f.normal3, cArtLinieZuPunkt);
    ASSERT_EQ(n.netz.ArrayGr(), f.abschnitte);
    if (f.gerade) {
        EXPECT_EQ(n.netz.BogenTab().NumItems(), 0);
        EXPECT_EQ(n.V(1).BogenIndex, 0);
        return;
    }
    // One arc entry, shared by every section through BogenIndex 1, holds the centre, the radius
    // and the direction.
    ASSERT_EQ(n.netz.BogenTab().NumItems(), 1);
    const TBogenEintrag bogen = n.netz.BogenTab().Item<TBogenEintrag>(1);
    EXPECT_EQ(bogen.Radius, f.radius);
    EXPECT_EQ(bogen.Richtung, f.normal3 >= 0 ? 1 : -1);
    EXPECT_EQ(bogen.Reserve, 0);
    const Punkt mitte{bogen.Rechts, bogen.Hoch};
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) {
        const TVektorArrayVektor v = n.V(i);
        EXPECT_EQ(v.BogenIndex, 1);
        const Punkt a{n.P(v.Pkt1).Rechts, n.P(v.Pkt1).Hoch};
        const Punkt b{n.P(v.Pkt2).Rechts, n.P(v.Pkt2).Hoch};
        // Each section's first vertex lies on the circle to within a relative 1e-9.
        EXPECT_NEAR(Abstand(mitte, a), f.radius, 1e-9 * f.radius);
        const Punkt sehnenMitte{(a.Rechts + b.Rechts) / 2, (a.Hoch + b.Hoch) / 2};
        if (f.toleranz > 0 && f.abschnitte < cMaxBogenAbschnitte) {
            // The gap between arc and chord midpoint stays within T / 2, except when the section
            // count was capped at cMaxBogenAbschnitte or the tolerance is 0.
            EXPECT_LE(f.radius - Abstand(mitte, sehnenMitte), f.toleranz / 2 + 1e-12);
        }
        // The sections run along the side the normal chooses.
        const double seite = (a.Hoch + b.Hoch) / 2 - mitte.Hoch;
        EXPECT_TRUE(f.normal3 >= 0 ? seite >= 0 : seite <= 0) << "section " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BogenEinbauen,
    testing::Values(
        // 2 * arccos(1 - 0.005 / 10) = 3.62 degrees: 49 intermediate points on 180 degrees.
        BogenFall{"halfCircleCounterClockwise", 0.01, 10, 0, -10, 0, 10, 1, 50, false},
        BogenFall{"halfCircleClockwise", 0.01, 10, 0, -10, 0, 10, -1, 50, false},
        BogenFall{"radiusBelowTolerance", 0.01, 0.008, 0, -0.008, 0, 0.008, 1, 2, false},
        BogenFall{"radiusNotAboveHalfTolerance", 0.01, 0, 0, 1, 0, 0.005, 1, 1, true},
        BogenFall{"chordLongerThanDiameter", 0.01, 0, 0, 2, 0, 0.9, 1, 1, true},
        BogenFall{"toleranceZero", 0.0, 10, 0, -10, 0, 10, 1, cMaxBogenAbschnitte, false},
        BogenFall{"hugeRadius", 0.01, 1e9, 0, -1e9, 0, 1e9, 1, cMaxBogenAbschnitte, false}),
    [](const auto& fall) { return std::string(fall.param.name); });

TEST(AnzahlBogenZwischenpunkte, IsBoundedForEveryStep) {
    // 180 / 3.7 = 48.6 steps round down to 48 intermediate points.
    EXPECT_EQ(AnzahlBogenZwischenpunkte(180.0, 3.7), 48);
    EXPECT_EQ(AnzahlBogenZwischenpunkte(0.0, 1.0), 0);
    // A step of 0, NaN or a vanishing step would give no bound, so the count is capped at
    // cMaxBogenAbschnitte - 1.
    EXPECT_EQ(AnzahlBogenZwischenpunkte(180.0, 0.0), cMaxBogenAbschnitte - 1);
    EXPECT_EQ(AnzahlBogenZwischenpunkte(180.0, std::nan("")), cMaxBogenAbschnitte - 1);
    EXPECT_EQ(AnzahlBogenZwischenpunkte(180.0, 1e-300), cMaxBogenAbschnitte - 1);
}

// --- refused input ---------------------------------------------------------------------------

template <class F> std::string Meldung(F f) {
    // Returns the Exception's message, or "no exception" when f returns normally.
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no exception";
}

TEST(VektorEinbauen, NonFiniteCoordinatesAreRefusedBeforeAnyChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double schlecht : {nan, inf, -inf})
        for (int stelle = 0; stelle < 5; ++stelle) {
            SCOPED_TRACE(testing::Message() << "value " << schlecht << " at " << stelle);
            VektorNetz n(T);
            double w[5] = {0, 0, 10, 0, 20};
            w[stelle] = schlecht;
            if (stelle < 4) {
                EXPECT_EQ(Meldung([&] { n.netz.VektorEinbauenRechtsHoch(w[0], w[1], w[2], w[3], 0, 3); }),
                          cUngueltigeKoordinate);
            }
            EXPECT_EQ(Meldung([&] {
                          n.netz.VektorEinbauenGMOracleBogen(w[0], w[1], w[2], w[3], w[4], false, 1, 3);
                      }),
                      cUngueltigeKoordinate);
            // The refusal comes before any point, segment or arc entry is stored.
            EXPECT_EQ(n.punkte.ArrayGr(), 0);
            EXPECT_EQ(n.netz.ArrayGr(), 0);
            EXPECT_EQ(n.netz.BogenTab().NumItems(), 0);
        }
}

TEST(VektorArray, NonFiniteToleranceIsRefused) {
    // An infinite tolerance is refused in the constructor.
    EXPECT_THROW(TVektorArray(64, 10, std::numeric_limits<double>::infinity(), true), Exception);
    VektorNetz n(T);
    EXPECT_THROW(n.netz.SetSnapToleranz(std::nan("")), Exception);
    // The refused NaN leaves the old tolerance in place.
    EXPECT_EQ(n.netz.SnapToleranz(), T);
}

TEST(VektorArray, SegmentMustNameStoredPoints) {
    VektorNetz n(T);
    n.punkte.InsertRechtsHoch(0, 0);
    TVektorArrayVektor v;
    v.Pkt1 = 1;
    v.Pkt2 = 2;
    // Point 2 is not stored and 0 is no point index, so both inserts are refused and nothing is
    // stored.
    EXPECT_THROW(n.netz.InsertItem(v), Exception);
    v.Pkt2 = 0;
    EXPECT_THROW(n.netz.InsertItem(v), Exception);
    EXPECT_EQ(n.netz.ArrayGr(), 0);
    TVektorArray ohnePunkte(64, 10, T, true);
    // A network built without a point store refuses to insert segments.
    EXPECT_THROW(ohnePunkte.VektorEinbauenRechtsHoch(0, 0, 1, 1, 0, 0), Exception);
}

} // namespace
} // namespace qz
