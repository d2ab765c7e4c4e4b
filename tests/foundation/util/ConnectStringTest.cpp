// The connect strings read form by form, as the back ends read them.
#include <gtest/gtest.h>

#include "foundation/util/ConnectString.h"

#include <ostream>

namespace qz {
namespace {

// One row of the SQL Server table: the test's name, the text to parse and the seven fields
// ParseSQLServerConnect must return for it.
struct SQLServerCase {
    const char* name;
    std::string text;
    SQLServerConnect expected;
};

// gtest picks up this PrintTo for the case type, so a failing row is reported by its name rather
// than by the bytes of the whole struct.
void PrintTo(const SQLServerCase& c, std::ostream* os) {
    *os << c.name;
}

class SQLServerConnectTest : public ::testing::TestWithParam<SQLServerCase> {};

// Each field gets its own EXPECT_EQ, so a failure names the field that was read wrongly and the
// rest are still checked.
TEST_P(SQLServerConnectTest, FieldsAreReadInTheirOrder) {
    const SQLServerConnect c = ParseSQLServerConnect(GetParam().text);
    const SQLServerConnect& e = GetParam().expected;
    EXPECT_EQ(c.server, e.server);
    EXPECT_EQ(c.user, e.user);
    EXPECT_EQ(c.password, e.password);
    EXPECT_EQ(c.database, e.database);
    EXPECT_EQ(c.schema, e.schema);
    EXPECT_EQ(c.tolerance, e.tolerance);
    EXPECT_EQ(c.dimension, e.dimension);
}

// The fields are '@'-separated in the order server, user, password, database, schema, tolerance,
// dimension. "srv" alone fills only the server, and "a@b@c@d@e@f@g@h@i" keeps a to g and drops h
// and i. The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Forms, SQLServerConnectTest,
    ::testing::Values(SQLServerCase{"SevenFields",
                                    "srv\\inst@amt@pw@kataster@dbo@0,001@Z",
                                    {"srv\\inst", "amt", "pw", "kataster", "dbo", "0,001", "Z"}},
                      SQLServerCase{"WindowsLoginLeavesUserAndPasswordEmpty",
                                    "srv@@@kataster@ALL@@",
                                    {"srv", "", "", "kataster", "ALL", "", ""}},
                      SQLServerCase{"SlashInThePasswordIsKept",
                                    "srv@amt@a/b//c@db@DEFAULT",
                                    {"srv", "amt", "a/b//c", "db", "DEFAULT", "", ""}},
                      SQLServerCase{"MissingFieldsAreEmpty", "srv", {"srv", "", "", "", "", "", ""}},
                      SQLServerCase{"FieldsAfterTheSeventhAreIgnored",
                                    "a@b@c@d@e@f@g@h@i",
                                    {"a", "b", "c", "d", "e", "f", "g"}},
                      SQLServerCase{"Empty", "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// relational selects which of the two Oracle parsers the text goes through.
struct OracleCase {
    const char* name;
    std::string text;
    bool relational;
    OracleConnect expected;
};

void PrintTo(const OracleCase& c, std::ostream* os) {
    *os << c.name;
}

class OracleConnectTest : public ::testing::TestWithParam<OracleCase> {};

TEST_P(OracleConnectTest, UserPasswordHostAndSchema) {
    const OracleConnect c = GetParam().relational ? ParseOracleRelationalConnect(GetParam().text)
                                                  : ParseOracleObjectConnect(GetParam().text);
    const OracleConnect& e = GetParam().expected;
    EXPECT_EQ(c.user, e.user);
    EXPECT_EQ(c.password, e.password);
    EXPECT_EQ(c.host, e.host);
    EXPECT_EQ(c.schema, e.schema);
}

// In the last case the text after the slash is "pw@" (3 characters), 1995 'h', then "@" (1999 in
// all), so the 2000th character is the "s" of "schema" and the schema comes out as "s" alone. The
// no-slash case expects the whole text as user but still splits password and host at the '@'.
INSTANTIATE_TEST_SUITE_P(
    Forms, OracleConnectTest,
    ::testing::Values(
        OracleCase{"ObjectForm",
                   "amt/pw@db01:1521/orcl@kataster",
                   false,
                   {"amt", "pw", "db01:1521/orcl", "kataster"}},
        OracleCase{"SlashInThePasswordIsKept", "amt/p/w@host@s", false, {"amt", "p/w", "host", "s"}},
        OracleCase{"WithoutAtHostAndSchemaAreEmpty", "amt/pw", false, {"amt", "pw", "", ""}},
        OracleCase{
            "WithoutSlashTheWholeTextIsUserAndPassword", "amt@host", false, {"amt@host", "amt", "host", ""}},
        OracleCase{"RelationalIgnoresAThirdField", "amt/pw@host@s", true, {"amt", "pw", "host", ""}},
        OracleCase{"OnlyTheFirst2000CharactersAfterTheSlashAreRead",
                   "amt/pw@" + std::string(1995, 'h') + "@schema",
                   false,
                   {"amt", "pw", std::string(1995, 'h'), "s"}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
