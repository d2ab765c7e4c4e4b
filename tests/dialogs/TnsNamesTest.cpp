// The net service names of tnsnames.ora: entries with comments, several aliases on a line,
// several entries on a line, nesting, included files, broken entries; and the file found
// through TNS_ADMIN, read only so far, or not at all.
#include "dialogs/TnsNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One table case: the gtest name of the case, the tnsnames text given to the parser, and the
// aliases expected in the order they appear in the text.
struct AliasCase {
    const char* name;
    std::string text;
    std::vector<std::string> aliases;
};
// Lets gtest print a failing case by its name instead of the whole text, which for DeepNesting
// runs to 10000 parentheses.
void PrintTo(const AliasCase& c, std::ostream* os) {
    *os << c.name;
}

class TnsNamesAliasesTest : public ::testing::TestWithParam<AliasCase> {};

// ElementsAreArray fails on any extra, missing or reordered name, so duplicates, comments and
// non-entries are checked as strictly as the real entries.
TEST_P(TnsNamesAliasesTest, ListsTheEntriesNames) {
    EXPECT_THAT(TnsNamesAliases(GetParam().text), ElementsAreArray(GetParam().aliases));
}

// Shared by the table and the file test. It has a comment after the closing parenthesis on the
// address line, and a second entry that carries two comma-separated aliases, one of them dotted.
// Three names are expected.
const char* const kTypical = R"(# tnsnames.ora of the office
KATASTER =
  (DESCRIPTION =
    (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))   # the main server
    (CONNECT_DATA = (SERVICE_NAME = kataster.world))
  )

orcl.world, ORCL_ALT = (DESCRIPTION = (ADDRESS = (HOST = db2)(PORT = 1521)))
)";

// The last argument names each generated test after its case's name field, so a failure points at
// the case by name rather than by index.
INSTANTIATE_TEST_SUITE_P(
    Files, TnsNamesAliasesTest,
    ::testing::Values(
        AliasCase{"TypicalFileWithComments", kTypical, {"KATASTER", "orcl.world", "ORCL_ALT"}},
        AliasCase{"SeveralEntriesOnALine", "A=(D=(H=x)) B = (D=(H=y))C=(D)", {"A", "B", "C"}},
        AliasCase{"CommentedEntryIsNoEntry", "# OLD = (D=(H=x))\nNEW = (D=(H=y))", {"NEW"}},
        AliasCase{"CommentInsideTheDescription", "A = (D = # a ) in a comment\n (H = x))\nB=(D)", {"A", "B"}},
        AliasCase{
            "DeepNesting", "A = " + std::string(5000, '(') + std::string(5000, ')') + " B=(x)", {"A", "B"}},
        AliasCase{"IncludedFileIsNotAnAlias", "IFILE = /etc/oracle/more.ora\nA = (D)", {"A"}},
        AliasCase{"UnclosedDescriptionIsNotListed", "A = (D)\nB = (D = (H = x)", {"A"}},
        AliasCase{"StrayClosingParenthesis", ") A = (D)", {"A"}},
        AliasCase{"NameWithoutEqualsIsNoEntry", "A (D)\nB = (D)", {"B"}},
        AliasCase{"RepeatedAliasOnce", "A = (D)\nA = (E)", {"A"}}, AliasCase{"Empty", "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Each test gets its own temporary folder and may change TNS_ADMIN. The fixture puts the variable
// back and deletes the folder afterwards, so no test sees another's file or setting.
class TnsNamesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into old_ at once, because the pointer getenv returns may not
        // survive the later setenv calls.
        const char* old = std::getenv("TNS_ADMIN");
        had_ = old != nullptr;
        if (had_) old_ = old;
        // The folder name joins the run's random seed and the current test's name, so each test of
        // a run gets a folder of its own.
        dir_ = std::filesystem::temp_directory_path() /
               ("qz_tns_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Restores the exact earlier state: a variable that was unset is unset again rather than
        // left empty.
        had_ ? ::setenv("TNS_ADMIN", old_.c_str(), 1) : ::unsetenv("TNS_ADMIN");
        std::filesystem::remove_all(dir_);
    }
    // Binary mode writes the text's bytes, "\n" included, exactly as given.
    void Write(const std::string& text) { std::ofstream(dir_ / "tnsnames.ora", std::ios::binary) << text; }
    std::filesystem::path dir_;

private:
    bool had_ = false;
    std::string old_;
};

// The file is complete before TNS_ADMIN points at the folder, so the lookup reads the whole of
// kTypical and finds its three names.
TEST_F(TnsNamesFileTest, ReadsTheFileInTnsAdmin) {
    Write(kTypical);
    ::setenv("TNS_ADMIN", dir_.c_str(), 1);
    EXPECT_THAT(TnsNamesAliasesFromEnvironment(), ElementsAre("KATASTER", "orcl.world", "ORCL_ALT"));
}

// Both missing cases must give an empty list rather than an error: first with the variable unset,
// then with it naming the fresh folder, which holds no tnsnames.ora.
TEST_F(TnsNamesFileTest, NoVariableOrNoFileGivesNoNames) {
    ::unsetenv("TNS_ADMIN");
    EXPECT_THAT(TnsNamesAliasesFromEnvironment(), IsEmpty());
    ::setenv("TNS_ADMIN", dir_.c_str(), 1); // no file there
    EXPECT_THAT(TnsNamesAliasesFromEnvironment(), IsEmpty());
}

// An entry beyond the bound is not read; one cut by it does not close and is not listed.
TEST_F(TnsNamesFileTest, ReadsNoFurtherThanTheBound) {
    std::string text = "A = (D)\n";
    // CUT holds cTnsNamesMaxBytes x's, so the bound falls inside it. Its parentheses never close
    // within what is read, and LATE lies wholly beyond the bound. Only A, in the first eight
    // bytes, is listed.
    text += "CUT = (D = (H = " + std::string(cTnsNamesMaxBytes, 'x') + "))\nLATE = (D)\n";
    Write(text);
    ::setenv("TNS_ADMIN", dir_.c_str(), 1);
    EXPECT_THAT(TnsNamesAliasesFromEnvironment(), ElementsAre("A"));
}

} // namespace
} // namespace qz
