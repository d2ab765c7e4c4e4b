// The geometry-difference display over the host: which vertices it draws in which colour for
// pairs of geometries, against the vertices compared by brute force within the tolerance; and
// the window's life: picking, hiding and showing, errors.
#include <gtest/gtest.h>

#include "commands/orvada/zeigedifferenz/ZeigeDifferenz.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "host/application/Windows.h"
#include "host/geometry/GeometryEditService.h"
#include "host/geometry/GeometryStorageService.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/foundation/io/GeometrieForm.h"
#include "tests/host/HostFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;

// Gives each parameterised case the text of its name field as its test name, so names must be
// unique within a suite and usable as gtest identifiers.
struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& i) const {
        return i.param.name;
    }
};

// --- geometries and their vertices ----------------------------------------------------------------

BlobGeometry Ring(std::vector<XYZ> p) {
    // Closes the ring by repeating the first vertex, so Ring(kSquare) holds five vertices with
    // (0,0) at both ends; the list must not be empty.
    p.push_back(p.front());
    return {PolygonBody{std::move(p)}};
}
// Unlike Ring, adds no closing vertex, so the polyline stays open.
BlobGeometry Line(std::vector<XYZ> p) {
    return {PolylineBody{std::move(p)}};
}
// One exterior ring with the given holes.
BlobGeometry WithHoles(BlobGeometry outer, std::vector<BlobGeometry> holes) {
    BoundaryBody b;
    b.Aussen.push_back(std::move(outer));
    b.Loecher = std::move(holes);
    return {b};
}
BlobGeometry Multi(std::vector<BlobGeometry> members) {
    return {CollectionBody{std::move(members)}};
}
// The point lies at height 0, as every vertex built here does.
BlobGeometry Pt(double x, double y) {
    return {PointBody{{x, y, 0}}};
}

// Appends each vertex depth first: exterior rings before holes, collection members in order, and a
// ring's closing vertex a second time; bodies of any other kind add nothing.
void Vertices(const BlobGeometry& g, std::vector<XYZ>& out) {
    std::visit(
        [&](const auto& b) {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, PointBody>) out.push_back(b.Ort);
            if constexpr (std::is_same_v<B, PolylineBody> || std::is_same_v<B, PolygonBody>)
                out.insert(out.end(), b.Punkte.begin(), b.Punkte.end());
            if constexpr (std::is_same_v<B, BoundaryBody>) {
                for (const auto& m : b.Aussen) Vertices(m, out);
                for (const auto& m : b.Loecher) Vertices(m, out);
            }
            if constexpr (std::is_same_v<B, CollectionBody>)
                for (const auto& m : b.Glieder) Vertices(m, out);
        },
        g.Body);
}

using Drawn = std::tuple<double, double, std::string>; // x, y, colour

// The vertices of each geometry that no vertex of the other lies within the tolerance of, by
// brute force; each position once.
std::vector<Drawn> Expected(const BlobGeometry& g1, const BlobGeometry& g2, double tol) {
    std::vector<XYZ> v1, v2;
    Vertices(g1, v1);
    Vertices(g2, v2);
    // Near means within the tolerance on each axis separately, a square box rather than a circle:
    // with tolerance 0,1, (10.04,0) is near (10,0), while (10.3,0) is not, so both of those get
    // drawn.
    auto near = [&](const XYZ& a, const std::vector<XYZ>& others) {
        return std::any_of(others.begin(), others.end(), [&](const XYZ& b) {
            return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol;
        });
    };
    std::vector<Drawn> out;
    // A position already listed in the same colour is skipped, which drops the repeated closing
    // vertex of a ring; the same position can still appear once in each colour.
    auto add = [&](const std::vector<XYZ>& own, const std::vector<XYZ>& other, const char* colour) {
        for (const XYZ& p : own)
            if (!near(p, other) && std::find(out.begin(), out.end(), Drawn{p.X, p.Y, colour}) == out.end())
                out.emplace_back(p.X, p.Y, colour);
    };
    // Vertices only geometry 1 has take the first colour string, those only geometry 2 has take
    // the second.
    add(v1, v2, "0x00FF00FF");
    add(v2, v1, "0x00FFFF00");
    // Sorted so that the comparison with DrawnBy ignores the order in which points were drawn.
    std::sort(out.begin(), out.end());
    return out;
}

// What the edit service holds: "draw POINT (x y) color=.. width=.. units=.. pattern=..".
std::vector<Drawn> DrawnBy(host::TGeometryEditService& service, std::string* styles = nullptr) {
    std::vector<Drawn> out;
    // Each drawn item is read back from its WKT and must be a single point.
    for (const host::DrawnGeometry& d : service.Drawn()) {
        const test::GeometrieForm f = test::AusWkt(d.wkt);
        EXPECT_EQ(f.Punkte.size(), 1u) << d.wkt;
        // A drawing without points has already failed the check above and is skipped so that
        // Punkte[0] is not read.
        if (f.Punkte.empty()) continue;
        // The colour is taken as the ten characters after "color=", the length of the colour
        // strings Expected uses.
        const std::size_t c = d.style.find("color=");
        out.emplace_back(f.Punkte[0][0], f.Punkte[0][1], d.style.substr(c + 6, 10));
        // When asked, each full style line is kept as well.
        if (styles) *styles += d.style + "\n";
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Text(const std::vector<Drawn>& d) {
    std::string s;
    for (const auto& [x, y, c] : d) s += "(" + std::to_string(x) + " " + std::to_string(y) + " " + c + ")";
    return s;
}

// Each test starts with the host's map window open and the command initialised and activated, so
// its form exists.
class ZeigeDifferenzTest : public host::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Settings and recorded messages are reset so no earlier test leaks tolerance texts or
        // errors into this one.
        ResetOrvadaSettings();
        vcl::UIResponder::Instance().Reset();
        app->OpenMapWindow();
        command = ole::MakeComObject<TOVGM_ZeigeDifferenz>();
        // Initialize must succeed before Activate, which brings up the form checked on the next
        // line.
        ASSERT_EQ(command->Initialize(static_cast<gmapi::DGMApplication*>(app.get()), nullptr), S_OK);
        ASSERT_EQ(command->Activate(), S_OK);
        ASSERT_NE(Form(), nullptr);
    }
    void TearDown() override {
        // Terminate runs only if SetUp got as far as making the command; the responder is reset
        // again so recorded dialogs do not reach the next test.
        if (command) command->Terminate();
        command.Reset();
        vcl::UIResponder::Instance().Reset();
        HostTest::TearDown();
    }
    TfrmZeigeDifferenz* Form() const { return command->Form(); }
    host::TGeometryEditService& Service() const {
        // Only valid while the form holds an edit service: hiding the form releases it, so a test
        // that hides must keep its own reference first.
        return *static_cast<host::TGeometryEditService*>(Form()->FEditService.get());
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        // Only the message texts are kept, in the order they were shown.
        for (const auto& r : vcl::UIResponder::Instance().Messages()) out.push_back(r.text);
        return out;
    }

    ComPtr<TOVGM_ZeigeDifferenz> command;
};

// --- the vertices drawn ------------------------------------------------------------------------

struct PairCase {
    const char* name;
    BlobGeometry g1, g2;
    const char* tolerance; // as the user types it
    std::size_t drawn;     // how many points that makes (the brute force must agree)
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

class ZeigeDifferenzPairTest : public ZeigeDifferenzTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(ZeigeDifferenzPairTest, DrawsTheVerticesOnlyOneGeometryHas) {
    const PairCase& c = GetParam();
    // The geometries are set directly instead of picked, and the tolerance goes in as typed text,
    // comma decimal included.
    Form()->FGeometry1 = host::GeometryObjectOf(c.g1);
    Form()->FGeometry2 = host::GeometryObjectOf(c.g2);
    Form()->edToleranz.SetText(c.tolerance);
    Form()->btZeigeClick();
    std::string styles;
    const std::vector<Drawn> drawn = DrawnBy(Service(), &styles);
    // The same tolerance text is parsed for the brute force, so both sides use one value.
    const std::vector<Drawn> expected = Expected(c.g1, c.g2, rtl::StrToFloat(c.tolerance));
    EXPECT_EQ(drawn, expected) << Text(drawn) << "\n" << Text(expected);
    // The fixed count guards the brute force itself: Multipolygons gives 3, from (10,10) and
    // (0,10) only in geometry 1 and (10,12) only in geometry 2.
    EXPECT_EQ(drawn.size(), c.drawn);
    // Every point in its colour at the size of edGroesse, in the style's third units.
    for (const host::DrawnGeometry& d : Service().Drawn())
        EXPECT_NE(d.style.find("width=300 units=3"), std::string::npos) << d.style;
}

// Left open; Ring adds the closing corner.
const std::vector<XYZ> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// Counts traced: OneExtraVertex draws only (5,-1); HoleOfGeometry1Only draws the three distinct
// hole corners, its closing (2,2) being a duplicate; PolylineAgainstPolygon draws the square's
// (0,10), which the polyline lacks.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ZeigeDifferenzPairTest,
    ::testing::Values(
        PairCase{"IdenticalPolygons", Ring(kSquare), Ring(kSquare), "0,001", 0},
        PairCase{"OneExtraVertex", Ring(kSquare),
                 Ring({{0, 0, 0}, {5, -1, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}), "0,001", 1},
        PairCase{"VertexMovedLessThanTheTolerance", Ring(kSquare),
                 Ring({{0, 0, 0}, {10.04, 0, 0}, {10, 10, 0}, {0, 10, 0}}), "0,1", 0},
        PairCase{"VertexMovedMoreThanTheTolerance", Ring(kSquare),
                 Ring({{0, 0, 0}, {10.3, 0, 0}, {10, 10, 0}, {0, 10, 0}}), "0,1", 2},
        // The hole is geometry 1's own: its vertices are drawn, as geometry 2 lacks them.
        PairCase{"HoleOfGeometry1Only", WithHoles(Ring(kSquare), {Ring({{2, 2, 0}, {2, 4, 0}, {4, 4, 0}})}),
                 Ring(kSquare), "0,001", 3},
        PairCase{"HoleOfGeometry2Only", Ring(kSquare),
                 WithHoles(Ring(kSquare), {Ring({{2, 2, 0}, {2, 4, 0}, {4, 4, 0}})}), "0,001", 3},
        // A polyline through the polygon's vertices shares all of them, whichever comes first.
        PairCase{"PolygonAgainstPolylineThroughItsVertices", Ring(kSquare),
                 Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}), "0,001", 0},
        PairCase{"PolylineAgainstPolygon", Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), Ring(kSquare), "0,001",
                 1},
        PairCase{
            "Multipolygons", Multi({Ring(kSquare), Ring({{20, 0, 0}, {30, 0, 0}, {30, 10, 0}})}),
            Multi({Ring({{20, 0, 0}, {30, 0, 0}, {30, 10, 0}}), Ring({{0, 0, 0}, {10, 0, 0}, {10, 12, 0}})}),
            "0,001", 3},
        PairCase{"TwoEqualPoints", Pt(5, 5), Pt(5, 5), "0,001", 0},
        PairCase{"TwoPoints", Pt(5, 5), Pt(6, 5), "0,001", 2}),
    CaseName());

TEST_F(ZeigeDifferenzTest, ANonNumericToleranceDrawsNothing) {
    Form()->FGeometry1 = host::GeometryObjectOf(Ring(kSquare));
    Form()->FGeometry2 = host::GeometryObjectOf(Pt(50, 50));
    Form()->btZeigeClick(); // drawn once with the default tolerance
    // The four distinct square corners and the point (50,50) make the five points.
    ASSERT_EQ(Service().Drawn().size(), 5u);
    // The driver clicks through the button itself, unlike the direct btZeigeClick call above, so
    // the button is enabled first.
    Form()->btZeige.SetEnabled(true);
    Form()->edToleranz.SetText("abc");
    vcl::FormDriver driver(*Form());
    EXPECT_FALSE(driver.Click("btZeige")); // false: the click raised, and its error was shown
    EXPECT_EQ(Errors(), std::vector<std::string>{"'abc' ist kein gültiger Gleitkommawert."});
    // The earlier five points are gone too, so the old drawing is erased before the bad tolerance
    // text fails.
    EXPECT_TRUE(Service().Drawn().empty());
}

TEST_F(ZeigeDifferenzTest, PickingWithoutSelectionSaysSoAndKeepsZeigeDisabled) {
    vcl::FormDriver driver(*Form());
    EXPECT_FALSE(Form()->btZeige.Enabled());
    EXPECT_FALSE(driver.Click("btG1"));
    ASSERT_EQ(Errors().size(), 1u);
    // rfind at position 0 only checks that the message starts with this text; more may follow.
    EXPECT_EQ(Errors()[0].rfind("Kein gültiges Objekt ausgewählt!", 0), 0u) << Errors()[0];
    EXPECT_FALSE(Form()->FGeometry1);
    EXPECT_FALSE(Form()->btZeige.Enabled());
}

TEST_F(ZeigeDifferenzTest, HidingAndShowingKeepsTheTextsAndDropsTheGeometries) {
    Form()->FGeometry1 = host::GeometryObjectOf(Ring(kSquare));
    Form()->FGeometry2 = host::GeometryObjectOf(Pt(50, 50));
    Form()->edG1.SetText("flaechen");
    Form()->edToleranz.SetText("0,5");
    Form()->btZeigeClick();
    ASSERT_FALSE(Service().Drawn().empty());
    // Keeps its own reference, since hiding releases the form's edit service and Service() could
    // no longer reach it.
    ComPtr<host::TGeometryEditService> service(&Service());

    vcl::FormDriver driver(*Form());
    // The close button hides the form and marks the command done.
    EXPECT_TRUE(driver.Click("BitBtn1"));
    EXPECT_FALSE(Form()->Visible());
    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(command->get_IsDone(&done), S_OK);
    EXPECT_TRUE(done);
    EXPECT_TRUE(service->Drawn().empty()); // hiding erased the drawing
    EXPECT_FALSE(Form()->FGeometry1);
    EXPECT_FALSE(Form()->FEditService);

    // Activating again shows the same form: typed texts survive, but the geometries were dropped,
    // so btZeige is disabled again.
    ASSERT_EQ(command->Activate(), S_OK);
    EXPECT_TRUE(Form()->Visible());
    EXPECT_EQ(Form()->edG1.Text(), "flaechen");
    EXPECT_EQ(Form()->edToleranz.Text(), "0,5");
    EXPECT_FALSE(Form()->btZeige.Enabled());
    EXPECT_EQ(command->get_IsDone(&done), S_OK);
    EXPECT_FALSE(done);
    EXPECT_EQ(command->Deactivate(), S_OK);
    EXPECT_FALSE(Form()->Visible());
}

// Pins the caption, colours, default texts and button state the form shows on first activation.
TEST_F(ZeigeDifferenzTest, TheWindowStartsAsTheToolWindowOfTheHost) {
    const TfrmZeigeDifferenz& f = *Form();
    EXPECT_EQ(f.Caption, "zeige Differenz");
    EXPECT_EQ(f.clStyle1.Color(), clFuchsia);
    EXPECT_EQ(f.clStyle2.Color(), clAqua);
    EXPECT_EQ(f.edGroesse.Text(), "300");
    EXPECT_EQ(f.edToleranz.Text(), "0,001");
    EXPECT_EQ(f.btZeige.Caption, "zeige Differenz");
    EXPECT_EQ(f.btLoescheAnzeige.Caption, "lösche Anzeige");
    EXPECT_FALSE(f.btZeige.Enabled());
    EXPECT_TRUE(f.Visible());
}

} // namespace
} // namespace qz
