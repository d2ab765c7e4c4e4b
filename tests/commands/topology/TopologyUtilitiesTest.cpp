// The topology library's utility routines.
#include "commands/support/GMUtilities.h"

#include "tests/commands/support/UtilitiesFixture.h"
#include "tests/support/fakegdo/FakeStore.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qz {
namespace {

// One row of the rounding table: the decimals asked for, the input value and what RundeUeberText
// must return; name labels the case in output and in the generated test name.
struct RundeCase {
    const char* name;
    uint8_t decimals;
    double value;
    double expected;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const RundeCase& c, std::ostream* os) {
    *os << c.name;
}

class RundeUeberTextTest : public ::testing::TestWithParam<RundeCase> {};

// Exact equality is meant here: each expected value is what rounding through the fixed-point text
// yields, e.g. 12.3456 at 2 decimals gives the text 12.35 and so 12.35.
TEST_P(RundeUeberTextTest, RoundsThroughTheFixedPointText) {
    EXPECT_EQ(RundeUeberText(GetParam().decimals, GetParam().value), GetParam().expected);
}

// Halves go away from zero (6.5 to 7, -2.5 to -3), a binary value just under the half rounds down
// (2.675 to 2.67), seven-digit northings keep their decimals, and 200 decimals behave as 18, so
// 0.25 stays 0.25.
INSTANTIATE_TEST_SUITE_P(Cases, RundeUeberTextTest,
                         ::testing::Values(RundeCase{"HalfGoesAwayFromZeroNotToEven", 0, 6.5, 7.0},
                                           RundeCase{"TwoDecimals", 2, 12.3456, 12.35},
                                           // 2.675 is stored just below the half: the text sees 2.67499999...
                                           RundeCase{"BinaryValueBelowTheHalf", 2, 2.675, 2.67},
                                           RundeCase{"NegativeHalfAwayFromZero", 0, -2.5, -3.0},
                                           RundeCase{"SevenDigitNorthing", 3, 5234567.12349, 5234567.123},
                                           RundeCase{"SevenDigitNorthingHalf", 2, 5234567.125, 5234567.13},
                                           RundeCase{"DecimalsAbove18ActAs18", 200, 0.25, 0.25}),
                         [](const auto& p) { return std::string(p.param.name); });

// Sweeps -1 through 40, so the edges 1 and 8 and negative types must all be reported as not
// numeric.
TEST(TopologyUtilities, NumericFieldTypesAreTwoToSeven) {
    for (int type = -1; type <= 40; ++type)
        EXPECT_EQ(IsNumericFieldType(type), type >= 2 && type <= 7) << type;
}

// The coordinate-system table is found through the metadata, and each statement reaches the
// database as written here: the type snapshot, the table name as the metadata gives it.
using TopologyUtilitiesTest = UtilitiesTest;

// Store connects Kataster to a fake store and hands that store back; Kataster opens the connection
// by name, so each test calls Store first.
class DefaultCoordSystemTest : public UtilitiesTest {
protected:
    std::shared_ptr<test::FakeStore> Store() {
        Connect("Kataster", "QZGDO.SQLServer", "kataster");
        return test::FakeStoreAt("kataster");
    }
    ole::ComPtr<gmapi::DGMConnection> Kataster() {
        ole::ComPtr<gmapi::DGMConnection> c;
        EXPECT_TRUE(OpenConnectionByName(App(), "Kataster", c));
        return c;
    }
    // The statement expected first: it asks the alias table, with its dbo. prefix, for the name of
    // the coordinate-system table.
    static constexpr const char* kAliasStatement =
        "Select TableName From dbo.GAliasTable where TableType = 'GCoordSystemTable'";
};

TEST_F(DefaultCoordSystemTest, FirstValueOfTheCoordinateSystemTableAndTheStatementsItTakes) {
    auto store = Store();
    test::FakeTable alias{
        "", {test::FakeColumn("TableName")}, {{ole::Variant::FromString("dbo.GCoordSystem")}}, ""};
    test::FakeTable systems{"",
                            {test::FakeColumn("CSGUID")},
                            {{ole::Variant::FromString("{CS-1}")}, {ole::Variant::FromString("{CS-2}")}},
                            ""};
    // Answers are keyed by statement text, so a statement sent with any other wording gets no
    // table.
    store->statements[kAliasStatement] = alias;
    store->statements["Select * From dbo.GCoordSystem"] = systems;
    std::string cs;
    // The systems table has two rows; only the first CSGUID, {CS-1}, comes back.
    EXPECT_TRUE(GetDefaultCoordSystem(Kataster().get(), cs));
    EXPECT_EQ(cs, "{CS-1}");
    // Exactly two statements reach the store, both of type "4", the snapshot type.
    ASSERT_EQ(store->log.size(), 2u);
    EXPECT_EQ(store->log[0].text, kAliasStatement);
    EXPECT_EQ(store->log[0].type, "4");
    EXPECT_EQ(store->log[1].text, "Select * From dbo.GCoordSystem");
    EXPECT_EQ(store->log[1].type, "4");
}

// A data server's in-memory alias table answers with every column, TableType first: the
// name is read from TableName, never taken from the type.
TEST_F(DefaultCoordSystemTest, AnAliasTableShowingAllItsColumnsGivesTheTableName) {
    // TableName is the second column here, so a reader that took the first column would get
    // GCoordSystemTable.
    auto store = Store();
    store->statements[kAliasStatement] = test::FakeTable{
        "",
        {test::FakeColumn("TableType"), test::FakeColumn("TableName")},
        {{ole::Variant::FromString("GCoordSystemTable"), ole::Variant::FromString("GCoordSystem")}},
        ""};
    // The alias gives the name without a prefix, and the second statement uses it as given.
    store->statements["Select * From GCoordSystem"] =
        test::FakeTable{"", {test::FakeColumn("CSGUID")}, {{ole::Variant::FromString("{CS-1}")}}, ""};
    std::string cs;
    EXPECT_TRUE(GetDefaultCoordSystem(Kataster().get(), cs));
    EXPECT_EQ(cs, "{CS-1}");
    ASSERT_EQ(store->log.size(), 2u);
    EXPECT_EQ(store->log[1].text, "Select * From GCoordSystem");
}

// An alias table with no rows gives false and clears the output, which held "old" before.
TEST_F(DefaultCoordSystemTest, NoTableGivesAnEmptyTextAndFalse) {
    auto store = Store();
    store->statements[kAliasStatement] = test::FakeTable{"", {test::FakeColumn("TableName")}, {}, ""};
    std::string cs = "old";
    EXPECT_FALSE(GetDefaultCoordSystem(Kataster().get(), cs));
    EXPECT_EQ(cs, "");
}

// The semicolon makes the name no identifier: the call throws after the alias query, and the
// single logged entry shows no select on that name was sent.
TEST_F(DefaultCoordSystemTest, ATableNameThatIsNoIdentifierNeverReachesAStatement) {
    auto store = Store();
    store->statements[kAliasStatement] = test::FakeTable{
        "", {test::FakeColumn("TableName")}, {{ole::Variant::FromString("GCoordSystem; DELETE FROM x")}}, ""};
    std::string cs;
    EXPECT_THROW(GetDefaultCoordSystem(Kataster().get(), cs), Exception);
    ASSERT_EQ(store->log.size(), 1u);
}

TEST_F(TopologyUtilitiesTest,
       ModificationLoggingSwitchIgnoresQueriesUnknownNamesAndServersWithoutProperties) {
    // A query folder, an unknown name, a closed connection and an open SQL Server connection; none
    // of them may throw.
    Workspace();
    for (const char* name : {"Queries", "Unbekannt", "Zu", "Kataster"})
        EXPECT_NO_THROW(SetDisableModificationLogging(App(), name, true)) << name;
}

// Kataster's fake database has no error collection, so reading its errors raises instead of giving
// empty text.
TEST_F(TopologyUtilitiesTest, ConnectionErrorsRaiseWhenTheDatabaseHasNoErrorCollection) {
    Workspace();
    ole::ComPtr<gmapi::DGMConnection> c;
    ASSERT_TRUE(OpenConnectionByName(App(), "Kataster", c));
    std::string text;
    EXPECT_THROW(GetConnectionErrors(c.get(), text), std::exception);
}

// A transform pipe that gives no output (its geometry field is not the input's), or no host
// at all: the recordset is handed back as it came.
TEST_F(TopologyUtilitiesTest, TransformPipeThatCannotBeMadeLeavesTheInput) {
    Workspace();
    std::string geometry;
    ole::ComPtr<gdo::GRecordset> input;
    OpenFeatureClassPipe(App(), "Kataster", "PARZELLE", "", true, geometry, input);
    ASSERT_TRUE(input);
    ole::ComPtr<gdo::GRecordset> output;
    // NICHT_DA is not the input's geometry field, so the Try form reports false and both forms
    // leave output equal to the input.
    EXPECT_FALSE(TryWrapInCSSTransformPipe(App(), "NICHT_DA", input.get(), output));
    EXPECT_EQ(output.get(), input.get());
    WrapInCSSTransformPipe(App(), "NICHT_DA", input.get(), output);
    EXPECT_EQ(output.get(), input.get());
    // With the input's own geometry field a new pipe is made; with a null host the plain form
    // falls back to the input.
    EXPECT_TRUE(TryWrapInCSSTransformPipe(App(), geometry, input.get(), output));
    EXPECT_NE(output.get(), input.get());
    WrapInCSSTransformPipe(nullptr, geometry, input.get(), output);
    EXPECT_EQ(output.get(), input.get());
}

} // namespace
} // namespace qz
