// The temporal edits end to end through the recordset, as GeoMedia drives it: a database
// that finds the identifier table when it connects, a recordset over the temporal view
// that makes its own edit object, and the recordset's members (Edit, field values,
// Update, AddNew, Delete, CancelUpdate), each case once in the data server's own
// transaction and once inside the client's (BeginTrans ... CommitTrans or Rollback), in
// both dialects. The statements (with the transaction steps) and the rows afterwards are
// compared with golden texts under tests/fixtures/orvada/golden/RecordSet
// (QZ_UPDATE_GOLDEN=1 writes them anew); the rows must also be those the edit object
// leaves when it is driven directly, and every bookmark handed out before the case must
// still lead to its row afterwards.
#include "core/temporal/OrvadaEdit.h"
#include "platform/ole/values/Bstr.h"
#include "tests/core/orvadaedit/OrvadaInvariants.h"
#include "tests/core/orvadaedit/OrvadaRecordSetEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

struct RecordSetCase {
    std::string name;
    std::string direct; // the case of the direct road that leaves the same rows
    std::string view;
    std::function<void(RecordSetEnv&)> run;
    std::string error; // the message the case fails with, empty when it succeeds
    // What another session changed before the case (outside the client's transaction).
    std::function<void(OrvadaServer&)> before = nullptr;
};

void PrintTo(const RecordSetCase& c, std::ostream* os) {
    *os << c.name;
}

void Insert(RecordSetEnv& e, const std::string& name) {
    if (!e.Ok(e.rs->raw_Update())) return;
    e.inserted = e.rs->Get_LastModified();
    e.insertedName = name;
    EXPECT_EQ(e.rs->RecNo(), e.rs->MaxRecNo() + 1);
}

const std::vector<RecordSetCase>& Cases() {
    static const std::vector<RecordSetCase> cases = {
        {"EditOnVonDatum", "EditOnVonDatum", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(20);
             e.SetContext(Day(2024, 3, 1));
             e.EditAtt("NAME", Variant::FromString("Schule Neu"));
         },
         ""},
        {"EditADayLater", "EditADayLater", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(10);
             e.SetContext(Day(2024, 1, 16));
             e.EditAtt("NAME", Variant::FromString("Rathaus Neu"));
             // The recordset reads its row again: the new value, the same key.
             EXPECT_EQ(e.Number("GDO_GID"), 100);
             EXPECT_EQ(e.Get("NAME").vt, VT_BSTR);
         },
         ""},
        {"EditEarlierThanVonDatum", "EditEarlierThanVonDatum", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(10);
             e.SetContext(Day(2024, 1, 14));
             e.EditAtt("NAME", Variant::FromString("Rathaus Alt"));
         },
         cOVJuengeresVon},
        {"EditClosedVersion", "EditClosedVersion", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(10);
             e.EditAtt("NAME", Variant::FromString("Rathaus Neu"));
         },
         cOVJuengeresBis,
         [](OrvadaServer& s) {
             s.Quiet("UPDATE " + s.T("GEBAEUDE_ATT") +
                     " SET BIS_DATUM = '2025-12-31', SYSBIS_DATUM = '2025-12-31' WHERE ID = 10");
         }},
        {"EditGeometryOnly", "EditGeometryOnly", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(10);
             e.Ok(e.rs->raw_Edit());
             e.Put("GEOMETRIE", Bytes(std::string("\x07\x08", 2)));
             e.Ok(e.rs->raw_Update());
         },
         ""},
        {"DeleteOnCreationDay", "DeleteOnCreationDay", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(20);
             e.Ok(e.rs->raw_Delete());
             EXPECT_EQ(e.rs->Get_LastModified().vt, VT_EMPTY);
         },
         ""},
        {"DeleteOlderObject", "DeleteOlderObject", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(10);
             e.Ok(e.rs->raw_Delete());
         },
         ""},
        {"InsertNewObject", "InsertNewObject", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(10);
             e.Ok(e.rs->raw_AddNew());
             EXPECT_EQ(e.rs->Get_EditMode(), 2);
             e.Put("NAME", Variant::FromString("Neubau"));
             e.Put("GEOMETRIE", Bytes(std::string("\x09", 1)));
             Insert(e, "Neubau");
         },
         ""},
        {"InsertSuccessor", "InsertSuccessor", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(10);
             e.Ok(e.rs->raw_AddNew());
             e.Put("NAME", Variant::FromString("Rathaus Zubau"));
             e.Put("GEBAEUDE", Variant::FromI4(1));
             Insert(e, "Rathaus Zubau");
         },
         ""},
        {"InsertOnSecondaryGeometryRefused", "InsertOnSecondaryGeometryRefused", "V_GEBAEUDE2",
         [](RecordSetEnv& e) {
             e.At(10);
             if (!e.Ok(e.rs->raw_AddNew())) {
                 EXPECT_EQ(e.rs->Get_EditMode(), 1);
             }
         },
         cOVKeinInsertZusatz},
        {"DeleteOnSecondaryGeometryRefused", "DeleteOnSecondaryGeometryRefused", "V_GEBAEUDE2",
         [](RecordSetEnv& e) {
             e.At(10);
             e.Ok(e.rs->raw_Delete());
         },
         cOVKeinDeleteZusatz},
        {"AppendCancel", "AppendCancelOwnTransaction", "V_GEBAEUDE",
         [](RecordSetEnv& e) {
             e.At(10);
             e.Ok(e.rs->raw_AddNew());
             e.Put("NAME", Variant::FromString("verworfen"));
             e.Ok(e.rs->raw_CancelUpdate());
             EXPECT_EQ(e.rs->Get_EditMode(), 0);
         },
         ""},
    };
    return cases;
}

enum class Trans { Own, Client };

using Param = std::tuple<OvDialect, Trans, RecordSetCase>;

std::string CaseName(const ::testing::TestParamInfo<Param>& i) {
    return DialectName(std::get<0>(i.param)) + "_" + std::get<2>(i.param).name +
           (std::get<1>(i.param) == Trans::Own ? "_OwnTransaction" : "_ClientTransaction");
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string RowsOf(const std::string& golden) {
    const std::size_t at = golden.find("-- rows\n");
    return at == std::string::npos ? std::string() : golden.substr(at);
}

const std::filesystem::path kGolden = std::filesystem::path(QZ_SOURCE_DIR) / "tests/fixtures/orvada/golden";

class OrvadaRecordSetGolden : public ::testing::TestWithParam<Param> {};

TEST_P(OrvadaRecordSetGolden, StatementsRowsAndBookmarksMatch) {
    const auto& [dialect, trans, c] = GetParam();
    RecordSetEnv env(dialect, c.view);
    ASSERT_NE(env.rs->OrvadaEdit(), nullptr);
    ASSERT_TRUE(env.db->IsOrvada());

    // Every row's bookmark, handed out before the case.
    std::vector<std::pair<Variant, int64_t>> marks;
    for (env.Ok(env.rs->raw_MoveFirst()); !env.rs->Get_EOF(); env.Ok(env.rs->raw_MoveNext())) {
        Variant b;
        EXPECT_EQ(env.rs->get_Bookmark(&b), S_OK) << TakeError();
        marks.emplace_back(b, env.Number("GDO_GID"));
    }
    ASSERT_TRUE(env.error.empty()) << env.error;
    if (c.before) c.before(env.server);
    env.server.ClearLog();

    if (trans == Trans::Client) {
        ASSERT_EQ(env.db->raw_BeginTrans(), S_OK);
    }
    c.run(env);
    if (trans == Trans::Client) {
        const bool failed = !env.error.empty();
        EXPECT_TRUE(env.db->InTrans()) << "the recordset ended the client's transaction";
        EXPECT_EQ(failed ? env.db->raw_Rollback() : env.db->raw_CommitTrans(Variant::Missing()), S_OK);
    }
    EXPECT_FALSE(env.server.Conn().InTransaction()) << "a transaction stayed open";
    EXPECT_EQ(c.error, env.error);

    const std::string actual = "-- statements\n" + env.server.LogText() + "-- rows\n" + env.server.Rows();
    const auto file = kGolden / "RecordSet" / DialectName(dialect) /
                      (c.name + (trans == Trans::Own ? "_OwnTransaction" : "_ClientTransaction") + ".txt");
    if (std::getenv("QZ_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << actual;
    }
    EXPECT_EQ(ReadFile(file), actual) << "golden text " << file;
    // The recordset adds statements of its own, never rows of its own.
    EXPECT_EQ(RowsOf(ReadFile(kGolden / DialectName(dialect) / (c.direct + ".txt"))), RowsOf(actual))
        << "rows differ from those the edit object leaves when driven directly";
    CheckInvariants(env.server);

    // Record numbers stay with their rows across the edit.
    for (const auto& [bookmark, gid] : marks) {
        VARIANT start = bookmark;
        ASSERT_EQ(env.rs->raw_Move(0, &start), S_OK) << gid << ": " << TakeError();
        EXPECT_EQ(env.Number("GDO_GID"), gid);
    }
    if (!env.insertedName.empty()) {
        ASSERT_EQ(env.rs->put_Bookmark(env.inserted), S_OK) << TakeError();
        EXPECT_EQ(env.rs->RecNo(), env.rs->MaxRecNo() + 1);
        const Variant name = env.Get("NAME");
        ASSERT_EQ(name.vt, VT_BSTR);
        EXPECT_EQ(ole::Utf8FromBstr(name.bstrVal), env.insertedName);
        EXPECT_GT(env.Number("GDO_GID"), 101);
        // And back to a row of the dataset.
        VARIANT start = marks.front().first;
        ASSERT_EQ(env.rs->raw_Move(0, &start), S_OK) << TakeError();
        EXPECT_EQ(env.Number("GDO_GID"), marks.front().second);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OrvadaRecordSetGolden,
                         ::testing::Combine(::testing::Values(OvDialect::SqlServer, OvDialect::Oracle),
                                            ::testing::Values(Trans::Own, Trans::Client),
                                            ::testing::ValuesIn(Cases())),
                         CaseName);

} // namespace
} // namespace qz::test
