// The command line of gmhost's commands: which words ask for a command's help, and read's
// options --fid and --limit beside the others.
#include "tools/gmhost/commands/CommandHelp.h"
#include "tools/gmhost/commands/ReadCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A command name and its words, with whether AsksForHelp should take them as a request for help.
struct HelpCase {
    const char* name;
    const char* command;
    std::vector<std::string> args;
    bool help;
};

void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.name;
}

class AsksForHelpTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(AsksForHelpTest, HelpIsAskedByItsWords) {
    const HelpCase& c = GetParam();
    EXPECT_EQ(qz::gmhost::AsksForHelp(c.command, c.args), c.help);
}

// "--help" or "-h" counts anywhere among the words but not inside a longer word such as
// "--helpful"; for create, a "-h" after the member's ProgID and name is not a request.
const HelpCase kHelpCases[] = {
    {"long_form_alone", "read", {"--help"}, true},
    {"short_form_alone", "info", {"-h"}, true},
    {"among_other_words", "read", {"f.gpkg", "parcels", "--help"}, true},
    {"no_help", "read", {"f.gpkg", "parcels", "--limit", "3"}, false},
    {"a_word_holding_help", "read", {"f.gpkg", "--helpful"}, false},
    {"create_first_word", "create", {"-h"}, true},
    // A member's arguments are the member's: "-h" there is an argument, not a request.
    {"create_member_argument", "create", {"QZGDO.GeoPackage", "Member", "-h"}, false},
};

// The lambda makes each case's name its test name, so names must be unique and hold only letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Words, AsksForHelpTest, ::testing::ValuesIn(kHelpCases),
                         [](const ::testing::TestParamInfo<HelpCase>& p) {
                             return std::string(p.param.name);
                         });

// The parser's fid and limit are compared through value_or(-1), which is why -1 in a case stands
// for an option not given.
struct ReadCase {
    const char* name;
    std::vector<std::string> options; // after "f.gpkg parcels"
    const char* error;                // nullptr: accepted
    long long fid = -1, limit = -1;   // -1: not given (when accepted)
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadArgumentsTest : public ::testing::TestWithParam<ReadCase> {};

// Every case's words start with "f.gpkg parcels", so the feature class is always expected as
// "parcels".
TEST_P(ReadArgumentsTest, FidAndLimitAreWholeNumbers) {
    const ReadCase& c = GetParam();
    std::vector<std::string> args = {"f.gpkg", "parcels"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string why;
    const auto options = qz::gmhost::ParseReadArguments(args, why);
    if (c.error) {
        EXPECT_FALSE(options);
        EXPECT_THAT(why, HasSubstr(c.error));
        return;
    }
    // ASSERT ends the test before options is dereferenced if it is unexpectedly refused, and
    // prints the reason.
    ASSERT_TRUE(options) << why;
    EXPECT_EQ(options->fid.value_or(-1), c.fid);
    EXPECT_EQ(options->limit.value_or(-1), c.limit);
    EXPECT_EQ(options->featureClass, "parcels");
}

// --limit takes a whole number of 0 or more; --fid may be negative or beyond 32 bits (4294967297
// is 2^32 + 1) but not exponent or plus forms, nor beyond 2^63 - 1; an option given twice is
// refused, and --fid cannot be combined with --where or --bbox.
const ReadCase kReadCases[] = {
    {"limit", {"--limit", "3"}, nullptr, -1, 3},
    {"limit_zero", {"--limit", "0"}, nullptr, -1, 0},
    {"fid_and_limit", {"--fid", "7", "--limit", "1"}, nullptr, 7, 1},
    {"limit_with_a_filter", {"--where", "a > 1", "--limit", "1"}, nullptr, -1, 1},
    // ogr2ogr's -fid passes over its filters unseen: here the two are not given together.
    {"fid_with_a_filter", {"--fid", "7", "--where", "a > 1"}, "--fid reads the one record with that key"},
    {"fid_with_a_bbox", {"--bbox", "0", "0", "1", "1", "--fid", "7"}, "it takes no --where or --bbox"},
    {"negative_fid", {"--fid", "-5"}, nullptr, -5, -1},
    {"fid_beyond_32_bits", {"--fid", "4294967297"}, nullptr, 4294967297LL, -1},
    {"negative_limit", {"--limit", "-1"}, "--limit takes one whole number of records, 0 or more, not '-1'"},
    {"limit_not_a_number", {"--limit", "x"}, "not 'x'"},
    {"limit_with_a_fraction", {"--limit", "2.5"}, "not '2.5'"},
    {"limit_without_value", {"--limit"}, "--limit takes one whole number"},
    {"limit_twice", {"--limit", "1", "--limit", "2"}, "--limit takes one whole number"},
    {"fid_not_a_number", {"--fid", "1e3"}, "--fid takes one whole number, the record's key, not '1e3'"},
    {"fid_beyond_64_bits", {"--fid", "99999999999999999999"}, "not '99999999999999999999'"},
    {"fid_with_a_plus", {"--fid", "+3"}, "not '+3'"},
};

INSTANTIATE_TEST_SUITE_P(Options, ReadArgumentsTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& p) {
                             return std::string(p.param.name);
                         });

// The usage's second line is indented by 19 spaces, the length of "usage: gmhost read ", so that
// "[--limit <n>]" lines up under the first option.
TEST(CommandHelpText, ShowsTheUsageTheOptionsAndTheExitStatuses) {
    const std::string text = qz::gmhost::CommandHelpText(
        "read", "<file.gpkg> <class> [--fid <n>]\n[--limit <n>]", "prints every record", false);
    EXPECT_THAT(text, ::testing::StartsWith("usage: gmhost read <file.gpkg> <class> [--fid <n>]\n"
                                            "                   [--limit <n>]\n\nprints every record\n"));
    for (const char* option : {"--where", "--bbox", "--fid", "--limit", "--format", "--timeout", "--help"})
        EXPECT_THAT(text, HasSubstr(option)) << option;
    EXPECT_THAT(text, HasSubstr("130 stopped by Ctrl-C"));
    // Exit status 3 only where the command can end with a dialog a script did not answer.
    EXPECT_THAT(text, Not(HasSubstr("3 a dialog")));
    // With the last argument true, as for run, the exit statuses also list 3 between 2 and 130.
    EXPECT_THAT(qz::gmhost::CommandHelpText("run", "<ProgID>", "runs a command", true),
                HasSubstr("2 a wrong command line, 3 a dialog of a run without an answer,\n130 stopped"));
}

} // namespace
