/*
 * Tests for the loader base TLoaderStruktur, driven through RingLoader, which feeds rings, arcs
 * and single points the way a format reader would and then reads the results straight from the
 * TestStores stores. The cases cover several areas: snapping points within the tolerance and
 * counting their uses, sharing segments in the network, chaining holes to their outer ring and the
 * area that results, and turning rings by CheckDrehung and CheckHole. They also cover how arcs are
 * densified, including the degenerate ones, the step cap and the vertex budget per geometry. The
 * rest covers snap marking, heights of found points, the user flag, and the operations that throw
 * in the base.
 */
#include "foundation/io/LoaderStruktur.h"

#include "TestStores.h"
#include "foundation/geom/WinkelDrehen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace qz {
namespace {

using test::TestStores;

// Drives the base the way the format readers do.
class RingLoader : public TLoaderStruktur {
public:
    // Wraps one ring in BeginPoly and EndPoly, with FIsHole given by loch through h. PunktFolge is
    // told the point count first. Every vertex goes in with zero height and measure.
    void Ring(std::initializer_list<Punkt> punkte, bool loch = false) {
        FlagWiederherstellen h(FIsHole, loch);
        BeginPoly();
        PunktFolge folge(*this, int32_t(punkte.size()));
        for (const Punkt& p : punkte) folge.Vertex(p.Rechts, p.Hoch, 0.0, 0.0);
        EndPoly();
    }
    // Passes the arc record and both end points to InsertBogen, with zero height and measure at
    // each end.
    void Bogen(TBogenEintrag bogen, Punkt p1, Punkt p2) {
        InsertBogen(bogen, p1.Rechts, p1.Hoch, p2.Rechts, p2.Hoch, 0.0, 0.0, 0.0, 0.0);
    }
    // Starts a new structure; the budget test shows this gives the arcs their full vertex budget
    // again.
    void NaechsteGeometrie() { BeginneStruktur(); }
};

// With a tolerance of 0.01, the second ring's 10.004 and 10.003 snap onto the first ring's
// corners.
TEST(LoaderStruktur, RingsSharingAnEdgeShareItsPointsAndItsSegment) {
    TestStores s(0.01);
    RingLoader loader;
    loader.Attach(s.Speicher, &s.Vektoren);
    loader.Ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    // The second ring's copy of the shared edge is off by less than the tolerance.
    loader.Ring({{10.004, 0}, {10, 10.003}, {20, 10}, {20, 0}, {10.004, 0}});

    // The rings have 4 distinct corners each, 8 in all, and 2 of them are shared, which leaves 6.
    ASSERT_EQ(s.Punkte.ArrayGr(), 6);
    // Suche gives an index above 0 when it finds the point. A missing point yields 0, so the count
    // check fails as well.
    auto zaehler = [&](double x, double y) {
        const int32_t i = s.Punkte.Suche(x, y);
        EXPECT_GT(i, 0) << x << "," << y;
        return i > 0 ? s.Punkte.GetPunkt(i).Zaehler : 0u;
    };
    EXPECT_EQ(zaehler(0, 0), 1u); // the closing vertex is not a second use
    EXPECT_EQ(zaehler(0, 10), 1u);
    EXPECT_EQ(zaehler(10, 10), 2u);
    EXPECT_EQ(zaehler(10, 0), 2u);
    EXPECT_EQ(zaehler(20, 0), 1u);

    // Both rings are closed over the shared points; the shared edge is one segment used twice.
    EXPECT_EQ(s.Flaeche(2).front(), (Punkt{10, 0}));
    // The rings have 4 edges each, 8 in all, and the shared edge is stored once, which leaves 7.
    ASSERT_EQ(s.Vektoren.ArrayGr(), 7);
    // The shared segment may be stored in either direction, so both orders are looked up.
    int32_t kante = s.Vektoren.SucheUnd(s.Punkte.Suche(10, 0), s.Punkte.Suche(10, 10));
    if (kante < 1) kante = s.Vektoren.SucheUnd(s.Punkte.Suche(10, 10), s.Punkte.Suche(10, 0));
    ASSERT_GT(kante, 0);
    EXPECT_EQ(s.Vektoren.GetVektor(kante).Zaehler, 2);
}

// Ring 1 sits apart so that the outer ring has index 2 and the holes are not numbered 1 and 2.
TEST(LoaderStruktur, HolesChainToTheirOuterRingAndReduceItsArea) {
    TestStores s;
    RingLoader loader;
    loader.Attach(s.Speicher);
    loader.Ring({{500, 500}, {500, 510}, {510, 510}, {510, 500}, {500, 500}}); // unrelated part 1
    loader.Ring({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});             // outer ring 2
    loader.Ring({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}, true);     // hole 3
    TPolyArrayPoly aussen = s.Flaechen.GetPoly(2);
    EXPECT_EQ(aussen.LochIndex, 3);
    // The area is 100 * 100 minus the 10 * 10 hole, which is 9900.
    EXPECT_DOUBLE_EQ(aussen.Flaeche, 10000.0 - 100.0);
    EXPECT_EQ(s.Flaechen.GetPoly(3).MutterIndex, 2);
    EXPECT_EQ(s.Flaechen.GetPoly(3).LochIndex, cLetztesLoch);

    loader.Ring({{30, 30}, {50, 30}, {50, 50}, {30, 50}, {30, 30}}, true); // hole 4
    aussen = s.Flaechen.GetPoly(2);
    EXPECT_EQ(aussen.LochIndex, 3);
    // The second hole takes off a further 20 * 20, which leaves 9500.
    EXPECT_DOUBLE_EQ(aussen.Flaeche, 10000.0 - 100.0 - 400.0);
    // The first hole now points to the next hole with a negative index, and only the newest hole
    // holds cLetztesLoch.
    EXPECT_EQ(s.Flaechen.GetPoly(3).LochIndex, -4);
    EXPECT_EQ(s.Flaechen.GetPoly(4).MutterIndex, 2);
    EXPECT_EQ(s.Flaechen.GetPoly(4).LochIndex, cLetztesLoch);
    // A part with no holes keeps LochIndex 0.
    EXPECT_EQ(s.Flaechen.GetPoly(1).LochIndex, 0);
}

// Each case loads a fixed outer ring as part 1, then ring 2 with the given orientation, flags and
// hole setting. The case then checks the direction ring 2 is stored in and whether it ends as a
// hole.
TEST(LoaderStruktur, RingOrientationFollowsCheckDrehungAndCheckHole) {
    struct Fall {
        const char* name;
        bool gegenUhrzeiger; // orientation as given
        bool loch;
        bool checkHole;
        bool checkDrehung;
        bool gespeichertGegenUhrzeiger;
        int32_t lochIndex;
    };
    const Fall faelle[] = {
        {"outer ccw is turned", true, false, false, true, false, 0},
        {"outer cw stays", false, false, false, true, false, 0},
        {"hole cw is turned", false, true, false, true, true, cLetztesLoch},
        {"hole ccw stays", true, true, false, true, true, cLetztesLoch},
        {"without CheckDrehung nothing turns", true, false, false, false, true, 0},
        {"CheckHole: ccw ring is a hole, not turned", true, false, true, true, true, cLetztesLoch},
        {"CheckHole: cw ring stays outer", false, false, true, true, false, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TestStores s;
        RingLoader loader;
        loader.Attach(s.Speicher);
        // This ring is loaded before the flags are set, so it goes in with the loader's defaults.
        loader.Ring({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
        loader.SetCheckHole(f.checkHole);
        loader.SetCheckDrehung(f.checkDrehung);
        if (f.gegenUhrzeiger)
            loader.Ring({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}, f.loch);
        else
            loader.Ring({{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}}, f.loch);
        const TPolyArrayPoly p = s.Flaechen.GetPoly(2);
        // BerechneFlaecheDrehung is asked for the signed area. A positive result is read as
        // counterclockwise.
        EXPECT_EQ(s.Flaechen.BerechneFlaecheDrehung(p.Anfang, p.Ende, true) > 0.0,
                  f.gespeichertGegenUhrzeiger);
        EXPECT_EQ(p.LochIndex, f.lochIndex);
        // The stored area is 100 and positive whatever way the ring turns.
        EXPECT_DOUBLE_EQ(p.Flaeche, 100.0);
    }
}

// Tolerance 1e-6. Each case must produce no arc record and no arc flag, only its end vertices, and
// a zero arc index on every vertex.
TEST(LoaderStruktur, DegenerateArcsGetNoArcRecordAndNoVerticesInBetween) {
    struct Fall {
        const char* name;
        double radius;
        Punkt p1, p2;
        int32_t vertices;
    };
    const Fall faelle[] = {
        {"radius equal to the tolerance", 0.001, {0, 0}, {0.0015, 0}, 2},
        {"radius below a quarter of the tolerance", 0.0002, {0, 0}, {0.0003, 0}, 2},
        {"coincident ends", 5.0, {5, 0}, {5, 0}, 1},
        {"radius zero", 0.0, {0, 0}, {1, 0}, 2},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TestStores s(1e-6);
        RingLoader loader;
        loader.Attach(s.Speicher);
        loader.Bogen({f.radius, f.p1.Rechts, f.p1.Hoch + f.radius, false, 7, 1}, f.p1, f.p2);
        EXPECT_EQ(s.Boegen.NumItems(), 0);
        ASSERT_EQ(s.Linien.ArrayGr(), 1);
        const TPolylineArrayLinie l = s.Linien.GetLinie(1);
        EXPECT_FALSE(l.HatArc);
        // A degenerate arc gives 2 vertices for the plain chord, or 1 when both ends resolve to
        // the same point.
        EXPECT_EQ(l.Ende - l.Anfang + 1, f.vertices);
        for (int32_t k = l.Anfang; k <= l.Ende; ++k) EXPECT_EQ(s.Linien.GetPunktTab(k).BogenIndex, 0);
    }
}

// A half circle of radius 10 from (10, 0) to (-10, 0), run once in each direction.
TEST(LoaderStruktur, ArcIsDensifiedWithinHalfTheTolerance) {
    for (int8_t richtung : {int8_t(1), int8_t(-1)}) {
        SCOPED_TRACE(int(richtung));
        TestStores s(0.0001);
        RingLoader loader;
        loader.Attach(s.Speicher);
        // A spare byte that is not 0 is cleared on the way in.
        loader.Bogen({10.0, 0.0, 0.0, false, 9, richtung}, {10, 0}, {-10, 0});
        ASSERT_EQ(s.Boegen.NumItems(), 1);
        EXPECT_EQ(s.Boegen.Item<TBogenEintrag>(1).Reserve, 0);
        const TPolylineArrayLinie l = s.Linien.GetLinie(1);
        EXPECT_TRUE(l.HatArc);
        // Step 2 * acos(1 - 0.0005 / 10) = 1.1459 degrees: 157 vertices in between.
        ASSERT_EQ(l.Ende - l.Anfang + 1, 159);
        const std::vector<Punkt> punkte = s.Linie(1);
        // Every vertex except the last carries the arc's index 1.
        for (int32_t k = l.Anfang; k < l.Ende; ++k) EXPECT_EQ(s.Linien.GetPunktTab(k).BogenIndex, 1);
        EXPECT_EQ(s.Linien.GetPunktTab(l.Ende).BogenIndex, 0);
        // The 158 steps over the half circle are all equal.
        const double schritt = 180.0 / 158.0;
        for (std::size_t i = 0; i < punkte.size(); ++i) {
            const double winkel = static_cast<double>(i) * schritt;
            EXPECT_NEAR(Abstand(punkte[i], {0, 0}), 10.0, 1e-9);
            // Direction 1 runs from 0 up through 90 to 180 degrees, and direction -1 runs from 360
            // down through 270 to 180. fmod turns the starting 360 into 0.
            EXPECT_NEAR(Richtungswinkel({0, 0}, punkte[i]),
                        richtung > 0 ? winkel : std::fmod(360.0 - winkel, 360.0), 1e-9);
        }
        // The chord between neighbours stays within half the tolerance of the arc.
        const double sagitta = 10.0 * (1.0 - CosGrad(schritt / 2.0));
        EXPECT_LE(sagitta, 0.0005);
        // Vertex 79 lies at about 90 degrees, above the axis only for direction 1.
        EXPECT_EQ(punkte[79].Hoch > 0.0, richtung > 0);
    }
}

// A radius of 1e12 would need a huge number of steps, but the vertex count stays at
// cMaxBogenAbschnitte + 1 or below.
TEST(LoaderStruktur, HugeArcRadiusIsDensifiedInBoundedSteps) {
    TestStores s;
    RingLoader loader;
    loader.Attach(s.Speicher);
    loader.Bogen({1e12, 0.0, 0.0, false, 0, 1}, {1e12, 0}, {-1e12, 0});
    const TPolylineArrayLinie l = s.Linien.GetLinie(1);
    EXPECT_LE(l.Ende - l.Anfang + 1, cMaxBogenAbschnitte + 1);
}

TEST(LoaderStruktur, TheArcsOfOneGeometryShareABudgetOfVertices) {
    TestStores s;
    RingLoader loader;
    loader.Attach(s.Speicher);
    // Half circles of radius 1e6 would each take cMaxBogenAbschnitte - 1 vertices between
    // their ends; 70 of them together more than the budget.
    constexpr double r = 1e6;
    constexpr int32_t boegen = 70;
    const auto halbkreis = [&](int32_t i) {
        // The half circles lie side by side; arc i runs from x = 2ri to 2r(i + 1), with its centre
        // at x + r.
        const double x = 2.0 * r * i;
        loader.Bogen({r, x + r, 0.0, false, 0, 1}, {x, 0}, {x + 2.0 * r, 0});
    };
    int32_t zwischen = 0;
    for (int32_t i = 0; i < boegen; ++i) {
        halbkreis(i);
        const TPolylineArrayLinie l = s.Linien.GetLinie(i + 1);
        // Ende - Anfang - 1 counts only the vertices strictly between the two ends.
        zwischen += l.Ende - l.Anfang - 1;
        // Every arc keeps its record and its ends, however many vertices it got.
        EXPECT_EQ(s.Linie(i + 1).front(), (Punkt{2.0 * r * i, 0}));
        EXPECT_EQ(s.Linie(i + 1).back(), (Punkt{2.0 * r * (i + 1), 0}));
    }
    EXPECT_EQ(s.Boegen.NumItems(), boegen);
    // The first arc still gets the full step cap.
    EXPECT_EQ(s.Linien.GetLinie(1).Ende - s.Linien.GetLinie(1).Anfang - 1, cMaxBogenAbschnitte - 1);
    // The sum equals the budget exactly, so the budget is used up but never overrun.
    EXPECT_EQ(zwischen, kBogenZwischenpunkteJeGeometrie);
    // The last arcs got none; the next geometry has the whole budget again.
    EXPECT_EQ(s.Linien.GetLinie(boegen).Ende - s.Linien.GetLinie(boegen).Anfang, 1);
    loader.NaechsteGeometrie();
    halbkreis(boegen);
    EXPECT_EQ(s.Linien.GetLinie(boegen + 1).Ende - s.Linien.GetLinie(boegen + 1).Anfang - 1,
              cMaxBogenAbschnitte - 1);
}

TEST(LoaderStruktur, SnappedPointsAreMarkedOnlyBeyondTheLimit) {
    struct Fall {
        double dx;
        bool markiert;
    };
    // An offset of 0 is an exact hit. 0.000005 snaps but stays under the marking limit, and 0.005
    // snaps within the 0.01 tolerance and is marked.
    for (const Fall f : {Fall{0.0, false}, Fall{0.000005, false}, Fall{0.005, true}}) {
        SCOPED_TRACE(f.dx);
        TestStores s(0.01);
        RingLoader loader;
        loader.Attach(s.Speicher);
        loader.SetCheckPunktSnap(true);
        double x = 1.0, y = 2.0;
        // -1 means a new point was stored. A point that is found again returns its index instead.
        EXPECT_EQ(loader.InsertPunkt(x, y, 0.0, 0.0), -1);
        x = 1.0 + f.dx;
        y = 2.0;
        EXPECT_EQ(loader.InsertPunkt(x, y, 0.0, 0.0), 1);
        EXPECT_EQ(x, 1.0); // the stored point's coordinates come back
        const TPunktArrayPunkt p = s.Punkte.GetPunkt(1);
        EXPECT_EQ(p.Zaehler, 2u);
        // Bit 0 of StrukturBits is the snap mark.
        EXPECT_EQ((p.StrukturBits & 1) != 0, f.markiert);
        EXPECT_EQ(s.Punkte.DidSnap(), f.dx > 0.0); // the store's own flag: any snap
    }
}

// A point found again keeps the height it was stored with, unless the loader is told that
// the vertex finding it is the one written: then that vertex's height, snapped or exact.
TEST(LoaderStruktur, AFoundPointTakesTheHeightOfTheVertexOnlyWhenAsked) {
    // Loads the same point three times, once exactly and twice within the tolerance, with and
    // without SetFoundPointTakesZ.
    for (const bool nimmZ : {false, true}) {
        SCOPED_TRACE(nimmZ);
        TestStores s(0.01);
        RingLoader loader;
        loader.Attach(s.Speicher);
        double x = 1.0, y = 2.0;
        loader.InsertPunkt(x, y, 100.0, 0.0);
        loader.SetFoundPointTakesZ(nimmZ);
        x = 1.004;
        // 1.004 lies within the 0.01 tolerance, so the stored point 1 is found.
        EXPECT_EQ(loader.InsertPunkt(x, y, 107.5, 0.0), 1);
        EXPECT_EQ(s.Punkte.GetPunkt(1).Z, nimmZ ? 107.5 : 100.0);
        EXPECT_EQ(s.Punkte.GetPunkt(1).Rechts, 1.0); // the stored position stays
        x = 1.0;
        // An exact hit also takes the new height, but only when asked.
        EXPECT_EQ(loader.InsertPunkt(x, y, 99.0, 0.0), 1);
        EXPECT_EQ(s.Punkte.GetPunkt(1).Z, nimmZ ? 99.0 : 100.0);
        // All three inserts resolve to one stored point.
        EXPECT_EQ(s.Punkte.ArrayGr(), 1);
    }
}

TEST(LoaderStruktur, PointsCarryTheLoadersUserFlagAndNoStoreMeansNoIndex) {
    TestStores s;
    RingLoader loader;
    double x = 3.0, y = 4.0;
    // No store is attached, so nothing is stored and the call returns -1.
    EXPECT_EQ(loader.InsertPunkt(x, y, 1.0, 2.0), -1);
    loader.Attach(s.Speicher);
    loader.SetUserFlag(42);
    EXPECT_EQ(loader.InsertPunkt(x, y, 1.0, 2.0), -1);
    const TPunktArrayPunkt p = s.Punkte.GetPunkt(1);
    EXPECT_EQ(p.UserFlag, 42);
    // The point is new and was never snapped, so its structure bits stay at 0.
    EXPECT_EQ(p.StrukturBits, 0);
    EXPECT_EQ(p.Z, 1.0);
    EXPECT_EQ(p.M, 2.0);
}

// Load, LoadCurrentRecord and LoadKey throw EAbstractError in the base, so each reader must
// provide its own.
TEST(LoaderStruktur, OperationsLeftToSubclassesRaise) {
    RingLoader loader;
    EXPECT_THROW(loader.Load(), EAbstractError);
    EXPECT_THROW(loader.LoadCurrentRecord(1), EAbstractError);
    EXPECT_THROW(loader.LoadKey(1), EAbstractError);
}

} // namespace
} // namespace qz
