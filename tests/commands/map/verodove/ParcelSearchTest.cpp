// The parcel search over a GeoPackage that ogr2ogr writes, the user acting on the search
// window: municipalities, parcels, zoning, addresses, the data state, the remembered settings
// and the command's activations. What is drawn and zoomed is compared with what GDAL reports.
#include "commands/map/verodove/FormStand.h"
#include "commands/map/verodove/FormVEROdoveEinst.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/forms/Clipboard.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/commands/map/verodove/ParcelSearchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace qz::test {
namespace {

using Zeilen = std::vector<std::vector<std::string>>;

// Corners of a zoom area in map units. The z values are dropped.
struct Box {
    double minX, minY, maxX, maxY;
};

// The box of the journal's last "zoom area (x0 y0 z0, x1 y1 z1)".
Box LastZoom(const std::vector<std::string>& journal) {
    // Searches from the end, so the latest zoom of the test wins and earlier ones are ignored.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        const std::size_t at = it->find("zoom area (");
        if (at == std::string::npos) continue;
        // Skips the 11 characters of "zoom area (" to get to the first number.
        std::string numbers = it->substr(at + 11);
        // Commas and the closing parenthesis become spaces so stream extraction reads six numbers.
        // "1 2 0, 3 4 0)" becomes "1 2 0  3 4 0 ", giving x0 1, y0 2, x1 3, y1 4.
        std::replace(numbers.begin(), numbers.end(), ',', ' ');
        std::replace(numbers.begin(), numbers.end(), ')', ' ');
        std::istringstream in(numbers);
        double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
        in >> x0 >> y0 >> z0 >> x1 >> y1 >> z1;
        // The z values are read only to step over them.
        return {x0, y0, x1, y1};
    }
    // Marks the test failed but goes on, returning a box of zeros.
    ADD_FAILURE() << "no zoom";
    return {};
}

// Reads a number that may use a decimal comma: "12,5" gives 12.5. Text that is no number gives 0.
double Num(const std::string& text) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    return std::strtod(t.c_str(), nullptr);
}

// Counts the lines that contain part anywhere, not lines equal to it.
std::size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Row 0 of the grid is the header and is skipped. Each following row is read across all columns.
Zeilen Rows(const vcl::TStringGrid& grid) {
    Zeilen out;
    for (int r = 1; r < grid.RowCount(); ++r) {
        out.emplace_back();
        for (int c = 0; c < grid.ColCount(); ++c) out.back().push_back(grid.Cells(c, r));
    }
    return out;
}

// The last step of every activation callback: the window's close button.
void Close(vcl::FormDriver& user) {
    user.Click("btClose");
}

// The municipality number and name lists are kept in step. Picking an entry in one selects the
// matching entry in the other.
TEST_F(ParcelSearchTest, MunicipalityListsFollowEachOther) {
    ASSERT_EQ(Activate([](TfrmVEROdove& f, vcl::FormDriver& user) {
                  EXPECT_EQ(f.cbKGNummern.Items.Items(), (std::vector<std::string>{"1001", "1002"}));
                  EXPECT_EQ(f.cbKGNamen.Items.Items(), (std::vector<std::string>{"Altdorf", "Neustadt"}));
                  EXPECT_TRUE(f.btSucheGST.Enabled());
                  EXPECT_TRUE(f.btSucheWi.Enabled());
                  EXPECT_EQ(f.cbKGNummern.Text(), "1001");
                  user.Pick("cbKGNamen", "Neustadt");
                  EXPECT_EQ(f.cbKGNummern.Text(), "1002");
                  user.Pick("cbKGNummern", "1001");
                  EXPECT_EQ(f.cbKGNamen.Text(), "Altdorf");
                  // A typed text that is no entry leaves the other list alone.
                  user.Text("cbKGNummern", "9999");
                  EXPECT_EQ(f.cbKGNamen.Text(), "Altdorf");
                  Close(user);
              }),
              S_OK);
    // No message box was shown during the activation.
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
}

TEST_F(ParcelSearchTest, ParcelWildcardHighlightsEveryMatchAndZoomsToTheirUnion) {
    ASSERT_EQ(Activate([](TfrmVEROdove&, vcl::FormDriver& user) {
                  user.Text("edQueryGST", "12%");
                  user.Click("btSucheGST");
                  Close(user);
              }),
              S_OK);
    // The expected count and the union of bounding boxes are computed by the GeoPackage itself
    // over the same table, municipality and pattern, giving one row of five columns.
    const auto expected =
        data_->Sql("SELECT COUNT(*) AS n, MIN(ST_MinX(geom)) AS x0, MIN(ST_MinY(geom)) AS y0, "
                   "MAX(ST_MaxX(geom)) AS x1, MAX(ST_MaxY(geom)) AS y1 FROM DKM_GST "
                   "WHERE KG = 1001 AND NUMMER LIKE '12%'");
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(expected[0].size(), 5u);
    // One draw line per matching parcel.
    EXPECT_EQ(JournalLines("draw ").size(), static_cast<std::size_t>(Num(expected[0][0].second)));
    // One hit lies at easting 0: it widens the box like the others.
    const Box zoom = LastZoom(Journal());
    EXPECT_DOUBLE_EQ(zoom.minX, Num(expected[0][1].second));
    EXPECT_DOUBLE_EQ(zoom.minY, Num(expected[0][2].second));
    EXPECT_DOUBLE_EQ(zoom.maxX, Num(expected[0][3].second));
    EXPECT_DOUBLE_EQ(zoom.maxY, Num(expected[0][4].second));
    // Drawing several parcels causes only one map refresh.
    EXPECT_EQ(Count(Journal(), "map view: refresh"), 1u);
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
}

// The second number is searched as one literal value and finds the parcel that carries exactly
// that text as its number, placed at 400..420.
TEST_F(ParcelSearchTest, AParcelNumberThatReadsLikeAConditionFindsOnlyItself) {
    ASSERT_EQ(Activate([](TfrmVEROdove&, vcl::FormDriver& user) {
                  user.Text("edQueryGST", "12/1");
                  user.Click("btSucheGST");
                  user.Text("edQueryGST", "1' OR '1'='1");
                  user.Click("btSucheGST");
                  user.Text("edQueryGST", "");
                  user.Click("btSucheGST"); // an empty number does nothing
                  Close(user);
              }),
              S_OK);
    // Two draws: 12/1, then the parcel with the quoted number. The empty number draws nothing.
    const auto drawn = JournalLines("draw ");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NE(drawn[1].find("POLYGON ((400 400"), std::string::npos) << drawn[1];
    const Box zoom = LastZoom(Journal());
    EXPECT_DOUBLE_EQ(zoom.minX, 400);
    EXPECT_DOUBLE_EQ(zoom.maxY, 420);
    // The empty search does not zoom either.
    EXPECT_EQ(Count(Journal(), "zoom area"), 2u);
    // Removed before each search and when closing; the empty number does nothing.
    EXPECT_EQ(Count(Journal(), "drawing removed"), 3u);
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
}

// The zoning grid matches GDAL's grouped sums, and the copy button puts the grid on the clipboard
// as tab-separated text.
TEST_F(ParcelSearchTest, ZoningRowsSumByKindAndCopyAsTabText) {
    Zeilen grid;
    std::string copied;
    ASSERT_EQ(Activate([&](TfrmVEROdove& f, vcl::FormDriver& user) {
                  user.Text("edQueryGST", "12/1");
                  user.Click("btSucheWi");
                  grid = Rows(f.sgWi);
                  user.Click("Button1");
                  copied = vcl::Clipboard().AsText();
                  Close(user);
              }),
              S_OK);
    // Groups the same way the form's statement does, so each row sums the area of one kind and
    // date on the parcel.
    const auto ogr = data_->Sql("SELECT NUMMER, BEZ_LANG, Sum(FLAECHE) AS F, WI_VON_DATUM, KG FROM WIDMUNG "
                                "WHERE KG = 1001 AND NUMMER LIKE '12/1' "
                                "GROUP BY KG, NUMMER, BEZ_LANG, WI_VON_DATUM");
    ASSERT_EQ(grid.size(), ogr.size());
    ASSERT_EQ(grid.size(), 2u);
    Zeilen expected;
    for (const auto& row : ogr) {
        ASSERT_EQ(row.size(), 5u);
        expected.push_back({row[0].second, row[1].second, row[2].second, row[3].second, row[4].second});
    }
    // Both lists are sorted by kind and date, so the comparison does not depend on row order.
    auto key = [](const std::vector<std::string>& r) { return r[1] + "|" + r[3]; };
    auto byKey = [&](const Zeilen& z) {
        Zeilen s = z;
        std::sort(s.begin(), s.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        return s;
    };
    const Zeilen g = byKey(grid), e = byKey(expected);
    for (std::size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g[i][0], e[i][0]);
        EXPECT_EQ(g[i][1], e[i][1]);
        // Area is compared as a number because grid and GDAL may format it differently.
        EXPECT_DOUBLE_EQ(Num(g[i][2]), Num(e[i][2])) << g[i][2];
        EXPECT_EQ(g[i][3], e[i][3]);
        EXPECT_EQ(g[i][4], e[i][4]);
    }
    // The municipality first, then number, kind, area and date; CR LF after every row.
    std::string want = "KG\tGStNr\tWidmungsart\tFläche\tseit\r\n";
    // The copy puts the municipality (grid column 4) first, then columns 0 to 3.
    for (const auto& r : grid) want += r[4] + "\t" + r[0] + "\t" + r[1] + "\t" + r[2] + "\t" + r[3] + "\r\n";
    EXPECT_EQ(copied, want);
}

// A search with no zoning rows still leaves the grid with one data row of empty cells. Its five
// cells give four tabs before CR LF.
TEST_F(ParcelSearchTest, CopyOfAnEmptyZoningListIsTheHeaderAndOneEmptyRow) {
    std::string copied;
    ASSERT_EQ(Activate([&](TfrmVEROdove&, vcl::FormDriver& user) {
                  user.Text("edQueryGST", "99");
                  user.Click("btSucheWi");
                  user.Click("Button1");
                  copied = vcl::Clipboard().AsText();
                  Close(user);
              }),
              S_OK);
    EXPECT_EQ(copied, "KG\tGStNr\tWidmungsart\tFläche\tseit\r\n\t\t\t\t\r\n");
}

// A house number is drawn as a square around each of its points, and the zoom covers all of them
// plus a margin.
TEST_F(ParcelSearchTest, AddressSquaresAndAWidenedBox) {
    ASSERT_EQ(Activate([](TfrmVEROdove& f, vcl::FormDriver& user) {
                  EXPECT_TRUE(f.cbStrassen.Items.Items().empty()); // read only on the address page
                  user.Click("PgSuche", "Adresse");
                  EXPECT_EQ(f.cbStrassen.Items.Items(),
                            (std::vector<std::string>{"Hauptstraße", "Kirchgasse", "Leerweg"}));
                  user.Pick("cbStrassen", "Hauptstraße");
                  user.Focus("cbHausnummern"); // leaving the street reads its numbers
                  EXPECT_EQ(f.cbHausnummern.Items.Items(), (std::vector<std::string>{"1", "3a"}));
                  user.Pick("cbHausnummern", "1");
                  user.Click("btSucheAdr");
                  Close(user);
              }),
              S_OK);
    const auto drawn = JournalLines("draw ");
    ASSERT_EQ(drawn.size(), 2u);
    // 102.5 to 107.5 is a square of side 5 centred on 105, 105.
    EXPECT_NE(drawn[0].find("POLYGON ((102.5 102.5,107.5 102.5,107.5 107.5,102.5 107.5,102.5 102.5))"),
              std::string::npos)
        << drawn[0];
    const Box zoom = LastZoom(Journal());
    // The expected extent 105..107 by 105..109 widened by 50 each way gives 55..157 by 55..159.
    EXPECT_DOUBLE_EQ(zoom.minX, 105 - 50.0);
    EXPECT_DOUBLE_EQ(zoom.minY, 105 - 50.0);
    EXPECT_DOUBLE_EQ(zoom.maxX, 107 + 50.0);
    EXPECT_DOUBLE_EQ(zoom.maxY, 109 + 50.0);
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
}

// An address with no point shows exactly one message and neither draws nor zooms.
TEST_F(ParcelSearchTest, AnAddressWithoutGeometryStopsTheSearchWithItsMessage) {
    ASSERT_EQ(Activate([](TfrmVEROdove&, vcl::FormDriver& user) {
                  user.Click("PgSuche", "Adresse");
                  user.Pick("cbStrassen", "Leerweg");
                  user.Focus("cbHausnummern");
                  user.Pick("cbHausnummern", "1");
                  user.Click("btSucheAdr");
                  Close(user);
              }),
              S_OK);
    // Exactly one message, with the text below.
    const auto messages = vcl::UIResponder::Instance().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Keine Geometrie gefunden!");
    EXPECT_TRUE(JournalLines("draw ").empty());
    EXPECT_EQ(Count(Journal(), "zoom area"), 0u);
}

// The data state window lists zoning and cadastre rows, newest first.
TEST_F(ParcelSearchTest, DataStateShowsTheNewestZoningAndCadastreRowsFirst) {
    Zeilen widmung, dkm;
    // Queued before activation so it runs when btStand opens the data state window modally.
    // Closing that window from here hands control back to the search window.
    vcl::UIResponder::Instance().QueueModalHandler([&](vcl::TCustomForm& form) {
        auto& stand = dynamic_cast<TfrmStand&>(form);
        EXPECT_EQ(stand.cbAZ.Text(), "AZ");
        widmung = Rows(stand.sgWidmung);
        dkm = Rows(stand.sgDKM);
        vcl::FormDriver(form).Click("btClose");
    });
    ASSERT_EQ(Activate([](TfrmVEROdove&, vcl::FormDriver& user) {
                  user.Click("btStand");
                  Close(user);
              }),
              S_OK);
    ASSERT_EQ(widmung.size(), 2u); // the zoning row without a date of legal force is left out
    // Column 4 of the zoning grid holds the AZ and column 1 the type. The newest zoning row comes
    // first.
    EXPECT_EQ(widmung[0][4], "AZ-2");
    EXPECT_EQ(widmung[0][1], "ÖROP Änderung");
    EXPECT_EQ(widmung[1][4], "AZ-1");
    ASSERT_EQ(dkm.size(), 2u);
    // In the cadastre grid the AZ is in column 3.
    EXPECT_EQ(dkm[0][3], "AZ-9");
    EXPECT_EQ(dkm[1][3], "AZ-8");
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
}

std::string Value(const char* name) {
    registry::TRegistry reg(registry::HKey::CurrentUser);
    if (!reg.OpenKeyReadOnly(cVEROdoveSchluessel) || !reg.ValueExists(name)) return "<none>";
    return reg.ReadString(name);
}

// Every setting holds its default in the registry during the first activation. A change in the
// settings window takes effect at once but reaches the registry only at Terminate.
TEST_F(ParcelSearchTest, SettingsAreDefaultsFirstWrittenAtTerminateAndRestored) {
    EXPECT_EQ(Value("DEFAULT_KG"), "<none>");
    ASSERT_EQ(Activate([&](TfrmVEROdove&, vcl::FormDriver& user) {
                  // wert is the registry value name and vorgabe its default.
                  for (const TEinstellung& e : TfrmVEROdoveEinst::Einstellungen())
                      EXPECT_EQ(Value(e.wert), e.vorgabe);
                  Close(user);
              }),
              S_OK);
    // The user picks another name field in the settings; it reaches the registry at Terminate.
    vcl::UIResponder::Instance().QueueModalHandler([](vcl::TCustomForm& form) {
        vcl::FormDriver settings(form);
        settings.Pick("cbKG_Name", "KURZNAME");
        settings.Click("btClose");
    });
    ASSERT_EQ(Activate([](TfrmVEROdove& f, vcl::FormDriver& user) {
                  user.Click("btOptionen");
                  // The short name field is already used for the municipality list.
                  EXPECT_EQ(f.cbKGNamen.Items.Items(), (std::vector<std::string>{"ALT", "NEU"}));
                  Close(user);
              }),
              S_OK);
    // The registry still holds the old name field until Terminate.
    EXPECT_EQ(Value("DEFAULT_KG_NAME"), "NAME");
    ASSERT_EQ(command_->Terminate(), S_OK);
    EXPECT_EQ(Value("DEFAULT_KG_NAME"), "KURZNAME");
    EXPECT_EQ(Value("DEFAULT_GST_GB"), "GB");

    // The next use restores it (letter case of the registry's text aside).
    {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        reg.OpenKey(cVEROdoveSchluessel, false);
        reg.WriteString("DEFAULT_KG_NAME", "kurzname");
    }
    // A fresh command reads the settings again.
    NewCommand();
    ASSERT_EQ(Activate([](TfrmVEROdove& f, vcl::FormDriver& user) {
                  // The lower-case text from the registry is matched to the list entry, which
                  // shows its own case.
                  EXPECT_EQ(f.FEinst->cbKG_Name.Text(), "KURZNAME");
                  EXPECT_EQ(f.cbKGNamen.Items.Items(), (std::vector<std::string>{"ALT", "NEU"}));
                  Close(user);
              }),
              S_OK);
}

// The defaults button resets the field names but keeps the chosen connection, and the search
// window is usable again afterwards.
TEST_F(ParcelSearchTest, DefaultValuesResetTheNamesAndKeepTheConnections) {
    vcl::UIResponder::Instance().QueueModalHandler([](vcl::TCustomForm& form) {
        auto& settings = dynamic_cast<TfrmVEROdoveEinst&>(form);
        vcl::FormDriver user(form);
        user.Pick("cbKG_Name", "KURZNAME");
        EXPECT_EQ(settings.cbKG_Name.Text(), "KURZNAME");
        // A GeoPackage is no server connection of the data server: the connections stay.
        user.Click("Button1");
        EXPECT_EQ(settings.cbConnectionDKM.Text(), "Kataster");
        // The name field is back at its default.
        EXPECT_EQ(settings.cbKG_Name.Text(), "NAME");
        user.Click("btClose");
    });
    ASSERT_EQ(Activate([](TfrmVEROdove& f, vcl::FormDriver& user) {
                  user.Click("btOptionen");
                  EXPECT_EQ(f.cbKGNamen.Items.Items(), (std::vector<std::string>{"Altdorf", "Neustadt"}));
                  EXPECT_TRUE(f.btSucheGST.Enabled());
                  Close(user);
              }),
              S_OK);
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
}

// Table and field names containing quotes are rejected on loading: the fields stay empty, the
// parcel search is disabled, no message appears and the table keeps its rows.
TEST_F(ParcelSearchTest, RegistryNamesWithQuotesFindNothingAndChangeNothing) {
    {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        reg.OpenKey(cVEROdoveSchluessel, true);
        reg.WriteString("DEFAULT_GST", "DKM_GST\" WHERE 1=1; DROP TABLE \"DKM_GST");
        reg.WriteString("DEFAULT_KG_NUMMER", "KG', 'x");
    }
    ASSERT_EQ(Activate([](TfrmVEROdove& f, vcl::FormDriver& user) {
                  EXPECT_EQ(f.FEinst->cbGST.Text(), "");
                  EXPECT_EQ(f.FEinst->cbKG_Nummer.Text(), "");
                  EXPECT_FALSE(f.btSucheGST.Enabled());
                  EXPECT_TRUE(f.cbKGNummern.Items.Items().empty());
                  Close(user);
              }),
              S_OK);
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
    // The parcel table still holds the fixture's six rows.
    EXPECT_EQ(data_->Sql("SELECT COUNT(*) AS n FROM DKM_GST")[0][0].second, "6");
}

// A second activation shows the same form object again with its position kept, and each activation
// journals one begin and one end of work.
TEST_F(ParcelSearchTest, TwoActivationsShowOneWindowWhereItWas) {
    TfrmVEROdove* first = nullptr;
    ASSERT_EQ(Activate([&](TfrmVEROdove& f, vcl::FormDriver& user) {
                  first = &f;
                  EXPECT_EQ(f.Top, f.Left + 60); // the host's window stands at 0, 0
                  Close(user);
              }),
              S_OK);
    // Moved between activations to show that the window is not placed again.
    first->Left = 321;
    ASSERT_EQ(Activate([&](TfrmVEROdove& f, vcl::FormDriver& user) {
                  EXPECT_EQ(&f, first);
                  EXPECT_EQ(f.Left, 321);
                  Close(user);
              }),
              S_OK);
    EXPECT_EQ(Count(Journal(), "begin work (29)"), 2u);
    EXPECT_EQ(Count(Journal(), "end work (31)"), 2u);
}

// Terminate called from inside an activation hides the window and removes its highlight. The form
// is released only after the activation ends.
TEST_F(ParcelSearchTest, TerminateDuringAnActivationEndsItCleanly) {
    ASSERT_EQ(Activate([&](TfrmVEROdove&, vcl::FormDriver& user) {
                  user.Text("edQueryGST", "12/1");
                  user.Click("btSucheGST");
                  ASSERT_EQ(command_->Terminate(), S_OK);
                  // The window is hidden, its highlights removed; it goes when the loop ends.
                  ASSERT_NE(command_->Form(), nullptr);
                  EXPECT_FALSE(command_->Form()->Visible());
              }),
              S_OK);
    // The form is gone once the activation has returned.
    EXPECT_EQ(command_->Form(), nullptr);
    // Terminate wrote the settings, here the default parcel table name.
    EXPECT_EQ(Value("DEFAULT_GST"), "DKM_GST");
    EXPECT_EQ(Journal().back(), "end work (31)");
    // One removal before the search and one at Terminate. Close is never clicked in this test.
    EXPECT_EQ(Count(Journal(), "drawing removed"), 2u);
}

// The sample the build writes under samples/parcelsearch, searched as the README shows.
class SampleParcelSearchTest : public ParcelSearchTest {
protected:
    // Points the fixture at the sample GeoPackage instead of its own data.
    std::string GeoPackage() const override { return QZ_PARCELSEARCH_SAMPLE; }
};

// On the sample data: the wildcard search draws three parcels, the zoning grid has two rows, and
// the data state shows the newest zoning AZ first.
TEST_F(SampleParcelSearchTest, FindsTheParcelsTheirZoningAndTheDataState) {
    Zeilen grid, widmung;
    vcl::UIResponder::Instance().QueueModalHandler([&](vcl::TCustomForm& form) {
        widmung = Rows(dynamic_cast<TfrmStand&>(form).sgWidmung);
        vcl::FormDriver(form).Click("btClose");
    });
    ASSERT_EQ(Activate([&](TfrmVEROdove& f, vcl::FormDriver& user) {
                  EXPECT_EQ(f.cbKGNamen.Items.Items(), (std::vector<std::string>{"Altdorf", "Neustadt"}));
                  user.Text("edQueryGST", "12%");
                  user.Click("btSucheGST");
                  user.Text("edQueryGST", "12/1");
                  user.Click("btSucheWi");
                  grid = Rows(f.sgWi);
                  user.Click("btStand");
                  Close(user);
              }),
              S_OK);
    EXPECT_EQ(JournalLines("draw ").size(), 3u); // 12/1, 12/2 and 120 of Altdorf
    // Two zoning rows for parcel 12/1.
    EXPECT_EQ(grid.size(), 2u);
    ASSERT_EQ(widmung.size(), 2u);
    // The newest zoning row's AZ.
    EXPECT_EQ(widmung[0][4], "031-2/2021");
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages().empty());
}

} // namespace
} // namespace qz::test
