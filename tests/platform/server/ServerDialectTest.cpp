// The dialect forms the stand-in reads: SQL Server's CONVERT(Date, text, 104), Oracle's
// TO_DATE and sequences; what it does not know still fails, naming the statement.
#include "platform/server/ServerDialect.h"
#include "platform/dac/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/server/ServerConnection.h"
#include "tests/platform/server/RewriteCase.h"

#include <gtest/gtest.h>

namespace qz::server {

using dac::Query;
namespace {

using test::RewriteCase;
using test::RewriteName;

// Each RewriteCase carries a case name, the SQL as a client writes it and the exact text
// ServerDialectText must return; RewriteName, passed as the last argument of the instantiation,
// names each generated test.
class DialectRewrite : public ::testing::TestWithParam<RewriteCase> {};
TEST_P(DialectRewrite, TouchesOnlyTheDialectForms) {
    // The whole text is compared, so blanks and letter case matter. ConvertBlanks shows the
    // rewrite upper-cases CONVERT, quotes the type name and drops the blanks up to the first
    // comma, while the blanks around the later arguments stay.
    EXPECT_EQ(GetParam().expected, ServerDialectText(GetParam().sql));
}
// Every rewritten form is paired with cases that must come out unchanged: the same words inside
// string literals, quoted names, line comments, as a bare column name and as the tail of a longer
// identifier. QuotedSequenceWithQuotes shows doubled double quotes inside a quoted name becoming
// single ones, and the apostrophe doubled for the literal handed to qz_nextval.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialectRewrite,
    ::testing::Values(
        RewriteCase{"Convert", "SELECT CONVERT(Date,'01.02.2024', 104)",
                    "SELECT CONVERT('Date','01.02.2024', 104)"},
        RewriteCase{"ConvertBlanks", "x > convert ( date , :d, 104)", "x > CONVERT('date', :d, 104)"},
        RewriteCase{"Sequence", "SELECT ORVADA.SEQ_X_ID.NEXTVAL FROM DUAL",
                    "SELECT qz_nextval('ORVADA.SEQ_X_ID') FROM DUAL"},
        RewriteCase{"SequenceNoOwner", "SELECT seq.nextval", "SELECT qz_nextval('seq')"},
        RewriteCase{"QuotedSequence", R"(SELECT DEMO."SEQ_T ORDER BY X_fid".NEXTVAL FROM DUAL)",
                    "SELECT qz_nextval('DEMO.SEQ_T ORDER BY X_fid') FROM DUAL"},
        RewriteCase{"QuotedSequenceWithQuotes", R"(SELECT "O"."it's ""q""".NEXTVAL)",
                    R"(SELECT qz_nextval('O.it''s "q"'))"},
        RewriteCase{"InLiteral", "SELECT 'A.NEXTVAL', 'CONVERT(Date,1,104)'",
                    "SELECT 'A.NEXTVAL', 'CONVERT(Date,1,104)'"},
        RewriteCase{"InQuotedName", "SELECT \"A.NEXTVAL\" FROM T", "SELECT \"A.NEXTVAL\" FROM T"},
        RewriteCase{"InComment", "SELECT 1 -- A.NEXTVAL\n", "SELECT 1 -- A.NEXTVAL\n"},
        RewriteCase{"ColumnNamedNextval", "SELECT NEXTVAL FROM T", "SELECT NEXTVAL FROM T"},
        RewriteCase{"PartOfAWord", "SELECT MYCONVERT(Date, 1)", "SELECT MYCONVERT(Date, 1)"}),
    RewriteName);

class DialectFunctions : public ::testing::Test {
protected:
    // Each test gets a fresh connection: the ORVADA schema is attached before Connect, then table
    // T is created in it. The sequence ORVADA.SEQ_T_ID is stored with values starting at 1000 and
    // stepping by 5, as the sequence test reads them.
    void SetUp() override {
        server.AttachSchema("ORVADA");
        server.Connect();
        server.ExecSQL("CREATE TABLE ORVADA.T (ID INT PRIMARY KEY NOT NULL, D DATE)");
        StoreSequence(server, "ORVADA.SEQ_T_ID", 1000, 5);
    }
    // Opens the query and returns the first column of the first row as text. SQL NULL is mapped to
    // the string NULL so that tests can compare it with EXPECT_EQ. A refused statement throws out
    // of here, which the failure test relies on.
    std::string One(const std::string& sql) {
        Query q(server);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
    }
    ServerConnection server;
};

// Dates come back as yyyy-mm-dd text. Style 104 reads day.month.year with or without leading
// zeros, and TO_DATE takes its format letters in either case across the years 0001 to 9999. A NULL
// text converts to NULL instead of failing.
TEST_F(DialectFunctions, DatesOfBothDialectsComeBackInTheStoresForm) {
    EXPECT_EQ("2024-02-05", One("SELECT CONVERT(Date,'05.02.2024', 104)"));
    EXPECT_EQ("2024-02-05", One("SELECT CONVERT(Date,'5.2.2024', 104)"));
    EXPECT_EQ("0001-01-01", One("SELECT TO_DATE('01.01.0001', 'dd.MM.yyyy')"));
    EXPECT_EQ("9999-12-31", One("SELECT TO_DATE('31.12.9999', 'DD.MM.YYYY')"));
    EXPECT_EQ("NULL", One("SELECT CONVERT(Date, NULL, 104)"));
}

// Each statement must throw, and the message must contain the statement verbatim. The statements
// are an impossible date, a text not in day.month.year form, style 105, a target type other than
// Date, a TO_DATE format other than day.month.year, a five-digit year, and a sequence that was
// never stored.
TEST_F(DialectFunctions, WhatTheStandInDoesNotKnowFailsLoudly) {
    const char* refused[] = {"SELECT CONVERT(Date,'30.02.2024', 104)",
                             "SELECT CONVERT(Date,'2024-02-05', 104)",
                             "SELECT CONVERT(Date,'05.02.2024', 105)",
                             "SELECT CONVERT(DateTime,'05.02.2024', 104)",
                             "SELECT TO_DATE('05.02.2024', 'yyyy-MM-dd')",
                             "SELECT TO_DATE('05.02.10000', 'dd.MM.yyyy')",
                             "SELECT ORVADA.SEQ_NONE.NEXTVAL"};
    for (const char* sql : refused) {
        try {
            One(sql);
            // Reached only when One returned, that is, when the statement was accepted.
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const Exception& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(sql)) << e.what();
        }
    }
}

// Each NEXTVAL advances the sequence by 5, with names in any letter case and once per row of an
// INSERT ... SELECT. The two selects use 1000 and 1005, and the first insert takes 1010. The
// second insert copies that one row with 1015, so min, max and the count of 2 rows with the
// converted date prove each row drew its own value.
TEST_F(DialectFunctions, SequencesCountOnInSelectsAndInsertSelects) {
    EXPECT_EQ("1000", One("SELECT ORVADA.SEQ_T_ID.NEXTVAL FROM (SELECT 1)"));
    EXPECT_EQ("1005", One("SELECT orvada.seq_t_id.nextval"));
    server.ExecSQL(
        "INSERT INTO ORVADA.T (ID, D) SELECT ORVADA.SEQ_T_ID.NEXTVAL, CONVERT(Date,'01.03.2024', 104)");
    server.ExecSQL("INSERT INTO ORVADA.T (ID, D) SELECT ORVADA.SEQ_T_ID.NEXTVAL, D FROM ORVADA.T");
    // The log keeps the statement as the client wrote it.
    EXPECT_EQ("INSERT INTO ORVADA.T (ID, D) SELECT ORVADA.SEQ_T_ID.NEXTVAL, D FROM ORVADA.T",
              server.Log().back().sql);
    EXPECT_EQ("1010", One("SELECT min(ID) FROM ORVADA.T"));
    EXPECT_EQ("1015", One("SELECT max(ID) FROM ORVADA.T"));
    EXPECT_EQ("2", One("SELECT count(*) FROM ORVADA.T WHERE D = '2024-03-01'"));
}

} // namespace
} // namespace qz::server
