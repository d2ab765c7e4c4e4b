// The SQL Server connect string: reading by field number, the refusal of values that would
// read back differently, and write-then-read on generated values full of the characters a
// key=value connect string would take for syntax.
#include "backends/sqlserver/ConnectInfoSQLServer.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace qz {
namespace {

// One reading case: the connect text and the struct it must become. The fields are set by
// position, and the refusal messages below name them in order as Server, User, Password, Database,
// Schema and ArcTolerance, followed by a seventh field.
struct ReadCase {
    const char* name;
    std::string text;
    TConnectInfoSQLServer expected;
};
// gtest finds this overload and prints only the case's name in failure output, instead of the
// struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadConnectInfoSQLServerTest : public ::testing::TestWithParam<ReadCase> {};

// Whole-struct equality. The cases show that '@' splits the fields, a backslash passes through,
// fields missing at the end come back empty, an eighth field is dropped, and empty text gives the
// value-initialised struct.
TEST_P(ReadConnectInfoSQLServerTest, TakesTheFieldsByNumber) {
    EXPECT_EQ(ReadConnectInfoSQLServer(GetParam().text), GetParam().expected);
}

// The lambda names each instantiation after its case, so every case name must be unique and a
// valid test-name identifier.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadConnectInfoSQLServerTest,
    ::testing::Values(
        ReadCase{"SevenFields",
                 "srv\\inst@amt@pw@kataster@gis@0,001@X Y Z",
                 {"srv\\inst", "amt", "pw", "kataster", "gis", "0,001", "X Y Z"}},
        ReadCase{"WindowsAuthenticationAsThePageWritesIt", "srv@@@db@@@", {"srv", "", "", "db", "", "", ""}},
        ReadCase{"MissingFieldsAreEmpty", "srv@u", {"srv", "u", "", "", "", "", ""}},
        ReadCase{"AnEighthFieldIsNotRead", "a@b@c@d@e@f@g@h", {"a", "b", "c", "d", "e", "f", "g"}},
        ReadCase{"EmptyText", "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// A refusal case. An empty message means the value is expected to be accepted.
struct FaultCase {
    const char* name;
    TConnectInfoSQLServer info;
    const char* message;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectInfoSQLServerFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The message names the field and never shows the value, which may be the password.
TEST_P(ConnectInfoSQLServerFaultTest, RefusesWithTheFieldsName) {
    const FaultCase& c = GetParam();
    EXPECT_EQ(ConnectInfoSQLServerFault(c.info), c.message);
    // An accepted value is not written here; writing is covered by the round-trip test below.
    if (*c.message == '\0') return;
    // The writer must refuse with an EConvertError that carries the same text the checker
    // returned. Reaching FAIL means the value was written anyway.
    try {
        WriteConnectInfoSQLServer(c.info);
        FAIL() << "written";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

// '@' is refused in each of the first six fields, but '|' only in Server. When several fields are
// bad, the one earliest in field order is reported, so User wins over Password.
INSTANTIATE_TEST_SUITE_P(
    Values, ConnectInfoSQLServerFaultTest,
    ::testing::Values(
        FaultCase{"AtInServer", {"s@rv", "", "", "db", "", "", ""}, "'@' is not allowed in Server!"},
        FaultCase{"BarInServer", {"a|b", "", "", "db", "", "", ""}, "'|' is not allowed in Server!"},
        FaultCase{"AtInUser", {"srv", "u@x", "pw", "db", "", "", ""}, "'@' is not allowed in User!"},
        FaultCase{
            "AtInPassword", {"srv", "u", "Ge@heim", "db", "", "", ""}, "'@' is not allowed in Password!"},
        FaultCase{"AtInDatabase", {"srv", "", "", "d@b", "", "", ""}, "'@' is not allowed in Database!"},
        FaultCase{"AtInSchema", {"srv", "", "", "db", "g@s", "", ""}, "'@' is not allowed in Schema!"},
        FaultCase{
            "AtInTolerance", {"srv", "", "", "db", "", "0@1", ""}, "'@' is not allowed in ArcTolerance!"},
        FaultCase{
            "FirstFaultingFieldWins", {"srv", "u@", "p@", "db", "", "", ""}, "'@' is not allowed in User!"},
        FaultCase{"BarElsewhereIsFine", {"srv", "u|", "p|w", "d|b", "", "", ""}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Writing joins all seven fields with '@'. The location keeps only Server, User, Database and
// Schema, so it never contains the password.
TEST(ConnectInfoSQLServerTest, LocationLeavesThePasswordOut) {
    const TConnectInfoSQLServer info{"srv", "amt", "Geheim", "db", "DEFAULT", "0,01", "X Y"};
    EXPECT_EQ(WriteConnectInfoSQLServer(info), "srv@amt@Geheim@db@DEFAULT@0,01@X Y");
    EXPECT_EQ(LocationSQLServer(info), "srv@amt@db@DEFAULT");
}

// Texts built from the pieces a key=value connect string or a shell would read as syntax.
std::string Generated(std::mt19937& rng) {
    // No piece holds '@', so a generated value can only be refused for a '|' in Server. The empty
    // piece and the multi-character ones let values repeat or stay empty.
    static const char* const pieces[] = {" ", "/", ";", "=",           "'", "\"", "{",  "}",     "\\", "ä",
                                         "Ö", "ß", "x", "Server=evil", "|", "",   "  ", "a;b=c", "€"};
    // Zero to six pieces per value. A count of 0 gives an empty field.
    std::uniform_int_distribution<std::size_t> count(0, 6), pick(0, std::size(pieces) - 1);
    std::string s;
    for (std::size_t n = count(rng); n > 0; --n) s += pieces[pick(rng)];
    return s;
}

TEST(ConnectInfoSQLServerTest, GeneratedValuesReadBackAsWritten) {
    // The fixed seed makes all 500 rounds the same on every run, so a reported round number can be
    // reproduced.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 500; ++round) {
        TConnectInfoSQLServer info{Generated(rng), Generated(rng), Generated(rng), Generated(rng),
                                   Generated(rng), Generated(rng), Generated(rng)};
        if (!ConnectInfoSQLServerFault(info).empty()) {
            // Any refusal other than '|' in Server would mean the checker rejects characters the
            // generator can make, and this expectation catches it.
            EXPECT_NE(info.Server.find('|'), std::string::npos) << "round " << round;
            continue;
        }
        // Reading the written text must give back every field unchanged, including ones full of
        // ';', '=', quotes, braces and non-ASCII characters.
        EXPECT_EQ(ReadConnectInfoSQLServer(WriteConnectInfoSQLServer(info)), info) << "round " << round;
    }
}

} // namespace
} // namespace qz
