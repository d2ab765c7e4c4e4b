// The geometry-object writer: stores in, the host's geometry objects out, described as text so
// that a failing case shows the whole tree; and stores -> objects -> blob -> stores.
#include "commands/topology/base/ComWriterStruktur.h"

#include "foundation/io/BlobLoaderStruktur.h"
#include "host/geometry/GeometryObjects.h"
#include "host/geometry/GeometryStorageService.h"
#include "platform/gmapi/Geometries.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "tests/foundation/io/TestStores.h"
#include "tests/host/HostFixture.h"
#include "tests/support/BlobBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace qz {
namespace {

using ole::ComPtr;
using test::TestStores;
namespace b = test::blob;

// Formats with printf's %g, so whole numbers print without a decimal point (10 gives "10") and
// 1007.5 stays "1007.5". Adding 0.0 turns a negative zero into positive zero, so a flipped zero
// component still reads "0" in the expected texts.
std::string Zahl(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v + 0.0); // -0 reads as 0
    return buf;
}

// Asks o for interface T through QueryInterface. The ComPtr stays empty when o is null or does not
// support T, and Describe relies on that empty result to fall through to its next check.
template <class T> ComPtr<T> As(IDispatch* o) {
    ComPtr<T> p;
    if (o) o->QueryInterface(ole::IidOf<T>(), p.outVoid());
    return p;
}

// Reads the point through the host's reader and shows it as "(x y z)" using Zahl, so heights
// always appear, even when they are 0.
std::string Xyz(IDispatch* point) {
    const host::XYZValue p = host::ReadPoint(point);
    return "(" + Zahl(p.x) + " " + Zahl(p.y) + " " + Zahl(p.z) + ")";
}

std::string Ijk(IDispatch* vector) {
    const host::XYZValue v = host::ReadVector(vector);
    return "(" + Zahl(v.x) + " " + Zahl(v.y) + " " + Zahl(v.z) + ")";
}

std::string Describe(IDispatch* g);

// Walks any list that has get_Count and get_Item. Items are numbered from 1 up to the count, and
// each is described recursively. Items are joined with "; ", so an empty list gives an empty
// string and the text shows "[]".
template <class T> std::string Members(T& list) {
    LONG n = 0;
    ole::OleCheck(list.get_Count(&n));
    std::string s;
    for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> m;
        ole::OleCheck(list.get_Item(ole::Variant::FromI4(i), m.out()));
        s += (i > 1 ? "; " : "") + Describe(m.get());
    }
    return s;
}

// Same 1-based walk as Members, but only over point objects, joined by a single space. The
// "Polyline[...]" and "Polygon[...]" texts in the cases are built from this.
std::string PointList(IDispatch* pointsObject) {
    auto points = As<gmapi::DGMPoints>(pointsObject);
    LONG n = 0;
    ole::OleCheck(points->get_Count(&n));
    std::string s;
    for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> p;
        ole::OleCheck(points->get_Item(ole::Variant::FromI4(i), p.out()));
        s += (i > 1 ? " " : "") + Xyz(p.get());
    }
    return s;
}

// The tree of a geometry object: its kind and what the writer set.
std::string Describe(IDispatch* g) {
    if (!g) return "<none>";
    ComPtr<IDispatch> x, y;
    // The interface checks run in this order and the first match decides the kind. An object
    // answering none of them reads as "<unknown>", so a wrongly typed result never equals an
    // expected text.
    if (auto p = As<gmapi::DGMPolylineGeometry>(g)) {
        ole::OleCheck(p->get_Points(x.out()));
        return "Polyline[" + PointList(x.get()) + "]";
    }
    if (auto p = As<gmapi::DGMPolygonGeometry>(g)) {
        ole::OleCheck(p->get_Points(x.out()));
        return "Polygon[" + PointList(x.get()) + "]";
    }
    // An arc is shown by its start, end, radius, more-than-half flag and normal. The normal's sign
    // shows the direction the arc turns: the expected texts use (0 0 1) and (0 0 -1).
    if (auto a = As<gmapi::DGMArcGeometry>(g)) {
        double r = 0;
        VARIANT_BOOL big = VARIANT_FALSE;
        ole::OleCheck(a->get_Radius(&r));
        ole::OleCheck(a->get_GreaterThanHalf(&big));
        ComPtr<IDispatch> n;
        ole::OleCheck(a->get_Start(x.out()));
        ole::OleCheck(a->get_End(y.out()));
        ole::OleCheck(a->get_Normal(n.out()));
        return "Arc{" + Xyz(x.get()) + " " + Xyz(y.get()) + " r=" + Zahl(r) + " big=" + (big ? "1" : "0") +
               " n=" + Ijk(n.get()) + "}";
    }
    if (auto c = As<gmapi::DGMCompositePolylineGeometry>(g)) return "CompositePolyline[" + Members(*c) + "]";
    if (auto c = As<gmapi::DGMCompositePolygonGeometry>(g)) return "CompositePolygon[" + Members(*c) + "]";
    // The holes come back as a generic collection and are listed with Members. A boundary without
    // holes would therefore read "holes=[]".
    if (auto bd = As<gmapi::DGMBoundaryGeometry>(g)) {
        ole::OleCheck(bd->get_Exterior(x.out()));
        ole::OleCheck(bd->get_Holes(y.out()));
        return "Boundary{" + Describe(x.get()) + " holes=[" +
               Members(*As<gmapi::DGMGeometryCollection>(y.get())) + "]}";
    }
    if (auto c = As<gmapi::DGMGeometryCollection>(g)) return "Collection[" + Members(*c) + "]";
    if (auto o = As<gmapi::DGMOrientedPointGeometry>(g)) {
        ole::OleCheck(o->get_Origin(x.out()));
        ole::OleCheck(o->get_Orientation(y.out()));
        return "Oriented{" + Xyz(x.get()) + " v=" + Ijk(y.get()) + "}";
    }
    return "<unknown>";
}

// Stores filled by hand with what the loaders would leave in them.
struct Stores : TestStores {
    // Every case builds its stores with the same constructor argument, so all cases run under one
    // setting of the base class.
    Stores() : TestStores(0.001) {}
    // Appends an arc entry and returns the count afterwards. The cases use that count as the arc's
    // index in the vertex tables, for example the seventh call returns 7.
    int32_t Bogen(double radius, int8_t richtung, bool gross) {
        TBogenEintrag e;
        e.Radius = radius;
        e.Richtung = richtung;
        e.GreaterThanPi = gross;
        Boegen.Insert(&e);
        return Boegen.NumItems();
    }
    // A polyline with an arc index per vertex.
    void LinieMitBoegen(std::initializer_list<Punkt> punkte, std::initializer_list<int32_t> boegen,
                        int32_t flag) {
        TPolylineArrayLinie l;
        l.Anfang = Linien.PunktTab().NumItems() + 1;
        auto bogen = boegen.begin();
        for (const Punkt& p : punkte) {
            const TPunktTabEintrag e{NeuerPunkt(p.Rechts, p.Hoch, flag), *bogen++, 0.0};
            Linien.PunktTab().Insert(&e);
        }
        l.Ende = Linien.PunktTab().NumItems();
        l.UserFlag = flag;
        // Marks the line as having arcs even when every index is 0. LinieMitHoehen instead sets
        // this only when some vertex has a nonzero index.
        l.HatArc = true;
        Linien.InsertItem(l);
    }
    // Stores the point itself through NeuerPunkt, and then an oriented-point entry that refers to
    // it. The entry carries the rotation in the units the cases use: 90 gives v=(0 10 0), 0 gives
    // v=(10 0 0).
    void OrientedPoint(double x, double y, double rotation, int32_t flag, double z = 0.0) {
        const TOrientedPointEintrag e{NeuerPunkt(x, y, flag, z), flag, rotation};
        OrientedPoints.Insert(&e);
    }
    // Vertices with heights, each with its arc index (0: straight on to the next).
    struct Hoehenpunkt {
        double x, y, z;
        int32_t bogen = 0;
    };
    void LinieMitHoehen(std::initializer_list<Hoehenpunkt> punkte, int32_t flag) {
        TPolylineArrayLinie l;
        l.Anfang = Linien.PunktTab().NumItems() + 1;
        for (const Hoehenpunkt& p : punkte) {
            const TPunktTabEintrag e{NeuerPunkt(p.x, p.y, flag, p.z), p.bogen, 0.0};
            Linien.PunktTab().Insert(&e);
            // Stays true once any vertex carries an arc, so a line of plain vertices is written as
            // a simple polyline.
            l.HatArc = l.HatArc || p.bogen != 0;
        }
        l.Ende = Linien.PunktTab().NumItems();
        l.UserFlag = flag;
        Linien.InsertItem(l);
    }
    // lochIndex links rings: in the cases an outer ring holds its first hole's ring number, a hole
    // holds the negated number of the next hole, and cLetztesLoch ends the chain.
    void RingMitHoehen(std::initializer_list<Hoehenpunkt> punkte, int32_t flag, int32_t lochIndex) {
        TPolyArrayPoly poly;
        poly.Anfang = Flaechen.PunktTab().NumItems() + 1;
        for (const Hoehenpunkt& p : punkte) {
            const TPunktTabEintrag e{NeuerPunkt(p.x, p.y, flag, p.z), 0, 0.0};
            Flaechen.PunktTab().Insert(&e);
        }
        poly.Ende = Flaechen.PunktTab().NumItems();
        poly.UserFlag = flag;
        poly.LochIndex = lochIndex;
        Flaechen.InsertItem(poly);
    }
};

enum class Art { Polyline, Poly, Point, OrientedPoint };

// index is the 1-based item passed to Write. collection is passed to SetDoCollection and decides
// whether items with the same user flag are gathered into one Collection.
struct WriterCase {
    const char* name;
    std::function<void(Stores&)> fill;
    Art art;
    int32_t index;
    bool collection;
    std::string expected;
};

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

// Both point kinds use the point writer. Only the oriented kind also gets the oriented-point
// table, which is why plain points come out as oriented points with rotation 0.
std::unique_ptr<TComWriterStruktur> WriterFor(Art art, Stores& s) {
    switch (art) {
    case Art::Polyline: {
        auto w = std::make_unique<TComWriterPolyline>();
        w->SetPolylineArray(&s.Linien);
        return w;
    }
    case Art::Poly: {
        auto w = std::make_unique<TComWriterPoly>();
        w->SetPolyArray(&s.Flaechen);
        return w;
    }
    case Art::Point: {
        auto w = std::make_unique<TComWriterPoint>();
        w->SetPunktArray(&s.Punkte);
        return w;
    }
    case Art::OrientedPoint: {
        auto w = std::make_unique<TComWriterPoint>();
        w->SetPunktArray(&s.Punkte);
        w->SetOrientedPointTab(&s.OrientedPoints);
        return w;
    }
    }
    // Returns an empty pointer for any value outside the four listed.
    return {};
}

using ComWriterHostTest = host::HostTest;

class ComWriterTest : public host::HostTest, public ::testing::WithParamInterface<WriterCase> {};

// The stores are filled first, then the writer is pointed at them. The fixture's application is
// handed to the writer, which needs it to create the host's geometry objects.
TEST_P(ComWriterTest, WritesTheStoresAsGeometryObjects) {
    Stores s;
    GetParam().fill(s);
    std::unique_ptr<TComWriterStruktur> writer = WriterFor(GetParam().art, s);
    writer->FGeoMedia = ComPtr<gmapi::DGMApplication>(static_cast<gmapi::DGMApplication*>(app.get()));
    writer->SetDoCollection(GetParam().collection);
    EXPECT_EQ(Describe(writer->Write(GetParam().index).get()), GetParam().expected);
}

const std::string kQuadrat = "(0 0 0) (10 0 0) (10 10 0) (0 10 0) (0 0 0)";

// The case name doubles as the test name, so names must stay unique and use only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComWriterTest,
    ::testing::Values(
        WriterCase{"TwoVertexLineIsOnePolyline",
                   [](Stores& s) {
                       s.NeueLinie({{0, 0}, {10, 0}}, 1);
                   },
                   Art::Polyline, 1, true, "Polyline[(0 0 0) (10 0 0)]"},
        WriterCase{
            "ArcIndexRunsBecomeThreeMembersSharingTheirEnds",
            [](Stores& s) {
                // Six arcs that no vertex uses come first, so the arc that matters gets index 7.
                // The third vertex (2,0) carries index 7, which makes the segment to (3,1) an arc.
                // The straight runs on either side become polylines, and each one shares an end
                // vertex with the arc.
                for (int i = 1; i < 7; ++i) s.Bogen(1, 1, false);
                s.Bogen(5, 1, true);
                s.LinieMitBoegen({{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}, {0, 0, 7, 0, 0}, 1);
            },
            Art::Polyline, 1, true,
            "CompositePolyline[Polyline[(0 0 0) (1 0 0) (2 0 0)]; Arc{(2 0 0) (3 1 0) r=5 big=1 n=(0 0 1)}; "
            "Polyline[(3 1 0) (4 1 0)]]"},
        WriterCase{"BackwardArcNegatesTheNormal",
                   [](Stores& s) {
                       s.Bogen(2, 1, false);
                       // The negative index -1 refers to arc 1 but runs it backward, which flips
                       // the normal from (0 0 1) to (0 0 -1).
                       s.LinieMitBoegen({{0, 0}, {2, 2}}, {-1, 0}, 1);
                   },
                   Art::Polyline, 1, true, "CompositePolyline[Arc{(0 0 0) (2 2 0) r=2 big=0 n=(0 0 -1)}]"},
        WriterCase{"LinesOfOneFeatureMakeACollection",
                   [](Stores& s) {
                       s.NeueLinie({{0, 0}, {1, 0}}, 5);
                       s.NeueLinie({{0, 1}, {1, 1}}, 5);
                       s.NeueLinie({{0, 2}, {1, 2}}, 6);
                   },
                   Art::Polyline, 1, true,
                   "Collection[Polyline[(0 0 0) (1 0 0)]; Polyline[(0 1 0) (1 1 0)]]"},
        WriterCase{"CollectionSwitchedOffWritesOneLine",
                   [](Stores& s) {
                       s.NeueLinie({{0, 0}, {1, 0}}, 5);
                       s.NeueLinie({{0, 1}, {1, 1}}, 5);
                   },
                   Art::Polyline, 1, false, "Polyline[(0 0 0) (1 0 0)]"},
        WriterCase{"OuterRingWithTwoHolesIsABoundary",
                   [](Stores& s) {
                       s.NeuerRing({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, 2);
                       // Ring 1 points to ring 2 as its first hole. Ring 2 points on to ring 3
                       // with -3, and ring 3 ends the chain.
                       s.NeuerRing({{1, 1}, {2, 1}, {2, 2}, {1, 1}}, 1, -3);
                       s.NeuerRing({{5, 5}, {6, 5}, {6, 6}, {5, 5}}, 1, cLetztesLoch);
                   },
                   Art::Poly, 1, true,
                   "Boundary{Polygon[" + kQuadrat +
                       "] holes=[Polygon[(1 1 0) (2 1 0) (2 2 0) (1 1 0)]; Polygon[(5 5 0) (6 5 0) (6 6 0) "
                       "(5 5 0)]]}"},
        WriterCase{"HoleBetweenTwoOuterRingsIsWrittenOnlyInTheFirst",
                   [](Stores& s) {
                       s.NeuerRing({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 4, 2);
                       s.NeuerRing({{1, 1}, {2, 1}, {2, 2}, {1, 1}}, 4, cLetztesLoch);
                       // The third ring shares flag 4 but has LochIndex 0, so it is a separate
                       // outer ring. The result is a Collection of the boundary and a plain
                       // polygon, and the hole appears only in the first.
                       s.NeuerRing({{20, 0}, {25, 0}, {20, 5}, {20, 0}}, 4, 0);
                   },
                   Art::Poly, 1, true,
                   "Collection[Boundary{Polygon[" + kQuadrat +
                       "] holes=[Polygon[(1 1 0) (2 1 0) (2 2 0) (1 1 0)]]}; Polygon[(20 0 0) (25 0 0) (20 5 "
                       "0) (20 0 0)]]"},
        WriterCase{
            "RingWithArcIsACompositePolygon",
            [](Stores& s) {
                s.Bogen(5, -1, false);
                // The arc index on the second vertex (-5,0) turns the closing half of the ring
                // into an arc. A ring containing an arc is written as a CompositePolygon rather
                // than a Polygon. The arc's Richtung of -1 yields the normal (0 0 -1).
                s.NeuerRing({{5, 0}, {-5, 0}, {5, 0}}, 1, 0, {0, 1, 1});
            },
            Art::Poly, 1, true,
            "CompositePolygon[Polyline[(5 0 0) (-5 0 0)]; Arc{(-5 0 0) (5 0 0) r=5 big=0 n=(0 0 -1)}]"},
        WriterCase{"OrientedPointAt90Degrees", [](Stores& s) { s.OrientedPoint(3, 4, 90, -1); },
                   Art::OrientedPoint, 1, true, "Oriented{(3 4 0) v=(0 10 0)}"},
        WriterCase{"PlainPointsOfOneFeatureAreOrientedPointsAtZero",
                   [](Stores& s) {
                       // Two points share flag 3 and are collected; the point with flag 7 is not.
                       s.NeuerPunkt(1, 1, 3);
                       s.NeuerPunkt(2, 2, 3);
                       s.NeuerPunkt(3, 3, 7);
                   },
                   Art::Point, 1, true,
                   "Collection[Oriented{(1 1 0) v=(10 0 0)}; Oriented{(2 2 0) v=(10 0 0)}]"},
        // Each vertex keeps the height of its point, whatever object it becomes part of.
        WriterCase{"LineKeepsTheHeightOfEveryVertex",
                   [](Stores& s) {
                       s.LinieMitHoehen({{0, 0, 1006}, {10, 0, 1007.5}, {10, 5, -3}}, 1);
                   },
                   Art::Polyline, 1, true, "Polyline[(0 0 1006) (10 0 1007.5) (10 5 -3)]"},
        WriterCase{"ArcAndLineOfACompositeKeepTheirHeights",
                   [](Stores& s) {
                       s.Bogen(5, 1, false);
                       // The fourth value on the middle vertex is its arc index, so the arc runs
                       // from (5,5,2) to (10,0,3) and both ends keep their own heights.
                       s.LinieMitHoehen({{0, 0, 1}, {5, 5, 2, 1}, {10, 0, 3}}, 1);
                   },
                   Art::Polyline, 1, true,
                   "CompositePolyline[Polyline[(0 0 1) (5 5 2)]; Arc{(5 5 2) (10 0 3) r=5 big=0 n=(0 0 1)}]"},
        WriterCase{"RingsOfABoundaryKeepTheirHeights",
                   [](Stores& s) {
                       s.RingMitHoehen({{0, 0, 5}, {10, 0, 6}, {10, 10, 7}, {0, 0, 5}}, 1, 2);
                       s.RingMitHoehen({{1, 1, 8}, {2, 1, 9}, {2, 2, 8}, {1, 1, 8}}, 1, cLetztesLoch);
                   },
                   Art::Poly, 1, true,
                   "Boundary{Polygon[(0 0 5) (10 0 6) (10 10 7) (0 0 5)] holes=[Polygon[(1 1 8) (2 1 9) (2 "
                   "2 8) (1 1 8)]]}"},
        WriterCase{"OrientedPointKeepsItsHeight", [](Stores& s) { s.OrientedPoint(3, 4, 0, -1, 250.25); },
                   Art::OrientedPoint, 1, true, "Oriented{(3 4 250.25) v=(10 0 0)}"},
        WriterCase{"PlainPointKeepsItsHeight", [](Stores& s) { s.NeuerPunkt(1, 2, -1, 99); }, Art::Point, 1,
                   true, "Oriented{(1 2 99) v=(10 0 0)}"},
        WriterCase{"IndexBeyondTheStoreIsUnassigned",
                   [](Stores& s) {
                       // Only one line exists, so Write(2) must return null rather than some other
                       // object.
                       s.NeueLinie({{0, 0}, {1, 0}}, 1);
                   },
                   Art::Polyline, 2, true, "<none>"},
        WriterCase{"IndexZeroIsUnassigned", [](Stores& s) { s.NeuerPunkt(1, 1, 1); }, Art::Point, 0, true,
                   "<none>"},
        WriterCase{"EmptyOrientedPointTableIsUnassigned", [](Stores&) {}, Art::OrientedPoint, 1, true,
                   "<none>"}),
    [](const auto& p) { return std::string(p.param.name); });

// A hole chain that links back to itself is refused instead of looping.
TEST_F(ComWriterHostTest, RefusesAHoleChainThatRunsInACircle) {
    Stores s;
    s.NeuerRing({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, 2);
    // The hole points to itself with -2. The writer must throw Exception instead of following the
    // chain forever.
    s.NeuerRing({{1, 1}, {2, 1}, {2, 2}, {1, 1}}, 1, -2);
    TComWriterPoly writer;
    writer.SetPolyArray(&s.Flaechen);
    writer.FGeoMedia = ComPtr<gmapi::DGMApplication>(static_cast<gmapi::DGMApplication*>(app.get()));
    EXPECT_THROW(writer.Write(1), Exception);
}

// Shows X, Y and Z of a point, comma separated, for comparing stores.
std::string PunktText(const TPunktArrayPunkt& p) {
    return Zahl(p.Rechts) + "," + Zahl(p.Hoch) + "," + Zahl(p.Z);
}

// The vertices Anfang..Ende of a vertex table, each X,Y,Z.
std::string VertexText(const Stores& s, const TArray& tab, int32_t anfang, int32_t ende) {
    std::string t;
    for (int32_t k = anfang; k <= ende; ++k)
        t += " " + PunktText(s.Punkte.GetPunkt(tab.Item<TPunktTabEintrag>(k).PunktIndex));
    return t;
}

// The stores' contents as text: each area ring and line with its points and links.
std::string StoresText(const Stores& s) {
    std::string t;
    for (int32_t i = 1; i <= s.Flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = s.Flaechen.GetPoly(i);
        t += "ring " + std::to_string(p.LochIndex) + ":" +
             VertexText(s, s.Flaechen.PunktTab(), p.Anfang, p.Ende) + "\n";
    }
    for (int32_t i = 1; i <= s.Linien.ArrayGr(); ++i) {
        const TPolylineArrayLinie l = s.Linien.GetLinie(i);
        t += "line:" + VertexText(s, s.Linien.PunktTab(), l.Anfang, l.Ende) + "\n";
    }
    for (int32_t i = 1; i <= s.OrientedPoints.NumItems(); ++i) {
        const auto o = s.OrientedPoints.Item<TOrientedPointEintrag>(i);
        t += "point " + PunktText(s.Punkte.GetPunkt(o.PunktIndex)) + " " + Zahl(o.Rotation) + "\n";
    }
    return t;
}

// The loader is attached to the stores' Speicher and Vektoren and fills them from a blob built by
// the blob helpers. The round-trip test loads the host's output with the same two settings so that
// both sides are read alike.
void Load(Stores& s, std::string_view blob) {
    TBlobLoaderStruktur loader;
    loader.Attach(s.Speicher, &s.Vektoren);
    loader.SetCanLine(true);
    loader.SetCanHole(true);
    loader.LoadPGeomBuffer(blob, 0, 1);
}

struct RoundTripCase {
    const char* name;
    std::string blob;
    Art art;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class ComWriterRoundTripTest : public host::HostTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ComWriterRoundTripTest, StoresComeBackThroughTheStorageService) {
    Stores before;
    Load(before, GetParam().blob);
    std::unique_ptr<TComWriterStruktur> writer = WriterFor(GetParam().art, before);
    writer->FGeoMedia = ComPtr<gmapi::DGMApplication>(static_cast<gmapi::DGMApplication*>(app.get()));
    // The object must exist before it goes to the storage service, or the later steps would only
    // compare two empty stores.
    ComPtr<IDispatch> object = writer->Write(1);
    ASSERT_TRUE(object);

    auto service = ole::MakeComObject<host::TGeometryStorageService>();
    ole::Variant storage;
    // The storage service turns the geometry object into a byte array. The test then loads that
    // array as a safe array into fresh stores.
    ASSERT_EQ(service->raw_GeometryToStorage(object.get(), &storage), S_OK);
    ASSERT_EQ(storage.vt, VT_ARRAY | VT_UI1);
    Stores after;
    TBlobLoaderStruktur loader;
    loader.Attach(after.Speicher, &after.Vektoren);
    loader.SetCanLine(true);
    loader.SetCanHole(true);
    loader.LoadPSafeArray(storage.parray, 1);
    // Both sides are described with the same text, so any lost vertex, height, hole link or
    // rotation shows up in the diff.
    EXPECT_EQ(StoresText(after), StoresText(before));
    // Guards against a case in which nothing was loaded at all, since two empty texts would also
    // compare equal.
    EXPECT_FALSE(StoresText(before).empty());
}

// Each blob is paired with the writer kind that reads its store back. The height cases check that
// Z values pass through the objects and the service unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComWriterRoundTripTest,
    ::testing::Values(
        RoundTripCase{"Polyline", b::Polyline({{0, 0}, {10, 0}, {10, 5}}), Art::Polyline},
        RoundTripCase{"TwoPolylines",
                      b::Collection({b::Polyline({{0, 0}, {1, 0}}), b::Polyline({{5, 5}, {6, 6}})}),
                      Art::Polyline},
        RoundTripCase{"Polygon", b::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), Art::Poly},
        RoundTripCase{"PolygonWithTwoHoles",
                      b::Boundary(b::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                                  {b::Polygon({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}),
                                   b::Polygon({{5, 5}, {5, 6}, {6, 6}, {5, 5}})}),
                      Art::Poly},
        RoundTripCase{"TwoAreas",
                      b::Collection({b::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}}),
                                     b::Polygon({{20, 0}, {30, 0}, {30, 10}, {20, 0}})}),
                      Art::Poly},
        RoundTripCase{"OrientedPoint", b::OrientedPoint({3, 4}, {0, 1}), Art::OrientedPoint},
        // Heights go through the objects and the storage service unchanged.
        RoundTripCase{"PolylineWithHeights", b::Polyline({{0, 0, 1006}, {10, 0, 1007}, {10, 5, 1008.25}}),
                      Art::Polyline},
        RoundTripCase{"PolygonWithAHoleAndHeights",
                      b::Boundary(b::Polygon({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {0, 0, 1}}),
                                  {b::Polygon({{1, 1, 5}, {1, 2, 6}, {2, 2, 7}, {1, 1, 5}})}),
                      Art::Poly},
        RoundTripCase{"PointWithHeight", b::Point(3, 4, 512.5), Art::OrientedPoint}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
