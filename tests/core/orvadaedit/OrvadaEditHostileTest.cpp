// Hostile values in every edited field and in the edit context: stored exactly or refused
// with a clear error, and no statement changes its shape (the texts sent are those of a
// plain value; only the bound values differ).
#include "core/temporal/OrvadaEdit.h"
#include "platform/rtl/Exception.h"
#include "tests/core/orvadaedit/OrvadaEnv.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

struct HostileCase {
    std::string name;
    std::string value;
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<HostileCase>& Hostile() {
    static const std::vector<HostileCase> cases = {
        {"Quote", "O'Brien's \"Haus\""},
        {"Semicolon", "x'; DELETE FROM OV.GEBAEUDE; --"},
        {"ParameterLike", ":HauptIDNeu :ID ?1 @p"},
        {"LongText", std::string(100000, 'L') + "'"},
        {"Umlauts", "Straße zum Föhrenwald"},
        {"Brackets", "]]) /* */ [x"},
    };
    return cases;
}

std::vector<std::string> Texts(const OrvadaServer& s) {
    std::vector<std::string> r;
    for (const auto& st : const_cast<OrvadaServer&>(s).Conn().Log()) r.push_back(st.sql);
    return r;
}

// An edit a day after the version began (history row, closing update) and an insert that
// succeeds an object (copies, predecessor row), with `value` in the attribute text, the
// edit's file numbers and the new row; returns the statement texts.
std::vector<std::string> RunEdits(OrvadaEnv& env, const std::string& value) {
    env.server.context.vonAZ = value.substr(0, 40);
    env.server.context.bisAZ = value.substr(0, 40);
    env.At(10);
    env.edit->Edit();
    env.SetAtt("NAME", value);
    env.edit->Post();
    env.At(10);
    env.edit->Append();
    env.SetAtt("NAME", value);
    env.edit->FieldByNameForAttEdit("GEBAEUDE")->SetAsInteger(1);
    env.edit->Post();
    return Texts(env.server);
}

std::string HostileName(const ::testing::TestParamInfo<std::tuple<OvDialect, HostileCase>>& i) {
    return DialectName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
}

class HostileValues : public ::testing::TestWithParam<std::tuple<OvDialect, HostileCase>> {};

TEST_P(HostileValues, AreStoredExactlyAndLeaveTheStatementsAsTheyAre) {
    const auto& [dialect, c] = GetParam();
    OrvadaEnv plain(dialect);
    const std::vector<std::string> expected = RunEdits(plain, "plain");

    OrvadaEnv env(dialect);
    EXPECT_EQ(expected, RunEdits(env, c.value));

    const std::string att = env.server.T("GEBAEUDE_ATT");
    dac::Query q(env.server.Conn());
    q.SQL().Add("SELECT NAME, VON_AZ, BIS_AZ FROM " + att + " WHERE ID = 10");
    q.Open();
    EXPECT_EQ(c.value, q.Fields(0).AsString());
    EXPECT_EQ(c.value.substr(0, 40), q.Fields(1).AsString());
    EXPECT_EQ(c.value.substr(0, 40), q.Fields(2).AsString());
    // The history row ends with the edit's file number.
    EXPECT_EQ(1, env.server.Count("SELECT count(*) FROM " + att +
                                  " WHERE NAME = 'Rathaus' AND GEBAEUDE = 1 AND "
                                  "BIS_DATUM = '2024-02-29'"));
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT BIS_AZ FROM " + att + " WHERE NAME = 'Rathaus' AND GEBAEUDE = 1");
    q.Open();
    EXPECT_EQ(c.value.substr(0, 40), q.Fields(0).AsString());
    // Nothing else was touched: both objects still there.
    EXPECT_EQ(3, env.server.Count("SELECT count(*) FROM " + env.server.T("GEBAEUDE")));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileValues,
                         ::testing::Combine(::testing::Values(OvDialect::SqlServer, OvDialect::Oracle),
                                            ::testing::ValuesIn(Hostile())),
                         HostileName);

std::string DialectCaseName(const ::testing::TestParamInfo<OvDialect>& i) {
    return DialectName(i.param);
}

class HostileDates : public ::testing::TestWithParam<OvDialect> {};

TEST_P(HostileDates, ADateBefore1900IsStoredExactly) {
    OrvadaEnv env(GetParam());
    env.At(10);
    env.edit->Edit();
    env.edit->FieldByNameForAttEdit("BAUDATUM")->SetAsDateTime(Day(1850, 6, 1));
    env.edit->SetAttUpdate(true);
    env.edit->Post();
    EXPECT_EQ(1, env.server.Count("SELECT count(*) FROM " + env.server.T("GEBAEUDE_ATT") +
                                  " WHERE ID = 10 AND BAUDATUM = '1850-06-01'"));
    EXPECT_EQ(1, env.server.Count("SELECT count(*) FROM " + env.server.T("GEBAEUDE_ATT") +
                                  " WHERE ID <> 10 AND BAUDATUM = '1911-05-02'"));
}

TEST_P(HostileDates, ADateAfter9999IsRefusedAndNothingIsWritten) {
    OrvadaEnv env(GetParam());
    env.At(10);
    env.edit->Edit();
    env.edit->FieldByNameForAttEdit("BAUDATUM")->SetAsDateTime(Day(9999, 12, 31) + 1);
    env.edit->SetAttUpdate(true);
    try {
        env.edit->Post();
        FAIL() << "a date no server holds was posted";
    } catch (const Exception& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("01.01.0001 bis 31.12.9999")) << e.what();
    }
    env.edit->Cancel();
    EXPECT_EQ(2, env.server.Count("SELECT count(*) FROM " + env.server.T("GEBAEUDE_ATT")));
    EXPECT_EQ(0, env.server.Count("SELECT count(*) FROM " + env.server.T("GM_MODIFICATIONLOG")));
}

INSTANTIATE_TEST_SUITE_P(Dialects, HostileDates, ::testing::Values(OvDialect::SqlServer, OvDialect::Oracle),
                         DialectCaseName);

// Identifier item 9 is written as an SQL literal; it reaches the server as a bound value of
// its kind, and anything that is not one literal is refused before the predecessor row.
struct KindCase {
    std::string name, item9, stored, error;
};
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}
std::string KindName(const ::testing::TestParamInfo<KindCase>& i) {
    return i.param.name;
}
class PredecessorKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(PredecessorKind, IsBoundAsTheLiteralItWrites) {
    const KindCase& c = GetParam();
    OrvadaEnv env(OvDialect::SqlServer);
    const std::string kennung =
        "Orvada_EditView/OV.GEBAEUDE//(12)///OV.GEBAEUDE_GEOM.GEOMETRIE///" + c.item9 + "//";
    TOrvadaEditGDO edit(env.db.get(), nullptr, "OV.V_GEBAEUDE", env.source.get(), "GDO_GID", kennung,
                        "OV_System");
    env.At(10);
    edit.Append();
    edit.FieldByNameForAttEdit("GEBAEUDE")->SetAsInteger(1);
    std::string error;
    try {
        edit.Post();
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(c.error, error);
    if (c.error.empty()) {
        EXPECT_EQ(1,
                  env.server.Count("SELECT count(*) FROM OV.GEBAEUDE_EIG WHERE OBJEKT = 1 AND EIG_TYP = '" +
                                   c.stored + "'"));
    }
    EXPECT_EQ(2, env.server.Count(
                     "SELECT count(*) FROM OV.GEBAEUDE_EIG WHERE OBJEKT IS NULL AND GEBAEUDE IN (1, 2)"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PredecessorKind,
    ::testing::Values(KindCase{"QuotedText", "'V'", "V", ""}, KindCase{"Number", "7", "7", ""},
                      KindCase{"DoubledQuote", "'O''N'", "O''N", ""},
                      KindCase{"Injection", "'V'); DELETE FROM OV.GEBAEUDE; --", "",
                               "Vorgängerart nicht lesbar: 'V'); DELETE FROM OV.GEBAEUDE; --"},
                      KindCase{"Expression", "1+1", "", "Vorgängerart nicht lesbar: 1+1"}),
    KindName);

} // namespace
} // namespace qz::test
