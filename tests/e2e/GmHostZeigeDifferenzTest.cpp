// The geometry-difference display over a GeoPackage that ogr2ogr writes, read through the data
// server the tree builds: a user selects a feature, takes it as geometry 1, selects another,
// takes it as geometry 2, sets the tolerance and shows the difference. The points drawn must be
// the vertices ogrinfo reports for the two features, compared by brute force within the
// tolerance. And the bundled sample through `gmhost run`.
#include "commands/orvada/zeigedifferenz/ZeigeDifferenz.h"
#include "host/application/Application.h"
#include "host/application/SelectSet.h"
#include "host/connections/Connection.h"
#include "host/connections/Pipes.h"
#include "host/geometry/GeometryEditService.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/e2e/HostOverRegisteredDataServer.h"
#include "tests/e2e/ZeigeDifferenzFeatures.h"
#include "tests/foundation/io/GeometrieForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

// Drives the difference command in-process against a GeoPackage written for each test. SetUp opens
// a document with one connection named GP and a map window, then initializes and activates the
// command so its form exists. Select finds a feature by its nr field in a recordset cached per
// layer and puts that row alone into the select set, and a FormDriver then clicks the form's
// buttons. DrawnPoints reads back what the form's edit service drew and Shown the messages the UI
// responder collected, and the tests compare these with ogrinfo's vertices or with expected texts.
// TearDown releases everything in reverse order, terminating the command before the connection and
// the application go.
class GmHostZeigeDifferenzTest : public HostOverRegisteredDataServer {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HostOverRegisteredDataServer::SetUp());
        gpkg_ = files_.Dir() + "versionen.gpkg";
        AddFeatureLayers(files_, gpkg_);
        // Resetting the responder here means Shown() later sees only the messages this test
        // caused.
        vcl::UIResponder::Instance().Reset();

        app_ = ole::MakeComObject<host::TGMApplication>();
        host::TGMDocument& doc = app_->OpenDocument();
        connection_ = doc.AddConnection({"GP", "QZGDO.GeoPackage", gpkg_, "", 1, {}}, 1);
        app_->OpenMapWindow();
        command_ = ole::MakeComObject<TOVGM_ZeigeDifferenz>();
        // The command gets the application through its DGMApplication interface. The form is
        // checked only after Activate, and every test relies on it.
        ASSERT_EQ(command_->Initialize(static_cast<gmapi::DGMApplication*>(app_.get()), nullptr), S_OK);
        ASSERT_EQ(command_->Activate(), S_OK);
        ASSERT_TRUE(command_->Form());
    }
    void TearDown() override {
        // command_ is still null if SetUp stopped before creating it, so Terminate runs only when
        // it exists.
        if (command_) command_->Terminate();
        command_.Reset();
        // The cached recordsets are released before the connection and the application they came
        // from.
        shown_.clear();
        connection_.Reset();
        app_.Reset();
        vcl::UIResponder::Instance().Reset();
        HostOverRegisteredDataServer::TearDown();
    }

    // The layer's rows as the map shows them (one recordset per layer, as a legend entry has).
    ComPtr<gdo::GRecordset> Shown(const std::string& layer) {
        // This is a linear lookup in the cache. Each layer gets one recordset, so repeated
        // selections on a layer reuse it instead of opening a new pipe, and bookmarks stay tied to
        // the recordset the record object holds.
        for (auto& [name, rs] : shown_)
            if (name == layer) return rs;
        ComPtr<IDispatch> made;
        // Each HRESULT goes through OleCheck, so a failed step of pipe creation stops here instead
        // of yielding a null recordset.
        ole::OleCheck(connection_->raw_CreateOriginatingPipe(made.out()));
        auto pipe = made.As<gmapi::OriginatingPipe>();
        ole::OleCheck(pipe->put_Table(ole::Bstr(layer).get()));
        ComPtr<gdo::GRecordset> rs;
        ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
        shown_.emplace_back(layer, rs);
        return rs;
    }

    // Selects the feature of `layer` whose nr is `nr` (the select set holds it alone).
    void Select(const Pick& p) {
        auto set = app_->Document()->SelectSet();
        // The set is cleared first so that afterwards it holds only the one matching row.
        set->raw_Clear();
        ComPtr<gdo::GRecordset> rs = Shown(p.layer);
        ole::OleCheck(rs->raw_MoveFirst());
        VARIANT_BOOL eof = VARIANT_FALSE;
        ole::OleCheck(rs->get_EOF(&eof));
        while (!eof) {
            ComPtr<gdo::GFields> fields;
            ole::OleCheck(rs->get_GFields(fields.out()));
            ComPtr<gdo::GField> field;
            ole::OleCheck(fields->get_Item(Variant::FromString("nr"), field.out()));
            Variant v;
            ole::OleCheck(field->get_Value(&v));
            Variant i4;
            // VariantChangeType brings nr to a 4-byte integer whatever type the field delivers.
            // For example, a double 5.0 or the string "5" both become 5 for the comparison with
            // p.nr.
            ole::OleCheck(VariantChangeType(&i4, &v, 0, VT_I4));
            if (i4.lVal == p.nr) {
                Variant bookmark;
                // The bookmark marks the current row. The record object pairs it with the same
                // recordset, so the command can find the feature again.
                ole::OleCheck(rs->get_Bookmark(&bookmark));
                set->Append(ComPtr<gmapi::DGMRecordObject>(
                    ole::MakeComObject<host::TRecordObject>("GeometryObject", ComPtr<IDispatch>(rs.get()),
                                                            bookmark)
                        .get()));
                return;
            }
            ole::OleCheck(rs->raw_MoveNext());
            ole::OleCheck(rs->get_EOF(&eof));
        }
        // FAIL returns only from Select. The calling test goes on and its later assertions report
        // what followed.
        FAIL() << "no feature " << p.nr << " in " << p.layer;
    }

    std::vector<Drawn> DrawnPoints() {
        std::vector<Drawn> out;
        // Without an edit service nothing was drawn, so the result is an empty list.
        auto* service = static_cast<host::TGeometryEditService*>(command_->Form()->FEditService.get());
        if (!service) return out;
        for (const host::DrawnGeometry& d : service->Drawn()) {
            const GeometrieForm f = AusWkt(d.wkt);
            EXPECT_EQ(f.Punkte.size(), 1u) << d.wkt;
            EXPECT_NE(d.style.find("width=300 units=3"), std::string::npos) << d.style;
            if (f.Punkte.empty()) continue;
            // Only the ten characters after "color=" are kept, e.g. "0x00FF00FF", to match the
            // colour strings passed to Expected. Sorting makes the comparison independent of
            // drawing order.
            out.emplace_back(f.Punkte[0][0], f.Punkte[0][1], d.style.substr(d.style.find("color=") + 6, 10));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // This overload takes no argument and lists the texts of every message the responder
    // collected, in order.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (const auto& r : vcl::UIResponder::Instance().Messages()) out.push_back(r.text);
        return out;
    }

    GPFolder files_;
    std::string gpkg_;
    ComPtr<host::TGMApplication> app_;
    ComPtr<host::TGMConnection> connection_;
    ComPtr<TOVGM_ZeigeDifferenz> command_;
    // The per-layer recordset cache is filled by Shown(layer) and emptied in TearDown.
    std::vector<std::pair<std::string, ComPtr<gdo::GRecordset>>> shown_;
};

class GmHostZeigeDifferenzPairTest : public GmHostZeigeDifferenzTest,
                                     public ::testing::WithParamInterface<PairCase> {};

TEST_P(GmHostZeigeDifferenzPairTest, DrawsWhatOgrinfoSaysOnlyOneFeatureHas) {
    const PairCase& c = GetParam();
    // Click returns false when the click ends in a refusal. On failure the last message shown is
    // printed to explain why.
    vcl::FormDriver user(*command_->Form());
    Select(c.g1);
    ASSERT_TRUE(user.Click("btG1")) << (Shown().empty() ? "" : Shown().back());
    Select(c.g2);
    ASSERT_TRUE(user.Click("btG2")) << (Shown().empty() ? "" : Shown().back());
    // Each edit shows the layer name of the geometry taken by its button.
    EXPECT_EQ(command_->Form()->edG1.Text(), c.g1.layer);
    EXPECT_EQ(command_->Form()->edG2.Text(), c.g2.layer);
    ASSERT_TRUE(command_->Form()->btZeige.Enabled());
    ASSERT_TRUE(user.Text("edToleranz", c.tolerance));
    ASSERT_TRUE(user.Click("btZeige")) << (Shown().empty() ? "" : Shown().back());
    // The expected points come from ogrinfo's vertices for both features, coloured as fuchsia for
    // geometry 1 and aqua for geometry 2.
    const std::vector<Drawn> expected = Expected(OgrVertices(gpkg_, c.g1), OgrVertices(gpkg_, c.g2),
                                                 Tolerance(c), "0x00FF00FF", "0x00FFFF00");
    const std::vector<Drawn> drawn = DrawnPoints();
    EXPECT_EQ(drawn, expected) << Text(drawn) << "\n" << Text(expected);
    // A successful run shows no message at all.
    EXPECT_TRUE(Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Features, GmHostZeigeDifferenzPairTest, ::testing::ValuesIn(kFeaturePairs),
                         [](const ::testing::TestParamInfo<PairCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(GmHostZeigeDifferenzTest, AnEmptyGeometryOrNoSelectionIsNoValidObject) {
    vcl::FormDriver user(*command_->Form());
    Select({"flaechen", 1});
    ASSERT_TRUE(user.Click("btG1"));
    // With the select set empty, btG2 is refused with the first message. Feature 9, the empty
    // geometry, is refused with the second.
    app_->Document()->SelectSet()->raw_Clear();
    EXPECT_FALSE(user.Click("btG2"));
    Select({"flaechen", 9});
    EXPECT_FALSE(user.Click("btG2"));
    ASSERT_EQ(Shown().size(), 2u);
    // rfind with position 0 checks that the text starts with the message, since more may follow
    // it.
    for (const std::string& s : Shown()) EXPECT_EQ(s.rfind("Kein gültiges Objekt ausgewählt!", 0), 0u) << s;
    // btZeige stays disabled because geometry 2 was never taken, even though geometry 1 was.
    EXPECT_FALSE(command_->Form()->btZeige.Enabled());
    EXPECT_EQ(command_->Form()->edG2.Text(), "");
}

TEST_F(GmHostZeigeDifferenzTest, ANonNumericToleranceShowsTheConversionErrorAndDrawsNothing) {
    vcl::FormDriver user(*command_->Form());
    Select({"flaechen", 1});
    ASSERT_TRUE(user.Click("btG1"));
    Select({"flaechen", 5});
    ASSERT_TRUE(user.Click("btG2"));
    // The edit refuses letters as the user types them; pasted in, the text reaches the click.
    command_->Form()->edToleranz.SetText("abc");
    // The failed conversion ends the click, so nothing is drawn and the conversion error is the
    // only message.
    EXPECT_FALSE(user.Click("btZeige"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"'abc' ist kein gültiger Gleitkommawert."});
    EXPECT_TRUE(DrawnPoints().empty());
}

TEST_F(GmHostZeigeDifferenzTest, HidingAndShowingKeepsTheTextsDropsTheGeometriesAndDisablesZeige) {
    vcl::FormDriver user(*command_->Form());
    Select({"flaechen", 1});
    ASSERT_TRUE(user.Click("btG1"));
    Select({"flur 1.alt", 1});
    ASSERT_TRUE(user.Click("btG2"));
    ASSERT_TRUE(command_->Form()->btZeige.Enabled());
    // BitBtn1 hides the window and Activate shows it again. The texts survive this, but both
    // geometries are dropped and btZeige is disabled.
    ASSERT_TRUE(user.Click("BitBtn1"));
    ASSERT_EQ(command_->Activate(), S_OK);
    EXPECT_EQ(command_->Form()->edG1.Text(), "flaechen");
    EXPECT_EQ(command_->Form()->edG2.Text(), "flur 1.alt");
    EXPECT_FALSE(command_->Form()->FGeometry1);
    EXPECT_FALSE(command_->Form()->FGeometry2);
    EXPECT_FALSE(command_->Form()->btZeige.Enabled());
}

// The bundled sample, through the command-line host.
TEST_F(GmHostZeigeDifferenzTest, TheSampleRunsThroughGmhost) {
    // gmhost needs the GMOrvada library registered for the run command.
    ASSERT_NO_FATAL_FAILURE(Register({GMORVADA_LIBRARY}));
    const std::string sample = files_.Dir() + "demo.gpkg";
    // Both sample layers are written from their CSV files into one GeoPackage.
    for (const char* layer : {"parcels", "buildings"})
        files_.AddLayer(sample, layer,
                        ReadFile(std::string(QZ_SAMPLES_DIR) + "/geopackage/" + layer + ".csv"));
    std::string ws = ReadFile(std::string(QZ_SAMPLES_DIR) + "/zeigedifferenz/workspace.txt");
    const std::string demo = "location=build/demo.gpkg";
    // The workspace must name build/demo.gpkg; the assertion keeps replace from using npos. The
    // replacement points the run at the file just written.
    ASSERT_NE(ws.find(demo), std::string::npos);
    ws.replace(ws.find(demo), demo.size(), "location=" + sample);
    const CommandResult r = RunFiles("GMOrvada.OVGM_ZeigeDifferenz", Write("ws.txt", ws),
                                     std::string(QZ_SAMPLES_DIR) + "/zeigedifferenz/script.txt");
    EXPECT_EQ(r.status, 0) << r.output;
    // The whole transcript is compared. The courtyard's four vertices and 101/1's outer ones are
    // drawn in colour 1, and 101/2's far edge in colour 2. The eight draw lines match the count in
    // "drawing removed (8)" after Terminate.
    EXPECT_EQ(r.output, "run GMOrvada.OVGM_ZeigeDifferenz\n"
                        "> Initialize\n"
                        "> CanEnable: True\n"
                        "> Activate\n"
                        "on zeige Differenz: click btG1\n"
                        "select set: cleared\n"
                        "select parcels: 1 item(s)\n"
                        "on zeige Differenz: click btG2\n"
                        "on zeige Differenz: click btZeige\n"
                        // 101/1 with its courtyard against 101/2: their common edge is not drawn.
                        "draw POINT (1000 340000) color=0x00FF00FF width=300 units=3 pattern=0\n"
                        "draw POINT (1000 340100) color=0x00FF00FF width=300 units=3 pattern=0\n"
                        "draw POINT (1040 340040) color=0x00FF00FF width=300 units=3 pattern=0\n"
                        "draw POINT (1060 340040) color=0x00FF00FF width=300 units=3 pattern=0\n"
                        "draw POINT (1060 340060) color=0x00FF00FF width=300 units=3 pattern=0\n"
                        "draw POINT (1040 340060) color=0x00FF00FF width=300 units=3 pattern=0\n"
                        "draw POINT (1200 340100) color=0x00FFFF00 width=300 units=3 pattern=0\n"
                        "draw POINT (1200 340000) color=0x00FFFF00 width=300 units=3 pattern=0\n"
                        "> Terminate\n"
                        "drawing removed (8)\n"
                        "select set: 1\n"
                        "  GeometryObject parcels fid=2\n"
                        "query folders:\n");
}

} // namespace
} // namespace qz::test
