// The selected-objects reader over the host: which feature class, connection, table and key
// field a selection names, and its key values packed into entries.
#include "commands/orvada/outside/GMSelectedObjectsOV.h"

#include "tests/commands/orvada/OrvadaFixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qz::test {
namespace {

// Each test starts with one connected data-server connection "Kataster", adds tables to it,
// selects rows in a map or data window, and then reads the selection with a single reader.
class SelectedObjectsTest : public OrvadaTest {
protected:
    void SetUp() override {
        OrvadaTest::SetUp();
        Connect("Kataster", "QZGDO.SQLServer", "kataster", 1, 1, "srv@amt@geheim@kat@dbo@@");
        // The reader reads the active window and its selection through this application.
        reader.SetGeoMedia(ole::ComPtr<gmapi::DGMApplication>(app.get()));
    }

    // Returns the message of an EOV_FehlerAllgemein thrown by run, or "no failure" when nothing is
    // thrown. Exceptions of other types pass through.
    std::string Failure(const std::function<void()>& run) {
        try {
            run();
        } catch (const EOV_FehlerAllgemein& e) {
            return e.what();
        }
        return "no failure";
    }

    // One reader serves the whole test, and each Prepare call replaces the IDs and names left by
    // the previous one.
    TGMSelectedObjectsOV reader;
};

// The \r breaks the message into two lines.
constexpr const char* kAttributMeldung = "Für den RecordSet sind keine\rerweiterten Attribute verfügbar!";

// One case: the window kind holding the selection, the number of rows selected, and the expected
// size of each packed entry.
struct CountCase {
    const char* name;
    bool mapWindow;
    int selected;
    std::vector<int> entrySizes;
};
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class SelectionCountTest : public SelectedObjectsTest, public ::testing::WithParamInterface<CountCase> {};

// The first `selected` rows of a 1300-row table are selected and their keys packed into entries of
// at most 500, e.g. 1200 rows give 500, 500 and 200. Entry k must hold the consecutive key range
// that starts at `from`. A plain table gives no feature name and the key "ID".
TEST_P(SelectionCountTest, ValuesArePackedInEntriesOfFiveHundredInSelectionOrder) {
    const CountCase& c = GetParam();
    AddTable("BIG", 1300);
    if (c.mapWindow)
        SelectFirst(Shown("Kataster", "BIG"), c.selected);
    else
        DataWindowFirst("Kataster", "BIG", c.selected);
    reader.PrepareIDs();
    ASSERT_EQ(reader.IDs().size(), c.entrySizes.size());
    // For 1200 rows, `from` takes the values 1, 501 and 1001 as the entries start.
    int from = 1;
    for (std::size_t k = 0; k < c.entrySizes.size(); ++k) {
        EXPECT_EQ(reader.IDs()[k], Numbers(from, from + c.entrySizes[k] - 1)) << "entry " << k;
        from += c.entrySizes[k];
    }
    EXPECT_EQ(reader.RecordCount(), c.selected);
    EXPECT_EQ(reader.TableName(), "BIG");
    EXPECT_EQ(reader.FeatureName(), "");
    EXPECT_EQ(reader.PrimKeyName(), "ID");
    ASSERT_NE(reader.GMConnection(), nullptr);
}

// 500 and 501 lie on either side of the entry size, and every count is checked in both window
// kinds.
INSTANTIATE_TEST_SUITE_P(
    Windows, SelectionCountTest,
    ::testing::Values(CountCase{"map_1", true, 1, {1}}, CountCase{"map_500", true, 500, {500}},
                      CountCase{"map_501", true, 501, {500, 1}},
                      CountCase{"map_1200", true, 1200, {500, 500, 200}}, CountCase{"data_1", false, 1, {1}},
                      CountCase{"data_500", false, 500, {500}}, CountCase{"data_501", false, 501, {500, 1}},
                      CountCase{"data_1200", false, 1200, {500, 500, 200}}),
    [](const auto& p) { return std::string(p.param.name); });

// `kennung` is the table's identifier record given to AddTable.
struct KennungCase {
    const char* name;
    const char* kennung;
    const char* table;   // expected TableName, or nullptr for the attribute message
    const char* feature; // expected FeatureName
};
void PrintTo(const KennungCase& c, std::ostream* os) {
    *os << c.name;
}

class IdentifierRecordTest : public SelectedObjectsTest, public ::testing::WithParamInterface<KennungCase> {};

// The part before the first '/' decides the kind. Table and Orvada_Table name the table itself
// with no feature name. Orvada_View and EditViewDB take the second part as the table and the
// selected class's name as the feature, ignoring a third part. A bare View, an unknown kind, an
// empty record or a record without '/' are refused with the attribute message.
TEST_P(IdentifierRecordTest, TheViewKindNamesTableAndFeatureClass) {
    const KennungCase& c = GetParam();
    AddTable("V_PARZ", 3, c.kennung);
    SelectFirst(Shown("Kataster", "V_PARZ"), 2);
    if (!c.table) {
        EXPECT_EQ(Failure([&] { reader.PrepareIDs(); }), kAttributMeldung);
        return;
    }
    reader.PrepareIDs();
    EXPECT_EQ(reader.TableName(), c.table);
    EXPECT_EQ(reader.FeatureName(), c.feature);
    // The two selected rows give one entry of two keys.
    EXPECT_EQ(reader.IDs(), std::vector<std::string>{"1,2"});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, IdentifierRecordTest,
    ::testing::Values(KennungCase{"Table", "Table", "V_PARZ", ""},
                      KennungCase{"Orvada_Table", "Orvada_Table/egal", "V_PARZ", ""},
                      KennungCase{"Orvada_View", "Orvada_View/PARZ_HAUPT/x", "PARZ_HAUPT", "V_PARZ"},
                      KennungCase{"EditViewDB", "EditViewDB/PARZ_HAUPT", "PARZ_HAUPT", "V_PARZ"},
                      KennungCase{"ViewWithoutMainTable", "View", nullptr, nullptr},
                      KennungCase{"UnknownKind", "Sicht/PARZ_HAUPT", nullptr, nullptr},
                      KennungCase{"NoRecord", "", nullptr, nullptr},
                      // the record is split at '/', never at another character
                      KennungCase{"OtherSeparator", "Orvada_View|PARZ_HAUPT", nullptr, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// One case: the key the data server names, the name of the table's integer field, and the key the
// reader must choose.
struct KeyCase {
    const char* name;
    const char* primKey;  // what the data server names as key, "" none
    const char* idField;  // the name of the table's integer field
    const char* expected; // nullptr: the attribute message
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyFieldTest : public SelectedObjectsTest, public ::testing::WithParamInterface<KeyCase> {};

// A named key is used when the recordset has it, then GDO_GID, then ID. A table with none of these
// is refused. A TEXT key yields the table's text values "a,b" instead of the numbers 1 and 2.
TEST_P(KeyFieldTest, TheKeyFallsBackToGdoGidThenId) {
    const KeyCase& c = GetParam();
    AddTable("OHNE", 2, "Table", c.primKey, {"a", "b"}, c.idField);
    SelectFirst(Shown("Kataster", "OHNE"), 2);
    if (!c.expected) {
        EXPECT_EQ(Failure([&] { reader.PrepareIDs(); }), kAttributMeldung);
        return;
    }
    reader.PrepareIDs();
    EXPECT_EQ(reader.PrimKeyName(), c.expected);
    EXPECT_EQ(reader.IDs(), std::vector<std::string>{std::string(c.expected) == "TEXT" ? "a,b" : "1,2"});
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, KeyFieldTest,
                         ::testing::Values(KeyCase{"Named", "TEXT", "NR", "TEXT"},
                                           KeyCase{"GdoGid", "", "GDO_GID", "GDO_GID"},
                                           KeyCase{"Id", "", "ID", "ID"},
                                           // the named key is not in the recordset: ID still serves
                                           KeyCase{"NamedMissing", "NR_ALT", "ID", "ID"},
                                           KeyCase{"None", "", "NR", nullptr}),
                         [](const auto& p) { return std::string(p.param.name); });

// Selections from two recordsets are refused for both geometry and raster objects, and no IDs
// remain after the refusal.
TEST_F(SelectedObjectsTest, ObjectsOfTwoFeatureClassesAreRefusedWhateverTheirKind) {
    AddTable("A", 3);
    AddTable("B", 3);
    for (const char* type : {gmapi::kGeometryObject, gmapi::kRasterObject}) {
        SCOPED_TRACE(type);
        doc->SelectSet()->raw_Clear();
        SelectFirst(Shown("Kataster", "A"), 2, type);
        SelectFirst(Shown("Kataster", "B"), 1, type);
        EXPECT_EQ(Failure([&] { reader.PrepareIDs(); }),
                  "Die Objekte stammen aus unterschiedlichen Feature-Klassen!");
        EXPECT_TRUE(reader.IDs().empty());
    }
    // objects of one recordset, a raster among them, are one class
    doc->SelectSet()->raw_Clear();
    const auto a = Shown("Kataster", "A");
    SelectFirst(a, 1, gmapi::kRasterObject);
    // Rows 1 and 2 are selected after row 1 was selected as a raster, so row 1 appears twice; the
    // duplicate is kept in selection order, giving "1,1,2".
    SelectFirst(a, 2, gmapi::kGeometryObject);
    reader.PrepareIDs();
    EXPECT_EQ(reader.IDs(), std::vector<std::string>{"1,1,2"});
}

// A recordset object, selected with a count of 0, stands for every row of its table, so four keys
// and a record count of 4 result.
TEST_F(SelectedObjectsTest, ARecordsetObjectGivesAllItsRecords) {
    AddTable("A", 4);
    SelectFirst(Shown("Kataster", "A"), 0, gmapi::kRecordsetObject);
    reader.PrepareIDs();
    EXPECT_EQ(reader.IDs(), std::vector<std::string>{"1,2,3,4"});
    EXPECT_EQ(reader.RecordCount(), 4);
}

// Each refusal has its own message: a data window with no selected row, a map window with an empty
// select set, no active window at all, and a class from a connection of another data server.
TEST_F(SelectedObjectsTest, RefusalsNameWhatIsMissing) {
    AddTable("A", 3);
    // a data window without a selected row
    app->OpenDataWindow("A", Shown("Kataster", "A"));
    EXPECT_EQ(Failure([&] { reader.PrepareIDs(); }), "Es sind keine Objekte ausgewählt!");
    // a map window with an empty select set
    mapWindow = app->OpenMapWindow();
    EXPECT_EQ(Failure([&] { reader.PrepareIDs(); }), "Es sind keine Objekte ausgewählt!");
    // no window at all
    app->SetActiveWindow({});
    EXPECT_EQ(Failure([&] { reader.PrepareIDs(); }), "Ungültiger Fenstertyp");
    // a class of a connection that is not the data server's
    Connect("GP", "QZGDO.GeoPackage", "kataster?gp");
    AddTable("G", 2, "Table", "ID", {}, "ID", "kataster?gp");
    mapWindow = app->OpenMapWindow();
    SelectFirst(Shown("GP", "G"), 1);
    EXPECT_EQ(Failure([&] { reader.PrepareIDs(); }), "Die Featureklasse entstammt keiner Orvada-Verbindung!");
}

// A key value that contains the separator is refused, and the message quotes the value and names
// the field. With '|' as separator, "1,5" passes but "y|z" does not. Leaving out row 3 lets the
// read succeed.
TEST_F(SelectedObjectsTest, AValueHoldingItsSeparatorRefusesTheRead) {
    AddTable("A", 3, "Table", "TEXT", {"x", "1,5", "y|z"});
    SelectFirst(Shown("Kataster", "A"), 3);
    const std::string failure = Failure([&] { reader.PrepareIDs(); });
    EXPECT_NE(failure.find("\"1,5\""), std::string::npos) << failure;
    EXPECT_NE(failure.find("TEXT"), std::string::npos) << failure;
    EXPECT_TRUE(reader.IDs().empty());
    // joined by '|', the comma is harmless and the bar is refused
    const std::string bar = Failure([&] { reader.PrepareValues("TEXT", '|'); });
    EXPECT_NE(bar.find("\"y|z\""), std::string::npos) << bar;
    // without the offending record both go through
    doc->SelectSet()->raw_Clear();
    SelectFirst(Shown("Kataster", "A"), 2);
    reader.PrepareValues("TEXT", '|');
    EXPECT_EQ(reader.IDs(), std::vector<std::string>{"x|1,5"});
}

// PrepareValues joins with the separator it is given, while PrepareIDs always joins keys with ','.
// ValuesTrenner reports the separator of the last Prepare call.
TEST_F(SelectedObjectsTest, KeysAreJoinedByCommaAfterValuesJoinedByBar) {
    AddTable("A", 3);
    SelectFirst(Shown("Kataster", "A"), 3);
    reader.PrepareValues("TEXT", '|');
    EXPECT_EQ(reader.IDs(), std::vector<std::string>{"t1|t2|t3"});
    reader.PrepareIDs();
    EXPECT_EQ(reader.IDs(), std::vector<std::string>{"1,2,3"});
    EXPECT_EQ(reader.ValuesTrenner(), ',');
}

// PrepareValues also reads a GeoPackage selection, but it leaves TableName and FeatureName as the
// earlier PrepareIDs set them ("HAUPT" and "A"). It sets no data-server connection, yet it does
// provide the recordset.
TEST_F(SelectedObjectsTest, PrepareValuesNeedsNoDataServerAndKeepsTheNames) {
    AddTable("A", 2, "Orvada_View/HAUPT");
    SelectFirst(Shown("Kataster", "A"), 2);
    reader.PrepareIDs();
    Connect("GP", "QZGDO.GeoPackage", "kataster?gp");
    AddTable("G", 2, "", "", {"o1", "o2"}, "ID", "kataster?gp");
    doc->SelectSet()->raw_Clear();
    SelectFirst(Shown("GP", "G"), 2);
    reader.PrepareValues("TEXT", ',');
    EXPECT_EQ(reader.IDs(), std::vector<std::string>{"o1,o2"});
    EXPECT_EQ(reader.TableName(), "HAUPT");
    EXPECT_EQ(reader.FeatureName(), "A");
    EXPECT_EQ(reader.GMConnection(), nullptr);
    ASSERT_NE(reader.GetGRecordSet(), nullptr);
}

} // namespace
} // namespace qz::test
