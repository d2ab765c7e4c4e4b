// The geometry-object reader against an independent reading: the blob reader loads a blob,
// the host's storage service turns the same blob into geometry objects, and this reader must
// leave the stores exactly as the blob reader did.
#include <gtest/gtest.h>

#include "commands/support/ComLoaderStruktur.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/network/VektorArray.h"
#include "foundation/util/Variants_QZ.h"
#include "host/common/ComOut.h"
#include "host/geometry/GeometryObjects.h"
#include "host/geometry/GeometryStorageService.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/rtl/CodePage.h"
#include "tests/foundation/io/GeometrieForm.h"
#include "tests/foundation/io/TestStores.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using test::TestStores;

// --- geometries in the blob's value form -------------------------------------------------

BlobGeometry Pt(double x, double y, double z = 0.0) {
    // Height defaults to 0.
    return {PointBody{{x, y, z}}};
}
BlobGeometry Line(XYZ a, XYZ b) {
    // Straight from a to b, with the optional third member left empty.
    return {LineBody{a, b, std::nullopt}};
}
BlobGeometry Polyline(std::vector<XYZ> p) {
    return {PolylineBody{std::move(p)}};
}
BlobGeometry Polygon(std::vector<XYZ> p) {
    return {PolygonBody{std::move(p)}};
}
BlobGeometry Square(double x, double y, double d, double z = 0.0) {
    // A counter-clockwise square of side d from its lower-left corner, closed by repeating the
    // first corner, all at height z.
    return Polygon({{x, y, z}, {x + d, y, z}, {x + d, y + d, z}, {x, y + d, z}, {x, y, z}});
}
// Radius above 0 sweeps more than half a circle; a normal with K below 0 runs clockwise.
BlobGeometry Arc(XYZ a, XYZ b, double radius, double k) {
    // The normal is (0,0,k), so only the signs of k and the radius set direction and sweep.
    return {ArcBody{a, b, {0.0, 0.0, k}, radius}};
}
// Every text sits at origin (3,4,1.5); zeichengroesse and ausrichtung fill the last two of the
// four format bytes, and zeichengroesse also chooses the encoding.
BlobGeometry Text(const std::string& utf8, uint8_t zeichengroesse, uint8_t ausrichtung, double drehung) {
    TextPointBody t;
    t.Ursprung = {3.0, 4.0, 1.5};
    t.Drehung = drehung;
    t.Format = {0, 0, zeichengroesse, ausrichtung};
    if (TextKodierungFuer(zeichengroesse).Utf16) {
        // UTF-16 text is stored as two bytes per code unit, low byte first.
        for (char16_t c : ole::Utf8ToUtf16(utf8)) {
            t.TextBytes.push_back(static_cast<char>(c & 0xFF));
            t.TextBytes.push_back(static_cast<char>(c >> 8));
        }
    } else {
        // Otherwise the text is converted to the ANSI code page.
        t.TextBytes = rtl::Utf8ToAnsi(utf8);
    }
    return {t};
}

// Cases are named by their name field, so that a failure says which.
struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& i) const {
        return i.param.name;
    }
};

// A named geometry in value form for the parameterised comparison.
struct BlobCase {
    const char* name;
    BlobGeometry geometry;
};

void PrintTo(const BlobCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<BlobCase> BlobCases() {
    // The exterior lies at height 2 while both holes lie at 0, so heights are checked per ring.
    BoundaryBody boundary;
    boundary.Aussen.push_back(Square(0, 0, 100, 2.0));
    boundary.Loecher.push_back(Square(10, 10, 10));
    boundary.Loecher.push_back(Square(50, 50, 20));
    // The polyline repeats (10,0,2), so both readers must treat a repeated vertex alike; the three
    // text cases cover the 8-bit form and two UTF-16 format sizes.
    return {
        {"Point", Pt(1.5, 2.5, 3.5)},
        {"OrientedPoint", {OrientedPointBody{{5, 6, 1}, {1, 1, 0}}}},
        {"Text8Bit", Text("Grüße an Mörbisch", 0, 4, 30.0)},
        {"TextUtf16", Text("Ωmega € ✓", 2, 1, -12.5)},
        {"TextUtf16CharacterCount", Text("Straße", 9, 0, 0.0)},
        {"Line", Line({1, 1, 7}, {4, 5, 8})},
        {"Polyline", Polyline({{0, 0, 1}, {10, 0, 2}, {10, 0, 2}, {10, 10, 3}, {20, 15, 4}})},
        {"Polygon", Square(100, 200, 5, 9.0)},
        {"BoundaryWithTwoHoles", {boundary}},
        {"ArcCounterClockwiseShort", Arc({10, 0, 0}, {0, 10, 0}, -10.0, 1.0)},
        {"ArcClockwiseLong", Arc({10, 0, 0}, {0, 10, 0}, 10.0, -1.0)},
        {"CompositePolylineWithArc",
         {CompositePolylineBody{{Line({-10, 0, 0}, {10, 0, 0}), Arc({10, 0, 0}, {0, 10, 0}, -10.0, 1.0),
                                 Polyline({{0, 10, 0}, {-5, 20, 0}, {-20, 20, 0}})}}}},
        {"CompositePolygon",
         {CompositePolygonBody{{Polyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}}),
                                Arc({20, 10, 0}, {0, 10, 0}, -10.0, 1.0), Line({0, 10, 0}, {0, 0, 0})}}}},
        {"Collection",
         {CollectionBody{
             {Pt(500, 500), Square(0, 0, 10), Polyline({{0, 0, 0}, {-10, -10, 0}}), Pt(10, 10)}}}},
    };
}

// --- everything a loader leaves in the stores ----------------------------------------------

struct Inhalt {
    // One list per store, so two loads can be compared field by field.
    std::vector<TPunktArrayPunkt> punkte;
    std::vector<TPunktTabEintrag> flaechenTab, linienTab;
    std::vector<TPolyArrayPoly> flaechen;
    std::vector<TPolylineArrayLinie> linien;
    std::vector<TBogenEintrag> boegen;
    std::vector<TOrientedPointEintrag> orientedPoints;
    std::vector<std::pair<TTextEintrag, std::string>> texte;
    std::vector<TVektorArrayVektor> vektoren;
};

// Store indexes run from 1 to NumItems inclusive.
template <class T> std::vector<T> Eintraege(const TArray& tab) {
    std::vector<T> out;
    for (int32_t i = 1; i <= tab.NumItems(); ++i) out.push_back(tab.Item<T>(i));
    return out;
}

// Every store is read in index order, so the comparison also requires the same order of insertion.
Inhalt InhaltVon(const TestStores& s) {
    Inhalt r;
    for (int32_t i = 1; i <= s.Punkte.ArrayGr(); ++i) r.punkte.push_back(s.Punkte.GetPunkt(i));
    r.flaechenTab = Eintraege<TPunktTabEintrag>(s.Flaechen.PunktTab());
    r.linienTab = Eintraege<TPunktTabEintrag>(s.Linien.PunktTab());
    for (int32_t i = 1; i <= s.Flaechen.ArrayGr(); ++i) r.flaechen.push_back(s.Flaechen.GetPoly(i));
    for (int32_t i = 1; i <= s.Linien.ArrayGr(); ++i) r.linien.push_back(s.Linien.GetLinie(i));
    r.boegen = Eintraege<TBogenEintrag>(s.Boegen);
    r.orientedPoints = Eintraege<TOrientedPointEintrag>(s.OrientedPoints);
    for (int32_t i = 1; i <= s.Texte.NumItems(); ++i) {
        TTextEintrag e;
        std::string text;
        // GetItem fills the entry and its text separately; the pair keeps them together.
        s.Texte.GetItem(&e, text, i);
        r.texte.emplace_back(e, text);
    }
    for (int32_t i = 1; i <= s.Vektoren.ArrayGr(); ++i) r.vektoren.push_back(s.Vektoren.GetVektor(i));
    return r;
}

// Arc centres come from two computations (the blob reader's and the host's arc object), so
// coordinates derived from them agree to rounding only.
constexpr double kEps = 1e-9;

// Compares the COM reader's stores with the blob reader's store by store; counts must match before
// entries are compared, and coordinates use kEps because arc centres feed them.
void ErwarteGleich(const Inhalt& com, const Inhalt& blob) {
    ASSERT_EQ(com.punkte.size(), blob.punkte.size());
    for (std::size_t i = 0; i < com.punkte.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i + 1));
        const auto &a = com.punkte[i], &b = blob.punkte[i];
        EXPECT_NEAR(a.Rechts, b.Rechts, kEps);
        EXPECT_NEAR(a.Hoch, b.Hoch, kEps);
        EXPECT_NEAR(a.Z, b.Z, kEps);
        // The COM reader never carries M on points.
        EXPECT_EQ(a.M, 0.0);
        EXPECT_EQ(a.M, b.M);
        EXPECT_EQ(a.UserFlag, b.UserFlag);
        EXPECT_EQ(a.Zaehler, b.Zaehler);
        EXPECT_EQ(a.StrukturBits, b.StrukturBits);
    }
    // A failing size ASSERT inside this lambda returns from the lambda only, so the remaining
    // stores are still compared.
    auto tab = [](const std::vector<TPunktTabEintrag>& a, const std::vector<TPunktTabEintrag>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].PunktIndex, b[i].PunktIndex) << "vertex " << i + 1;
            EXPECT_EQ(a[i].BogenIndex, b[i].BogenIndex) << "vertex " << i + 1;
            EXPECT_EQ(a[i].M, b[i].M) << "vertex " << i + 1;
        }
    };
    tab(com.flaechenTab, blob.flaechenTab);
    tab(com.linienTab, blob.linienTab);
    ASSERT_EQ(com.flaechen.size(), blob.flaechen.size());
    for (std::size_t i = 0; i < com.flaechen.size(); ++i) {
        SCOPED_TRACE("area part " + std::to_string(i + 1));
        const auto &a = com.flaechen[i], &b = blob.flaechen[i];
        EXPECT_EQ(a.Anfang, b.Anfang);
        EXPECT_EQ(a.Ende, b.Ende);
        EXPECT_EQ(a.LochIndex, b.LochIndex);
        EXPECT_EQ(a.MutterIndex, b.MutterIndex);
        EXPECT_EQ(a.UserFlag, b.UserFlag);
        EXPECT_EQ(a.HatArc, b.HatArc);
        // Areas and lengths are sums of coordinate products, so they get a looser bound than
        // coordinates.
        EXPECT_NEAR(a.Flaeche, b.Flaeche, 1e-6);
        EXPECT_NEAR(a.RechtsMin, b.RechtsMin, kEps);
        EXPECT_NEAR(a.HochMax, b.HochMax, kEps);
    }
    ASSERT_EQ(com.linien.size(), blob.linien.size());
    for (std::size_t i = 0; i < com.linien.size(); ++i) {
        SCOPED_TRACE("polyline part " + std::to_string(i + 1));
        const auto &a = com.linien[i], &b = blob.linien[i];
        EXPECT_EQ(a.Anfang, b.Anfang);
        EXPECT_EQ(a.Ende, b.Ende);
        EXPECT_EQ(a.UserFlag, b.UserFlag);
        EXPECT_EQ(a.HatArc, b.HatArc);
        EXPECT_NEAR(a.Laenge, b.Laenge, 1e-6);
        EXPECT_NEAR(a.RechtsMin, b.RechtsMin, kEps);
        EXPECT_NEAR(a.HochMin, b.HochMin, kEps);
        EXPECT_NEAR(a.RechtsMax, b.RechtsMax, kEps);
        EXPECT_NEAR(a.HochMax, b.HochMax, kEps);
    }
    ASSERT_EQ(com.boegen.size(), blob.boegen.size());
    for (std::size_t i = 0; i < com.boegen.size(); ++i) {
        SCOPED_TRACE("arc " + std::to_string(i + 1));
        const auto &a = com.boegen[i], &b = blob.boegen[i];
        EXPECT_NEAR(a.Radius, b.Radius, kEps);
        EXPECT_NEAR(a.Rechts, b.Rechts, kEps);
        EXPECT_NEAR(a.Hoch, b.Hoch, kEps);
        EXPECT_EQ(a.GreaterThanPi, b.GreaterThanPi);
        EXPECT_EQ(a.Richtung, b.Richtung);
    }
    ASSERT_EQ(com.orientedPoints.size(), blob.orientedPoints.size());
    for (std::size_t i = 0; i < com.orientedPoints.size(); ++i) {
        EXPECT_EQ(com.orientedPoints[i].PunktIndex, blob.orientedPoints[i].PunktIndex);
        EXPECT_EQ(com.orientedPoints[i].UserFlag, blob.orientedPoints[i].UserFlag);
        EXPECT_NEAR(com.orientedPoints[i].Rotation, blob.orientedPoints[i].Rotation, kEps);
    }
    ASSERT_EQ(com.texte.size(), blob.texte.size());
    for (std::size_t i = 0; i < com.texte.size(); ++i) {
        const auto& [a, at] = com.texte[i];
        const auto& [b, bt] = blob.texte[i];
        // Text content, position and rotation come from no arc computation and must match exactly.
        EXPECT_EQ(at, bt);
        EXPECT_EQ(a.PunktIndex, b.PunktIndex);
        EXPECT_EQ(a.UserFlag, b.UserFlag);
        EXPECT_EQ(a.Rechts, b.Rechts);
        EXPECT_EQ(a.Hoch, b.Hoch);
        EXPECT_EQ(a.Rotation, b.Rotation);
        // All four format bytes, including the two set by Text().
        for (int k = 0; k < 4; ++k) EXPECT_EQ(a.Format[k], b.Format[k]) << "format byte " << k;
    }
    ASSERT_EQ(com.vektoren.size(), blob.vektoren.size());
    for (std::size_t i = 0; i < com.vektoren.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i + 1));
        EXPECT_EQ(com.vektoren[i].Pkt1, blob.vektoren[i].Pkt1);
        EXPECT_EQ(com.vektoren[i].Pkt2, blob.vektoren[i].Pkt2);
        EXPECT_EQ(com.vektoren[i].BogenIndex, blob.vektoren[i].BogenIndex);
        EXPECT_EQ(com.vektoren[i].Zaehler, blob.vektoren[i].Zaehler);
        EXPECT_EQ(com.vektoren[i].UserFlag, blob.vektoren[i].UserFlag);
    }
}

// The host's geometry object of a blob, made by its storage service.
ComPtr<IDispatch> ObjektAus(const std::string& blob) {
    // The storage service reads the blob bytes into the host's own geometry object; a failure
    // shows as an EXPECT failure and a null object, which the caller checks.
    auto service = ole::MakeComObject<host::TGeometryStorageService>();
    ole::Variant storage = StringAlsVarByteArray(blob);
    ComPtr<IDispatch> g;
    EXPECT_EQ(service->raw_StorageToGeometry(storage, g.out()), S_OK);
    return g;
}

// A reader over a fresh set of stores with a segment network.
struct ComLeser {
    // Attaches with the segment network, so segments are built; both flags default to true.
    explicit ComLeser(bool canLine = true, bool canHole = true) {
        loader.Attach(s.Speicher, &s.Vektoren);
        loader.SetCanLine(canLine);
        loader.SetCanHole(canHole);
    }
    TestStores s;
    TComLoaderStruktur loader;
};

class ComLoaderStrukturGegenBlobTest : public ::testing::TestWithParam<BlobCase> {};

TEST_P(ComLoaderStrukturGegenBlobTest, StoresEqualWhatTheBlobReaderLoads) {
    // Both readers start from one encoded blob, so any difference lies in the readers.
    const std::string blob = EncodeGeometryBlob(GetParam().geometry);
    // Loaded twice with two flags, so that the second load meets points and segments of
    // the first: the searches and counters must agree as well.
    TestStores viaBlob;
    TBlobLoaderStruktur blobLeser;
    // The blob reader gets its own stores and segment network, the same layout ComLeser uses.
    blobLeser.Attach(viaBlob.Speicher, &viaBlob.Vektoren);
    blobLeser.SetCanLine(true);
    blobLeser.LoadPGeomBuffer(blob, 0, 1);
    blobLeser.LoadPGeomBuffer(blob, 0, 2);

    ComLeser com;
    const ComPtr<IDispatch> objekt = ObjektAus(blob);
    ASSERT_TRUE(objekt);
    // The object is loaded with the same two flags in the same order as the blob.
    com.loader.Load(objekt.get(), 1);
    com.loader.Load(objekt.get(), 2);

    ErwarteGleich(InhaltVon(com.s), InhaltVon(viaBlob));
    // Successful loads leave both flags as they were set.
    EXPECT_TRUE(com.loader.CanLine());
    EXPECT_TRUE(com.loader.CanHole());
}

INSTANTIATE_TEST_SUITE_P(Geometries, ComLoaderStrukturGegenBlobTest, ::testing::ValuesIn(BlobCases()),
                         CaseName());

// --- rectangles, which the reader turns into rings itself ---------------------------------

struct RectangleCase {
    // The expected ring as the test form's vertex sequence.
    const char* name;
    double rotation;
    test::Folge ring;
};

void PrintTo(const RectangleCase& c, std::ostream* os) {
    *os << c.name;
}

class ComLoaderStrukturRectangleTest : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(ComLoaderStrukturRectangleTest, CornersAreTheOffsetsRotatedAboutTheOrigin) {
    // A rectangle comes as origin, size and rotation, and the reader builds the corners from them.
    auto rectangle = ole::MakeComObject<host::TRectangleGeometry>();
    rectangle->Origin().Set(10, 20, 5); // every corner lies at the origin's height
    // Width 4 along the rotated x axis, height 2 along the rotated y axis, rotation in degrees.
    rectangle->SetSize(4, 2, GetParam().rotation);
    ComLeser com;
    com.loader.Load(rectangle.get(), 7);
    test::GeometrieForm soll;
    soll.Ringe.push_back(GetParam().ring);
    test::ErwarteGleicheForm(test::AusStores(com.s), soll);
    // One ring for the rectangle, carrying the flag given to Load.
    ASSERT_EQ(com.s.Flaechen.ArrayGr(), 1);
    EXPECT_EQ(com.s.Flaechen.GetPoly(1).UserFlag, 7);
    // Four points and four segments: the closing corner reuses the first point.
    EXPECT_EQ(com.s.Punkte.ArrayGr(), 4);
    EXPECT_EQ(com.s.Vektoren.ArrayGr(), 4);
}

// cos 30°; sin 30° is 0.5.
const double c30 = std::sqrt(3.0) / 2.0;
// Rotation30 traced: the width offset (4,0) turns to (4·c30, 2) and the height offset (0,2) to
// (-1, 2·c30), and the far corner is their sum added to (10,20); Rotation90 turns them to (0,4)
// and (-2,0).
INSTANTIATE_TEST_SUITE_P(
    Rotations, ComLoaderStrukturRectangleTest,
    ::testing::Values(
        RectangleCase{"Rotation0",
                      0.0,
                      {{10, 20, 5, 0}, {14, 20, 5, 0}, {14, 22, 5, 0}, {10, 22, 5, 0}, {10, 20, 5, 0}}},
        RectangleCase{"Rotation90",
                      90.0,
                      {{10, 20, 5, 0}, {10, 24, 5, 0}, {8, 24, 5, 0}, {8, 20, 5, 0}, {10, 20, 5, 0}}},
        RectangleCase{"Rotation30",
                      30.0,
                      {{10, 20, 5, 0},
                       {10 + 4 * c30, 20 + 2, 5, 0},
                       {10 + 4 * c30 - 1, 20 + 2 + 2 * c30, 5, 0},
                       {10 - 1, 20 + 2 * c30, 5, 0},
                       {10, 20, 5, 0}}}),
    CaseName());

// --- which parts the flags let in -------------------------------------------------------------

ComPtr<IDispatch> Objekt(const BlobGeometry& g) {
    // The host object straight from the value form, without passing through a blob.
    return host::GeometryObjectOf(g);
}

struct FlagCase {
    const char* name;
    // A factory, so each run builds its own geometry.
    std::function<BlobGeometry()> geometry;
    bool canLine;
    bool canHole;
    // Expected counts of rings, polylines and points after one load.
    int32_t ringe;
    int32_t linien;
    int32_t punkte;
};

void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.name;
}

// Three squares of four distinct corners: 12 points with holes read, 4 with only the exterior.
BlobGeometry BoundaryMitZweiLoechern() {
    BoundaryBody b;
    b.Aussen.push_back(Square(0, 0, 100));
    b.Loecher.push_back(Square(10, 10, 10));
    b.Loecher.push_back(Square(50, 50, 20));
    return {b};
}

// A polyline closed by a line back to its start: it is read as one ring of three points even when
// CanLine is off.
BlobGeometry PolylineImCompositePolygon() {
    return {
        CompositePolygonBody{{Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), Line({10, 10, 0}, {0, 0, 0})}}};
}

class ComLoaderStrukturFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ComLoaderStrukturFlagTest, PartsReadAndFlagsKept) {
    const FlagCase& c = GetParam();
    ComLeser com(c.canLine, c.canHole);
    // One load with flag 1 into fresh stores.
    com.loader.Load(Objekt(c.geometry()).get(), 1);
    EXPECT_EQ(com.s.Flaechen.ArrayGr(), c.ringe);
    EXPECT_EQ(com.s.Linien.ArrayGr(), c.linien);
    EXPECT_EQ(com.s.Punkte.ArrayGr(), c.punkte);
    // Loading changes neither flag.
    EXPECT_EQ(com.loader.CanLine(), c.canLine);
    EXPECT_EQ(com.loader.CanHole(), c.canHole);
}

// Without CanLine a plain polyline, and lines, arcs and composite polylines in a collection, add
// nothing, not even points; with it, the two-vertex polyline is one part of two points.
INSTANTIATE_TEST_SUITE_P(
    Flags, ComLoaderStrukturFlagTest,
    ::testing::Values(
        FlagCase{"PolylineWithoutCanLineAddsNothing",
                 [] {
                     return Polyline({{0, 0, 0}, {1, 1, 0}});
                 },
                 false, true, 0, 0, 0},
        FlagCase{"PolylineWithCanLine",
                 [] {
                     return Polyline({{0, 0, 0}, {1, 1, 0}});
                 },
                 true, true, 0, 1, 2},
        FlagCase{"LineArcAndCompositeWithoutCanLineAddNothing",
                 [] {
                     return BlobGeometry{
                         CollectionBody{{Line({0, 0, 0}, {1, 0, 0}), Arc({10, 0, 0}, {0, 10, 0}, -10.0, 1.0),
                                         BlobGeometry{CompositePolylineBody{{Line({0, 0, 0}, {1, 0, 0})}}}}}};
                 },
                 false, true, 0, 0, 0},
        FlagCase{"PolylineInCompositePolygonWithoutCanLine", PolylineImCompositePolygon, false, true, 1, 0,
                 3},
        FlagCase{"BoundaryWithoutCanHoleOnlyExterior", BoundaryMitZweiLoechern, false, false, 1, 0, 4},
        FlagCase{"BoundaryWithCanHoleAllRings", BoundaryMitZweiLoechern, false, true, 3, 0, 12}),
    CaseName());

TEST(ComLoaderStruktur, HolesChainToTheirExteriorRing) {
    ComLeser com;
    com.loader.Load(Objekt(BoundaryMitZweiLoechern()).get(), 1);
    // Three rings: the exterior and its two holes.
    ASSERT_EQ(com.s.Flaechen.ArrayGr(), 3);
    // The exterior points to its first hole; both holes point back to the exterior, and the last
    // hole ends the chain with cLetztesLoch.
    EXPECT_EQ(com.s.Flaechen.GetPoly(1).LochIndex, 2);
    EXPECT_EQ(com.s.Flaechen.GetPoly(2).MutterIndex, 1);
    EXPECT_EQ(com.s.Flaechen.GetPoly(3).MutterIndex, 1);
    EXPECT_EQ(com.s.Flaechen.GetPoly(3).LochIndex, cLetztesLoch);
    // The exterior's area is net of its holes: 100² - 10² - 20² = 9500.
    EXPECT_NEAR(com.s.Flaechen.GetPoly(1).Flaeche, 10000.0 - 100.0 - 400.0, 1e-9);
}

TEST(ComLoaderStruktur, TwoLoadsSharingAVertexKeepOnePointWithTheFirstFlag) {
    ComLeser com(true, true);
    // Two squares side by side: they share the corners (10,0) and (10,10) and the edge
    // between them.
    com.loader.Load(Objekt(Square(0, 0, 10)).get(), 1);
    com.loader.Load(Objekt(Square(10, 0, 10)).get(), 2);
    // Eight corners less the two shared ones make six points.
    ASSERT_EQ(com.s.Punkte.ArrayGr(), 6);
    int geteilt = 0;
    for (int32_t i = 1; i <= com.s.Punkte.ArrayGr(); ++i) {
        const TPunktArrayPunkt p = com.s.Punkte.GetPunkt(i);
        const bool beide = p.Rechts == 10.0;
        SCOPED_TRACE(std::to_string(p.Rechts) + " " + std::to_string(p.Hoch));
        // Points at x = 10 keep flag 1 from the first load, the left corners have 1 too, and only
        // the right square's own corners get 2.
        EXPECT_EQ(p.UserFlag, p.Rechts <= 10.0 ? 1 : 2);
        // Only the two shared corners are counted twice.
        EXPECT_EQ(p.Zaehler, beide ? 2u : 1u);
        geteilt += beide;
    }
    EXPECT_EQ(geteilt, 2);
    // The shared edge is one segment, counted twice.
    ASSERT_EQ(com.s.Vektoren.ArrayGr(), 7);
    // 4 + 4 - 1 = 7 segments, and only the shared edge should have counter 2.
    int doppelt = 0;
    for (int32_t i = 1; i <= com.s.Vektoren.ArrayGr(); ++i)
        doppelt += com.s.Vektoren.GetVektor(i).Zaehler == 2;
    EXPECT_EQ(doppelt, 1);
}

TEST(ComLoaderStruktur, EachLoadHasTheWholeBudgetOfArcVertices) {
    // Half circles of radius 1e6, each densified to the most vertices an arc gets: the first
    // load's 65 take the whole budget of one geometry, and the next load starts afresh.
    constexpr double r = 1e6;
    const auto halbkreis = [&](int i) {
        // Half circle i runs along the x axis from 2r·i to 2r·(i+1), so neighbours share their end
        // points.
        const double x = 2.0 * r * i;
        return Arc({x, 0, 0}, {x + 2.0 * r, 0, 0}, -r, 1.0);
    };
    CompositePolylineBody viele;
    for (int i = 0; i < 65; ++i) viele.Glieder.push_back(halbkreis(i));
    TestStores s;
    TComLoaderStruktur loader;
    // No segment network is attached; only points and parts matter here.
    loader.Attach(s.Speicher);
    loader.SetCanLine(true);
    loader.Load(Objekt({viele}).get(), 1);
    // The second load is flag 2 and a single half circle of the same size.
    loader.Load(Objekt(halbkreis(65)).get(), 2);
    const TPolylineArrayLinie l = s.Linien.GetLinie(s.Linien.ArrayGr());
    // Ende - Anfang - 1 counts the entries strictly between the last part's bounds; reaching
    // cMaxBogenAbschnitte - 1 shows this arc was densified in full despite the first load using up
    // its budget.
    EXPECT_EQ(l.Ende - l.Anfang - 1, cMaxBogenAbschnitte - 1);
}

TEST(ComLoaderStruktur, SnapToleranceMergesAVertexOfTheSecondLoad) {
    // Stores with a snap tolerance of 0.5: (1.3,1) lies 0.3 from (1,1), inside it, so the two
    // loads share one point.
    TestStores s(0.5);
    TComLoaderStruktur loader;
    loader.Attach(s.Speicher);
    loader.Load(Objekt(Pt(1.0, 1.0)).get(), 1);
    loader.Load(Objekt(Pt(1.3, 1.0)).get(), 2);
    ASSERT_EQ(s.Punkte.ArrayGr(), 1);
    // The merged point keeps the first load's flag and counts both loads.
    EXPECT_EQ(s.Punkte.GetPunkt(1).UserFlag, 1);
    EXPECT_EQ(s.Punkte.GetPunkt(1).Zaehler, 2u);
    // Each load still adds its own oriented-point entry; the second refers to the shared point
    // with flag 2.
    ASSERT_EQ(s.OrientedPoints.NumItems(), 2);
    EXPECT_EQ(s.OrientedPoints.Item<TOrientedPointEintrag>(2).PunktIndex, 1);
    EXPECT_EQ(s.OrientedPoints.Item<TOrientedPointEintrag>(2).UserFlag, 2);
}

// A geometry the reader does not know: the host's raster kind, or any other type text.
class FremdeGeometrie final
    : public ole::ComObject<FremdeGeometrie, gmapi::DGMRasterGeometry, ISupportErrorInfo> {
public:
    // Only get_Type gives an answer; every other property reports E_NOTIMPL.
    explicit FremdeGeometrie(std::string type) : type_(std::move(type)) {}
    HRESULT get_Matrix(IDispatch**) override { return E_NOTIMPL; }
    HRESULT putref_Matrix(IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_FileName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_FileName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Type(BSTR* value) override {
        // Hands type_ out through the host's call and text helpers.
        return host::HostCall("test", [&] { host::HandOutText(type_, value); });
    }

private:
    std::string type_;
};

TEST(ComLoaderStruktur, UnknownTypesAddNothingAndRaiseNoError) {
    // The lower-case spelling and the empty text count as unknown, as do the two other names.
    for (const char* type : {"RasterGeometry", "CurveGeometry", "polygongeometry", ""}) {
        SCOPED_TRACE(type);
        ComLeser com;
        auto fremd = ole::MakeComObject<FremdeGeometrie>(type);
        EXPECT_NO_THROW(com.loader.Load(fremd.get(), 1));
        EXPECT_EQ(com.s.Punkte.ArrayGr(), 0);
        EXPECT_EQ(com.s.Flaechen.ArrayGr() + com.s.Linien.ArrayGr(), 0);
        // Not even the raster store receives the host's raster kind.
        EXPECT_EQ(com.s.OrientedPoints.NumItems() + com.s.Texte.NumItems() + com.s.Raster.NumItems(), 0);
    }
    // Inside a collection, the known members around it are still read.
    auto collection = ole::MakeComObject<host::TGeometryCollection>();
    // An unknown member sits between two points.
    collection->Append(Objekt(Pt(1, 2)));
    collection->Append(ole::MakeComObject<FremdeGeometrie>("RasterGeometry"));
    collection->Append(Objekt(Pt(3, 4)));
    ComLeser com;
    com.loader.Load(collection.get(), 1);
    // Both points arrive as oriented points; the unknown member between them is passed over.
    EXPECT_EQ(com.s.OrientedPoints.NumItems(), 2);
}

TEST(ComLoaderStruktur, MalformedObjectsRaiseAndLeaveTheFlagsAsTheyWere) {
    // A collection that holds itself would recurse without end.
    {
        auto zirkel = ole::MakeComObject<host::TGeometryCollection>();
        // The collection now holds a reference to itself.
        zirkel->Append(ComPtr<IDispatch>(zirkel.get()));
        ComLeser com;
        // Load raises an Exception rather than recursing.
        EXPECT_THROW(com.loader.Load(zirkel.get(), 1), Exception);
        zirkel->Clear(); // breaks the reference cycle
    }
    // Holes without an exterior ring would join the part read before.
    {
        // A boundary with a hole but no exterior ring.
        auto boundary = ole::MakeComObject<host::TBoundaryGeometry>();
        boundary->Holes().Append(Objekt(Square(1, 1, 1)));
        ComLeser com;
        // A square loaded first gives the holes a part they could join.
        com.loader.Load(Objekt(Square(0, 0, 10)).get(), 1);
        EXPECT_THROW(com.loader.Load(boundary.get(), 2), Exception);
        // The raise leaves the first ring alone: still one ring, with no hole attached.
        EXPECT_EQ(com.s.Flaechen.ArrayGr(), 1);
        EXPECT_EQ(com.s.Flaechen.GetPoly(1).LochIndex, 0);
    }
    // A composite's members continue one part: a polygon member cannot.
    {
        auto composite = ole::MakeComObject<host::TCompositePolygonGeometry>();
        // A composite polygon whose member is a whole polygon.
        composite->Append(Objekt(Square(0, 0, 1)));
        ComLeser com(false, true);
        EXPECT_THROW(com.loader.Load(composite.get(), 1), Exception);
        // CanLine is still off, as it was set before the failed load.
        EXPECT_FALSE(com.loader.CanLine());
        // The reader goes on with the next geometry as if nothing had happened.
        com.loader.Load(Objekt(Polyline({{0, 0, 0}, {1, 1, 0}})).get(), 1);
        // With CanLine still off, the polyline is skipped as usual.
        EXPECT_EQ(com.s.Linien.ArrayGr(), 0);
        com.loader.Load(Objekt(Square(5, 5, 1)).get(), 1);
        // The next ring gets no hole left over from the failed load.
        EXPECT_EQ(com.s.Flaechen.GetPoly(com.s.Flaechen.ArrayGr()).LochIndex, 0);
    }
}

// Attached without a segment network.
TEST(ComLoaderStruktur, WithoutASegmentNetworkNoSegmentsAreBuilt) {
    TestStores s;
    TComLoaderStruktur loader;
    loader.Attach(s.Speicher);
    loader.Load(Objekt(Square(0, 0, 10)).get(), 1);
    EXPECT_EQ(s.Flaechen.ArrayGr(), 1);
    // The ring and its points are read, but no segment is made.
    EXPECT_EQ(s.Vektoren.ArrayGr(), 0);
}

} // namespace
} // namespace qz
