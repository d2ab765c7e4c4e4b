// The parcel search window over the test data server: the statements the databases receive
// from the window's handlers, the data-state form's wildcard per data server, the highlight
// style, the extent of a geometry and the zoom box, and closing when the highlights cannot be
// removed.
#include <gtest/gtest.h>

#include "commands/map/verodove/FormStand.h"
#include "commands/map/verodove/FormVEROdove.h"
#include "commands/map/verodove/VEROdoveHervorhebung.h"
#include "host/geometry/GeometryObjects.h"
#include "platform/gmapi/Geometries.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/host/HostFixture.h"

#include <functional>
#include <ostream>

namespace qz {
namespace {

using ole::ComPtr;

// Each test gets a fresh form over a fake store: two connections at the store locations "leer" and
// "leer?fremd", every setting at its default, and the cadastre, zoning and address connections set
// to "DKM".
class ParcelSearchFormTest : public host::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        vcl::UIResponder::Instance().Reset();
        Connect("DKM", "QZGDO.SQLServer", "leer");
        Connect("Fremd", "Access.GDatabase", "leer?fremd");
        // store is the fake behind "leer"; it answers statements whose text matches a key exactly
        // and logs every statement it receives.
        store = test::FakeStoreAt("leer");
        form = vcl::CreateForm<TfrmVEROdove>();
        form->SetGeoMedia(ComPtr<gmapi::DGMApplication>(app.get()));
        TfrmVEROdoveEinst& e = *form->FEinst;
        // Each setting entry names its combo box by member pointer, so this loop sets every combo
        // to its default.
        for (const TEinstellung& s : TfrmVEROdoveEinst::Einstellungen()) (e.*s.combo).SetText(s.vorgabe);
        e.cbConnectionDKM.SetText("DKM");
        e.cbConnectionWi.SetText("DKM");
        e.cbConnectionADR.SetText("DKM");
    }
    void TearDown() override {
        form.reset();
        vcl::UIResponder::Instance().Reset();
        HostTest::TearDown();
    }

    // Answers the statement with one text row, so that the handler goes on.
    void Answer(const std::string& sql, std::vector<std::string> columns, std::vector<std::string> row) {
        // One table named "answer" with one empty row that the loops fill. Because the store looks
        // statements up by their exact text, the handler only gets this row if it sends exactly
        // sql.
        test::FakeTable t{"answer", {}, {{}}, {}};
        for (const std::string& c : columns) t.columns.emplace_back(c);
        for (const std::string& v : row) t.rows[0].push_back(ole::Variant::FromString(v));
        store->statements[sql] = t;
    }
    // The texts the store received, in order of arrival.
    std::vector<std::string> Received() const {
        std::vector<std::string> out;
        for (const auto& r : store->log) out.push_back(r.text);
        return out;
    }

    std::shared_ptr<test::FakeStore> store;
    vcl::FormPtr<TfrmVEROdove> form;
};

// One handler case: prepare sets the form up and act calls the handler. expected is both the
// single statement the store must receive and the key it is answered under.
struct StatementCase {
    const char* name;
    std::function<void(TfrmVEROdove&)> prepare; // settings and input
    std::function<void(TfrmVEROdove&)> act;     // the handler
    std::string expected;                       // what the database receives
    std::vector<std::string> columns;           // the answer's columns
};

// Names the case in gtest output instead of printing its bytes.
void PrintTo(const StatementCase& c, std::ostream* os) {
    *os << c.name;
}

class ReceivedStatementTest : public ParcelSearchFormTest,
                              public ::testing::WithParamInterface<StatementCase> {};

TEST_P(ReceivedStatementTest, ReachesTheDatabaseAsWritten) {
    const StatementCase& c = GetParam();
    // Every column is answered with "1" so the handler finds a row and goes on. The comparison
    // with a one-element vector means no second statement may follow.
    Answer(c.expected, c.columns, std::vector<std::string>(c.columns.size(), "1"));
    c.prepare(*form);
    c.act(*form);
    EXPECT_EQ(Received(), std::vector<std::string>{c.expected});
}

// Puts the KG into the list before selecting it, then types the parcel number pattern.
void Kataster(TfrmVEROdove& f, const char* kg, const char* gst) {
    f.cbKGNummern.Items.Add(kg);
    f.cbKGNummern.SetText(kg);
    f.edQueryGST.SetText(gst);
}

// Switches to the address page and selects the street from its list.
void Adresse(TfrmVEROdove& f, const char* strasse) {
    f.PgSuche.SetActivePage(&f.tsAdresse);
    f.cbStrassen.Items.Add(strasse);
    f.cbStrassen.SetText(strasse);
}

// Plain names stay bare, and a dotted name is quoted per part with inner double quotes doubled.
// LIKE patterns keep _ and % as typed, a KG that is not a plain number is quoted as a string, and
// single quotes in values are doubled, as in 'Hofer''s Gasse'.
INSTANTIATE_TEST_SUITE_P(
    Handlers, ReceivedStatementTest,
    ::testing::Values(
        StatementCase{"KGListDefaultNames",
                      [](TfrmVEROdove&) {},
                      [](TfrmVEROdove& f) { f.PrepareKGValues(); },
                      "SELECT KG, NAME FROM DKM_KAT_GEM",
                      {"KG", "NAME"}},
        StatementCase{"KGListNamesNeedingQuotes",
                      [](TfrmVEROdove& f) {
                          f.FEinst->cbKG.SetText("kat.DKM KAT");
                          f.FEinst->cbKG_Name.SetText("NAME\"1");
                      },
                      [](TfrmVEROdove& f) { f.PrepareKGValues(); },
                      "SELECT KG, \"NAME\"\"1\" FROM \"kat\".\"DKM KAT\"",
                      {"KG", "NAME"}},
        StatementCase{
            "ZoningBothWildcards",
            [](TfrmVEROdove& f) { Kataster(f, "1001", "12_%"); },
            [](TfrmVEROdove& f) { f.btSucheWiClick(); },
            "SELECT NUMMER,BEZ_LANG,Sum(FLAECHE) as Fläche,WI_VON_DATUM,KG FROM WIDMUNG WHERE KG=1001 "
            "AND NUMMER LIKE '12_%' GROUP BY KG,NUMMER,BEZ_LANG,WI_VON_DATUM",
            {"NUMMER", "BEZ_LANG", "Fläche", "WI_VON_DATUM", "KG"}},
        StatementCase{
            "ZoningHostileValues",
            [](TfrmVEROdove& f) { Kataster(f, "1001 OR 1=1", "1' OR '1'='1"); },
            [](TfrmVEROdove& f) { f.btSucheWiClick(); },
            "SELECT NUMMER,BEZ_LANG,Sum(FLAECHE) as Fläche,WI_VON_DATUM,KG FROM WIDMUNG WHERE "
            "KG='1001 OR 1=1' AND NUMMER LIKE '1'' OR ''1''=''1' GROUP BY KG,NUMMER,BEZ_LANG,WI_VON_DATUM",
            {"NUMMER", "BEZ_LANG", "Fläche", "WI_VON_DATUM", "KG"}},
        StatementCase{"Streets",
                      [](TfrmVEROdove& f) { f.PgSuche.SetActivePage(&f.tsAdresse); },
                      [](TfrmVEROdove& f) { f.PrepareStrassenValues(); },
                      "SELECT DISTINCT SNAME FROM GWR_ADRESSEN ORDER BY SNAME",
                      {"SNAME"}},
        StatementCase{"HouseNumbersOfAStreetWithAQuote",
                      [](TfrmVEROdove& f) { Adresse(f, "Hofer's Gasse"); },
                      [](TfrmVEROdove& f) { f.cbStrassenExit(); },
                      "SELECT DISTINCT HNR FROM GWR_ADRESSEN WHERE SNAME = 'Hofer''s Gasse' ORDER BY HNR",
                      {"HNR"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The street text no longer matches the selected list entry, so leaving the street box must send
// no statement and must empty the house number box.
TEST_F(ParcelSearchFormTest, ANumberTypedIntoTheHouseNumberListReadsNothing) {
    Adresse(*form, "Hauptstraße");
    form->cbStrassen.SetText("Nebenstraße");
    form->cbHausnummern.SetText("3");
    form->cbStrassenExit();
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(form->cbHausnummern.Text(), "");
}

// A connection name, the location of the store behind it, and the wildcard its LIKE statements
// must use.
struct StandCase {
    const char* name;
    const char* connection;
    const char* location;
    char wildcard;
};

void PrintTo(const StandCase& c, std::ostream* os) {
    *os << c.name;
}

class StandWildcardTest : public ParcelSearchFormTest, public ::testing::WithParamInterface<StandCase> {};

TEST_P(StandWildcardTest, EachDataServerGetsItsOwnWildcard) {
    const StandCase& c = GetParam();
    // The statements go to the store at the case's location, and its log is what is compared.
    auto own = test::FakeStoreAt(c.location);
    const std::string w(1, c.wildcard);
    // Both texts must match exactly, including the double space before from; only the zoning query
    // leaves out rows whose STICHTAG_RECHTSKRAFT is NULL.
    const std::string widmung =
        "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, PLANGRUNDLAGE, AZ  from AZ where TYP like "
        "'ÖROP" +
        w + "' and STICHTAG_RECHTSKRAFT is not NULL order by STICHTAG_RECHTSKRAFT desc";
    const std::string dkm = "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, AZ  from AZ where TYP like 'DKM" + w +
                            "' order by STICHTAG_RECHTSKRAFT desc";
    // Both answers have columns but no rows.
    own->statements[widmung] = test::FakeTable{"w", {{"S"}, {"T"}, {"U"}, {"P"}, {"A"}}, {}, {}};
    own->statements[dkm] = test::FakeTable{"d", {{"S"}, {"T"}, {"U"}, {"A"}}, {}, {}};
    auto stand = vcl::CreateForm<TfrmStand>();
    stand->FGeoMedia = ComPtr<gmapi::DGMApplication>(app.get());
    stand->cbConnection.SetText(c.connection);
    stand->cbAZ.SetText("AZ");
    // Changing the AZ table sends the zoning query first and the DKM query second; the form still
    // reports data found.
    stand->cbAZChange();
    std::vector<std::string> received;
    for (const auto& r : own->log) received.push_back(r.text);
    EXPECT_EQ(received, (std::vector<std::string>{widmung, dkm}));
    EXPECT_TRUE(stand->FDatenGefunden);
}

// The QZGDO connection "DKM" is expected to use %, the Access connection "Fremd" to use *.
INSTANTIATE_TEST_SUITE_P(Servers, StandWildcardTest,
                         ::testing::Values(StandCase{"DataServerSQLite", "DKM", "leer", '%'},
                                           StandCase{"OtherDataServer", "Fremd", "leer?fremd", '*'}),
                         [](const auto& p) { return std::string(p.param.name); });

// An edit service whose highlights cannot be removed.
class StuckEditService final : public ole::ComObject<StuckEditService, gmapi::_DGMGeometryEditService> {
public:
    // Only RemoveAllGeometries matters here: it fails with E_FAIL, while the other members answer
    // E_NOTIMPL.
    HRESULT get_MapView(IDispatch**) override { return E_NOTIMPL; }
    HRESULT putref_MapView(IDispatch*) override { return E_NOTIMPL; }
    HRESULT raw_AddGeometry(IDispatch*, IDispatch*, VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT get_GeometryCount(LONG*) override { return E_NOTIMPL; }
    HRESULT raw_RemoveAllGeometries() override { return E_FAIL; }
};

TEST_F(ParcelSearchFormTest, CloseHidesAndReleasesEvenWhenTheHighlightsStay) {
    form->OnShow = nullptr; // shown without looking for connections
    form->Show();
    // The stuck service replaces the form's own after Show, so closing meets a removal that fails.
    form->FEditService = ComPtr<gmapi::_DGMGeometryEditService>(ole::MakeComObject<StuckEditService>().get());
    // FormClose lets the failure escape as an exception, yet the window must be hidden and the
    // service pointer released by then.
    EXPECT_ANY_THROW(form->FormClose());
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->FEditService);
}

TEST_F(ParcelSearchFormTest, StyleTakesTheDialogsValuesAtTheirMembers) {
    // Colour 0x00FF8040, width 7.0 and pattern 3 go in. Below, the line and point styles are one
    // object with width 17.0, and the area style shares units, pattern and colour with BackColor
    // -2 and no translucency. The area boundary keeps width 7.0.
    ComPtr<IDispatch> style = ErzeugeStyle(*app, 0x00FF8040, 7.0, 3);
    auto any = style.As<gmapi::DGMAnyStyle>();
    ASSERT_TRUE(any);
    ComPtr<IDispatch> area, line, point;
    ASSERT_EQ(any->get_AreaStyle(area.out()), S_OK);
    ASSERT_EQ(any->get_LineStyle(line.out()), S_OK);
    ASSERT_EQ(any->get_PointStyle(point.out()), S_OK);
    EXPECT_EQ(line.get(), point.get());
    auto l = line.As<gmapi::DGMLinearStyle2>();
    LONG units = 0, pattern = 0, color = 0;
    double width = 0;
    l->get_Units(&units);
    l->get_Pattern(&pattern);
    l->get_Color(&color);
    l->get_Width(&width);
    EXPECT_EQ(units, 2);
    EXPECT_EQ(pattern, 3);
    EXPECT_EQ(color, 0x00FF8040);
    EXPECT_DOUBLE_EQ(width, 17.0);
    auto a = area.As<gmapi::DGMAreaStyle>();
    // translucency starts at 1 so that reading 0 shows the getter wrote it.
    LONG back = 0, translucency = 1;
    a->get_Units(&units);
    a->get_Pattern(&pattern);
    a->get_Color(&color);
    a->get_BackColor(&back);
    a->get_Translucency(&translucency);
    EXPECT_EQ(units, 2);
    EXPECT_EQ(pattern, 3);
    EXPECT_EQ(color, 0x00FF8040);
    EXPECT_EQ(back, -2);
    EXPECT_EQ(translucency, 0);
    ComPtr<IDispatch> boundary;
    ASSERT_EQ(a->get_BoundaryStyle(boundary.out()), S_OK);
    EXPECT_EQ(ole::GetProperty(boundary.get(), "Color").lVal, 0x00FF8040);
    EXPECT_DOUBLE_EQ(ole::GetProperty(boundary.get(), "Width").dblVal, 7.0);
}

// A box made from (0, 200)-(0, 215) and then (100, 100)-(110, 110) must cover both. MinX stays 0
// instead of being taken from the second extent, giving 0, 100, 110, 215.
TEST(ZoomBoxTest, AHitAtEastingZeroIsWidenedNotReplaced) {
    TZoomBox box;
    EXPECT_TRUE(box.Leer());
    box.Erweitere(0, 200, 0, 215); // a vertical line at easting 0
    box.Erweitere(100, 100, 110, 110);
    EXPECT_FALSE(box.Leer());
    EXPECT_DOUBLE_EQ(box.MinX, 0);
    EXPECT_DOUBLE_EQ(box.MinY, 100);
    EXPECT_DOUBLE_EQ(box.MaxX, 110);
    EXPECT_DOUBLE_EQ(box.MaxY, 215);
}

TEST_F(ParcelSearchFormTest, ExtentOfTheFirstRingElseOfThePoints) {
    // Creates a geometry or point by its ProgID through the application's service factory; a
    // failure throws through OleCheck.
    auto make = [&](const char* progId) {
        ComPtr<IDispatch> g;
        ole::OleCheck(app->raw_CreateService(ole::Bstr(progId).get(), g.out()));
        return g;
    };
    // Appends points to a geometry's Points collection by late-bound Add, reusing one point object
    // whose X and Y are set before each call.
    auto add = [&](IDispatch* geometry, std::initializer_list<std::pair<double, double>> pts) {
        ComPtr<IDispatch> points = ole::GetProperty(geometry, "Points").pdispVal;
        auto p = make("GeoMedia.Point").As<gmapi::_DGMPoint>();
        for (auto [x, y] : pts) {
            p->put_X(x);
            p->put_Y(y);
            ole::CallMethod(points.get(), "Add", {ole::Variant::FromDispatch(p.get())});
        }
    };
    ComPtr<IDispatch> polygon = make("GeoMedia.PolygonGeometry");
    // The ring (3,4), (9,4), (9,7), (3,4) spans x 3 to 9 and y 4 to 7.
    add(polygon.get(), {{3, 4}, {9, 4}, {9, 7}, {3, 4}});
    double x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    ASSERT_TRUE(HoleGeometrieAusdehnung(polygon.get(), x0, y0, x1, y1));
    EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>({3, 4, 9, 7}));

    // A polygon without points has no extent: the call returns false and leaves the outputs as
    // they were.
    ComPtr<IDispatch> empty = make("GeoMedia.PolygonGeometry");
    x0 = y0 = x1 = y1 = -1;
    EXPECT_FALSE(HoleGeometrieAusdehnung(empty.get(), x0, y0, x1, y1));
    EXPECT_EQ(x0, -1); // untouched
}

} // namespace
} // namespace qz
