// Commands with positional parameters, as the modification log writes its rows.
#include "TempDatabase.h"

#include "platform/ado/AdoError.h"
#include "platform/ado/Command.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"

#include <gtest/gtest.h>

namespace qz::ado {
namespace {

using qz::ole::Variant;
using test::TempDatabase;
using test::Text;

// The fixture makes the log table and one prepared insert whose four parameters are appended in
// the order of the ? placeholders; Log then refills them by name, matched regardless of letter
// case, and by zero-based index.
class ModificationLog : public ::testing::Test {
protected:
    void SetUp() override {
        db.Exec("CREATE TABLE GModifications (ModificationNumber COUNTER PRIMARY KEY, Type LONG, "
                "ModifiedTableID LONG, "
                "KeyValue1 TEXT(255), SESSIONID LONG)");
        insert = Command::Create();
        insert->SetActiveConnection(db.connection);
        insert->SetCommandText(
            "INSERT INTO GModifications(Type,ModifiedTableID,KeyValue1,SESSIONID) VALUES (?,?,?,?)");
        insert->SetCommandType(adCmdText);
        auto& p = insert->Parameters();
        p.Append(insert->CreateParameter("Type", adInteger, adParamInput, 4));
        p.Append(insert->CreateParameter("ModifiedTableID", adInteger, adParamInput, 4));
        p.Append(insert->CreateParameter("KeyValue1", adChar, adParamInput, 255));
        p.Append(insert->CreateParameter("SESSIONID", adInteger, adParamInput, 4));
        insert->SetPrepared(true);
    }

    void Log(int type, int table, const std::string& key) {
        auto& p = insert->Parameters();
        p.Item("Type").SetValue(Variant::FromI4(type));
        p.Item("modifiedtableid").SetValue(Variant::FromI4(table));
        // Indices count from 0 in the order of appending, so 2 is KeyValue1 and 3 is SESSIONID.
        p.Item(2).SetValue(Variant::FromString(key));
        p.Item(3).SetValue(Variant::FromI4(65));
        int32_t affected = 0;
        // With adExecuteNoRecords Execute returns no recordset, while the count of inserted rows
        // still arrives through affected.
        EXPECT_EQ(insert->Execute(&affected, nullptr, adExecuteNoRecords), nullptr);
        EXPECT_EQ(affected, 1);
    }

    TempDatabase db;
    std::shared_ptr<Command> insert;
};

// The key holding quotes and statement text is stored word for word, so values are bound as data
// rather than spliced into the SQL; the empty key comes back as an empty text.
TEST_F(ModificationLog, PreparedInsertBindsEveryValueAsData) {
    Log(1, 7, "42");
    Log(2, 7, "O'Brien'); DROP TABLE GModifications; --");
    Log(3, 7, "");
    auto rs =
        db.Open("SELECT * FROM GModifications ORDER BY ModificationNumber", adOpenStatic, adLockReadOnly);
    ASSERT_EQ(rs->RecordCount(), 3);
    std::string seen;
    while (!rs->Eof()) {
        seen += std::to_string(rs->Fields().Item("Type").Value().lVal) + "|" +
                Text(rs->Fields().Item("KeyValue1").Value()) + "|" +
                std::to_string(rs->Fields().Item("SESSIONID").Value().lVal) + "\n";
        rs->MoveNext();
    }
    EXPECT_EQ(seen, "1|42|65\n2|O'Brien'); DROP TABLE GModifications; --|65\n3||65\n");
}

// Each mismatch is refused at Execute, not at SetValue: text into an adInteger parameter, 256
// characters into a 255 one, and three parameters for four placeholders after Delete(3), which
// also removes SESSIONID from name lookup; output parameters are refused when created.
TEST_F(ModificationLog, ValuesMustFitTheirParameters) {
    auto& p = insert->Parameters();
    p.Item(0).SetValue(Variant::FromString("kein Typ"));
    p.Item(1).SetValue(Variant::FromI4(1));
    p.Item(2).SetValue(Variant::FromString("k"));
    p.Item(3).SetValue(Variant::FromI4(65));
    EXPECT_THROW(insert->Execute(), EAdoError);
    p.Item(0).SetValue(Variant::FromI4(1));
    p.Item(2).SetValue(Variant::FromString(std::string(256, 'k')));
    EXPECT_THROW(insert->Execute(), EAdoError);
    p.Delete(3);
    p.Item(2).SetValue(Variant::FromString("k"));
    EXPECT_THROW(insert->Execute(), EAdoError); // four places, three values
    EXPECT_THROW(p.Item("SESSIONID"), EAdoError);
    EXPECT_THROW(insert->CreateParameter("out", adInteger, adParamOutput, 4), EAdoError);
}

// No parameters are appended here; the values go in Execute's second argument as a SAFEARRAY of
// VARIANT whose indices 0 and 1 fill the placeholders in order, and the recordset from Execute
// reports a RecordCount of -1.
TEST_F(ModificationLog, AnArrayOfValuesAndAQuery) {
    Log(1, 3, "a");
    Log(1, 4, "b");
    auto query = Command::Create();
    query->SetActiveConnection(db.connection);
    query->SetCommandText("SELECT KeyValue1 FROM GModifications WHERE ModifiedTableID = ? AND Type = ?");
    SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    Variant table = Variant::FromString("4"); // values without a declared parameter keep their own type
    Variant type = Variant::FromI4(1);
    LONG i = 0;
    SafeArrayPutElement(sa, &i, &table);
    i = 1;
    SafeArrayPutElement(sa, &i, &type);
    Variant values;
    values.vt = VT_ARRAY | VT_VARIANT;
    values.parray = sa;
    auto rs = query->Execute(nullptr, &values);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->RecordCount(), -1);
    EXPECT_EQ(Text(rs->Fields().Item(0).Value()), "b");

    // A prepared command survives its connection closing and opening again.
    db.connection->Close();
    db.connection->Open("Data Source=" + db.Path());
    Log(2, 5, "c");
}

} // namespace
} // namespace qz::ado
