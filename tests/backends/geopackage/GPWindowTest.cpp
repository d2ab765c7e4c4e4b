// The window test on geometries built here as GeoPackage values and read by the loader: a
// table of named cases (windows without area, geometries collapsed to a point, holes,
// boundaries), GEOS's answer for random geometries and windows on a grid, the box read from
// a plain value's bytes against the loader's (named values and changed bytes), and the exact
// orientation where rounding gives the wrong side.
#include "backends/geopackage/GPWindow.h"

#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "tests/backends/geopackage/GPValues.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qz {
namespace {

using test::Geo;
using test::kNaN;
using test::Line;
using test::Multi;
using test::Point;
using test::Polygon;

// A geometry read from its stored value into stores of its own.
class Loaded {
public:
    // Attach comes first so that the load writes into this object's own stores, and the window
    // geometry is built only after the load has filled them. A value the loader throws on makes
    // this constructor throw too, so a Loaded that exists always holds a geometry.
    explicit Loaded(const Geo& g) {
        loader_.Attach(stores_);
        loader_.LoadPGeomBuffer(test::Gpb(g.wkb), 0, 1);
        geometry_.emplace(stores_);
    }
    // Forwards to the geometry built in the constructor; geometry_ is always engaged here, since a
    // failed load never leaves a Loaded behind.
    bool Meets(int32_t op, const GPBox& w) const { return geometry_->Meets(op, w); }
    const TGPWindowGeometry& Geometry() const { return *geometry_; }

private:
    // Declared before loader_ and geometry_, so it is constructed before them and destroyed after
    // both of them, which are built around it.
    TGeometrieSpeicher stores_;
    TGPLoaderStruktur loader_;
    // Held in an optional so it can be constructed in the constructor's body, once the stores hold
    // the loaded geometry.
    std::optional<TGPWindowGeometry> geometry_;
};

// One named case: a geometry, a window, and the answers expected for the within operator, the
// intersects operator and every other operator.
struct WindowCase {
    const char* name;
    Geo geometry;
    // Written as XMin, YMin, XMax, YMax, as the cases and Window() use it; equal minimum and
    // maximum make a point or segment window.
    GPBox window;
    // envelope is the expected answer for any operator other than within and intersects, which the
    // test checks as an overlap of the geometry's box with the window.
    bool within, intersects, envelope;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// A closed counterclockwise ring whose last vertex repeats its first.
const test::Vertices kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
// A hole strictly inside kSquare, traversed clockwise.
const test::Vertices kHole = {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}};
// Four equal vertices: a ring of no area that collapses to the point (60, 60).
const test::Vertices kCollapsed = {{60, 60}, {60, 60}, {60, 60}, {60, 60}};

// A geometry without area can lie within a window without area, as the point on the point window
// does. An area never lies within a point or segment window. A point in a hole misses the area
// while still meeting its envelope.
const WindowCase kWindowCases[] = {
    // A point window: the click that identifies what lies under it.
    {"point_window_inside_an_area", Polygon({kSquare}), {5, 5, 5, 5}, false, true, true},
    {"point_window_on_an_edge", Polygon({kSquare}), {10, 5, 10, 5}, false, true, true},
    {"point_window_on_a_vertex", Polygon({kSquare}), {10, 10, 10, 10}, false, true, true},
    {"point_window_on_a_sloping_edge",
     Polygon({{{20, 20}, {30, 20}, {25, 30}, {20, 20}}}),
     {22.5, 25, 22.5, 25},
     false,
     true,
     true},
    {"point_window_in_a_hole", Polygon({kSquare, kHole}), {5, 5, 5, 5}, false, false, true},
    {"point_window_on_a_hole_edge", Polygon({kSquare, kHole}), {4, 5, 4, 5}, false, true, true},
    {"point_window_beside_an_area", Polygon({kSquare}), {10.5, 5, 10.5, 5}, false, false, false},
    {"point_window_on_a_line", Line({{40, 0}, {50, 10}}), {45, 5, 45, 5}, false, true, true},
    {"point_window_beside_a_line", Line({{40, 0}, {50, 10}}), {45, 5.5, 45, 5.5}, false, false, true},
    {"point_window_on_the_point", Point(5, 5), {5, 5, 5, 5}, true, true, true},
    // A window that is a segment.
    {"vertical_segment_window_across_a_line", Line({{40, 0}, {50, 10}}), {45, 0, 45, 20}, false, true, true},
    {"horizontal_segment_window_across_a_line", Line({{40, 0}, {50, 10}}), {41, 5, 49, 5}, false, true, true},
    {"segment_window_short_of_a_line", Line({{40, 0}, {50, 10}}), {45, 0, 45, 4.5}, false, false, true},
    {"segment_window_across_an_area", Polygon({kSquare}), {-5, 5, 15, 5}, false, true, true},
    {"segment_window_along_an_edge", Polygon({kSquare}), {0, 2, 0, 8}, false, true, true},
    {"line_inside_a_segment_window", Line({{0, 3}, {0, 5}}), {0, 2, 0, 8}, true, true, true},
    {"point_on_a_segment_windows_end", Point(0, 2), {0, 2, 0, 8}, false, true, true},
    // Geometries collapsed to one point.
    {"collapsed_polygon_in_a_box", Polygon({kCollapsed}), {59, 59, 61, 61}, true, true, true},
    {"collapsed_polygon_under_a_point_window", Polygon({kCollapsed}), {60, 60, 60, 60}, true, true, true},
    {"collapsed_polygon_in_a_box_around_the_world",
     Polygon({kCollapsed}),
     {-1e9, -1e9, 1e9, 1e9},
     true,
     true,
     true},
    {"collapsed_polygon_outside_a_box", Polygon({kCollapsed}), {0, 0, 1, 1}, false, false, false},
    {"line_of_one_vertex_in_a_box", Line({{3, 3}}), {0, 0, 10, 10}, true, true, true},
    // Windows with area.
    {"window_around_an_area", Polygon({kSquare}), {-1, -1, 11, 11}, true, true, true},
    {"area_equal_to_the_window", Polygon({kSquare}), {0, 0, 10, 10}, true, true, true},
    {"window_inside_an_area", Polygon({kSquare}), {2, 2, 3, 3}, false, true, true},
    {"window_inside_a_hole", Polygon({kSquare, kHole}), {4.5, 4.5, 5.5, 5.5}, false, false, true},
    {"window_over_a_hole_and_its_area", Polygon({kSquare, kHole}), {3, 3, 5, 5}, false, true, true},
    {"strip_across_an_area_without_a_vertex_in_it", Polygon({kSquare}), {-5, 4, 15, 6}, false, true, true},
    {"window_touching_an_area_at_a_corner", Polygon({kSquare}), {10, 10, 20, 20}, false, true, true},
    {"window_far_away", Polygon({kSquare}), {100, 100, 200, 200}, false, false, false},
    {"ring_left_open_closes_itself", Polygon({{{0, 0}, {10, 0}, {10, 10}}}), {6, 3, 6, 3}, false, true, true},
    {"second_polygon_holds_the_window",
     Multi(6, {Polygon({{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}),
               Polygon({{{20, 20}, {30, 20}, {30, 30}, {20, 20}}})}),
     {25, 21, 26, 22},
     false,
     true,
     true},
    // Lines against a window with area.
    {"line_crossing_without_a_vertex_inside", Line({{-5, 5}, {15, 6}}), {0, 0, 10, 10}, false, true, true},
    {"line_passing_a_corner", Line({{0, 11}, {11, 0}}), {0, 0, 5, 5}, false, false, true},
    {"line_through_a_corner", Line({{0, 10}, {10, 0}}), {0, 0, 5, 5}, false, true, true},
    {"line_along_an_edge", Line({{0, 0}, {10, 0}}), {0, 0, 10, 10}, false, true, true},
    {"closed_line_along_the_boundary", Line(kSquare), {0, 0, 10, 10}, false, true, true},
    {"line_from_a_corner_inwards", Line({{0, 0}, {5, 5}}), {0, 0, 10, 10}, true, true, true},
    {"line_whose_envelope_alone_meets", Line({{0, 0}, {100, 50}}), {10, 20, 20, 40}, false, false, true},
    // Points.
    {"point_on_a_corner", Point(0, 0), {0, 0, 10, 10}, false, true, true},
    {"point_inside", Point(5, 5), {0, 0, 10, 10}, true, true, true},
    {"multipoint_half_inside", Multi(4, {Point(5, 5), Point(50, 50)}), {0, 0, 10, 10}, false, true, true},
    {"collection_of_a_line_on_the_edge_and_a_point_inside",
     Multi(7, {Line({{0, 0}, {10, 0}}), Point(5, 5)}),
     {0, 0, 10, 10},
     true,
     true,
     true},
    // What meets nothing.
    {"point_empty", Point(kNaN, kNaN), {-1e9, -1e9, 1e9, 1e9}, false, false, false},
    {"window_with_its_minimum_above_its_maximum", Polygon({kSquare}), {5, 5, 4, 4}, false, false, false},
    {"window_of_no_number", Polygon({kSquare}), {kNaN, 0, 10, 10}, false, false, false},
};

// Parameterized over kWindowCases; PrintTo above makes failures show the case name instead of the
// raw bytes.
class GPWindowCaseTest : public ::testing::TestWithParam<WindowCase> {};

// Each case is loaded once and asked with three kinds of operator, so the within and intersects
// paths and the envelope fallback all see the same stored geometry.
TEST_P(GPWindowCaseTest, RelatesToTheWindowAsTheOperatorSays) {
    const WindowCase& c = GetParam();
    const Loaded g(c.geometry);
    EXPECT_EQ(g.Meets(cGPWindowWithin, c.window), c.within) << "within";
    EXPECT_EQ(g.Meets(cGPWindowIntersects, c.window), c.intersects) << "intersects";
    // These operator values are taken to be neither cGPWindowWithin nor cGPWindowIntersects; each
    // must fall back to the envelope test, negative values included.
    for (const int32_t op : {0, 2, 5, -7})
        EXPECT_EQ(g.Meets(op, c.window), c.envelope) << "envelope, operator " << op;
}

// Test names come from the case names, which hold only letters and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, GPWindowCaseTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The box is that of the coordinates, never the envelope the header claims.
TEST(GPWindowGeometryTest, BoxIsThatOfTheVerticesNotOfTheHeader) {
    // Header envelope in the order minx, maxx, miny, maxy: 0 to 10 on both axes, far from the
    // line's coordinates.
    const double lying[4] = {0, 10, 0, 10};
    TGeometrieSpeicher stores;
    TGPLoaderStruktur loader;
    loader.Attach(stores);
    // Gpb sets the envelope flag and writes the four lying doubles between the header and the WKB.
    loader.LoadPGeomBuffer(test::Gpb(Line({{1000, 340000}, {1010, 340005}}).wkb, lying), 0, 1);
    // Built straight from the stores, with no Loaded wrapper, so the box seen is what the stores
    // hold after this load.
    const TGPWindowGeometry g(stores);
    // Box() may give nothing, so it is checked before being dereferenced.
    ASSERT_TRUE(g.Box());
    EXPECT_EQ(g.Box()->XMin, 1000);
    EXPECT_EQ(g.Box()->XMax, 1010);
    EXPECT_EQ(g.Box()->YMin, 340000);
    EXPECT_EQ(g.Box()->YMax, 340005);
    // This window covers the header's envelope with room to spare; it must miss, because the box
    // comes from the vertices at about (1000, 340000).
    EXPECT_FALSE(g.Meets(cGPWindowIntersects, {-1, -1, 11, 11}));
}

// Coordinates where the orientation would overflow or lose its last bits are decided by
// comparisons alone, or meet no window.
TEST(GPWindowGeometryTest, CoordinatesBeyondTheExactRangeAreDecidedByComparisonsOnly) {
    // Near 1e300 the products of an orientation determinant overflow to infinity.
    const Loaded far(Line({{-1e300, 5}, {1e300, 5}}));
    // The window's box holds the whole line box, so comparisons alone show the line meets it.
    EXPECT_TRUE(far.Meets(cGPWindowIntersects, {-2e300, 0, 2e300, 10})) << "its box lies inside";
    // The line at y = 5 passes through this window, yet only a crossing test could show it. The
    // expected answer is false: such coordinates meet no window that comparisons cannot decide.
    EXPECT_FALSE(far.Meets(cGPWindowIntersects, {0, 0, 10, 10})) << "only a crossing would tell";
    // Operator 2 is one of the envelope operators of the case table; box overlap needs no
    // determinant, so it still answers true.
    EXPECT_TRUE(far.Meets(2, {0, 0, 10, 10})) << "the envelopes overlap";
    // A coordinate of 1e-300 beside 1 loses its bits in the determinant's differences.
    const Loaded tiny(Line({{-1e-300, 5}, {1, 5}}));
    // The vertex (1, 5) lies on the window's edge x = 1, which counts as inside.
    EXPECT_TRUE(tiny.Meets(cGPWindowIntersects, {0.5, 0, 1, 10})) << "a vertex lies inside";
    // No vertex lies in 0.5 to 0.6, so only a crossing would decide, and the line meets nothing.
    EXPECT_FALSE(tiny.Meets(cGPWindowIntersects, {0.5, 0, 0.6, 10})) << "only a crossing would tell";
}

// ---- GEOS as the oracle ----

struct Geos {
    // One thread-safe GEOS context for the object's life, released in the destructor.
    Geos() : context(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(context); }
    // A fresh reader each call. GEOS returns null on text it cannot parse, and the caller owns the
    // result and frees it with GEOSGeom_destroy_r.
    GEOSGeometry* Read(const std::string& wkt) const {
        GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
        GEOSGeometry* g = GEOSWKTReader_read_r(context, reader, wkt.c_str());
        GEOSWKTReader_destroy_r(context, reader);
        return g;
    }
    GEOSContextHandle_t context;
};

// The window as GEOS takes it: a polygon, or the segment or point it collapsed to.
std::string WindowWkt(const GPBox& w) {
    using test::Num;
    // Both extents zero: the window is the single point at its minimum corner.
    if (w.XMin == w.XMax && w.YMin == w.YMax) return "POINT(" + Num(w.XMin) + " " + Num(w.YMin) + ")";
    // One extent zero: the segment from the minimum corner to the maximum corner, e.g. {45, 0, 45,
    // 20} gives LINESTRING(45 0,45 20).
    if (w.XMin == w.XMax || w.YMin == w.YMax)
        return "LINESTRING(" + Num(w.XMin) + " " + Num(w.YMin) + "," + Num(w.XMax) + " " + Num(w.YMax) + ")";
    // A closed counterclockwise ring from the minimum corner. It is valid only when each minimum
    // lies below its maximum, which Window() ensures by sorting.
    return "POLYGON((" + Num(w.XMin) + " " + Num(w.YMin) + "," + Num(w.XMax) + " " + Num(w.YMin) + "," +
           Num(w.XMax) + " " + Num(w.YMax) + "," + Num(w.XMin) + " " + Num(w.YMax) + "," + Num(w.XMin) + " " +
           Num(w.YMin) + "))";
}

// Valid geometries on a grid of half units: points, lines that may cross themselves,
// triangles, rectangles with a hole, and multi-geometries of them.
class RandomGeometries {
public:
    // A fixed seed makes every run draw the same geometries and windows, so a disagreement can be
    // reproduced.
    explicit RandomGeometries(uint32_t seed) : engine_(seed) {}

    // An integer 0 to 16 halved gives 0 to 8 in steps of 0.5. Each value is exact in binary, so
    // %.17g writes the same coordinate into the WKT that F64 writes into the WKB.
    double C() { return std::uniform_int_distribution<int>(0, 16)(engine_) * 0.5; }

    // The coordinates are sorted so that each minimum is at most its maximum; equal draws yield
    // point or segment windows.
    GPBox Window() {
        double x0 = C(), x1 = C(), y0 = C(), y1 = C();
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        return {x0, y0, x1, y1};
    }

    // Seven kinds, each drawn with the same chance.
    Geo Next() {
        switch (std::uniform_int_distribution<int>(0, 6)(engine_)) {
        case 0: return Point(C(), C());
        case 1: return Multi(4, {Point(C(), C()), Point(C(), C()), Point(C(), C())});
        case 2: return LineString();
        case 3: return Multi(5, {LineString(), LineString()});
        case 4: return Triangle();
        case 5: return RectangleWithHole();
        // The rectangle lies at X 10 to 12 and every triangle within 0 to 8, so the two never
        // touch and the multipolygon stays valid.
        default: return Multi(6, {Triangle(), Rectangle(10, 12)});
        }
    }

private:
    // Holds 2 to 5 vertices: n is 1 to 4 and the loop stops at n + 1. A draw equal to the previous
    // vertex is skipped, so no segment has zero length, though the line may cross itself.
    Geo LineString() {
        test::Vertices v{{C(), C()}};
        const int n = std::uniform_int_distribution<int>(1, 4)(engine_);
        while (static_cast<int>(v.size()) <= n) {
            const std::pair<double, double> p{C(), C()};
            if (p != v.back()) v.push_back(p);
        }
        return Line(v);
    }
    // Redraws until the cross product of AB and AC is nonzero, so the three corners are never
    // collinear; either orientation is kept.
    Geo Triangle() {
        for (;;) {
            const double ax = C(), ay = C(), bx = C(), by = C(), cx = C(), cy = C();
            if ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax) != 0)
                return Polygon({{{ax, ay}, {bx, by}, {cx, cy}, {ax, ay}}});
        }
    }
    // A rectangle between From and To in X: right of every triangle, whose X lie in 0 to 8.
    Geo Rectangle(double from, double to) {
        // y0 is 0 to 8 and the height a fixed 1.5.
        const double y0 = C(), y1 = y0 + 1.5;
        return Polygon({{{from, y0}, {to, y0}, {to, y1}, {from, y1}, {from, y0}}});
    }
    // x0 and y0 run 0 to 4 and the side w runs 3 to 6. The unit hole from (x0 + 1, y0 + 1) to (x0
    // + 2, y0 + 2) therefore keeps at least 1 from every edge, so it lies strictly inside.
    Geo RectangleWithHole() {
        const double x0 = std::uniform_int_distribution<int>(0, 8)(engine_) * 0.5;
        const double y0 = std::uniform_int_distribution<int>(0, 8)(engine_) * 0.5;
        const double w = 3.0 + std::uniform_int_distribution<int>(0, 6)(engine_) * 0.5;
        return Polygon(
            {{{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + w}, {x0, y0 + w}, {x0, y0}},
             {{x0 + 1, y0 + 1}, {x0 + 1, y0 + 2}, {x0 + 2, y0 + 2}, {x0 + 2, y0 + 1}, {x0 + 1, y0 + 1}}});
    }

    std::mt19937 engine_;
};

// Intersects and within as GEOS answers them, for every pair of a random geometry and a
// random window (a third of them without area).
TEST(GPWindowGeosTest, AnswersAsGEOSOnRandomGeometriesAndWindows) {
    // Every geometry below is read twice: by GEOS from its WKT, and by the loader from its WKB.
    const Geos geos;
    RandomGeometries random(20240611);
    int disagreements = 0;
    // Stops after 10 disagreements, so a broken build reports a few examples and not thousands.
    for (int i = 0; i < 20000 && disagreements < 10; ++i) {
        const Geo g = random.Next();
        const GPBox w = random.Window();
        GEOSGeometry* a = geos.Read(g.wkt);
        GEOSGeometry* b = geos.Read(WindowWkt(w));
        ASSERT_TRUE(a && b) << g.wkt;
        // GEOS returns 2 on an error; comparing with 1 counts an error as false.
        const bool intersects = GEOSIntersects_r(geos.context, a, b) == 1;
        const bool within = GEOSWithin_r(geos.context, a, b) == 1;
        // Freed before the comparison, so a disagreement does not leave GEOS objects behind.
        GEOSGeom_destroy_r(geos.context, a);
        GEOSGeom_destroy_r(geos.context, b);
        // The same Geo yields both readings, so both see identical coordinates.
        const Loaded ours(g);
        const bool ourIntersects = ours.Meets(cGPWindowIntersects, w);
        const bool ourWithin = ours.Meets(cGPWindowWithin, w);
        if (ourIntersects != intersects || ourWithin != within) {
            ++disagreements;
            ADD_FAILURE() << g.wkt << " and " << WindowWkt(w) << ": intersects " << ourIntersects << " (GEOS "
                          << intersects << "), within " << ourWithin << " (GEOS " << within << ")";
        }
    }
}

// ---- the box of a plain value, read without the stores ----

// The box the SQL functions' loader gives a value (orientation of rings unchecked, as there):
// none when it refuses the value, finds it empty or stores no point.
class LoaderBox {
public:
    // A single loader is reused for every value, attached once. SetCheckDrehung(false) turns the
    // ring orientation check off, as for the SQL functions' loader.
    LoaderBox() {
        loader_.Attach(stores_);
        loader_.SetCheckDrehung(false);
    }
    std::optional<GPBox> Of(const std::string& value) {
        // Cleared first because the stores outlive each call; a previous value's points would
        // otherwise widen this box.
        stores_.Clear();
        try {
            // A thrown exception means the loader refuses the value, which counts as no box.
            loader_.LoadPGeomBuffer(value, 0, 1);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // An empty value has no box even when it loaded without error.
        if (loader_.IstLeer()) return std::nullopt;
        // Box() can itself give nothing when the stores hold no point.
        return TGPWindowGeometry(stores_).Box();
    }
    // As the window function answers after loading: a value the loader refuses meets nothing.
    bool Meets(const std::string& value, int32_t op, const GPBox& window) {
        // Cleared for the same reason as in Of.
        stores_.Clear();
        try {
            loader_.LoadPGeomBuffer(value, 0, 1);
        } catch (const std::exception&) {
            return false;
        }
        // An empty value meets no window, so no geometry is built for it.
        return !loader_.IstLeer() && TGPWindowGeometry(stores_).Meets(op, window);
    }

private:
    TGeometrieSpeicher stores_;
    TGPLoaderStruktur loader_;
};

// Exact comparison, since both boxes must come from the same stored doubles; a NaN coordinate
// never compares equal.
bool SameBox(const GPBox& a, const GPBox& b) {
    return a.XMin == b.XMin && a.YMin == b.YMin && a.XMax == b.XMax && a.YMax == b.YMax;
}

// Reverses the little-endian bytes of U32, giving the big-endian word a WKB order byte of 0
// announces.
std::string U32BigEndian(uint32_t v) {
    std::string out = test::U32(v);
    return {out.rbegin(), out.rend()};
}

// The big-endian double, made the same way from F64.
std::string F64BigEndian(double v) {
    std::string out = test::F64(v);
    return {out.rbegin(), out.rend()};
}

// A stored value with the header's envelope of Code (zeros, never read) before the WKB.
std::string WithEnvelopeCode(int code, const std::string& wkb) {
    // Built by hand because Gpb writes only no envelope or an XY one.
    std::string out = "GP";
    out += '\0';
    // The envelope code sits in bits 1 to 3 of the flags above the little-endian bit; shift binds
    // tighter than |, so code 2 gives 0x05.
    out += static_cast<char>(0x01 | code << 1);
    // The envelope takes as many zero doubles as GPEnvelopeDoubles names for the code.
    out += test::U32(31256) + std::string(8 * static_cast<std::size_t>(GPEnvelopeDoubles(code)), '\0');
    return out + wkb;
}

struct PlainCase {
    const char* name;
    std::string value;
    // When false, GPPlainValueBox must give nothing and the value is left to the loader.
    bool plain; // the box is read without the stores
};

void PrintTo(const PlainCase& c, std::ostream* os) {
    *os << c.name;
}

// The first group must have a box read from the bytes alone that equals the loader's box. The
// second group must have none.
std::vector<PlainCase> PlainCases() {
    using test::F64;
    using test::Gpb;
    using test::U32;
    using test::WkbHeader;
    const double lying[4] = {0, 10, 0, 10};
    const Geo square = Polygon({kSquare, kHole});
    // The square with its hole, copied with its order byte set to 2; the rest of the bytes stay
    // little-endian.
    std::string orderByte2 = square.wkb;
    orderByte2[0] = '\x02';
    std::vector<PlainCase> cases = {
        {"point", Gpb(Point(3, -4).wkb), true},
        {"line", Gpb(Line({{1, 2}, {-3, 7}, {5, 5}}).wkb), true},
        {"polygon_with_hole", Gpb(square.wkb), true},
        {"multipoint", Gpb(Multi(4, {Point(1, 1), Point(-2, 9)}).wkb), true},
        {"multilinestring", Gpb(Multi(5, {Line({{0, 0}, {1, 1}}), Line({{7, -7}, {8, 8}})}).wkb), true},
        {"multipolygon", Gpb(Multi(6, {Polygon({kSquare}), Polygon({kCollapsed})}).wkb), true},
        {"collection_of_each_kind",
         Gpb(Multi(7, {Point(-5, 5), Line({{0, 0}, {3, 3}}), Multi(6, {Polygon({kSquare})})}).wkb), true},
        {"big_endian_polygon",
         Gpb(std::string(1, '\0') + U32BigEndian(3) + U32BigEndian(1) + U32BigEndian(4) + F64BigEndian(1) +
             F64BigEndian(2) + F64BigEndian(6) + F64BigEndian(2) + F64BigEndian(6) + F64BigEndian(9) +
             F64BigEndian(1) + F64BigEndian(2)),
         true},
        {"order_byte_2_read_as_little_endian", Gpb(orderByte2), true},
        {"point_z", Gpb(WkbHeader(1001) + F64(1) + F64(2) + F64(-1e300)), true},
        {"line_m", Gpb(WkbHeader(2002) + U32(2) + F64(1) + F64(2) + F64(9) + F64(3) + F64(4) + F64(9)), true},
        {"point_zm", Gpb(WkbHeader(3001) + F64(1) + F64(2) + F64(3) + F64(4)), true},
        {"extended_z_flag", Gpb(WkbHeader(0x80000001u) + F64(1) + F64(2) + F64(3)), true},
        {"extended_srid", Gpb(WkbHeader(0x20000001u) + U32(4326) + F64(1) + F64(2)), true},
        {"header_envelope_lies", Gpb(Line({{1000, 340000}, {1010, 340005}}).wkb, lying), true},
        {"header_with_xyz_envelope", WithEnvelopeCode(2, Point(1, 2).wkb), true},
        {"header_with_xyzm_envelope", WithEnvelopeCode(4, Point(1, 2).wkb), true},
        {"bytes_after_the_geometry", Gpb(Point(1, 2).wkb + "trailing"), true},
        {"multipoint_with_an_empty_point", Gpb(Multi(4, {Point(kNaN, kNaN), Point(4, 4)}).wkb), true},
        {"nested_32_deep", Gpb(test::NestedCollections(31)), true},
        {"line_of_one_point", Gpb(Line({{4, 4}}).wkb), true},
        {"polygon_with_a_ring_of_no_points_and_one", Gpb(WkbHeader(3) + U32(2) + U32(0) + U32(1) + F64(1) + F64(1)),
         true},
        // Left to the loader: empty values, kinds it reads into arcs, and whatever it refuses.
        {"point_empty", Gpb(Point(kNaN, kNaN).wkb), false},
        {"empty_flag", Gpb(Point(1, 1).wkb, nullptr, true), false},
        {"multipolygon_of_no_members", Gpb(Multi(6, {}).wkb), false},
        {"line_of_no_points", Gpb(Line({}).wkb), false},
        {"point_with_one_coordinate_no_number", Gpb(Point(kNaN, 1).wkb), false},
        {"circular_string", Gpb(WkbHeader(8) + U32(3) + F64(0) + F64(0) + F64(1) + F64(1) + F64(2) + F64(0)), false},
        {"collection_with_a_circular_string",
         Gpb(WkbHeader(7) + U32(2) + Point(1, 1).wkb + WkbHeader(8) + U32(3) + F64(0) + F64(0) + F64(1) + F64(1) +
             F64(2) + F64(0)),
         false},
        {"compound_curve", Gpb(WkbHeader(9) + U32(1) + Line({{0, 0}, {1, 1}}).wkb), false},
        {"curve_polygon", Gpb(WkbHeader(10) + U32(1) + Line({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).wkb), false},
        {"multipoint_holding_a_line", Gpb(Multi(4, {Line({{0, 0}, {1, 1}})}).wkb), false},
        {"box_flag", Gpb(WkbHeader(0x10000001u) + F64(1) + F64(2)), false},
        {"type_4001", Gpb(WkbHeader(4001) + F64(1) + F64(2) + F64(3) + F64(4) + F64(5)), false},
        {"triangle", Gpb(WkbHeader(17) + U32(1) + U32(4) + F64(0) + F64(0) + F64(1) + F64(0) + F64(0) + F64(1) +
                         F64(0) + F64(0)),
         false},
        {"nested_33_deep", Gpb(test::NestedCollections(32)), false},
        {"envelope_code_5", WithEnvelopeCode(5, Point(1, 2).wkb), false},
        {"version_1", [] {
             // Gpb writes version byte 0 at offset 2; this copy claims version 1.
             std::string v = test::Gpb(Point(1, 2).wkb);
             v[2] = 1;
             return v;
         }(),
         false},
        {"header_only", Gpb(""), false},
    };
    // Every hostile value joins the second group: none may get a box from its bytes.
    for (test::HostileValue& h : test::HostileValues()) cases.push_back({h.name, std::move(h.bytes), false});
    return cases;
}

class GPPlainValueBoxTest : public ::testing::TestWithParam<PlainCase> {};

// Read without the stores, a value has the box the loader gives it, or none where it is left
// to the loader.
TEST_P(GPPlainValueBoxTest, IsTheBoxOfTheLoadedValueOrNone) {
    // Each case makes two independent readings of the same bytes.
    const PlainCase& c = GetParam();
    const std::optional<GPBox> plain = GPPlainValueBox(c.value);
    // A box must exist exactly for the cases marked plain, neither more nor fewer.
    ASSERT_EQ(plain.has_value(), c.plain);
    if (!plain) return;
    // A fresh loader for each case.
    LoaderBox loaded;
    const std::optional<GPBox> box = loaded.Of(c.value);
    ASSERT_TRUE(box) << "the loader does not read it";
    // Printed on failure: the box read from the bytes.
    EXPECT_TRUE(SameBox(*plain, *box))
        << plain->XMin << " " << plain->YMin << " " << plain->XMax << " " << plain->YMax;
}

INSTANTIATE_TEST_SUITE_P(Values, GPPlainValueBoxTest, ::testing::ValuesIn(PlainCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Values cut short, with bytes changed and counts or type words overwritten: whatever has a
// box read without the stores, the loader reads whole into that box.
TEST(GPPlainValueBoxTest, ChangedValuesHaveABoxOnlyWhereTheLoaderReadsThem) {
    // Only values with a box of their own are mutated, so each mutation starts from bytes both
    // readers agree on.
    std::vector<std::string> seeds;
    for (const PlainCase& c : PlainCases())
        if (c.plain) seeds.push_back(c.value);
    std::mt19937 engine(20261214);
    // A uniform index below n; n must be positive, which holds because every seed is non-empty.
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    };
    LoaderBox loaded;
    int boxes = 0, failures = 0;
    for (int i = 0; i < 30000 && failures < 10; ++i) {
        std::string v = seeds[below(seeds.size())];
        // Three mutations: cut to a shorter length; overwrite one byte; or overwrite four bytes
        // with a small count 0 to 39, or one time in eight with any 32-bit word.
        switch (below(3)) {
        case 0: v.resize(below(v.size())); break;
        case 1: v[below(v.size())] = static_cast<char>(below(256)); break;
        default:
            if (v.size() >= 4) {
                const std::string word =
                    test::U32(static_cast<uint32_t>(below(8) == 0 ? engine() : below(40)));
                // The start runs 0 to size minus 4, so the four-byte word always fits inside the
                // value.
                v.replace(below(v.size() - 3), 4, word);
            }
        }
        const std::optional<GPBox> plain = GPPlainValueBox(v);
        // Values the bytes alone do not decide are skipped; the check binds only where a box is
        // claimed.
        if (!plain) continue;
        ++boxes;
        const std::optional<GPBox> box = loaded.Of(v);
        if (!box || !SameBox(*plain, *box)) {
            ++failures;
            ADD_FAILURE() << "value " << i << ": " << (box ? "another box" : "the loader does not read it");
        }
    }
    // Guards the test itself: if the mutations left too few boxes, it would check almost nothing.
    EXPECT_GT(boxes, 1000) << "the changes leave too few values to compare";
}

// Whatever the bytes alone decide of a value and a window (within, intersects, the box),
// loading the value decides alike: for the plain values, values changed at random, and
// windows inside, across and outside them, of no area or inverted.
TEST(GPPlainValueMeetsTest, DecidesAsTheLoadedValueDoes) {
    // Every case, including those left to the loader, seeds the list.
    std::vector<std::string> values;
    for (const PlainCase& c : PlainCases()) values.push_back(c.value);
    std::mt19937 engine(20261215);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    };
    // Adds 3000 mutated values: half overwrite one byte, the rest cut to a length 0 to size, which
    // may keep the value whole.
    for (int i = 0; i < 3000; ++i) {
        std::string v = values[below(values.size())];
        // The empty check keeps below from being called with 0.
        if (below(2) == 0 && !v.empty())
            v[below(v.size())] = static_cast<char>(below(256));
        else
            v.resize(below(v.size() + 1));
        values.push_back(std::move(v));
    }
    // Inside, across and outside the values, plus the point window {1, 1, 1, 1}, the inverted {1,
    // 0, 0, 1} whose XMin exceeds its XMax, and the segment at x = 0.5.
    const GPBox windows[] = {{0, 0, 1, 1},       {0.5, 0.5, 3, 3}, {-1, -1, 0.25, 0.5}, {1, 1, 1, 1},
                             {-10, -10, 10, 10}, {5, 5, 6, 6},     {1, 0, 0, 1},        {0.5, -1, 0.5, 5}};
    LoaderBox loaded;
    int decided = 0, byVertex = 0, failures = 0;
    for (std::size_t i = 0; i < values.size() && failures < 10; ++i)
        for (const GPBox& w : windows)
            for (const int32_t op : {cGPWindowWithin, cGPWindowIntersects, 0}) {
                // Gives nothing when the bytes alone cannot decide; only decided pairs are
                // compared with the loader.
                const std::optional<bool> plain = GPPlainValueMeets(values[i], op, w);
                if (!plain) continue;
                ++decided;
                const std::optional<GPBox> box = GPPlainValueBox(values[i]);
                // Counts decided pairs whose box, by MeetsByBox, does not meet the window; the
                // check at the end requires more than 50 of them.
                if (box && !TGPWindowGeometry::MeetsByBox(op, *box, w)) ++byVertex;
                // The loader's answer is taken as LoaderBox::Meets gives it, with a refused value
                // meeting nothing.
                if (*plain != loaded.Meets(values[i], op, w)) {
                    ++failures;
                    ADD_FAILURE() << "value " << i << ", operator " << op << ", window " << w.XMin << " "
                                  << w.YMin << " " << w.XMax << " " << w.YMax << ": " << *plain;
                }
            }
    // Guards that enough pairs were decided by the bytes for the comparison to mean anything.
    EXPECT_GT(decided, 1000);
    EXPECT_GT(byVertex, 50) << "too few values decided by a vertex in the window";
}

// ---- the exact orientation ----

// Points just off the line through (12, 12) and (24, 24), a unit of the last place apart:
// the rounded determinant puts many of them on the wrong side or on the line.
TEST(GPOrientationTest, ExactWhereRoundingFails) {
    int roundedWrong = 0;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            // 0x1p-53 is the spacing of doubles in 0.5 to 1, so x and y step through consecutive
            // doubles above 0.5.
            const double x = 0.5 + i * 0x1p-53, y = 0.5 + j * 0x1p-53;
            // The exact determinant equals 12(y - x), so its sign is that of j - i. A point above
            // the line y = x lies to the left and gives 1.
            const int expected = j > i ? 1 : j < i ? -1 : 0;
            ASSERT_EQ(GPOrientation(12, 12, 24, 24, x, y), expected) << i << ", " << j;
            // The same determinant in doubles. 12 - x falls near 11.5, where doubles are 2^-49
            // apart, so it loses the low bits that tell i from j.
            const double rounded = (12 - x) * (24 - y) - (12 - y) * (24 - x);
            roundedWrong += (rounded > 0 ? 1 : rounded < 0 ? -1 : 0) != expected;
        }
    // Guards that the grid still shows rounding fail, so the exact test is needed.
    EXPECT_GT(roundedWrong, 0) << "the cases no longer show what rounding does";
}

TEST(GPOrientationTest, SidesAndCollinearPoints) {
    // (5, 1) lies left of the segment from (0, 0) to (10, 0), giving 1; (5, -1) lies right, giving
    // -1.
    EXPECT_EQ(GPOrientation(0, 0, 10, 0, 5, 1), 1);
    EXPECT_EQ(GPOrientation(0, 0, 10, 0, 5, -1), -1);
    // Collinear beyond the segment's end still gives 0: only the line through the two points
    // counts.
    EXPECT_EQ(GPOrientation(0, 0, 10, 0, 20, 0), 0);
    // Two of the three points coincide, so the determinant is exactly 0 despite the tiny
    // coordinate.
    EXPECT_EQ(GPOrientation(1e-300, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(GPOrientation(3, 3, 3, 3, 7, 1), 0) << "a segment of one point has no side";
}

} // namespace
} // namespace qz
