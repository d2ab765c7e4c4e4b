// The temporary metadata database: one exclusive file per object, deleted on release; the
// coordinate-system fills and the metadata inserts through ADO; the rows served back by the
// host's Access data server; and what is left after a failure.
#include "core/metadata/Globals.h"
#include "core/settings/ServerSettings.h"
#include "foundation/arrays/TArrayWithString.h"
#include "host/access/AccessDataServer.h"
#include "host/application/HostClasses.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/dac/MemoryTable.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/Process.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace qz {
namespace {

namespace fs = std::filesystem;

// Path of the template database fixed at build time; every test copies it through TDummyCS, except
// the case that points at a template that is not there.
const std::string kTemplate = QZ_DUMMYCS_TEMPLATE;
// The alias rows every copy of the template starts with.
const std::vector<std::vector<std::string>> kTemplateAliases = {
    {"GCoordSystemTable", "GCoordSystem"},
    {"INGRDictionaryProperties", "GDictionaryProperties"},
    {"INGRFeatures", "GFeatures"},
    {"INGRFieldLookup", "FieldLookup"},
    {"INGRGeometryProperties", "GeometryProperties"},
    {"INGRAttributeProperties", "AttributeProperties"}};
// Kept as text because Query returns every value as a string, so it can be compared directly with
// a count(*) result, which is "6" for the six rows above.
const std::string kTemplateAliasCount = std::to_string(kTemplateAliases.size());
// The trailing slash lets file names be appended directly, e.g. kCatalogDir + "EPSG31256.CSF".
const std::string kCatalogDir = QZ_CATALOG_DIR "/";
// Both the length of the SAFEARRAY handed to the host object and the number of fields each
// GCoordSystem row is checked against.
constexpr int kColumns = 119;

// One SQL statement on its own connection to the file: what another reader would see.
std::vector<std::vector<std::string>> Query(const std::string& file, const std::string& sql) {
    // The file is opened read-write without the create flag, so a path that does not exist fails
    // here instead of yielding a new empty database.
    sqlite3* db = nullptr;
    std::vector<std::vector<std::string>> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed sqlite3_open_v2 can still hand back a handle that must be closed; closing a
        // null handle does nothing.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << file;
        // The added failure marks the test, and the caller gets no rows.
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    // A length of -1 makes SQLite read the statement up to its terminating NUL.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
    } else {
        // Rows are collected until the first step that is not SQLITE_ROW, which ends the loop.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                // SQL NULL becomes the text "<null>", which the tests compare against, e.g. FalseX
                // of row "b" in the ADO fill test; numbers arrive as their text, e.g. count(*) as
                // "0".
                row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            rows.push_back(row);
        }
    }
    // Also reached when prepare failed; finalizing a null statement is a no-op in SQLite.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Unlike Query, sqlite3_open creates a missing file, which the ADO tests use to build source.mdb;
// the tests also use it to add triggers to the temporary database over a second connection.
void Exec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ in a void function returns at once, so nothing is executed on a database that
    // failed to open.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // SQLite's error text is printed with the failure and then released; sqlite3_free accepts a
    // null pointer.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The host object's 119 values for a coordinate-system file.
std::vector<ole::Variant> StoredValues(const std::string& file) {
    // Creates the host coordinate-system object in-process, loads the file into it and reads its
    // stored values, giving the reference each written row is compared with.
    ole::ComPtr<gmapi::ICoordSystem> cs;
    EXPECT_TRUE(SUCCEEDED(CoCreateInstance(gmapi::CLSID_CoCoordSystem, nullptr, CLSCTX_INPROC_SERVER,
                                           ole::IidOf<gmapi::ICoordSystem>(), cs.outVoid())));
    ole::Variant array;
    // The array is created with all kColumns slots before GetStoredValues fills it; its lower
    // bound is 0.
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, kColumns);
    array.vt = VT_ARRAY | VT_VARIANT;
    EXPECT_TRUE(SUCCEEDED(cs->LoadFromFile(ole::Bstr(file).get())));
    EXPECT_TRUE(SUCCEEDED(cs->GetStoredValues(&array)));
    std::vector<ole::Variant> values(kColumns);
    // Each element is copied out by a LONG index, as SafeArrayGetElement requires, giving
    // values[0] to values[118].
    for (LONG i = 0; i < kColumns; ++i) SafeArrayGetElement(array.parray, &i, &values[std::size_t(i)]);
    return values;
}

// The stored value matches what the host gave: a value the host did not know is Null,
// the rest equal after conversion to the host's type.
::testing::AssertionResult SameStored(const VARIANT& expected, const VARIANT& actual, int column) {
    // An expected VT_EMPTY means the host has no value for the column; the stored field must then
    // be Null and nothing else.
    if (expected.vt == VT_EMPTY) {
        if (actual.vt == VT_NULL) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "column " << column << ": expected Null, got vt " << actual.vt;
    }
    ole::Variant converted;
    // The stored value is converted to the host's type before comparing, so, for example, a stored
    // VT_I4 3 still matches a host VT_I2 3.
    if (FAILED(VariantChangeType(&converted, &actual, 0, expected.vt)))
        return ::testing::AssertionFailure()
               << "column " << column << ": vt " << actual.vt << " for vt " << expected.vt;
    bool same = false;
    // Only these four types are compared; for any other expected type same stays false and the
    // column is reported as a mismatch.
    switch (expected.vt) {
    case VT_BSTR: same = ole::Utf8FromBstr(expected.bstrVal) == ole::Utf8FromBstr(converted.bstrVal); break;
    case VT_I2: same = expected.iVal == converted.iVal; break;
    case VT_I4: same = expected.lVal == converted.lVal; break;
    // Doubles must match exactly: a stored value has to come back bit for bit as the host gave it.
    case VT_R8: same = expected.dblVal == converted.dblVal; break;
    default: break;
    }
    if (same) return ::testing::AssertionSuccess();
    // Both sides are turned into text only to build the failure message; the results of these
    // conversions are not checked.
    ole::Variant a, b;
    VariantChangeType(&a, &expected, 0, VT_BSTR);
    VariantChangeType(&b, &actual, 0, VT_BSTR);
    return ::testing::AssertionFailure()
           << "column " << column << ": expected " << ole::Utf8FromBstr(a.bstrVal) << ", got "
           << ole::Utf8FromBstr(b.bstrVal);
}

// Every row of a GDO recordset, each a list of its field values.
std::vector<std::vector<ole::Variant>> Rows(gdo::GRecordset* rs) {
    // Reads the field count once, then walks from MoveFirst until EOF, taking every field by its
    // position.
    std::vector<std::vector<ole::Variant>> rows;
    ole::ComPtr<gdo::GFields> fields;
    EXPECT_TRUE(SUCCEEDED(rs->get_GFields(fields.out())));
    LONG count = 0;
    fields->get_Count(&count);
    EXPECT_TRUE(SUCCEEDED(rs->raw_MoveFirst()));
    // The comma expression calls get_EOF before each test, so an empty recordset yields no rows at
    // all.
    for (VARIANT_BOOL eof = VARIANT_FALSE; rs->get_EOF(&eof), eof == VARIANT_FALSE; rs->raw_MoveNext()) {
        std::vector<ole::Variant> row;
        for (LONG i = 0; i < count; ++i) {
            ole::ComPtr<gdo::GField> f;
            // Fields are taken by a VT_I4 index, so each row's values follow the table's column
            // order, which the tests rely on when they write rows[0][3].
            fields->get_Item(ole::Variant::FromI4(i), f.out());
            ole::Variant v;
            f->get_Value(&v);
            row.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

// Null gives "<null>", a value that cannot become text gives "<?>", and anything else gives its
// text, e.g. VT_I4 2 gives "2".
std::string Text(const VARIANT& v) {
    ole::Variant t;
    if (v.vt == VT_NULL) return "<null>";
    if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR))) return "<?>";
    return ole::Utf8FromBstr(t.bstrVal);
}

// Built on TempRegistry, so the registry keys that tests register or delete, such as the
// Access.GDatabase class, last only for one test.
class DummyCSTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        // Registering the host classes and the Access data server lets TDummyCS find a server; the
        // last tests delete these keys again to see what it does without one.
        host::RegisterHostClasses();
        host::RegisterAccessDataServer();
        // mkdtemp writes the chosen name into the buffer, which is why it is given name.data() and
        // temp_ is built from name afterwards.
        std::string name = qz::test::TempPattern("qz_dummycs_");
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        temp_ = std::string(name) + "/";
        // TDummyCS puts its file under TMPDIR, as the expected names temp_ + Own(n) show; pointing
        // TMPDIR at this test's folder lets TempFiles see every file it makes.
        if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
        ::setenv("TMPDIR", temp_.c_str(), 1);
    }
    void TearDown() override {
        // An empty saved value is treated as unset, so TMPDIR is removed rather than set to an
        // empty string.
        if (oldTmp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        // Removes whatever a test left behind, including links, which remove_all deletes without
        // following.
        fs::remove_all(temp_);
        // Tests set EPSGFolder on the shared settings; resetting them keeps one test's folder from
        // reaching the next.
        ServerSettings() = TServerSettings{};
        TempRegistry::TearDown();
    }

    // Only file names are collected, so the result compares directly with sets of Own(n).
    std::set<std::string> TempFiles() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(temp_)) names.insert(e.path().filename().string());
        return names;
    }

    // The name of this process's temporary database of number n.
    static std::string Own(int n) {
        // Tests expect the lowest free number counting from 1: two objects get Own(1) and Own(2),
        // and with both names taken the next gets Own(3).
        return "QZGDO_DummyCS_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".mdb";
    }

    // Every optional argument is passed as Missing; the pointer comes back empty when the server
    // has no such table or there is no server.
    static ole::ComPtr<gdo::GRecordset> Open(TDummyCS& db, const std::string& name) {
        const ole::Variant missing = ole::Variant::Missing();
        return db.OpenRecordSet(name, missing, missing, missing, missing, missing);
    }

    // Always ends in '/', so names are appended directly.
    std::string temp_;
    std::string oldTmp_;
};

// ---- The file

TEST_F(DummyCSTest, TwoObjectsGetTwoFilesEachGoneWithItsObject) {
    // Two objects alive at once must get different files, numbered 1 and 2 in the order they were
    // made.
    auto a = std::make_unique<TDummyCS>(kTemplate);
    auto b = std::make_unique<TDummyCS>(kTemplate);
    EXPECT_EQ(a->DBName(), temp_ + Own(1));
    EXPECT_EQ(b->DBName(), temp_ + Own(2));
    // Each is a whole copy of the template, private to this user.
    for (const std::string& f : {a->DBName(), b->DBName()}) {
        // The same size as the template shows a whole copy; the mask leaves only owner read and
        // write, so no group or other bits.
        EXPECT_EQ(fs::file_size(f), fs::file_size(kTemplate));
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // Each starts with the template's alias rows; rows of one do not show in the other.
    EXPECT_EQ(Query(a->DBName(), "SELECT TableType, TableName FROM GAliasTable ORDER BY rowid"),
              kTemplateAliases);
    // After this insert a holds seven alias rows while b still has the template's six.
    a->Insert_GAliasTable("GModifications", "GM_MODIFICATIONLOG");
    EXPECT_EQ(Query(a->DBName(), "SELECT count(*) FROM GAliasTable")[0][0],
              std::to_string(kTemplateAliases.size() + 1));
    EXPECT_EQ(Query(b->DBName(), "SELECT count(*) FROM GAliasTable")[0][0], kTemplateAliasCount);

    const std::string first = a->DBName();
    // Destroying the object removes its file at once, while b's file stays.
    a.reset();
    EXPECT_EQ(TempFiles(), std::set<std::string>{Own(2)});
    EXPECT_FALSE(fs::exists(first));
    b.reset();
    // With both objects gone the folder is empty again.
    EXPECT_TRUE(TempFiles().empty());
}

// A file of this process's name that is there already (a process of the same pid, killed long
// ago, left it) is passed over, and so is a link under the next number, which must not lead the
// copy somewhere else.
TEST_F(DummyCSTest, LeftoverFileIsPassedOverAndLeftAlone) {
    // A regular file takes number 1; number 2 is a link whose target does not exist yet, so
    // following it would create elsewhere.mdb.
    std::ofstream(temp_ + Own(1)) << "left over";
    fs::create_symlink(temp_ + "elsewhere.mdb", temp_ + Own(2));
    {
        TDummyCS db(kTemplate);
        // Numbers 1 and 2 are passed over, and the link target is never created.
        EXPECT_EQ(db.DBName(), temp_ + Own(3));
        EXPECT_FALSE(fs::exists(temp_ + "elsewhere.mdb"));
    }
    // The leftover file keeps its text, and both leftover names outlive the object whose file is
    // gone.
    std::ifstream in(temp_ + Own(1));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "left over");
    EXPECT_EQ(TempFiles(), (std::set<std::string>{Own(1), Own(2)}));
}

// A file that cannot be made fails the object at once, with a text that names what to mend:
// the template, or TMPDIR, its folder and what it must be, first. Nothing is left behind.
TEST_F(DummyCSTest, AFileThatCannotBeMadeFailsTheObjectNamingWhatToMend) {
    // A plain file, used in the last case where TMPDIR should name a folder.
    std::ofstream(temp_ + "plain") << "a file, no folder";
    const struct {
        const char* name;
        std::string templatePath, tmpdir;
        // Substrings that must all appear in the exception's message.
        std::vector<std::string> named; // parts of the message
    } cases[] = {
        {"no template", temp_ + "missing/QZGDO_DummyCS.mdb", temp_, {"Vorlage", "missing/QZGDO_DummyCS.mdb"}},
        {"missing folder",
         kTemplate,
         temp_ + "gone",
         {"TMPDIR \"" + temp_ +
          "gone/\" muss ein beschreibbarer Ordner mit freiem Platz sein: "
          "No such file or directory; dort legt der Datenserver seine temporäre Metadaten-Datenbank an"}},
        {"a file as the folder",
         kTemplate,
         temp_ + "plain",
         {"TMPDIR \"" + temp_ +
          "plain/\" muss ein beschreibbarer Ordner mit freiem Platz sein: "
          "Not a directory;"}},
    };
    // Each case has to throw EInOutError from the constructor; reaching ADD_FAILURE means a file
    // was made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
        try {
            TDummyCS db(c.templatePath);
            ADD_FAILURE() << "made " << db.DBName();
        } catch (const EInOutError& e) {
            for (const std::string& part : c.named)
                EXPECT_NE(e.Message().find(part), std::string::npos) << e.Message();
            // When TMPDIR is at fault its part must open the message: rfind with position 0 only
            // matches at the very start.
            if (c.tmpdir != temp_) {
                EXPECT_EQ(e.Message().rfind("TMPDIR \"", 0), 0u) << e.Message();
            }
        }
    }
    ::setenv("TMPDIR", temp_.c_str(), 1);
    // Only the plain file is left, so no failing case left a partial copy behind.
    EXPECT_EQ(TempFiles(), std::set<std::string>{"plain"});
}

// ---- Inserts

TEST_F(DummyCSTest, InsertsWriteTheirColumnsAndTheServerReadsThemBack) {
    // Inserts go to the file, and reading back goes through the Access data server's recordsets,
    // whose fields are checked by position.
    TDummyCS db(kTemplate);
    // Each FieldLookup insert returns its new key, counting on from the rows already there: 1,
    // then 2.
    EXPECT_EQ(db.Insert_FieldLookupTable("Parzellen", "ID"), 1);
    EXPECT_EQ(db.Insert_FieldLookupTable("Parzellen", "Geometrie"), 2);
    db.Insert_GAliasTable("INGRFeatures", "GFeatures");
    db.Insert_GFeaturesTable("Parzellen", 2, "Geometrie", "");
    db.Insert_GeomPropTable(2, true, 2, "{E9560000-0000-4000-8000-000000031256}", "");
    db.Insert_AttPropTable(1, true, "Schlüssel", "", 4, false, 0);

    // An empty pointer would mean the server did not serve the table, so the check stops here.
    ole::ComPtr<gdo::GRecordset> rs = Open(db, "FieldLookup");
    ASSERT_TRUE(rs);
    auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), 2u);
    // The second row's key and field name, read back in table order.
    EXPECT_EQ(Text(rows[1][0]), "2");
    EXPECT_EQ(Text(rows[1][2]), "Geometrie");

    rows = Rows(Open(db, "GFeatures").get());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Text(rows[0][0]), "Parzellen");
    EXPECT_EQ(Text(rows[0][1]), "2");
    EXPECT_EQ(Text(rows[0][2]), "Geometrie");
    // An empty string argument is stored as Null, not as ''.
    EXPECT_EQ(rows[0][3].vt, VT_NULL) << "an empty description leaves the column unset";

    rows = Rows(Open(db, "GeometryProperties").get());
    ASSERT_EQ(rows.size(), 1u);
    // Boolean columns come back as VT_BOOL holding VARIANT_TRUE, not as a number.
    EXPECT_EQ(rows[0][0].vt, VT_BOOL);
    EXPECT_EQ(rows[0][0].boolVal, VARIANT_TRUE);
    EXPECT_EQ(Text(rows[0][2]), "{E9560000-0000-4000-8000-000000031256}");
    EXPECT_EQ(rows[0][3].vt, VT_NULL);
    EXPECT_EQ(Text(rows[0][4]), "2");

    rows = Rows(Open(db, "AttributeProperties").get());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Text(rows[0][1]), "Schlüssel");
    EXPECT_EQ(rows[0][3].vt, VT_NULL);
    EXPECT_EQ(rows[0][5].boolVal, VARIANT_FALSE);

    // Inserts after a recordset was served open the connection again.
    EXPECT_EQ(db.Insert_FieldLookupTable("Parzellen", "Fläche"), 3);
    // A second connection sees the new row, so the insert was committed after the recordset had
    // been served.
    EXPECT_EQ(Query(db.DBName(), "SELECT FieldName FROM FieldLookup WHERE IndexID = 3")[0][0], "Fläche");
}

// Each insert outside a fill is committed on its own: a refused row leaves nothing and takes no
// key, and the rows around it stay.
TEST_F(DummyCSTest, FailingInsertLeavesNoRowAndTheNextOneIsCommitted) {
    TDummyCS db(kTemplate);
    // The trigger refuses only rows whose FieldName is 'bad', so a single insert can be made to
    // fail on demand.
    Exec(db.DBName(), "CREATE TRIGGER refuse BEFORE INSERT ON FieldLookup WHEN NEW.FieldName = 'bad' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(db.Insert_FieldLookupTable("T", "good"), 1);
    // The refused row takes no key: the next good insert gets 2.
    EXPECT_THROW(db.Insert_FieldLookupTable("T", "bad"), Exception);
    // A value too long for its column fails before the row is written.
    EXPECT_THROW(db.Insert_GAliasTable("INGRFeatures", std::string(300, 'x')), Exception);
    EXPECT_EQ(db.Insert_FieldLookupTable("T", "after"), 2);

    // Another connection sees exactly the good rows: committed, none half written.
    EXPECT_EQ(Query(db.DBName(), "SELECT IndexID, FieldName FROM FieldLookup ORDER BY IndexID"),
              (std::vector<std::vector<std::string>>{{"1", "good"}, {"2", "after"}}));
    // Still the template's six rows: the too-long alias left nothing.
    EXPECT_EQ(Query(db.DBName(), "SELECT count(*) FROM GAliasTable")[0][0], kTemplateAliasCount);
}

// Rows of a fill share one commit: until it ends another connection sees none of them; a row
// that fails inside it leaves no trace and costs none of the others; a fill given up keeps none.
TEST_F(DummyCSTest, FillCommitsItsRowsTogetherAndAFailedRowAlone) {
    // Uses the same refusing trigger as above, now inside a fill.
    TDummyCS db(kTemplate);
    Exec(db.DBName(), "CREATE TRIGGER refuse BEFORE INSERT ON FieldLookup WHEN NEW.FieldName = 'bad' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    db.BeginFill();
    EXPECT_EQ(db.Insert_FieldLookupTable("T", "good"), 1);
    EXPECT_THROW(db.Insert_FieldLookupTable("T", "bad"), Exception);
    EXPECT_EQ(db.Insert_FieldLookupTable("T", "after"), 2);
    // Rows inserted during the open fill are not visible to another connection until the fill
    // ends.
    EXPECT_EQ(Query(db.DBName(), "SELECT count(*) FROM FieldLookup")[0][0], "0");
    // Ending with true commits the two good rows; the refused one took no key, so they are
    // numbered 1 and 2.
    db.EndFill(true);
    EXPECT_EQ(Query(db.DBName(), "SELECT IndexID, FieldName FROM FieldLookup ORDER BY IndexID"),
              (std::vector<std::vector<std::string>>{{"1", "good"}, {"2", "after"}}));

    // Ending with false discards the fill's row, so GFeatures stays empty.
    db.BeginFill();
    db.Insert_GFeaturesTable("Verworfen", 1, "", "");
    db.EndFill(false);
    EXPECT_EQ(Query(db.DBName(), "SELECT count(*) FROM GFeatures")[0][0], "0");
    // Rows after a fill are committed each on their own again.
    db.Insert_GFeaturesTable("Parzellen", 2, "", "");
    // A row inserted after the fill is visible at once, with no fill to end.
    EXPECT_EQ(Query(db.DBName(), "SELECT FeatureName FROM GFeatures")[0][0], "Parzellen");
}

// A fill of more rows than one kept recordset takes: every row gets the next key and is
// written once, and a failed row in between costs none of the others.
TEST_F(DummyCSTest, LongFillNumbersEveryRowAndWritesEachOnce) {
    TDummyCS db(kTemplate);
    Exec(db.DBName(), "CREATE TRIGGER refuse BEFORE INSERT ON FieldLookup WHEN NEW.FieldName = 'bad' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // A long fill with one refused row in the middle.
    constexpr int32_t kRows = 9000;
    db.BeginFill();
    // ASSERT_EQ stops at the first key out of step; the refused row after the 5000th must not move
    // the next key from 5001.
    for (int32_t i = 1; i <= kRows; ++i) {
        ASSERT_EQ(db.Insert_FieldLookupTable("T", "F" + std::to_string(i)), i);
        if (i == 5000) {
            EXPECT_THROW(db.Insert_FieldLookupTable("T", "bad"), Exception);
        }
    }
    db.EndFill(true);
    // 9000 rows with 9000 different names between keys 1 and 9000 means each row was written
    // exactly once.
    EXPECT_EQ(Query(db.DBName(), "SELECT count(*), count(DISTINCT FieldName), min(IndexID), max(IndexID) "
                                 "FROM FieldLookup"),
              (std::vector<std::vector<std::string>>{{"9000", "9000", "1", "9000"}}));
    // After the fill each row is committed on its own again, numbered on.
    EXPECT_EQ(db.Insert_FieldLookupTable("T", "after"), kRows + 1);
}

// The server reads what an open fill wrote: asking for a recordset ends the fill, kept.
TEST_F(DummyCSTest, RecordsetDuringAFillServesItsRows) {
    // Asking the server for a recordset in the middle of a fill ends the fill and keeps its rows.
    TDummyCS db(kTemplate);
    db.BeginFill();
    db.Insert_GFeaturesTable("Parzellen", 2, "Geometrie", "");
    const ole::ComPtr<gdo::GRecordset> rs = Open(db, "GFeatures");
    ASSERT_TRUE(rs);
    // The row is already visible to another connection, before EndFill.
    EXPECT_EQ(Query(db.DBName(), "SELECT FeatureName FROM GFeatures")[0][0], "Parzellen");
    db.EndFill(false); // nothing open any more: changes nothing
    // EndFill(false) afterwards does not remove the row that was already kept.
    EXPECT_EQ(Query(db.DBName(), "SELECT count(*) FROM GFeatures")[0][0], "1");
}

// ---- Coordinate-system fills

TEST_F(DummyCSTest, EpsgFillWritesThe119ValuesOfEveryCatalogueFile) {
    // The fill reads the .CSF files in this folder.
    ServerSettings().EPSGFolder = kCatalogDir;
    TDummyCS db(kTemplate);
    TArrayWithString katalog(sizeof(TKoordinatensystemEintrag), 10);
    // An empty result means no file was passed over.
    EXPECT_TRUE(db.FillCoordSystemTableEPSG(katalog).empty());

    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(kCatalogDir))
        if (e.path().extension() == ".CSF") files.push_back(e.path().string());
    ASSERT_FALSE(files.empty());
    // One catalogue entry per file.
    EXPECT_EQ(katalog.NumItems(), int32_t(files.size()));

    const auto rows = Rows(Open(db, "GCoordSystem").get());
    ASSERT_EQ(rows.size(), files.size());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // The host object's values for the same file; the first is used to find the matching row,
        // since the test does not assume any row order.
        const std::vector<ole::Variant> expected = StoredValues(file);
        const std::string guid = Text(expected[0]);
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return Text(r[0]) == guid; });
        ASSERT_NE(row, rows.end()) << guid;
        ASSERT_EQ(row->size(), std::size_t(kColumns));
        for (int i = 0; i < kColumns; ++i)
            EXPECT_TRUE(SameStored(expected[std::size_t(i)], (*row)[std::size_t(i)], i));
        // The catalogue learnt the system with its code.
        const int32_t code = std::stoi(fs::path(file).stem().string().substr(4));
        // The code is the file stem after its first four characters, e.g. "EPSG31256" gives 31256,
        // and the catalogue must map it to the row's first value.
        EXPECT_EQ(SucheCSCode(katalog, code), guid);
    }

    // Systems the catalogue knows are not written twice.
    EXPECT_TRUE(db.FillCoordSystemTableEPSG(katalog).empty());
    // A second fill with the same catalogue adds no rows.
    EXPECT_EQ(Rows(Open(db, "GCoordSystem").get()).size(), files.size());
}

// The fill skips a file whose name does not give a code, and also a code the catalogue already
// holds.
TEST_F(DummyCSTest, EpsgFillPassesOverMisnamedFilesAndKnownCodes) {
    const std::string folder = temp_ + "EPSG/";
    fs::create_directories(folder);
    fs::copy_file(kCatalogDir + "EPSG31256.CSF", folder + "EPSG31256.CSF");
    fs::copy_file(kCatalogDir + "EPSG31287.CSF", folder + "EPSG31287.CSF");
    // This copy's name has text after the number, so the fill reports it among the skipped files.
    fs::copy_file(kCatalogDir + "EPSG4326.CSF", folder + "EPSG4326 - Kopie.CSF");
    ServerSettings().EPSGFolder = folder;

    TDummyCS db(kTemplate);
    TArrayWithString katalog(sizeof(TKoordinatensystemEintrag), 10);
    // A catalogue entry for 31287 before the fill, so that file is passed over without being
    // reported.
    TKoordinatensystemEintrag known;
    known.Name.Set("{known}");
    known.Code = 31287;
    katalog.Insert(&known, std::string());

    const auto skipped = db.FillCoordSystemTableEPSG(katalog);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(fs::path(skipped[0].Datei).filename(), "EPSG4326 - Kopie.CSF");
    // Only 31256 is written; the known code and the misnamed copy are not.
    EXPECT_EQ(Query(db.DBName(), "SELECT CSGIUDTYPE FROM GCoordSystem"),
              (std::vector<std::vector<std::string>>{{"31256"}}));
    // The entry added before the fill plus the one for 31256.
    EXPECT_EQ(katalog.NumItems(), 2);
}

// Needs the ogr2ogr program on the path to make the GeoPackage.
TEST_F(DummyCSTest, WktFillFromAGeoPackageWritesOneRowWithThe119Values) {
    // A GeoPackage as GDAL writes it, with the coordinate system in its own table.
    const std::string csv = temp_ + "punkte.csv";
    const std::string gpkg = temp_ + "punkte.gpkg";
    // A CSV holding one point, which ogr2ogr turns into a GeoPackage with EPSG:31256 assigned.
    std::ofstream(csv) << "WKT,name\n\"POINT (600000 5300000)\",a\n";
    const test::ProcessResult written =
        test::RunProcess({"ogr2ogr", "-f", "GPKG", gpkg, csv, "-a_srs", "EPSG:31256", "-nln", "punkte"});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    // The WKT comes from the GeoPackage's spatial reference table, under the srs_id that -a_srs
    // gave.
    const auto srs =
        Query(gpkg, "SELECT srs_name, definition FROM gpkg_spatial_ref_sys WHERE srs_id = 31256");
    ASSERT_EQ(srs.size(), 1u);
    const std::string wkt = srs[0][1];
    // Both source files are removed so the final TempFiles check sees only the database.
    fs::remove(csv);
    fs::remove(gpkg);

    TDummyCS db(kTemplate);
    TKoordinatensystemEintrag record;
    record.Name.Set("{E9560000-0000-4000-8000-000000031256}");
    record.Beschreibung.Set(srs[0][0]);
    // The record supplies columns 0 and 2 and the third argument column 3, as the checks below
    // show.
    db.FillVTCoorSystemTableFromWKT(record, wkt, "aus der GeoPackage-Datei");

    const auto rows = Rows(Open(db, "GCoordSystem").get());
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    ASSERT_EQ(row.size(), std::size_t(kColumns));
    EXPECT_EQ(Text(row[0]), "{E9560000-0000-4000-8000-000000031256}");
    EXPECT_EQ(Text(row[1]), "1");
    EXPECT_EQ(Text(row[2]), srs[0][0]);
    EXPECT_EQ(Text(row[3]), "aus der GeoPackage-Datei");
    // The same WKT is written to a .prj file so the host object loads the definition and gives the
    // expected values.
    const std::string prj = temp_ + "expected.prj";
    std::ofstream(prj) << wkt << "\n";
    std::vector<ole::Variant> expected = StoredValues(prj);
    fs::remove(prj);
    // The row must hold 0 here, whatever the host gave for this column.
    expected[115] = ole::Variant::FromI2(0); // VerticalDatum
    // Columns 0 to 3 were checked above against the record and the arguments; the rest must match
    // the host.
    for (int i = 4; i < kColumns; ++i)
        EXPECT_TRUE(SameStored(expected[std::size_t(i)], row[std::size_t(i)], i));
    EXPECT_NE(expected[36].vt, VT_EMPTY) << "the scale factor, a value PROJ gives, is compared too";

    // The projection file went with the call.
    EXPECT_EQ(TempFiles(), std::set<std::string>{Own(1)});
}

// A fill from ADO that fails on a row keeps none of its rows, throws to the caller, and leaves the
// object usable.
TEST_F(DummyCSTest, FailingFillKeepsNoneOfItsRowsAndReachesTheCaller) {
    TDummyCS db(kTemplate);
    // The trigger refuses CSGUID 'c', the third source row, so the failure comes after two rows
    // were already inserted.
    Exec(db.DBName(), "CREATE TRIGGER refuse BEFORE INSERT ON GCoordSystem WHEN NEW.CSGUID = 'c' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The ADO connection reads source.mdb, which Exec creates and fills below.
    auto source = ado::Connection::Create();
    Exec(temp_ + "source.mdb",
         "CREATE TABLE GCoordSystem (CSGUID VARCHAR(39), Name VARCHAR(100), Extra INTEGER);"
         "INSERT INTO GCoordSystem VALUES ('a', 'A', 1), ('b', 'B', 2), ('c', 'C', 3);");
    source->Open("Data Source=" + temp_ + "source.mdb");
    auto rs = ado::Recordset::Create();
    rs->Open("Select * from GCoordSystem", source);
    // The exception reaches the test, and the zero count below shows that the two rows before it
    // were not kept either.
    EXPECT_THROW(db.FillCoordSystemTableADO(*rs), Exception);
    EXPECT_EQ(Query(db.DBName(), "SELECT count(*) FROM GCoordSystem")[0][0], "0");
    // The server has the file open again, and later writes go through.
    EXPECT_TRUE(Open(db, "GCoordSystem"));
    // Inserts keep working after the failed fill, and the count rises to seven.
    db.Insert_GAliasTable("GModifications", "GM_MODIFICATIONLOG");
    EXPECT_EQ(Query(db.DBName(), "SELECT count(*) FROM GAliasTable")[0][0],
              std::to_string(kTemplateAliases.size() + 1));
}

// Columns are matched by name: Extra has no column in GCoordSystem and is passed over, and a NULL
// FalseX stays Null.
TEST_F(DummyCSTest, AdoFillCopiesColumnsByNameAndPassesOverOthers) {
    TDummyCS db(kTemplate);
    auto source = ado::Connection::Create();
    Exec(temp_ + "source.mdb",
         "CREATE TABLE GCoordSystem (CSGUID VARCHAR(39), Name VARCHAR(100), Extra INTEGER, "
         "FalseX DOUBLE);"
         "INSERT INTO GCoordSystem VALUES ('a', 'A', 1, 0.5), ('b', 'B', 2, NULL);");
    source->Open("Data Source=" + temp_ + "source.mdb");
    auto rs = ado::Recordset::Create();
    rs->Open("Select * from GCoordSystem", source);
    db.FillCoordSystemTableADO(*rs);
    EXPECT_EQ(Query(db.DBName(), "SELECT CSGUID, Name, FalseX FROM GCoordSystem ORDER BY CSGUID"),
              (std::vector<std::vector<std::string>>{{"a", "A", "0.5"}, {"b", "B", "<null>"}}));
}

// The third row repeats the key "x"; it cannot be written, the fill goes on without throwing, and
// each written row keeps Zone 33.
TEST_F(DummyCSTest, DataSetFillCopiesEveryRowAndPassesOverOneThatCannotBeWritten) {
    TDummyCS db(kTemplate);
    dac::MemoryTable table;
    table.FieldDefs().Add("CSGUID", dac::FieldKind::String, 39, true);
    table.FieldDefs().Add("Zone", dac::FieldKind::Integer, 0, false);
    table.CreateDataSet();
    for (const char* guid : {"x", "y", "x"}) {
        table.Append();
        table.FieldByName("CSGUID").SetAsString(guid);
        table.FieldByName("Zone").SetAsInteger(33);
        table.Post();
    }
    // After the appends the cursor is put back on the first row before the table is handed over.
    table.First();
    db.FillCoordSystemTable(table);
    // The repeated key is the row that cannot be written.
    EXPECT_EQ(Query(db.DBName(), "SELECT CSGUID, Zone FROM GCoordSystem ORDER BY CSGUID"),
              (std::vector<std::vector<std::string>>{{"x", "33"}, {"y", "33"}}));
}

// ---- Recordsets served

TEST_F(DummyCSTest, RecordsetsHandedOutStayUsableAcrossAFill) {
    // A recordset served before a second fill must still read the rows as they were, while a new
    // one sees the later insert.
    ServerSettings().EPSGFolder = kCatalogDir;
    TDummyCS db(kTemplate);
    db.Insert_GAliasTable("GModifications", "GM_MODIFICATIONLOG");
    TArrayWithString katalog(sizeof(TKoordinatensystemEintrag), 10);
    db.FillCoordSystemTableEPSG(katalog);
    ole::ComPtr<gdo::GRecordset> before = Open(db, "GAliasTable");
    ASSERT_TRUE(before);

    // A second fill closes and opens the server's database again.
    db.Insert_GAliasTable("GModifiedTables", "GM_MODIFIEDTABLES");
    // This folder holds no .CSF files, so the second fill adds no systems.
    ServerSettings().EPSGFolder = temp_;
    db.FillCoordSystemTableEPSG(katalog);

    // The earlier recordset still gives seven rows, the template's six plus the first insert,
    // ending with GM_MODIFICATIONLOG.
    const auto rows = Rows(before.get());
    ASSERT_EQ(rows.size(), kTemplateAliases.size() + 1);
    EXPECT_EQ(Text(rows.back()[1]), "GM_MODIFICATIONLOG");
    // A recordset opened now also sees the second insert: eight rows.
    EXPECT_EQ(Rows(Open(db, "GAliasTable").get()).size(), kTemplateAliases.size() + 2);
}

// A table missing from the template gives an empty pointer and leaves no COM error text pending.
TEST_F(DummyCSTest, ATableTheTemplateLacksGivesNoRecordsetAndNoError) {
    TDummyCS db(kTemplate);
    EXPECT_FALSE(Open(db, "GParameters"));
    ole::ErrorText error;
    EXPECT_FALSE(ole::TakeErrorText(error)) << error.description;
}

// Both server classes are deleted from the temporary registry, so the object has no server: fills
// add nothing and no recordset is served, yet inserts still reach the file.
TEST_F(DummyCSTest, WithoutAccessServerTheFillsDoNothingAndInsertsStillWrite) {
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    reg.DeleteKey("\\Access.GDatabase");
    reg.DeleteKey("\\AccessRO.GDatabase");
    ServerSettings().EPSGFolder = kCatalogDir;

    TDummyCS db(kTemplate);
    EXPECT_FALSE(db.HasAccessServer());
    TArrayWithString katalog(sizeof(TKoordinatensystemEintrag), 10);
    db.FillCoordSystemTableEPSG(katalog);
    // The catalogue stays empty, since without a server the fill learns no systems.
    EXPECT_EQ(katalog.NumItems(), 0);
    EXPECT_EQ(Query(db.DBName(), "SELECT count(*) FROM GCoordSystem")[0][0], "0");
    EXPECT_FALSE(Open(db, "GCoordSystem"));
    EXPECT_EQ(db.Insert_FieldLookupTable("T", "F"), 1);
}

// Only Access.GDatabase is deleted; AccessRO.GDatabase remains, so a server is found but it serves
// the file read-only.
TEST_F(DummyCSTest, OnlyTheReadOnlyServerServesTheFileReadOnly) {
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    reg.DeleteKey("\\Access.GDatabase");

    TDummyCS db(kTemplate);
    ASSERT_TRUE(db.HasAccessServer());
    EXPECT_TRUE(db.ReadOnly());
    TArrayWithString katalog(sizeof(TKoordinatensystemEintrag), 10);
    ServerSettings().EPSGFolder = temp_;
    db.FillCoordSystemTableEPSG(katalog);
    ole::ComPtr<gdo::GRecordset> rs = Open(db, "GCoordSystem");
    ASSERT_TRUE(rs);
    VARIANT_BOOL updatable = VARIANT_TRUE;
    rs->get_Updatable(&updatable);
    EXPECT_EQ(updatable, VARIANT_FALSE);
    // The served recordset is not updatable, and AddNew fails with an error HRESULT.
    EXPECT_TRUE(FAILED(rs->raw_AddNew()));
}

} // namespace
} // namespace qz
