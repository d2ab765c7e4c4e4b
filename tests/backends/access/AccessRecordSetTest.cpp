// The Access recordset over the warehouse fixture: rows and blobs as stored, decimal and
// auto-number columns through read, edit and insert, each change with its log row and the
// two written together or not at all, the read-only open, and names that try to escape.
#include "backends/access/Access.h"
#include "backends/access/GRecordSetADO.h"
#include "core/base/GdoArguments.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "tests/backends/access/AccessTestSupport.h"
#include "tests/support/Hex.h"
#include "tests/support/VariantText.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>

namespace qz {
namespace {

using ole::Variant;
using test::ErrorOf;
using test::FileBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Helpers shared by every recordset test. Rs builds on db_, so each test calls Open before its
// first Rs.
class AccessRecordSetTest : public test::AccessFixture {
protected:
    // Opens a recordset over a table name or a whole SELECT with every option Missing. The
    // geometry field goes in as the fifth argument only when non-empty; with the default, the
    // point table still reports "Geometry" as its geometry field.
    ole::ComPtr<TGRecordSetADO> Rs(const std::string& name, const std::string& geometryField = {}) {
        auto rs = ole::MakeComObject<TGRecordSetADO>(db_.get(), name);
        const Variant none = Variant::Missing();
        rs->Open(none, none, none, none, geometryField.empty() ? none : Variant::FromString(geometryField));
        return rs;
    }
    // Throws with the field's name when the lookup gives -1, rather than cast -1 to size_t and
    // index At far out of range.
    static TGFieldQZ& F(TGRecordSetADO& rs, const std::string& name) {
        const int32_t i = rs.Fields()->IndexOfName(name);
        if (i < 0) throw std::runtime_error("no field " + name);
        return *rs.Fields()->At(static_cast<std::size_t>(i));
    }
    // Moves onto the row with that ID.
    static void Goto(TGRecordSetADO& rs, int32_t id) {
        // Starts from MoveFirst on every call, so it finds the row wherever the cursor stood, at
        // the cost of a scan. It leaves the cursor on the match. IDs go through VarAlsInteger, so
        // any integer variant type compares.
        for (rs.MoveFirst(); !rs.Get_EOF(); rs.MoveNext())
            if (VarAlsInteger(F(rs, "ID").GetValue()) == id) return;
        // Reaching EOF means no row had that ID. Throwing stops the test before it edits or
        // deletes at the EOF position.
        throw std::runtime_error("no row " + std::to_string(id));
    }
    std::vector<std::string> Log() {
        // Each log row becomes "Type|KeyValue1|SESSIONID|ModifiedTableID", in the order the rows
        // were written, so a whole log compares with one ElementsAre. For example, "1|4|65|1" is
        // the insert of key 4 in session 65 against modified table 1.
        return Column("SELECT Type || '|' || KeyValue1 || '|' || SESSIONID || '|' || ModifiedTableID "
                      "FROM ModificationLog ORDER BY ModificationNumber");
    }
};

// Rows come back in fixture order, with IDs and geometry bytes equal to WarehousePoints. A point
// without a blob must read as Null, not as an empty array.
TEST_F(AccessRecordSetTest, ReadsEveryRowWithItsBlobByteForByte) {
    Open();
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kPointTable);
    EXPECT_EQ(rs->Get_RecordCount(), 3);
    ASSERT_EQ(rs->GeomFieldName(), "Geometry");
    // A whole-table open can cache its geometry; EdgesOfTheCursor shows that a SELECT with a WHERE
    // cannot.
    EXPECT_TRUE(F(*rs, "Geometry").CanCache());
    EXPECT_LT(rs->Fields()->IndexOfName("Foto"), 0); // long binary: no field
    std::size_t n = 0;
    // n advances with the cursor so that it indexes WarehousePoints in step. at() throws if the
    // recordset yields more rows than the fixture has.
    for (rs->MoveFirst(); !rs->Get_EOF(); rs->MoveNext(), ++n) {
        const test::WarehousePoint& expected = test::WarehousePoints().at(n);
        SCOPED_TRACE(expected.Nummer);
        EXPECT_EQ(VarAlsInteger(F(*rs, "ID").GetValue()), expected.ID);
        const Variant blob = F(*rs, "Geometry").GetValue();
        if (expected.Blob.empty()) {
            EXPECT_EQ(blob.vt, VT_NULL);
        } else {
            // Compared as hex so a mismatch prints readable bytes.
            EXPECT_EQ(test::Hex(VarByteArrayAlsString(blob)), test::Hex(expected.Blob));
        }
    }
    EXPECT_EQ(n, 3u);
}

// ---- GetRows.

// A cell as text that tells its type and value apart: bytes in hex, numbers to the last digit.
std::string Shown(const VARIANT& v) {
    // Byte arrays get a BYTES prefix, so an array never compares equal to a string that shows the
    // same text.
    if (v.vt == (VT_ARRAY | VT_UI1)) return "BYTES:" + test::Hex(VarByteArrayAlsString(v));
    // Decimal, double and currency cells carry their VARTYPE number in the text, so a decimal and
    // a double of the same value still differ. %.17g prints enough digits for a double to
    // round-trip, and trailing zeros drop: a double 314.125 shows as VT5:314.125.
    if (v.vt == VT_DECIMAL || v.vt == VT_R8 || v.vt == VT_CY) {
        char number[64];
        std::snprintf(number, sizeof number, "VT%d:%.17g", int(v.vt), VarAlsDouble(v));
        return number;
    }
    // All other types use the support library's description.
    return test::Describe(v);
}

// The array has a column per GDO field, each cell the field's own value of that row: the
// cursor's binary columns that get no field (Foto, before Geometry) take no place in it, so
// column f is GFields(f) for the client. With no rows left the call fails as an array of none.
TEST_F(AccessRecordSetTest, GetRowsGivesEachFieldsValueInItsOwnColumn) {
    Open();
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kPointTable);
    const std::size_t count = rs->Fields()->Count();
    Variant rows;
    // Up to ten rows are asked for, but only three exist. The call returns those three and leaves
    // the cursor at EOF. On failure the recorded error text is printed.
    ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(10), &rows), S_OK) << test::LastError().description;
    ASSERT_EQ(rows.vt, VT_ARRAY | VT_VARIANT);
    LONG fields = -1, n = -1;
    // Dimension 1 runs over fields and dimension 2 over rows. Each upper bound plus one is taken
    // as the count, which assumes zero lower bounds.
    SafeArrayGetUBound(rows.parray, 1, &fields);
    SafeArrayGetUBound(rows.parray, 2, &n);
    EXPECT_EQ(fields + 1, static_cast<LONG>(count));
    ASSERT_EQ(n + 1, 3);
    EXPECT_TRUE(rs->Get_EOF());

    // A second recordset on the same table reads each row field by field, because the first one is
    // now at EOF.
    ole::ComPtr<TGRecordSetADO> byField = Rs(test::kPointTable);
    LONG r = 0;
    for (byField->MoveFirst(); !byField->Get_EOF(); byField->MoveNext(), ++r) {
        for (std::size_t f = 0; f < count; ++f) {
            TGFieldQZ& field = *byField->Fields()->At(f);
            // Indices are ordered {field, row} to match the two dimensions.
            const LONG at[2] = {static_cast<LONG>(f), r};
            Variant cell;
            ASSERT_EQ(SafeArrayGetElement(rows.parray, at, &cell), S_OK);
            // Comparing through Shown also catches a cell whose type differs from the field's own
            // value even when the numbers agree.
            EXPECT_EQ(Shown(cell), Shown(field.GetValue())) << field.Name() << " in row " << r;
        }
    }
    EXPECT_EQ(r, 3);

    Variant none;
    // No rows remain on the first recordset, so the call fails with the zero-row message.
    EXPECT_TRUE(FAILED(rs->raw_GetRows(Variant::FromI4(10), &none)));
    EXPECT_EQ(test::LastError().description, "Fehler beim Erzeugen SafeArray für Rows 0");
    byField->MoveFirst();
    // Asking for zero rows fails the same way even with rows left.
    EXPECT_TRUE(FAILED(byField->raw_GetRows(Variant::FromI4(0), &none)));
    EXPECT_EQ(test::LastError().description, "Fehler beim Erzeugen SafeArray für Rows 0");
    // The failed call did not move the cursor off the first row.
    EXPECT_EQ(VarAlsInteger(F(*byField, "ID").GetValue()), test::WarehousePoints().at(0).ID);
}

// ---- Decimal and auto-number columns.

struct NumberCase {
    const char* name;
    const char* field;
    VARTYPE vt;   // what the field gives for row 2 and after an edit
    double value; // row 2's value
    // Whether a written value is kept. For the auto-number ID it is not, so the old value is
    // expected back after Update.
    bool updatable;
};
// gtest calls PrintTo to show a parameter in failure output; here it prints the case's name.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class AccessNumberTest : public AccessRecordSetTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(AccessNumberTest, KeepsItsTypeAndValueThroughReadAndEdit) {
    const NumberCase& c = GetParam();
    Open();
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kPointTable);
    // Row 1 holds Null: the first value read must not decide how later ones are given.
    rs->MoveFirst();
    // ID holds a key even in row 1, so the Null check applies only to the decimal columns.
    if (std::string(c.field) != "ID") {
        EXPECT_EQ(F(*rs, c.field).GetValue().vt, VT_NULL);
    }
    Goto(*rs, 2);
    Variant v = F(*rs, c.field).GetValue();
    ASSERT_EQ(v.vt, c.vt);
    EXPECT_DOUBLE_EQ(VarAlsDouble(v), c.value);
    // Adding 1.5 forces a fraction. For example, 314.125 becomes 315.625, while Klasse's 6 becomes
    // 7.5, which nearbyint rounds to 8 under the default round-half-to-even mode.
    const double edited = c.value + 1.5;
    F(*rs, c.field).SetValue(Variant::FromR8(edited));
    // A second column changes too, so the row has something to write even when the tested column
    // keeps its value.
    F(*rs, "Nummer").SetValue(Variant::FromString("GP-2a"));
    rs->Update();
    // ID keeps 2. A VT_I4 decimal gets the rounded edit. The scaled decimal gets 315.625 exactly.
    const double expected = c.updatable ? (c.vt == VT_I4 ? std::nearbyint(edited) : edited) : c.value;
    v = F(*rs, c.field).GetValue();
    EXPECT_EQ(v.vt, c.vt);
    EXPECT_DOUBLE_EQ(VarAlsDouble(v), expected);
    // Read again from the file through a new recordset.
    ole::ComPtr<TGRecordSetADO> again = Rs(test::kPointTable);
    Goto(*again, 2);
    v = F(*again, c.field).GetValue();
    EXPECT_EQ(v.vt, c.vt);
    EXPECT_DOUBLE_EQ(VarAlsDouble(v), expected);
}

// The name lambda turns each case into a test suffix such as AutoNumber. The same pattern recurs
// in each instantiation below.
INSTANTIATE_TEST_SUITE_P(Columns, AccessNumberTest,
                         ::testing::Values(NumberCase{"AutoNumber", "ID", VT_I4, 2, false},
                                           NumberCase{"DecimalWithScale", "Hoehe", VT_R8, 314.125, true},
                                           NumberCase{"DecimalWholeNumber", "Klasse", VT_I4, 6, true}),
                         [](const ::testing::TestParamInfo<NumberCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(AccessRecordSetTest, InsertGetsTheAutoNumberAndKeepsDecimalTypes) {
    Open();
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kPointTable);
    // ID is never set. Update must fill it with the next number after the fixture's three rows,
    // which is 4.
    rs->AddNew();
    F(*rs, "Nummer").SetValue(Variant::FromString("GP-4"));
    F(*rs, "Hoehe").SetValue(Variant::FromR8(1.25));
    F(*rs, "Klasse").SetValue(Variant::FromI4(9));
    const std::string blob = test::WarehousePoints()[1].Blob;
    // The geometry is row 2's blob, passed as a byte-array variant.
    F(*rs, "Geometry").SetValue(StringAlsVarByteArray(blob));
    rs->Update();
    const Variant id = F(*rs, "ID").GetValue();
    ASSERT_EQ(id.vt, VT_I4);
    EXPECT_EQ(id.lVal, 4);
    EXPECT_EQ(F(*rs, "Hoehe").GetValue().vt, VT_R8);
    EXPECT_EQ(F(*rs, "Klasse").GetValue().vt, VT_I4);
    // SQL concatenation shows the stored values as text; 1.25 and 9 confirm the decimal columns
    // kept their values.
    EXPECT_THAT(Column("SELECT ID || '|' || Hoehe || '|' || Klasse FROM Grenzpunkte WHERE Nummer = 'GP-4'"),
                ElementsAre("4|1.25|9"));
    // A separate SQLite connection on the fixture file reads the raw column, so the check does not
    // pass through the recordset's conversion.
    test::SQLite file(path_, false);
    EXPECT_EQ(test::Hex(file.Scalar("SELECT Geometry FROM Grenzpunkte WHERE ID = 4")), test::Hex(blob));
}

// ---- The modification log.

TEST_F(AccessRecordSetTest, InsertEditAndDeleteEachLogOneRowWithSession65) {
    Open();
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kPointTable);
    rs->AddNew();
    F(*rs, "Nummer").SetValue(Variant::FromString("GP-4"));
    // The insert logs type 1 with the new key 4.
    rs->Update();
    Goto(*rs, 2);
    F(*rs, "Nummer").SetValue(Variant::FromString("GP-2b"));
    rs->Update();
    Goto(*rs, 1);
    rs->Update(); // nothing pending: nothing written, nothing logged
    Goto(*rs, 3);
    // The delete logs type 3 with key 3.
    rs->Delete();
    // The first change registers the table once, as modified table 1 with its key field; the later
    // changes reuse that row.
    EXPECT_THAT(Column("SELECT ModifiedTableID || '|' || TableName || '|' || KeyField1 FROM ModifiedTables"),
                ElementsAre("1|Grenzpunkte|ID"));
    // Insert, edit and delete, in that order, all in session 65. The empty Update added no entry.
    EXPECT_THAT(Log(), ElementsAre("1|4|65|1", "2|2|65|1", "3|3|65|1"));
    // Row 3 is gone and row 4 is present.
    EXPECT_THAT(Column("SELECT ID FROM Grenzpunkte ORDER BY ID"), ElementsAre("1", "2", "4"));
    // The last change is reachable by its bookmark.
    rs->MoveFirst();
    Goto(*rs, 2);
    // The edit of row 2 counts as the last modification; the later delete does not replace it. The
    // cursor then moves away, so only the bookmark can bring it back to row 2.
    const Variant lastModified = rs->Get_LastModified();
    rs->MoveFirst();
    rs->Set_Bookmark(lastModified);
    EXPECT_EQ(VarAlsInteger(F(*rs, "ID").GetValue()), 2);
}

// The table whose name contains a quote, a semicolon and an equals sign is read, edited and logged
// like any other.
TEST_F(AccessRecordSetTest, TheHostileTableIsReadAndLoggedUnderItsOwnName) {
    Open();
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kHostileTable);
    rs->MoveFirst();
    EXPECT_EQ(VarAlsText(F(*rs, "Name").GetValue()), "Hauptweg");
    F(*rs, "Name").SetValue(Variant::FromString("Nebenweg"));
    rs->Update();
    // Querying the table by its quoted name shows the edit landed in that table.
    EXPECT_THAT(Column("SELECT Name FROM \"Weg'e;x=1\""), ElementsAre("Nebenweg"));
    EXPECT_THAT(Column("SELECT TableName FROM ModifiedTables"), ElementsAre(test::kHostileTable));
    // One edit entry for key 1. Modified-table ID 1 is the first table registered in this test.
    EXPECT_THAT(Log(), ElementsAre("2|1|65|1"));
}

enum class Change { Insert, Edit, Delete };
struct AtomicCase {
    const char* name;
    Change change;
    bool clientTransaction; // the client has its own transaction open and commits it after
};
void PrintTo(const AtomicCase& c, std::ostream* os) {
    *os << c.name;
}

class AccessAtomicTest : public AccessRecordSetTest, public ::testing::WithParamInterface<AtomicCase> {};

// The key-less table takes any change, but its log entry cannot name the row.
TEST_P(AccessAtomicTest, ARowWhoseLogEntryFailsIsNotWritten) {
    const AtomicCase& c = GetParam();
    TAccess& db = Open();
    // The file's bytes are taken before any change, so the check below can prove a failed change
    // left the file untouched.
    const std::string before = FileBytes(path_);
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kKeylessTable);
    // In the client-transaction cases the failing change runs inside the client's transaction, and
    // the later commit must not bring it into the file.
    if (c.clientTransaction) db.BeginTrans();
    // The cursor goes to the only row, which Edit and Delete act on.
    rs->MoveFirst();
    std::string error;
    switch (c.change) {
    case Change::Insert:
        rs->AddNew();
        F(*rs, "Text").SetValue(Variant::FromString("zweite Notiz"));
        error = ErrorOf([&] { rs->Update(); });
        break;
    case Change::Edit:
        F(*rs, "Text").SetValue(Variant::FromString("geändert"));
        error = ErrorOf([&] { rs->Update(); });
        break;
    case Change::Delete: error = ErrorOf([&] { rs->Delete(); }); break;
    }
    // Every kind of change fails on the missing key, since the log entry needs a key value.
    EXPECT_THAT(error, HasSubstr("Kein Primärschlüssel"));
    if (c.clientTransaction) db.CommitTrans();
    // Only the original row remains and the log stays empty, with or without the client's
    // committed transaction.
    EXPECT_THAT(Column("SELECT Text FROM Notizen"), ElementsAre("erste Notiz"));
    EXPECT_THAT(Log(), ElementsAre());
    // The recordset shows the file as it is.
    rs->MoveFirst();
    EXPECT_EQ(rs->Get_RecordCount(), 1);
    EXPECT_EQ(VarAlsText(F(*rs, "Text").GetValue()), "erste Notiz");
    // Unchanged bytes are checked only without a client transaction; with one, the test checks
    // table and log contents instead.
    if (!c.clientTransaction) {
        EXPECT_EQ(FileBytes(path_), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, AccessAtomicTest,
                         ::testing::Values(AtomicCase{"Insert", Change::Insert, false},
                                           AtomicCase{"Edit", Change::Edit, false},
                                           AtomicCase{"Delete", Change::Delete, false},
                                           AtomicCase{"InsertInClientTransaction", Change::Insert, true},
                                           AtomicCase{"EditInClientTransaction", Change::Edit, true},
                                           AtomicCase{"DeleteInClientTransaction", Change::Delete, true}),
                         [](const ::testing::TestParamInfo<AtomicCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- Read-only, closed, and names that do not name a table.

TEST_F(AccessRecordSetTest, ReadOnlyRecordsetRefusesEveryChange) {
    // The bytes are taken before Open, so even the read-only open itself is held to writing
    // nothing.
    const std::string before = FileBytes(path_);
    Open(true);
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kPointTable);
    Goto(*rs, 2);
    // Delete and AddNew must fail with exactly cDatenbankReadOnly. SetValue only has to fail; its
    // text is not fixed.
    EXPECT_EQ(ErrorOf([&] { rs->Delete(); }), cDatenbankReadOnly);
    EXPECT_EQ(ErrorOf([&] { rs->AddNew(); }), cDatenbankReadOnly);
    EXPECT_NE(ErrorOf([&] { F(*rs, "Nummer").SetValue(Variant::FromString("x")); }), "");
    // Update, with nothing accepted, still reports read-only.
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), cDatenbankReadOnly);
    rs->Close();
    // Both are closed before the bytes are compared, so anything written on close would show.
    db_->Close();
    EXPECT_EQ(FileBytes(path_), before);
}

TEST_F(AccessRecordSetTest, EdgesOfTheCursor) {
    Open();
    ole::ComPtr<TGRecordSetADO> empty = Rs("SELECT * FROM Grenzpunkte WHERE ID > 100");
    // MoveFirst on an empty result does not throw and leaves both EOF and BOF true.
    EXPECT_NO_THROW(empty->MoveFirst());
    EXPECT_TRUE(empty->Get_EOF() && empty->Get_BOF());
    TGFieldQZ& geometry = F(*empty, "Geometry");
    // With a WHERE the geometry field cannot cache, and it carries the condition text after WHERE.
    EXPECT_FALSE(geometry.CanCache());
    EXPECT_EQ(geometry.SQLWhere(), "ID > 100");
    // Only the statement's own WHERE gives the condition: not one inside a literal, nor the
    // ordering after it.
    ole::ComPtr<TGRecordSetADO> literal =
        Rs("SELECT * FROM Grenzpunkte WHERE Nummer <> ' WHERE x' ORDER BY ID");
    // The WHERE inside the string literal is skipped and the ORDER BY is cut off, leaving exactly
    // Nummer <> ' WHERE x'.
    EXPECT_EQ(F(*literal, "Geometry").SQLWhere(), "Nummer <> ' WHERE x'");
    ole::ComPtr<TGRecordSetADO> none = Rs("SELECT * FROM Grenzpunkte ORDER BY ' WHERE '");
    // A WHERE that appears only inside a literal in ORDER BY is no condition, so caching stays on
    // and the condition is empty.
    EXPECT_TRUE(F(*none, "Geometry").CanCache());
    EXPECT_EQ(F(*none, "Geometry").SQLWhere(), "");
    empty->Close();
    // After Close, a second Close and AddNew fail with cRecordSetGeschlossen, but Update fails
    // with the different constant cRecordSetClosed.
    EXPECT_EQ(ErrorOf([&] { empty->Close(); }), cRecordSetGeschlossen);
    EXPECT_EQ(ErrorOf([&] { empty->Update(); }), cRecordSetClosed);
    EXPECT_EQ(ErrorOf([&] { empty->AddNew(); }), cRecordSetGeschlossen);
    // Bookmarks name rows for the life of the recordset.
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kPointTable);
    Goto(*rs, 3);
    // The bookmark taken on row 3 returns the cursor there after MoveFirst.
    const Variant third = rs->Get_Bookmark();
    rs->MoveFirst();
    rs->Set_Bookmark(third);
    EXPECT_EQ(VarAlsInteger(F(*rs, "ID").GetValue()), 3);
}

TEST_F(AccessRecordSetTest, AMemoIsReadInChunksFromWhereTheLastOneStopped) {
    Open();
    ole::ComPtr<TGRecordSetADO> rs = Rs(test::kPointTable);
    Goto(*rs, 2);
    TGFieldQZ& memo = F(*rs, "Bemerkung");
    // Both calls pass 0 as the first argument, yet the second continues after the six characters
    // already read. It returns the remaining "GP-2", shorter than the 100 asked for.
    EXPECT_EQ(VarAlsText(memo.GetChunk(0, 6)), "Punkt ");
    EXPECT_EQ(VarAlsText(memo.GetChunk(0, 100)), "GP-2");
}

struct NameCase {
    const char* name;
    std::string table;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class AccessNameTest : public AccessRecordSetTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AccessNameTest, ANameThatIsNoTableFailsAndWritesNothing) {
    Open();
    const std::string before = FileBytes(path_);
    // Each name is taken whole as a table name. The quote, comment and semicolon variants
    // therefore fail as missing tables instead of running anything.
    const std::string error = ErrorOf([&] { Rs(GetParam().table); });
    EXPECT_THAT(error, HasSubstr("no such table"));
    // The provider's own error stays readable through the error collection.
    db_->GErrors();
    ASSERT_EQ(db_->Errors().Count(), 1u);
    BSTR description = nullptr;
    // get_Description hands back a BSTR owned by the caller, so SysFreeString releases it after
    // conversion.
    db_->Errors().At(0)->get_Description(&description);
    EXPECT_THAT(ole::Utf8FromBstr(description), HasSubstr("no such table"));
    SysFreeString(description);
    // All three rows remain, so the DELETE text in the name ran nowhere.
    EXPECT_THAT(Column("SELECT count(*) FROM Grenzpunkte"), ElementsAre("3"));
    EXPECT_EQ(FileBytes(path_), before);
}

INSTANTIATE_TEST_SUITE_P(Names, AccessNameTest,
                         ::testing::Values(NameCase{"Missing", "Fehlt"},
                                           NameCase{"DoubleQuote", "Grenz\"punkte"},
                                           NameCase{"QuoteClosesTheName", "Grenzpunkte\"--"},
                                           NameCase{"SemicolonStatement", "Grenzpunkte\";DELETE"}),
                         [](const ::testing::TestParamInfo<NameCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace qz
