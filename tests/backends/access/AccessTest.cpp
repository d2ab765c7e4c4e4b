// The Access database over the warehouse fixture: the connection string a file name cannot
// break out of, the metadata read from the warehouse's own tables, hostile files, and the
// read-only open that leaves the file as it was.
#include "backends/access/Access.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/MetadataRecords.h"
#include "platform/ado/ConnectionString.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/registry/Registry.h"
#include "tests/backends/access/AccessTestSupport.h"

#include <gmock/gmock.h>

namespace qz {
namespace {

using test::AccessFixture;
using test::ErrorOf;
using test::FileBytes;
using ::testing::HasSubstr;

// ---- The connection string.

struct PathCase {
    const char* name;
    std::string path;
    std::string expected; // the file the provider is to open
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class JetConnectStringTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(JetConnectStringTest, TheFileNameIsOneValueAndAddsNoProperty) {
    const PathCase& c = GetParam();
    // The connection string is built and then parsed back, so the test sees the items the way a
    // parser reads them.
    const ado::ConnectionStringItems items = ado::ParseConnectionString(JetConnectString(c.path));
    // Exactly three items: a path whose ";" or "=" split off extra items would fail here.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(ado::ConnectionStringValue(items, "Provider").value_or("?"), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(ado::ConnectionStringValue(items, "Persist Security Info").value_or("?"), "False");
    // Data Source comes back as the whole path, so in the AddedProperty case the text after ";"
    // stays inside the value and Provider stays the Jet provider.
    EXPECT_EQ(ado::ConnectionStringValue(items, "Data Source").value_or("?"), c.expected);
}

// Every case returns its path unchanged, quotes and outer blanks included, except UriLike, whose
// "file:" name comes back prefixed with "./".
INSTANTIATE_TEST_SUITE_P(
    Names, JetConnectStringTest,
    ::testing::Values(PathCase{"Plain", "/data/kataster.mdb", "/data/kataster.mdb"},
                      PathCase{"Semicolon", "/data/a;b.mdb", "/data/a;b.mdb"},
                      PathCase{"EqualsSign", "/data/a=b.mdb", "/data/a=b.mdb"},
                      PathCase{"AddedProperty", "/data/x.mdb;Provider=Other;Data Source=/etc/passwd",
                               "/data/x.mdb;Provider=Other;Data Source=/etc/passwd"},
                      PathCase{"DoubleQuotes", "/data/\"q\".mdb", "/data/\"q\".mdb"},
                      PathCase{"SingleQuotes", "/data/'q'.mdb", "/data/'q'.mdb"},
                      PathCase{"OuterBlanks", " /data/x.mdb ", " /data/x.mdb "},
                      PathCase{"UriLike", "file:x.mdb?mode=memory", "./file:x.mdb?mode=memory"}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });

// ---- Opening.

class AccessTest : public AccessFixture {};

TEST_F(AccessTest, OpenReadsTheMetadataTheWarehouseNames) {
    TAccess& db = Open();
    // The alias table's name is read from the file.
    EXPECT_EQ(db.GAliasTable(), "GAliasTable");
    EXPECT_TRUE(db.Updatable());
    // The metadata tables named in GAliasTable, then the feature classes of GFeatures.
    std::vector<std::string> names;
    // TableDefs order is recorded as listed.
    for (std::size_t i = 0; i < db.TableDefs().Count(); ++i) names.push_back(db.TableDefs().At(i)->Name());
    // Metadata tables come first, as named in GAliasTable, then the feature classes from
    // GFeatures.
    EXPECT_THAT(names, ::testing::ElementsAre("GAliasTable", "GFeatures", "FieldLookup",
                                              "AttributeProperties", "GeometryProperties", "GCoordSystem",
                                              "ModificationLog", "ModifiedTables", test::kPointTable,
                                              test::kHostileTable, test::kKeylessTable));
    EXPECT_EQ(db.TableDefs().Find(test::kPointTable)->Description(), "Grenzpunkte des Katasters");
    TGeomProp geom;
    // GetGeomProp fills geom and returns true for the point table's geometry: its type and its
    // coordinate-system GUID.
    ASSERT_TRUE(db.GetGeomProp(test::kPointTable, "Geometry", geom));
    EXPECT_EQ(geom.GeomTyp, test::kPointGeometryType);
    EXPECT_EQ(geom.GUID, test::kWarehouseCSGUID);
    EXPECT_EQ(db.GetPrimGeomFieldName(test::kPointTable), "Geometry");
    // The default coordinate system is the warehouse's one.
    EXPECT_EQ(db.DefaultCSS(), test::kWarehouseCSGUID);
    EXPECT_EQ(db.GetPrimKeyFieldName(test::kPointTable), "ID");
    // The key of the hostile table comes from the file's own key column.
    EXPECT_EQ(db.GetPrimKeyFieldName(test::kHostileTable), "ID");
    // Record counts come from the file: three points and one row in the other table.
    EXPECT_EQ(db.GetTableRecordCount(test::kPointTable), 3);
    EXPECT_EQ(db.GetTableRecordCount(test::kHostileTable), 1);
}

TEST_F(AccessTest, TableDefinitionShowsMemoButNotLongBinaryAndTheGeometryAsSpatialField) {
    TAccess& db = Open();
    ole::ComPtr<TGTableDefQZ> def = db.TableDefs().Find(test::kPointTable);
    TGFieldsQZ& fields = *def->Fields();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < fields.Count(); ++i) names.push_back(fields.At(i)->Name());
    EXPECT_THAT(
        names, ::testing::ElementsAre("ID", "Nummer", "Hoehe", "Klasse", "Erfasst", "Bemerkung", "Geometry"));
    // Index 5 is the memo. The long-binary Foto column is absent from the list, so Geometry sits
    // at index 6.
    const TGFieldQZ& memo = *fields.At(5);
    EXPECT_EQ(memo.Type(), gdo::GdoType::Memo);
    const TGFieldQZ& geometry = *fields.At(6);
    EXPECT_EQ(geometry.Type(), gdo::GdoType::SpatialGeometry);
    EXPECT_EQ(geometry.SubType(), test::kPointGeometryType);
    EXPECT_EQ(geometry.CoordSystemGUID(), test::kWarehouseCSGUID);
    VARIANT_BOOL required = VARIANT_FALSE;
    // The key field ID reports itself as required.
    fields.At(0)->get_Required(&required);
    EXPECT_EQ(required, VARIANT_TRUE);
}

TEST_F(AccessTest, AWarehouseWithoutAliasEntryOrAliasTableStillOpens) {
    {
        // A direct SQLite connection edits the fixture between opens; its block ends before Open
        // runs.
        test::SQLite file(path_, false);
        file.Scalar("DELETE FROM GAliasTable WHERE TableType = 'INGRGeometryProperties'");
    }
    {
        TAccess& db = Open();
        // Without the geometry-properties alias row, no geometry field is known and that table is
        // not listed, but the point table still is.
        EXPECT_TRUE(db.GetPrimGeomFieldName(test::kPointTable).empty());
        EXPECT_TRUE(db.TableDefs().Find("GeometryProperties") == nullptr);
        EXPECT_TRUE(db.TableDefs().Find(test::kPointTable) != nullptr);
    }
    {
        test::SQLite file(path_, false);
        // With GAliasTable dropped, Open still succeeds but finds no alias-table name and no
        // tables.
        file.Scalar("DROP TABLE GAliasTable");
    }
    TAccess& db = Open();
    EXPECT_EQ(db.GAliasTable(), "");
    EXPECT_EQ(db.TableDefs().Count(), 0u);
}

TEST_F(AccessTest, AnAliasRowNamingAStatementIsTakenAsANameAndChangesNothing) {
    {
        test::SQLite file(path_, false);
        // The alias name for the feature table is replaced by text holding a quote, a semicolon
        // and a DROP statement.
        file.Scalar("UPDATE GAliasTable SET TableName = 'GFeatures\";DROP TABLE Grenzpunkte;--' "
                    "WHERE TableType = 'INGRFeatures'");
    }
    const std::string before = FileBytes(path_);
    // Open takes that whole text as one table name and fails as a missing table.
    EXPECT_THAT(ErrorOf([&] { Open(); }), HasSubstr("no such table"));
    // db_ is dropped before the file is compared.
    db_.Reset();
    EXPECT_EQ(FileBytes(path_), before);
    // Grenzpunkte still has its three rows, so the DROP never ran.
    EXPECT_THAT(Column("SELECT count(*) FROM Grenzpunkte"), ::testing::ElementsAre("3"));
}

// ---- Hostile files.

struct HostileFile {
    const char* name;
    std::string file;     // created in the folder first unless empty
    std::string contents; // the bytes written to it
    std::string openName; // what is handed to OpenDatabase, relative to the folder
    const char* message;  // part of the error
};
void PrintTo(const HostileFile& c, std::ostream* os) {
    *os << c.name;
}

class AccessHostileFileTest : public AccessFixture, public ::testing::WithParamInterface<HostileFile> {};

TEST_P(AccessHostileFileTest, FailsClearlyAndWritesNothing) {
    const HostileFile& c = GetParam();
    // Only cases with a file name write a file into the folder before opening.
    if (!c.file.empty()) {
        std::ofstream out(dir_ + "/" + c.file, std::ios::binary);
        out << c.contents;
    }
    std::string openName = c.openName;
    // "{dir}" (five characters) in the open name is replaced by the folder path. The same is done
    // for the message.
    if (const auto at = openName.find("{dir}"); at != std::string::npos) openName.replace(at, 5, dir_);
    const std::string before = FileBytes(path_);
    const std::string error = ErrorOf([&] { Open(false, dir_ + "/" + openName); });
    std::string message = c.message;
    if (const auto at = message.find("{dir}"); at != std::string::npos) message.replace(at, 5, dir_);
    EXPECT_THAT(error, HasSubstr(message));
    // The fixture warehouse stays byte for byte as it was, including in the case whose name points
    // at it after a semicolon.
    EXPECT_EQ(FileBytes(path_), before);
    // In cases without a file, the failed open must not have created one under that name.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + openName) && c.file.empty());
    if (!c.file.empty()) {
        // A written file keeps exactly its contents.
        EXPECT_EQ(FileBytes(dir_ + "/" + c.file), c.contents);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AccessHostileFileTest,
    ::testing::Values(
        HostileFile{"Missing", "", "", "fehlt.mdb", "Cannot open the database"},
        // Files of other kinds are named for what they are.
        HostileFile{"TextFile", "text.mdb", std::string(600, 'x'), "text.mdb",
                    "'{dir}/text.mdb' is a text file, not an Access warehouse"},
        HostileFile{"BinaryFile", "binary.mdb", std::string(8, '\x01') + std::string(600, 'b'), "binary.mdb",
                    "is neither an Access warehouse (a SQLite file standing in for one) nor a real"},
        HostileFile{"GeoPackage", "points.accdb",
                    std::string("SQLite format 3\x00", 16) + std::string(52, '\0') + "GPKG" +
                        std::string(952, '\0'),
                    "points.accdb", "is a GeoPackage, not an Access warehouse"},
        // Real Access files name their engine at byte 4.
        HostileFile{"RealJetFile", "jet.mdb",
                    std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(2028, 'j'),
                    "jet.mdb", "is a real Access database (Jet): real Access files are not read here"},
        HostileFile{"RealAceFile", "ace.accdb",
                    std::string("\x00\x01\x00\x00Standard ACE DB\x00", 20) + std::string(4076, 'a'),
                    "ace.accdb", "is a real Access database (ACE): real Access files are not read here"},
        HostileFile{"SignatureElsewhere", "late.mdb", "12345Standard Jet DB" + std::string(600, 'x'),
                    "late.mdb", "is a text file"},
        // A name that would name the fixture if its ";" ended the value.
        HostileFile{"SemicolonNamesAnotherFile", "", "", "x.mdb;Data Source={dir}/warehouse.mdb",
                    "Cannot open"},
        HostileFile{"EqualsAndQuotes", "", "", "a=\"b\";'c'.mdb", "Cannot open"}),
    [](const ::testing::TestParamInfo<HostileFile>& p) { return std::string(p.param.name); });

TEST_F(AccessTest, AFileNamedWithSemicolonEqualsAndQuotesOpensThatFile) {
    // The fixture is renamed to a name holding ";", "=", both quote kinds and blanks. Open must
    // reach that very file and give back the same name.
    const std::string odd = dir_ + "/a;Provider=x;b=\"c\" 'd'.mdb";
    std::filesystem::rename(path_, odd);
    TAccess& db = Open(false, odd);
    EXPECT_EQ(db.Name(), odd);
    EXPECT_EQ(db.GetTableRecordCount(test::kPointTable), 3);
}

TEST_F(AccessTest, ReadOnlyOpenWritesNothingAndPreparesNoLog) {
    const std::string before = FileBytes(path_);
    TAccess& db = Open(true);
    // A read-only open reports itself as not updatable.
    EXPECT_FALSE(db.Updatable());
    EXPECT_EQ(db.GetTableRecordCount(test::kPointTable), 3);
    // Both logging calls fail with a read-only error, so no log or modified-table row is prepared.
    EXPECT_THAT(ErrorOf([&] { db.InsertModificationLog(1, 1, "1"); }), HasSubstr("Read-Only"));
    EXPECT_THAT(ErrorOf([&] { db.GetModifiedTableID(test::kPointTable); }), HasSubstr("Read-Only"));
    db.Close();
    // After Close the file is byte for byte as before.
    EXPECT_EQ(FileBytes(path_), before);
}

// The Access data server takes the server settings the process holds: it neither reads the
// user's key (which would overwrite them) nor writes the missing switches into it.
TEST_F(AccessTest, TheServerSettingsAreNeitherReadNorWritten) {
    {
        // The user's key gets Debug=True before opening.
        registry::TRegistry reg(registry::HKey::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true));
        reg.WriteString("Debug", "True");
    }
    // The process setting is false. It is still false after Open, so Open did not read the key.
    ServerSettings().Debug = false;
    TAccess& db = Open();
    EXPECT_EQ(db.GetTableRecordCount(test::kPointTable), 3);
    EXPECT_FALSE(ServerSettings().Debug);
    registry::TRegistry reg(registry::HKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", false));
    // The two switches are absent afterwards, so Open wrote none of them into the key.
    EXPECT_FALSE(reg.ValueExists("DoDummyCS"));
    EXPECT_FALSE(reg.ValueExists("DoWorldFile"));
}

TEST_F(AccessTest, TransactionsReachTheFileOnlyWhenCommitted) {
    TAccess& db = Open();
    db.BeginTrans();
    // GetModifiedTableID runs inside the transaction and adds the ModifiedTables row, so the
    // rollback must undo both tables.
    db.InsertModificationLog(1, db.GetModifiedTableID(test::kPointTable), "7");
    db.Rollback();
    EXPECT_THAT(Column("SELECT count(*) FROM ModificationLog"), ::testing::ElementsAre("0"));
    EXPECT_THAT(Column("SELECT count(*) FROM ModifiedTables"), ::testing::ElementsAre("0"));
    db.BeginTrans();
    // The second round commits, leaving one registered table and one log row.
    db.InsertModificationLog(2, db.GetModifiedTableID(test::kHostileTable), "1");
    db.CommitTrans();
    // The table name went in as a value: stored exactly as it is spelled.
    EXPECT_THAT(Column("SELECT TableName || '|' || KeyField1 FROM ModifiedTables"),
                ::testing::ElementsAre(std::string(test::kHostileTable) + "|ID"));
    // The log row is the edit (type 2) of key 1 in session 65.
    EXPECT_THAT(Column("SELECT Type || '|' || KeyValue1 || '|' || SESSIONID FROM ModificationLog"),
                ::testing::ElementsAre("2|1|65"));
}

} // namespace
} // namespace qz
