// The host's Access data server over a SQLite file: created by ProgID, tables and queries
// served as GDO recordsets with their field types, rows written back, read-only opens, and
// recordsets that outlive the database's Close.
#include "host/access/AccessDataServer.h"

#include "platform/gdo/GdoTypes.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace qz::host {
namespace {

namespace fs = std::filesystem;
using ole::ComPtr;
using ole::Variant;

// Each test gets a temporary registry with the Access server registered and a new folder holding
// the SQLite file daten.mdb. Parzellen is seeded with rows a (10.5) and b (20), which get IDs 1
// and 2 by AUTOINCREMENT; later checks such as a new row getting ID 3 depend on this.
class AccessDataServerTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        // Must come before OpenServer, which creates the server by its ProgID.
        RegisterAccessDataServer();
        std::string name = qz::test::TempPattern("qz_access_");
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = std::string(name) + "/";
        file_ = dir_ + "daten.mdb";
        // Opening through SQLite creates the file, so the file exists before any server opens it.
        Exec(
            "CREATE TABLE Parzellen (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50), Flaeche DOUBLE);"
            "INSERT INTO Parzellen (Name, Flaeche) VALUES ('a', 10.5), ('b', 20);");
    }
    void TearDown() override {
        fs::remove_all(dir_);
        TempRegistry::TearDown();
    }

    // Reaches the file straight through SQLite, with its own connection that is closed again after
    // each call.
    void Exec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::string Scalar(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(file_.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        std::string out = "<none>";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            out = sqlite3_column_text(stmt, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                               : "<null>";
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    // The third OpenDatabase argument carries the read-only flag. A null pointer is returned when
    // creation fails, so callers can ASSERT_TRUE on it.
    ComPtr<gdo::GDatabase> OpenServer(const char* progId, bool readOnly = false) {
        ComPtr<gdo::GDatabase> db;
        EXPECT_TRUE(SUCCEEDED(ole::CreateObject<gdo::GDatabase>(progId, db)));
        if (!db) return db;
        EXPECT_TRUE(SUCCEEDED(db->raw_OpenDatabase(ole::Bstr(file_).get(), Variant::FromBool(false),
                                                   Variant::FromBool(readOnly), Variant::FromBool(false),
                                                   Variant::FromString(""))));
        return db;
    }
    // name may be a table name or an SQL query; the other options are passed as Missing.
    static ComPtr<gdo::GRecordset> Records(gdo::GDatabase& db, const std::string& name) {
        ComPtr<gdo::GRecordset> rs;
        const Variant m = Variant::Missing();
        EXPECT_TRUE(SUCCEEDED(db.raw_OpenRecordset(ole::Bstr(name).get(), m, m, m, m, m, rs.out())));
        return rs;
    }
    static ComPtr<gdo::GField> Field(gdo::GRecordset& rs, const std::string& name) {
        ComPtr<gdo::GFields> fields;
        rs.get_GFields(fields.out());
        ComPtr<gdo::GField> f;
        EXPECT_TRUE(SUCCEEDED(fields->get_Item(Variant::FromString(name), f.out())));
        return f;
    }
    // Converts the field value to a BSTR and then to UTF-8, so the DOUBLE 20 reads as "20"; NULL
    // gives "<null>" before any conversion.
    static std::string Value(gdo::GRecordset& rs, const std::string& name) {
        Variant v, text;
        Field(rs, name)->get_Value(&v);
        if (v.vt == VT_NULL) return "<null>";
        VariantChangeType(&text, &v, 0, VT_BSTR);
        return ole::Utf8FromBstr(text.bstrVal);
    }

    std::string dir_;
    std::string file_;
};

// After two MoveNext calls past rows a and b, EOF must be true.
TEST_F(AccessDataServerTest, ServesATableAndAQueryByProgId) {
    ComPtr<gdo::GDatabase> db = OpenServer(kAccessProgId);
    ASSERT_TRUE(db);
    ComPtr<gdo::GRecordset> rs = Records(*db, "Parzellen");
    ASSERT_TRUE(rs);
    LONG count = 0;
    rs->get_RecordCount(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Value(*rs, "Name"), "a");
    rs->raw_MoveNext();
    EXPECT_EQ(Value(*rs, "Flaeche"), "20");
    rs->raw_MoveNext();
    VARIANT_BOOL eof = VARIANT_FALSE;
    rs->get_EOF(&eof);
    EXPECT_EQ(eof, VARIANT_TRUE);

    // Only row b has Flaeche above 15 (20 against 10.5), so the query's first row is b.
    ComPtr<gdo::GRecordset> q = Records(*db, "SELECT Name FROM Parzellen WHERE Flaeche > 15");
    ASSERT_TRUE(q);
    EXPECT_EQ(Value(*q, "Name"), "b");
}

TEST_F(AccessDataServerTest, AMissingTableOrFileFailsWithAReason) {
    ComPtr<gdo::GDatabase> db = OpenServer(kAccessProgId);
    ComPtr<gdo::GRecordset> rs;
    const Variant m = Variant::Missing();
    // A failed open must leave the out pointer null and set error info whose description names the
    // missing table.
    EXPECT_TRUE(FAILED(db->raw_OpenRecordset(ole::Bstr("Fehlt").get(), m, m, m, m, m, rs.out())));
    EXPECT_FALSE(rs);
    ole::ErrorText error;
    EXPECT_TRUE(ole::TakeErrorText(error));
    EXPECT_NE(error.description.find("Fehlt"), std::string::npos) << error.description;

    EXPECT_TRUE(FAILED(db->raw_OpenDatabase(ole::Bstr(dir_ + "fehlt.mdb").get(), m, m, m, m)));
    // Opening a file that does not exist fails and must not create it.
    EXPECT_FALSE(fs::exists(dir_ + "fehlt.mdb"));
}

// declared is the SQL column type; type, size and attributes are what the GDO field must report
// for it.
struct TypeCase {
    const char* name;
    const char* declared;
    SHORT type;
    LONG size;
    LONG attributes;
};
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

class AccessFieldTypes : public AccessDataServerTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(AccessFieldTypes, MapToGdoTypes) {
    const TypeCase& c = GetParam();
    // Added to the seeded file before the server opens it, so the server sees T as it stands.
    Exec(std::string("CREATE TABLE T (K ") + c.declared + ")");
    ComPtr<gdo::GDatabase> db = OpenServer(kAccessProgId);
    ComPtr<gdo::GRecordset> rs = Records(*db, "T");
    ASSERT_TRUE(rs);
    ComPtr<gdo::GField> f = Field(*rs, "K");
    SHORT type = 0;
    LONG size = 0, attributes = 0;
    f->get_Type(&type);
    f->get_Size(&size);
    f->get_Attributes(&attributes);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(attributes, c.attributes);
}

// VARCHAR(255) is still Text, but 256 becomes Memo. AUTOINCREMENT changes only the attributes of
// an INTEGER, and LONGBINARY reports size 0.
INSTANTIATE_TEST_SUITE_P(
    Declared, AccessFieldTypes,
    ::testing::Values(TypeCase{"Short", "SMALLINT", gdo::GdoType::Integer, 2, 33},
                      TypeCase{"Long", "INTEGER", gdo::GdoType::Long, 4, 33},
                      TypeCase{"AutoNumber", "INTEGER PRIMARY KEY AUTOINCREMENT", gdo::GdoType::Long, 4, 17},
                      TypeCase{"Double", "DOUBLE", gdo::GdoType::Double, 8, 33},
                      TypeCase{"Text255", "VARCHAR(255)", gdo::GdoType::Text, 255, 34},
                      TypeCase{"Text256", "VARCHAR(256)", gdo::GdoType::Memo, 256, 34},
                      TypeCase{"YesNo", "BIT", gdo::GdoType::Boolean, 1, 33},
                      TypeCase{"Date", "DATETIME", gdo::GdoType::Date, 8, 33},
                      TypeCase{"Guid", "GUID", gdo::GdoType::Guid, 38, 33},
                      TypeCase{"Binary", "LONGBINARY", gdo::GdoType::LongBinary, 0, 34}),
    [](const ::testing::TestParamInfo<TypeCase>& p) { return std::string(p.param.name); });

TEST_F(AccessDataServerTest, WritesRowsAndFindsThemByBookmark) {
    ComPtr<gdo::GDatabase> db = OpenServer(kAccessProgId);
    ComPtr<gdo::GRecordset> rs = Records(*db, "Parzellen");
    ASSERT_TRUE(SUCCEEDED(rs->raw_AddNew()));
    LONG mode = 0;
    rs->get_EditMode(&mode);
    // AddNew puts the recordset into add mode until Update.
    EXPECT_EQ(mode, gdo::gdbEditAdd);
    ASSERT_TRUE(SUCCEEDED(Field(*rs, "Name")->put_Value(Variant::FromString("c"))));
    ASSERT_TRUE(SUCCEEDED(rs->raw_Update()));
    // Only Name was set; the new row gets the next ID, 3.
    EXPECT_EQ(Scalar("SELECT ID FROM Parzellen WHERE Name = 'c'"), "3");

    Variant added;
    rs->get_LastModified(&added);
    // LastModified is a byte-array bookmark of the added row.
    ASSERT_EQ(added.vt, VT_ARRAY | VT_UI1);
    rs->raw_MoveFirst();
    // MoveFirst leaves the new row first, so landing on ID 3 proves the bookmark moved the cursor.
    ASSERT_TRUE(SUCCEEDED(rs->put_Bookmark(added)));
    EXPECT_EQ(Value(*rs, "ID"), "3");
    // Flaeche was never set and stays NULL.
    EXPECT_EQ(Value(*rs, "Flaeche"), "<null>");

    // A bookmark is checked before it is read.
    EXPECT_TRUE(FAILED(rs->put_Bookmark(Variant::FromBytes("abc", 3))));
    // A bookmark that fails the check leaves the current row as it was.
    EXPECT_EQ(Value(*rs, "ID"), "3");
}

// Read-only is reached two ways, by the separate RO ProgID and by the read-only argument, and both
// must refuse writes.
TEST_F(AccessDataServerTest, ReadOnlyOpensRefuseChanges) {
    for (const bool roServer : {true, false}) {
        SCOPED_TRACE(roServer ? "AccessRO.GDatabase" : "read-only argument");
        ComPtr<gdo::GDatabase> db = roServer ? OpenServer(kAccessROProgId) : OpenServer(kAccessProgId, true);
        ComPtr<gdo::GRecordset> rs = Records(*db, "Parzellen");
        VARIANT_BOOL updatable = VARIANT_TRUE;
        rs->get_Updatable(&updatable);
        EXPECT_EQ(updatable, VARIANT_FALSE);
        EXPECT_TRUE(FAILED(rs->raw_AddNew()));
        EXPECT_TRUE(FAILED(Field(*rs, "Name")->put_Value(Variant::FromString("x"))));
        rs->raw_Close();
    }
    // Read straight from the file: both rows and the name of ID 1 are unchanged.
    EXPECT_EQ(Scalar("SELECT count(*) FROM Parzellen"), "2");
    EXPECT_EQ(Scalar("SELECT Name FROM Parzellen WHERE ID = 1"), "a");
}

TEST_F(AccessDataServerTest, TableDefinitionsListTheFilesTables) {
    // The quoted SQL name is Odd "Name. The file also holds the view and, because of
    // AUTOINCREMENT, SQLite's sqlite_sequence table, yet neither is counted.
    Exec("CREATE TABLE \"Odd \"\"Name\" (X INTEGER); CREATE VIEW Sicht AS SELECT * FROM Parzellen;");
    ComPtr<gdo::GDatabase> db = OpenServer(kAccessProgId);
    ComPtr<gdo::GTableDefs> defs;
    ASSERT_TRUE(SUCCEEDED(db->get_GTableDefs(defs.out())));
    LONG count = 0;
    defs->get_Count(&count);
    EXPECT_EQ(count, 2) << "views are no table definitions";

    ComPtr<gdo::GTableDef> def;
    // Found although the table is spelled Parzellen, so lookup ignores case.
    ASSERT_TRUE(SUCCEEDED(defs->get_Item(Variant::FromString("PARZELLEN"), def.out())));
    LONG rows = 0;
    ASSERT_TRUE(SUCCEEDED(def->get_RecordCount(&rows)));
    EXPECT_EQ(rows, 2);
    ComPtr<gdo::GFields> fields;
    ASSERT_TRUE(SUCCEEDED(def->get_GFields(fields.out())));
    fields->get_Count(&count);
    // ID, Name and Flaeche.
    EXPECT_EQ(count, 3);
    ComPtr<gdo::GField> id;
    ASSERT_TRUE(SUCCEEDED(fields->get_Item(Variant::FromString("ID"), id.out())));
    LONG attributes = 0;
    id->get_Attributes(&attributes);
    EXPECT_TRUE(gdo::IsAutoIncrAttribute(attributes));

    // A name with a quote in it is read as a name.
    ASSERT_TRUE(SUCCEEDED(defs->get_Item(Variant::FromString("Odd \"Name"), def.out())));
    ASSERT_TRUE(SUCCEEDED(def->get_RecordCount(&rows)));
    EXPECT_EQ(rows, 0);
    // Deleting a table definition fails, and a view cannot be fetched as one.
    EXPECT_TRUE(FAILED(defs->raw_Delete(ole::Bstr("Parzellen").get())));
    EXPECT_TRUE(FAILED(defs->get_Item(Variant::FromString("Sicht"), def.out())));
}

// After Close the database opens no new recordsets, but one opened before still moves, reads and
// writes.
TEST_F(AccessDataServerTest, RecordsetsOutliveTheDatabasesClose) {
    ComPtr<gdo::GDatabase> db = OpenServer(kAccessProgId);
    ComPtr<gdo::GRecordset> rs = Records(*db, "Parzellen");
    ASSERT_TRUE(SUCCEEDED(db->raw_Close()));
    ComPtr<gdo::GRecordset> none;
    const Variant m = Variant::Missing();
    EXPECT_TRUE(FAILED(db->raw_OpenRecordset(ole::Bstr("Parzellen").get(), m, m, m, m, m, none.out())));

    rs->raw_MoveLast();
    EXPECT_EQ(Value(*rs, "Name"), "b");
    // No Edit call comes first; put_Value and Update write the row, and Scalar confirms it at ID
    // 2.
    ASSERT_TRUE(SUCCEEDED(Field(*rs, "Name")->put_Value(Variant::FromString("B"))));
    ASSERT_TRUE(SUCCEEDED(rs->raw_Update()));
    EXPECT_EQ(Scalar("SELECT Name FROM Parzellen WHERE ID = 2"), "B");
}

} // namespace
} // namespace qz::host
