// A temporal edit view of the object-model Oracle server: the recordset over the view hands
// its edits to the temporal edit object, which closes the old versions, writes the new ones
// with keys from the temporal tables' sequences and calls the temporal product's log
// procedure; the statements it sends, with their values, and the rows it leaves.
#include "backends/oracle/OracleO.h"
#include "core/base/GdoArguments.h"
#include "core/fields/GFieldsQZ.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Variant.h"
#include "platform/server/OracleConnection.h"
#include "tests/backends/oracle/support/OracleStandIn.h"
#include "tests/backends/oracle/support/OracleSuite.h"
#include "tests/backends/oracle/support/OracleTemporalStore.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/DacRecordsetFields.h"
#include "tests/support/ServerStandIn.h"
#include "tests/support/Squares.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::ElementsAre;
namespace b = test::blob;
using test::kAttRows;
using test::kGeomRows;
using test::kLogRows;

// Appends each bound parameter as " |name=value". A value longer than 40 characters is shown by
// its length only, e.g. a 60-character value as "<60 bytes>", which keeps geometry blobs out of
// the expected strings.
std::string Shown(const dac::LoggedStatement& s) {
    std::string text = s.sql;
    for (const auto& [name, value] : s.params)
        text +=
            " |" + name + "=" + (value.size() > 40 ? "<" + std::to_string(value.size()) + " bytes>" : value);
    return text;
}

// Each test gets a fresh ORVADA store with the temporal tables and the V_GEBAEUDE view, and a
// server object opened on it as user orvada. DacRecordsetFields supplies Field(rs, name).
class OracleTemporalTest : public test::OracleSuite, protected test::DacRecordsetFields {
protected:
    void SetUp() override {
        OracleSuite::SetUp();
        ov_ = test::NewOracleStore(test::kOvHost, "ORVADA");
        test::BuildTemporalStore(*ov_);
        db_ = ole::MakeComObject<TOracleO>();
        db_->OpenDatabase("ORVADA", Variant(), Variant(), Variant(),
                          Login("orvada", test::kOvPassword, test::kOvHost));
        // The tests read the session's log, so they stop early if the connection did not come up.
        ASSERT_TRUE(db_->Session().Connected());
    }
    void TearDown() override {
        db_.Reset();
        ov_.reset();
        OracleSuite::TearDown();
    }
    // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value. The DAC recordset is reached through TGRecordSetQZ.
    ComPtr<TGRecordSetDAC> OpenView() {
        ComPtr<gdo::GRecordset> rs =
            db_->OpenRecordset("V_GEBAEUDE", Variant(), Variant(), Variant(), Variant(), Variant());
        EXPECT_TRUE(rs);
        return ComPtr<TGRecordSetDAC>(static_cast<TGRecordSetDAC*>(static_cast<TGRecordSetQZ*>(rs.get())));
    }
    // Scans from the first row for a matching GDO_GID. If none matches, it leaves the recordset at
    // EOF and records a failure.
    static void Seek(TGRecordSetDAC& rs, int gid) {
        for (rs.MoveFirst(); !rs.Get_EOF(); rs.MoveNext())
            if (VarAlsInteger(Field(rs, "GDO_GID").GetValue()) == gid) return;
        ADD_FAILURE() << "no row " << gid;
    }
    // The session log as strings built by Shown, in the order the statements were sent.
    std::vector<std::string> Log() {
        std::vector<std::string> shown;
        for (const dac::LoggedStatement& s : db_->Session().Log()) shown.push_back(Shown(s));
        return shown;
    }
    std::vector<std::string> Rows(const std::string& sql) { return test::QueryRows(*ov_, sql); }

    test::ServerStandIn servers_;
    std::unique_ptr<server::OracleConnection> ov_;
    ComPtr<TOracleO> db_;
};

// Object 1 (geometry 100, attributes 10) began before the edit date, so its old versions must be
// kept as history rather than overwritten.
TEST_F(OracleTemporalTest, AnEditKeepsTheOldVersionsAsHistoryAndLogsUnderTheView) {
    auto rs = OpenView();
    Seek(*rs, 100);
    // Clearing here keeps the opening statements out of the expected log, which begins with the
    // edit context.
    db_->Session().ClearLog();
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    Field(*rs, "NAME").SetValue(Variant::FromString("Rathaus Neu"));
    Field(*rs, "GEOMETRIE").SetValue(StringAlsVarByteArray(b::Square(40, 40, 5)));
    EXPECT_EQ(rs->LastEditError(), "");
    ASSERT_EQ(rs->raw_Update(), S_OK);
    // The edit context, the configuration, the current versions; each old version copied
    // with its end the day before the edit date, the live rows updated in place, the
    // temporal product's log; the view's row read again.
    EXPECT_THAT(
        Log(),
        ElementsAre(
            "EXEC ORVADA_UTILITIES.GETMETADATA |P_SCHEMA=NULL |P_VON_DATUM=NULL |P_VON_AZ=NULL "
            "|P_BIS_DATUM=NULL "
            "|P_BIS_AZ=NULL |P_PROJEKT=NULL |P_GEOMVON_DATUM=NULL",
            "Select * from ORVADA.Orvada_Tabelle\nwhere Name = :Name |Name=ORVADA.GEBAEUDE",
            "SELECT * from ORVADA.GEBAEUDE_GEOM where GDO_GID = :GDO_GID |GDO_GID=100",
            "SELECT * from ORVADA.GEBAEUDE_ATT where ID = :ID |ID=10",
            "SELECT ORVADA.SEQ_GEBAEUDE_GEOM_GDO_GID.NEXTVAL FROM DUAL",
            "INSERT INTO "
            "ORVADA.GEBAEUDE_GEOM(GDO_GID,GEBAEUDE,GEOMETRIE,FLAECHE,VON_DATUM,BIS_DATUM,SYSVON_DATUM,SYSBIS_"
            "DATUM,"
            "VON_AZ,BIS_AZ,KENNUNG,PROJEKT) SELECT "
            ":nGDO_GID,GEBAEUDE,GEOMETRIE,FLAECHE,VON_DATUM,TO_DATE('2024-02-29','YYYY-MM-DD'),SYSVON_DATUM,"
            "TO_"
            "DATE('2024-02-29','YYYY-MM-DD'),VON_AZ,:BisAZ,KENNUNG,PROJEKT FROM ORVADA.GEBAEUDE_GEOM WHERE "
            "GDO_GID "
            "= :GDO_GID |nGDO_GID=1000 |BisAZ=AZ-7 |GDO_GID=100",
            "SELECT ORVADA.SEQ_GEBAEUDE_ATT_ID.NEXTVAL FROM DUAL",
            "INSERT INTO "
            "ORVADA.GEBAEUDE_ATT(ID,GEBAEUDE,NAME,VON_DATUM,BIS_DATUM,SYSVON_DATUM,SYSBIS_DATUM,VON_AZ,BIS_"
            "AZ,"
            "KENNUNG,PROJEKT) SELECT "
            ":nID,GEBAEUDE,NAME,VON_DATUM,TO_DATE('2024-02-29','YYYY-MM-DD'),SYSVON_DATUM,TO_DATE('2024-02-"
            "29','"
            "YYYY-MM-DD'),VON_AZ,:BisAZ,KENNUNG,PROJEKT FROM ORVADA.GEBAEUDE_ATT WHERE ID = :ID |nID=1000 "
            "|BisAZ=AZ-7 |ID=10",
            "UPDATE \"ORVADA\".\"GEBAEUDE_GEOM\" SET \"GEOMETRIE\" = :p1, \"FLAECHE\" = :p2, \"VON_DATUM\" = "
            ":p3, \"SYSVON_DATUM\" = :p4, "
            "\"VON_AZ\" = :p5, \"BIS_AZ\" = :p6, \"KENNUNG\" = :p7 WHERE \"GDO_GID\" = :k1 |p1=<object "
            "MDSYS.SDO_GEOMETRY> |p2=25 |p3=45352 |p4=45352 |p5=AZ-7 |p6=NULL |p7=A |k1=100",
            "UPDATE \"ORVADA\".\"GEBAEUDE_ATT\" SET \"NAME\" = :p1, \"VON_DATUM\" = :p2, \"SYSVON_DATUM\" = "
            ":p3, \"VON_AZ\" = :p4, "
            "\"BIS_AZ\" = :p5, \"KENNUNG\" = :p6 WHERE \"ID\" = :k1 |p1=Rathaus Neu |p2=45352 |p3=45352 "
            "|p4=AZ-7 |p5=NULL "
            "|p6=A |k1=10",
            "EXEC Orvada.Orvada_Insert_ModificationLog.Insert_ModificationLogUser "
            "|P_BASETABLE=ORVADA.GEBAEUDE "
            "|P_MODFIELD=GDO_GID |P_TYPE=2 |P_KEY=100",
            "SELECT GDO_GID,ID,GEBAEUDE,NAME,FLAECHE FROM V_GEBAEUDE WHERE GDO_GID= :GDO_GID |GDO_GID=100"));
    // The copy with the new key 1000 keeps the old name, start date and AZ-1, ended 2024-02-29
    // with AZ-7. Row 10 holds the new version from 2024-03-01.
    EXPECT_THAT(Rows(kAttRows), ElementsAre("10|1|Rathaus Neu|2024-03-01|9999-12-31|AZ-7|NULL|A",
                                            "20|2|Schule|2024-03-01|9999-12-31|AZ-2|NULL|N",
                                            "1000|1|Rathaus|2024-01-15|2024-02-29|AZ-1|AZ-7|N"));
    // The 5 by 5 square gives an area of 25 in the live geometry row. The history copy keeps 100.
    EXPECT_THAT(Rows(kGeomRows), ElementsAre("100|1|25|2024-03-01|9999-12-31|AZ-7|NULL|A",
                                             "101|2|100|2024-03-01|9999-12-31|AZ-2|NULL|N",
                                             "1000|1|100|2024-01-15|2024-02-29|AZ-1|AZ-7|N"));
    // The log row records operation 2 for key 100.
    EXPECT_THAT(Rows(kLogRows), ElementsAre("V_GEBAEUDE|GDO_GID|2|100"));
    // The recordset reads the new version, geometry included.
    EXPECT_EQ(VarAlsText(Field(*rs, "NAME").GetValue()), "Rathaus Neu");
    // The geometry read back is byte for byte the square that was written.
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOMETRIE").GetValue()), b::Square(40, 40, 5));
}

// Unlike Edit, AddNew already draws keys: one from the main table's sequence and one from the
// geometry sequence.
TEST_F(OracleTemporalTest, AddNewMakesAnObjectWithKeysFromTheTemporalSequences) {
    auto rs = OpenView();
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    // The new object's main row is made at once, its key from the main table's sequence.
    EXPECT_THAT(Log(), ::testing::Contains("SELECT ORVADA.SEQ_GEBAEUDE_ID.NEXTVAL FROM DUAL"));
    EXPECT_THAT(Log(), ::testing::Contains("SELECT ORVADA.SEQ_GEBAEUDE_GEOM_GDO_GID.NEXTVAL FROM DUAL"));
    Field(*rs, "NAME").SetValue(Variant::FromString("Neubau"));
    Field(*rs, "GEOMETRIE").SetValue(StringAlsVarByteArray(b::Square(50, 50, 2)));
    // Clearing after AddNew leaves only the statements of the Update. Both inserts use 1000, the
    // first value of the store's sequences.
    db_->Session().ClearLog();
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(rs->LastEditError(), "");
    EXPECT_THAT(
        Log(),
        ElementsAre(
            "INSERT INTO \"ORVADA\".\"GEBAEUDE_ATT\" (\"ID\", \"GEBAEUDE\", \"NAME\", \"VON_DATUM\", "
            "\"BIS_DATUM\", "
            "\"SYSVON_DATUM\", \"SYSBIS_DATUM\", \"VON_AZ\", \"KENNUNG\", \"PROJEKT\") VALUES (:p1, :p2, "
            ":p3, :p4, "
            ":p5, :p6, :p7, :p8, :p9, :p10) |p1=1000 |p2=1000 |p3=Neubau |p4=45352 |p5=2958465 |p6=45352 "
            "|p7=2958465 |p8=AZ-7 |p9=N |p10=12",
            "INSERT INTO \"ORVADA\".\"GEBAEUDE_GEOM\" (\"GDO_GID\", \"GEBAEUDE\", \"GEOMETRIE\", "
            "\"FLAECHE\", "
            "\"VON_DATUM\", \"BIS_DATUM\", \"SYSVON_DATUM\", \"SYSBIS_DATUM\", \"VON_AZ\", \"KENNUNG\", "
            "\"PROJEKT\") "
            "VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11) |p1=1000 |p2=1000 |p3=<object "
            "MDSYS.SDO_GEOMETRY> |p4=4 |p5=45352 |p6=2958465 |p7=45352 |p8=2958465 |p9=AZ-7 |p10=N |p11=12",
            "EXEC Orvada.Orvada_Insert_ModificationLog.Insert_ModificationLogUser "
            "|P_BASETABLE=ORVADA.GEBAEUDE "
            "|P_MODFIELD=GDO_GID |P_TYPE=1 |P_KEY=1000",
            "SELECT * from ORVADA.GEBAEUDE_GEOM where GDO_GID = :GDO_GID |GDO_GID=1000",
            "SELECT * from ORVADA.GEBAEUDE_ATT where ID = :ID |ID=1000"));
    // The main row was made at AddNew with key 1000, valid from 2024-03-01 until 9999-12-31.
    EXPECT_THAT(Rows("SELECT ID, date(VON_DATUM), date(BIS_DATUM), KENNUNG FROM GEBAEUDE WHERE ID = 1000"),
                ElementsAre("1000|2024-03-01|9999-12-31|N"));
    // The 2 by 2 square gives an area of 4.
    EXPECT_THAT(Rows("SELECT GDO_GID, NAME, FLAECHE FROM V_GEBAEUDE ORDER BY GDO_GID"),
                ElementsAre("100|Rathaus|100", "101|Schule|100", "1000|Neubau|4"));
    // A new object is logged as operation 1.
    EXPECT_THAT(Rows(kLogRows), ElementsAre("V_GEBAEUDE|GDO_GID|1|1000"));
}

// A delete on the day the object began removes every row of it; a delete of an older
// object keeps its last versions as history, ended the day before.
struct DeleteCase {
    const char* name;
    int gid;
    // The attribute and geometry rows expected to remain after the delete, in kAttRows and
    // kGeomRows order.
    std::vector<std::string> att, geom;
};
void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class OracleTemporalDelete : public OracleTemporalTest, public ::testing::WithParamInterface<DeleteCase> {};

// Every delete is logged as operation 3 under the deleted GDO_GID.
TEST_P(OracleTemporalDelete, LeavesTheHistoryTheObjectsAgeCallsFor) {
    auto rs = OpenView();
    Seek(*rs, GetParam().gid);
    ASSERT_EQ(rs->raw_Delete(), S_OK);
    EXPECT_THAT(Rows(kAttRows), ::testing::ElementsAreArray(GetParam().att));
    EXPECT_THAT(Rows(kGeomRows), ::testing::ElementsAreArray(GetParam().geom));
    EXPECT_THAT(Rows(kLogRows), ElementsAre("V_GEBAEUDE|GDO_GID|3|" + std::to_string(GetParam().gid)));
}

// Object 2 (GDO_GID 101) began on 2024-03-01, the edit date, so none of its rows remain. Object 1
// keeps a history copy, key 1000, ended 2024-02-29 with AZ-7.
INSTANTIATE_TEST_SUITE_P(Objects, OracleTemporalDelete,
                         ::testing::Values(DeleteCase{"BegunOnTheEditDate",
                                                      101,
                                                      {"10|1|Rathaus|2024-01-15|9999-12-31|AZ-1|NULL|N"},
                                                      {"100|1|100|2024-01-15|9999-12-31|AZ-1|NULL|N"}},
                                           DeleteCase{"Older",
                                                      100,
                                                      {"20|2|Schule|2024-03-01|9999-12-31|AZ-2|NULL|N",
                                                       "1000|1|Rathaus|2024-01-15|2024-02-29|AZ-1|AZ-7|N"},
                                                      {"101|2|100|2024-03-01|9999-12-31|AZ-2|NULL|N",
                                                       "1000|1|100|2024-01-15|2024-02-29|AZ-1|AZ-7|N"}}),
                         [](const ::testing::TestParamInfo<DeleteCase>& i) {
                             return std::string(i.param.name);
                         });

// Rows are read before the edit so they can be compared after the cancel.
TEST_F(OracleTemporalTest, ACancelledEditWritesNothing) {
    auto rs = OpenView();
    Seek(*rs, 100);
    const std::vector<std::string> before = Rows(kAttRows);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    Field(*rs, "NAME").SetValue(Variant::FromString("Verworfen"));
    Field(*rs, "GEOMETRIE").SetValue(StringAlsVarByteArray(b::Square(70, 70, 1)));
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
    EXPECT_EQ(Rows(kAttRows), before);
    EXPECT_THAT(Rows(kGeomRows), ElementsAre("100|1|100|2024-01-15|9999-12-31|AZ-1|NULL|N",
                                             "101|2|100|2024-03-01|9999-12-31|AZ-2|NULL|N"));
    EXPECT_TRUE(Rows(kLogRows).empty());
    // After the cancel, the recordset shows the stored 10 by 10 square again, not the 1 by 1
    // square that was set.
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOMETRIE").GetValue()), b::Square(0, 0, 10));
}

// The edit context is read by position: a procedure declaring fewer parameters fails the
// edit, with the parameter list's own error, before anything is written.
TEST_F(OracleTemporalTest, AContextProcedureShortOfParametersFailsTheEditAndWritesNothing) {
    // The replacement procedure returns only two of the parameters the edit reads by position, so
    // reading the third fails.
    ov_->StoreProcedure("ORVADA_UTILITIES.GETMETADATA",
                        {dac::Param("P_SCHEMA", dac::FieldKind::String, dac::ParamDirection::Output),
                         dac::Param("P_VON_DATUM", dac::FieldKind::Date, dac::ParamDirection::Output)},
                        {"SELECT 'ORVADA' AS P_SCHEMA, VON_DATUM AS P_VON_DATUM FROM ORVADA.OV_KONTEXT"});
    const std::vector<std::string> before = Rows(kAttRows);
    auto rs = OpenView();
    Seek(*rs, 100);
    // The failure may come from Edit or from Update, so the result of whichever ran last is
    // checked.
    HRESULT hr = rs->raw_Edit();
    if (SUCCEEDED(hr)) {
        Field(*rs, "NAME").SetValue(Variant::FromString("Rathaus Neu"));
        hr = rs->raw_Update();
    }
    EXPECT_TRUE(FAILED(hr));
    ole::ErrorText text;
    // The error text is taken from the error info the failed call left behind.
    ole::TakeErrorText(text);
    EXPECT_THAT(text.description, ::testing::HasSubstr("List index out of bounds"));
    EXPECT_EQ(Rows(kAttRows), before);
    EXPECT_TRUE(Rows(kLogRows).empty());
}

} // namespace
} // namespace qz
