// The Oracle connect string: both readings, the refusal of values that would read back
// differently (separators, a rest longer than the readers take), and write-then-read on
// generated values.
#include "backends/oracle/ConnectInfoOracle.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace qz {
namespace {

// Checks both readers of the Oracle connect string, the check that refuses values whose written
// text would read back differently, and writing. ReadCase and FaultCase rows feed parameterized
// suites that are named after each row, and PrintTo prints only that name so failure output stays
// short. The last test writes 500 rounds of generated fields and reads them back through both
// readers, skipping only the sets the check refuses.
struct ReadCase {
    const char* name;
    std::string text;
    TConnectInfoOracle object;     // ReadConnectInfoOracle
    // In every row here the relational reader's result has an empty schema, e.g.
    // "gis/pw@orcl@KATASTER" gives schema KATASTER above and "" here.
    TConnectInfoOracle relational; // ReadConnectInfoOracleR
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadConnectInfoOracleTest : public ::testing::TestWithParam<ReadCase> {};

// The split as the rows show it: "gis/a/b@orcl@S" is cut at the first slash into gis and
// "a/b@orcl@S", then at each '@' into a/b, orcl and S; a text with no slash, "gis", gives that
// text as both user and password and no host.
TEST_P(ReadConnectInfoOracleTest, SplitsAtTheFirstSlashThenAtEachAt) {
    EXPECT_EQ(ReadConnectInfoOracle(GetParam().text), GetParam().object);
    EXPECT_EQ(ReadConnectInfoOracleR(GetParam().text), GetParam().relational);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadConnectInfoOracleTest,
    ::testing::Values(
        ReadCase{
            "AllFour", "gis/pw@orcl@KATASTER", {"gis", "pw", "orcl", "KATASTER"}, {"gis", "pw", "orcl", ""}},
        ReadCase{"NoSchema", "gis/pw@orcl", {"gis", "pw", "orcl", ""}, {"gis", "pw", "orcl", ""}},
        ReadCase{"SlashInPasswordIsKept",
                 "gis/a/b@orcl@S",
                 {"gis", "a/b", "orcl", "S"},
                 {"gis", "a/b", "orcl", ""}},
        ReadCase{"ServiceInHost",
                 "gis/pw@db:1521/orcl@S",
                 {"gis", "pw", "db:1521/orcl", "S"},
                 {"gis", "pw", "db:1521/orcl", ""}},
        ReadCase{"NoUserNoPassword", "/@orcl@", {"", "", "orcl", ""}, {"", "", "orcl", ""}},
        ReadCase{"NoSlash", "gis", {"gis", "gis", "", ""}, {"gis", "gis", "", ""}}),
    [](const auto& p) { return std::string(p.param.name); });

struct FaultCase {
    const char* name;
    TConnectInfoOracle info;
    std::string message;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectInfoOracleFaultTest : public ::testing::TestWithParam<FaultCase> {};

// An empty message means the values are accepted, and then writing is not tried; otherwise
// WriteConnectInfoOracle must throw EConvertError carrying the same text ConnectInfoOracleFault
// returned.
TEST_P(ConnectInfoOracleFaultTest, RefusesWithTheFieldsName) {
    const FaultCase& c = GetParam();
    EXPECT_EQ(ConnectInfoOracleFault(c.info), c.message);
    if (c.message.empty()) return;
    try {
        WriteConnectInfoOracle(c.info);
        FAIL() << "written";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), c.message);
    }
}

// A slash is refused only in User, because the reader cuts at the first slash; '@' is refused in
// every field. In the long case the rest, password@orcl@S, is 1995 + 7 = 2002 characters.
INSTANTIATE_TEST_SUITE_P(
    Values, ConnectInfoOracleFaultTest,
    ::testing::Values(FaultCase{"SlashInUser", {"g/s", "pw", "orcl", ""}, "'/' is not allowed in User!"},
                      FaultCase{"AtInUser", {"g@s", "pw", "orcl", ""}, "'@' is not allowed in User!"},
                      FaultCase{
                          "AtInPassword", {"gis", "p@w", "orcl", ""}, "'@' is not allowed in Password!"},
                      FaultCase{"AtInHost", {"gis", "pw", "or@cl", ""}, "'@' is not allowed in Host!"},
                      FaultCase{"AtInSchema", {"gis", "pw", "orcl", "S@"}, "'@' is not allowed in Schema!"},
                      FaultCase{"SlashInPasswordAndHostIsFine", {"gis", "a/b", "db:1521/orcl", ""}, ""},
                      FaultCase{"RestLongerThanTheReadersTake",
                                {"gis", std::string(1995, 'p'), "orcl", "S"},
                                "Password, Host and Schema are too long!"},
                      FaultCase{"RestCountedInUtf16Units", {"gis", std::string(1000, 'p'), "ä", ""}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Writing joins User/Password@Host@Schema and keeps the last '@' even with an empty schema; the
// location is the same text with the slash and password left out.
TEST(ConnectInfoOracleTest, WritesTheConnectStringAndALocationWithoutPassword) {
    const TConnectInfoOracle info{"gis", "Geheim", "orcl", "KATASTER"};
    EXPECT_EQ(WriteConnectInfoOracle(info), "gis/Geheim@orcl@KATASTER");
    EXPECT_EQ(LocationOracle(info), "gis@orcl@KATASTER");
    EXPECT_EQ(WriteConnectInfoOracle({"", "", "orcl", ""}), "/@orcl@");
}

// Builds a field from zero to six of the 19 pieces below, which hold separators, quotes, braces,
// non-ASCII letters and a host with a service, but no '@'; fields stay so short that the only
// refusal they can earn is a '/' in User, which the loop below asserts.
std::string Generated(std::mt19937& rng) {
    static const char* const pieces[] = {" ", "/", ";", "=", "'", "\"", "{",  "}", "\\",          "ä",
                                         "Ö", "ß", "x", ":", "|", "",   "  ", "€", "db:1521/orcl"};
    std::uniform_int_distribution<std::size_t> count(0, 6), pick(0, std::size(pieces) - 1);
    std::string s;
    for (std::size_t n = count(rng); n > 0; --n) s += pieces[pick(rng)];
    return s;
}

TEST(ConnectInfoOracleTest, GeneratedValuesReadBackAsWritten) {
    // Fixed seed: every run draws the same 500 rounds, so a failing round number can be
    // reproduced.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 500; ++round) {
        TConnectInfoOracle info{Generated(rng), Generated(rng), Generated(rng), Generated(rng)};
        if (!ConnectInfoOracleFault(info).empty()) {
            EXPECT_NE(info.User.find('/'), std::string::npos) << "round " << round;
            continue;
        }
        const std::string text = WriteConnectInfoOracle(info);
        EXPECT_EQ(ReadConnectInfoOracle(text), info) << "round " << round;
        // The relational reader must return the same fields with the schema dropped.
        EXPECT_EQ(ReadConnectInfoOracleR(text), (TConnectInfoOracle{info.User, info.Password, info.Host, ""}))
            << "round " << round;
    }
}

} // namespace
} // namespace qz
