// The recordset over a temporal view beyond the single edit: moves and bookmarks around
// the rows an insert adds, an insert into an empty view, edits and deletes of such rows,
// failures in the middle of a post or a delete inside the client's transaction, the
// transaction-edit setting, and the view kinds of the identifier record as the database
// finds them when it connects.
#include "core/recordsets/GRecordSetDAC.h"
#include "core/temporal/OrvadaEdit.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/values/Bstr.h"
#include "tests/core/orvadaedit/OrvadaInvariants.h"
#include "tests/core/orvadaedit/OrvadaRecordSetEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {
namespace {

std::string Text(const Variant& v) {
    return v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : v.vt == VT_NULL ? "NULL" : "?";
}

class OrvadaRecordSetRules : public ::testing::TestWithParam<OvDialect> {
protected:
    void TearDown() override { ResetOrvadaSettings(); }
    // AddNew, a name, Update; the bookmark of the new row.
    static Variant InsertNamed(RecordSetEnv& e, const std::string& name) {
        EXPECT_TRUE(e.Ok(e.rs->raw_AddNew())) << e.error;
        e.Put("NAME", Variant::FromString(name));
        EXPECT_TRUE(e.Ok(e.rs->raw_Update())) << e.error;
        return e.rs->Get_LastModified();
    }
    static void Go(RecordSetEnv& e, const Variant& bookmark) {
        EXPECT_EQ(e.rs->put_Bookmark(bookmark), S_OK) << TakeError();
    }
};

std::string DialectOf(const ::testing::TestParamInfo<OvDialect>& i) {
    return DialectName(i.param);
}

TEST_P(OrvadaRecordSetRules, MovesAfterAnInsertShowAndEditTheRowsOfTheDataset) {
    RecordSetEnv e(GetParam(), "V_GEBAEUDE");
    e.At(10);
    const Variant added = InsertNamed(e, "Neubau");
    ASSERT_EQ(Text(e.Get("NAME")), "Neubau"); // the new row, through the edit object

    // A move leaves the new row: the fields show the row moved to, and an edit changes it.
    ASSERT_EQ(e.rs->raw_MoveFirst(), S_OK);
    EXPECT_EQ(e.rs->RecNo(), 1);
    EXPECT_EQ(e.Number("GDO_GID"), 100);
    EXPECT_EQ(Text(e.Get("NAME")), "Rathaus");
    ASSERT_EQ(e.rs->raw_MoveNext(), S_OK);
    EXPECT_EQ(e.Number("GDO_GID"), 101);
    EXPECT_EQ(Text(e.Get("NAME")), "Schule");
    e.EditAtt("NAME", Variant::FromString("Schule Neu"));
    EXPECT_EQ(e.error, "");
    EXPECT_EQ("Schule Neu",
              e.server.Text("SELECT NAME FROM " + e.server.T("GEBAEUDE_ATT") + " WHERE ID = 20"));
    EXPECT_EQ("Neubau",
              e.server.Text("SELECT NAME FROM " + e.server.T("GEBAEUDE_ATT") +
                            " WHERE ID = (SELECT max(ID) FROM " + e.server.T("GEBAEUDE_ATT") + ")"));

    // The same after the new row was reached again by its bookmark.
    Go(e, added);
    EXPECT_EQ(Text(e.Get("NAME")), "Neubau");
    ASSERT_EQ(e.rs->raw_MoveFirst(), S_OK);
    EXPECT_EQ(e.Number("GDO_GID"), 100);
    EXPECT_EQ(Text(e.Get("NAME")), "Rathaus");
    CheckInvariants(e.server);
}

TEST_P(OrvadaRecordSetRules, InsertedRowsKeepTheirNumbersAndCanBeEditedAndDeleted) {
    RecordSetEnv e(GetParam(), "V_GEBAEUDE");
    const Variant first = InsertNamed(e, "Erster");
    const int32_t firstNo = e.rs->RecNo();
    const Variant second = InsertNamed(e, "Zweiter");
    EXPECT_EQ(firstNo, e.rs->MaxRecNo() + 1);
    EXPECT_EQ(e.rs->RecNo(), e.rs->MaxRecNo() + 2);

    const std::vector<std::pair<Variant, std::string>> rows = {
        {second, "Zweiter"}, {first, "Erster"}, {second, "Zweiter"}};
    for (const auto& [bookmark, name] : rows) {
        Go(e, bookmark);
        EXPECT_EQ(Text(e.Get("NAME")), name);
    }

    // An edit of the first new row on a later day: a history row for it, then the live one.
    Go(e, first);
    e.SetContext(Day(2024, 3, 5));
    e.EditAtt("NAME", Variant::FromString("Erster Neu"));
    ASSERT_EQ(e.error, "");
    EXPECT_EQ(Text(e.Get("NAME")), "Erster Neu");
    const std::string att = e.server.T("GEBAEUDE_ATT");
    EXPECT_EQ(1, e.server.Count(
                     "SELECT count(*) FROM " + att +
                     " WHERE NAME = 'Erster' AND BIS_DATUM = '2024-03-04' AND SYSBIS_DATUM = '2024-03-04'"));
    EXPECT_EQ(1, e.server.Count("SELECT count(*) FROM " + att +
                                " WHERE NAME = 'Erster Neu' AND VON_DATUM = '2024-03-05' AND KENNUNG = 'A'"));
    Go(e, second);
    EXPECT_EQ(Text(e.Get("NAME")), "Zweiter");

    // The second new row deleted on the day it began: all of its object goes.
    e.SetContext(Day(2024, 3, 1));
    const std::string object = e.server.Text("SELECT GEBAEUDE FROM " + att + " WHERE NAME = 'Zweiter'");
    ASSERT_TRUE(e.Ok(e.rs->raw_Delete())) << e.error;
    EXPECT_EQ(0, e.server.Count("SELECT count(*) FROM " + e.server.T("GEBAEUDE") + " WHERE ID = " + object));
    EXPECT_EQ(0, e.server.Count("SELECT count(*) FROM " + att + " WHERE GEBAEUDE = " + object));
    Go(e, first);
    EXPECT_EQ(Text(e.Get("NAME")), "Erster Neu");
    CheckInvariants(e.server);
}

TEST_P(OrvadaRecordSetRules, ACancelledInsertLeavesNoNumberForAnotherRow) {
    RecordSetEnv e(GetParam(), "V_GEBAEUDE");
    e.At(20);
    ASSERT_TRUE(e.Ok(e.rs->raw_AddNew())) << e.error;
    e.Put("NAME", Variant::FromString("verworfen"));
    ASSERT_EQ(e.rs->raw_CancelUpdate(), S_OK);
    EXPECT_EQ(e.rs->RecNo(), 2);
    const Variant mark = [&] {
        Variant b;
        EXPECT_EQ(e.rs->get_Bookmark(&b), S_OK) << TakeError();
        return b;
    }();
    const Variant added = InsertNamed(e, "Neubau");
    EXPECT_EQ(e.rs->RecNo(), e.rs->MaxRecNo() + 1);
    Go(e, mark);
    EXPECT_EQ(e.rs->RecNo(), 2);
    EXPECT_EQ(e.Number("GDO_GID"), 101);
    Go(e, added);
    EXPECT_EQ(Text(e.Get("NAME")), "Neubau");
}

TEST_P(OrvadaRecordSetRules, AnInsertIntoAnEmptyViewBecomesRecordOne) {
    RecordSetEnv e(GetParam(), "V_GEBAEUDE", [](OrvadaServer& s) {
        s.Quiet("UPDATE " + s.T("GEBAEUDE_GEOM") +
                " SET BIS_DATUM = '2024-02-01', SYSBIS_DATUM = '2024-02-01'");
    });
    ASSERT_EQ(e.rs->MaxRecNo(), 0);
    EXPECT_TRUE(e.rs->Get_EOF());
    const Variant added = InsertNamed(e, "Erstes");
    EXPECT_EQ(e.rs->MaxRecNo(), 1);
    EXPECT_EQ(e.rs->RecNo(), 1);
    EXPECT_EQ(Text(e.Get("NAME")), "Erstes");
    ASSERT_EQ(e.rs->raw_MoveFirst(), S_OK);
    EXPECT_EQ(Text(e.Get("NAME")), "Erstes");
    Go(e, added);
    EXPECT_EQ(e.rs->RecNo(), 1);
    EXPECT_EQ(Text(e.Get("NAME")), "Erstes");
}

// A statement that fails in the middle of a post or a delete, after others were written.
struct MidwayFailure {
    std::string name;
    std::string trigger; // created on the stand-in before the case
    std::function<void(RecordSetEnv&)> run;
};

void PrintTo(const MidwayFailure& c, std::ostream* os) {
    *os << c.name;
}

class OrvadaRecordSetMidway : public ::testing::TestWithParam<std::tuple<OvDialect, MidwayFailure>> {};

TEST_P(OrvadaRecordSetMidway, LeavesNothingBehindInsideTheClientsTransaction) {
    const auto& [dialect, c] = GetParam();
    RecordSetEnv e(dialect, "V_GEBAEUDE");
    e.server.Quiet(ReplaceAll(c.trigger, "@S", e.server.S()));
    const std::string before = e.server.Rows();
    ASSERT_EQ(e.db->raw_BeginTrans(), S_OK);
    c.run(e);
    EXPECT_NE(e.error, "") << "the case did not fail";
    EXPECT_TRUE(e.db->InTrans());
    EXPECT_EQ(e.rs->raw_CancelUpdate(), S_OK);
    // The client goes on and commits its other work: the failed step must not be part of it.
    ASSERT_EQ(e.db->raw_CommitTrans(Variant::Missing()), S_OK) << TakeError();
    EXPECT_EQ(before, e.server.Rows());
    CheckInvariants(e.server);
}

const MidwayFailure kMidway[] = {
    {"InsertFailsAtTheGeometryRow",
     "CREATE TRIGGER @S.no_geom BEFORE INSERT ON GEBAEUDE_GEOM BEGIN SELECT RAISE(ABORT, 'geometry "
     "refused'); END",
     [](RecordSetEnv& e) {
         e.At(10);
         e.Ok(e.rs->raw_AddNew());
         e.Put("NAME", Variant::FromString("Neubau"));
         e.Ok(e.rs->raw_Update());
     }},
    {"EditFailsAtTheLogEntry",
     "CREATE TRIGGER @S.no_log BEFORE INSERT ON GM_MODIFICATIONLOG BEGIN SELECT RAISE(ABORT, 'log refused'); "
     "END",
     [](RecordSetEnv& e) {
         e.At(10);
         e.SetContext(Day(2024, 3, 5));
         e.Ok(e.rs->raw_Edit());
         e.Put("NAME", Variant::FromString("Rathaus Neu"));
         e.Ok(e.rs->raw_Update());
     }},
    {"DeleteFailsAtClosingTheMainRow",
     "CREATE TRIGGER @S.no_close BEFORE UPDATE ON GEBAEUDE BEGIN SELECT RAISE(ABORT, 'close refused'); END",
     [](RecordSetEnv& e) {
         e.At(10);
         e.Ok(e.rs->raw_Delete());
     }},
};

std::string MidwayName(const ::testing::TestParamInfo<std::tuple<OvDialect, MidwayFailure>>& i) {
    return DialectName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, OrvadaRecordSetMidway,
                         ::testing::Combine(::testing::Values(OvDialect::SqlServer, OvDialect::Oracle),
                                            ::testing::ValuesIn(kMidway)),
                         MidwayName);

TEST_P(OrvadaRecordSetRules, WithTransactionEditOnlyTheClientsTransactionMayHoldAnEdit) {
    RecordSetEnv e(GetParam(), "V_GEBAEUDE");
    OrvadaSettings().cOV_TRANSACTIONEDIT = true;
    e.At(10);
    const std::pair<const char*, std::function<HRESULT()>> refused[] = {
        {"Edit", [&] { return e.rs->raw_Edit(); }},
        {"AddNew", [&] { return e.rs->raw_AddNew(); }},
        {"Delete", [&] { return e.rs->raw_Delete(); }},
    };
    for (const auto& [name, call] : refused) {
        EXPECT_NE(call(), S_OK) << name;
        EXPECT_EQ(TakeError(), cEditNurInTransaction) << name;
    }
    EXPECT_EQ(e.server.LogText(), ""); // refused before anything was sent

    ASSERT_EQ(e.db->raw_BeginTrans(), S_OK);
    e.SetContext(Day(2024, 3, 5));
    e.EditAtt("NAME", Variant::FromString("Rathaus Neu"));
    EXPECT_EQ(e.error, "");
    EXPECT_TRUE(e.db->InTrans());
    ASSERT_EQ(e.db->raw_Rollback(), S_OK);
    EXPECT_EQ("Rathaus", e.server.Text("SELECT NAME FROM " + e.server.T("GEBAEUDE_ATT") + " WHERE ID = 10"));
}

// The identifier record's view kind, as the connected database reads it for a view.
struct ViewKind {
    const char* kennung;
    bool editObject, orvadaView, editViewDB;
};

TEST_P(OrvadaRecordSetRules, TheViewKindDecidesWhoKeepsTheHistory) {
    const ViewKind kinds[] = {
        {"Orvada_EditView/@S.GEBAEUDE//(12)///@S.GEBAEUDE_GEOM.GEOMETRIE/////", true, true, false},
        {"EditView/@S.GEBAEUDE//(12)///@S.GEBAEUDE_GEOM.GEOMETRIE/////", true, true, false},
        {"Orvada_View/@S.GEBAEUDE//(12)///@S.GEBAEUDE_GEOM.GEOMETRIE/////", false, true, false},
        {"Orvada_EditViewDB/@S.GEBAEUDE/////", false, true, true},
        {"EditViewDB/@S.GEBAEUDE/////", false, true, true},
        {"Anderes/@S.GEBAEUDE/////", false, false, false},
    };
    for (const ViewKind& k : kinds) {
        RecordSetEnv e(GetParam(), "V_GEBAEUDE", [&](OrvadaServer& s) {
            s.Quiet("UPDATE " + s.C() + ".Orvada_Kennung SET Orvada_Kennung = '" +
                    ReplaceAll(k.kennung, "@S", s.S()) + "' WHERE View_Name = 'V_GEBAEUDE'");
        });
        EXPECT_EQ(e.rs->OrvadaEdit() != nullptr, k.editObject) << k.kennung;
        EXPECT_EQ(e.rs->IsOrvadaView(), k.orvadaView) << k.kennung;
        EXPECT_EQ(e.rs->IsEditViewDB(), k.editViewDB) << k.kennung;
        // With an edit object the recordset's own dataset never writes.
        EXPECT_EQ(e.rs->Query()->ReadOnly(), k.editObject) << k.kennung;
        EXPECT_NE(e.rs->BookmarkCache(), nullptr) << k.kennung;
    }
    // A database without the identifier table is no temporal store: no view kinds at all.
    RecordSetEnv plain(GetParam(), "V_GEBAEUDE",
                       [](OrvadaServer& s) { s.Quiet("DROP TABLE " + s.C() + ".Orvada_Kennung"); });
    EXPECT_FALSE(plain.db->IsOrvada());
    EXPECT_EQ(plain.rs->OrvadaEdit(), nullptr);
    EXPECT_FALSE(plain.rs->IsOrvadaView());
}

INSTANTIATE_TEST_SUITE_P(Dialects, OrvadaRecordSetRules,
                         ::testing::Values(OvDialect::SqlServer, OvDialect::Oracle), DialectOf);

} // namespace
} // namespace qz::test
