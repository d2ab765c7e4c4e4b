// Edits through the recordset of files other writers made, judged by GDAL's reader of the
// result: a generated column is served read only and left out of every write, an empty text
// is stored as NULL, an empty geometry copied keeps its kind, a date-time written back
// unchanged keeps the form it was stored in, and a feature-count trigger that counts another
// table's rows is not trusted.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "platform/gdo/GdoTypes.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::HasSubstr;

double Number(const Variant& value) {
    Variant number;
    if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) return -1;
    return number.dblVal;
}

bool Updatable(TGFieldQZ& field) {
    VARIANT_BOOL updatable = VARIANT_FALSE;
    EXPECT_EQ(field.get_DataUpdatable(&updatable), S_OK);
    LONG attributes = 0;
    EXPECT_EQ(field.get_Attributes(&attributes), S_OK);
    EXPECT_EQ(updatable == VARIANT_TRUE, gdo::IsUpdatableAttribute(attributes)) << field.Name();
    return updatable == VARIANT_TRUE;
}

TGFieldQZ& Named(TGFieldsQZ& fields, const std::string& name) {
    const int32_t i = fields.IndexOfName(name);
    if (i < 0) throw std::runtime_error("no field " + name);
    return *fields.At(static_cast<std::size_t>(i));
}

// The row whose key is Fid made current.
void MoveTo(TGRecordSetGP& rs, int fid) {
    for (rs.MoveFirst(); !rs.Get_EOF(); rs.MoveNext()) {
        Variant key = Named(*rs.Fields(), "fid").GetValue();
        if (key.vt != VT_NULL && key.lVal == fid) return;
    }
    throw std::runtime_error("no row " + std::to_string(fid));
}

// ---- generated columns ----

struct GeneratedCase {
    const char* name;
    const char* table;
    // Makes the table beside the layer "seed" ogr2ogr wrote (rows 1 and 2: n = 3, 5).
    const char* sql;
    // GDAL's CSV of the table after the edits below.
    const char* gdalAfter;
};

void PrintTo(const GeneratedCase& c, std::ostream* os) {
    *os << c.name;
}

const GeneratedCase kGenerated[] = {
    {"virtual_column_added_to_a_gdal_layer", "seed",
     "ALTER TABLE seed ADD COLUMN n2 INTEGER GENERATED ALWAYS AS (n * 2) VIRTUAL;",
     "WKT,name,n,n2\n\"POINT (1 2)\",geändert,10,20\n\"POINT (3 4)\",b,5,10\n,neu,4,8\n"},
    {"stored_column_of_an_attribute_table", "werte",
     "CREATE TABLE werte (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name TEXT, n INTEGER, "
     "n2 INTEGER AS (n * 2) STORED);"
     "INSERT INTO werte (name, n) VALUES ('a', 3), ('b', 5);"
     "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('werte', 'attributes', 'werte');",
     "name,n,n2\ngeändert,10,20\nb,5,10\nneu,4,8\n"},
};

class GPGeneratedColumnsTest : public test::GPRecordsetFixture,
                               public ::testing::WithParamInterface<GeneratedCase> {};

// The column is served read only, as GDAL serves it: a value a client gives it is ignored, as
// for any field that is not updatable, and the rest of the edit is written; the value the store
// computes is read back after each write.
TEST_P(GPGeneratedColumnsTest, IsReadOnlyAndLeftOutOfEveryWrite) {
    const GeneratedCase& c = GetParam();
    gpkg_ = folder_.Dir() + "generated.gpkg";
    folder_.AddLayer(gpkg_, "seed", "WKT,name,n\n\"POINT (1 2)\",a,3\n\"POINT (3 4)\",b,5\n", "EPSG:31256",
                     "-oo AUTODETECT_TYPE=YES");
    const test::CommandResult made = SqlResult(c.sql);
    ASSERT_EQ(made.status, 0) << made.output;
    {
        ComPtr<TGeoPackage> db = Open();
        ComPtr<TGTableDefQZ> def = db->TableDefs().Find(c.table);
        ASSERT_TRUE(def);
        EXPECT_FALSE(Updatable(Named(*def->Fields(), "n2")));
        EXPECT_TRUE(Updatable(Named(*def->Fields(), "n")));

        ComPtr<TGRecordSetGP> rs = OpenRs(*db, std::string("SELECT * FROM ") + c.table);
        EXPECT_FALSE(Updatable(Field(*rs, "n2")));
        EXPECT_TRUE(Updatable(Field(*rs, "name")));
        // The column set with the others, and alone.
        MoveTo(*rs, 1);
        rs->Edit();
        Field(*rs, "name").SetValue(Variant::FromString("geändert"));
        Field(*rs, "n").SetValue(Variant::FromI4(10));
        Field(*rs, "n2").SetValue(Variant::FromI4(99));
        ASSERT_NO_THROW(rs->Update());
        EXPECT_EQ(Number(Field(*rs, "n2").GetValue()), 20.0);
        MoveTo(*rs, 2);
        rs->Edit();
        Field(*rs, "n2").SetValue(Variant::FromI4(99));
        ASSERT_NO_THROW(rs->Update());
        rs->AddNew();
        Field(*rs, "name").SetValue(Variant::FromString("neu"));
        Field(*rs, "n").SetValue(Variant::FromI4(4));
        Field(*rs, "n2").SetValue(Variant::FromI4(77));
        ASSERT_NO_THROW(rs->Update());
        EXPECT_EQ(Number(Field(*rs, "n2").GetValue()), 8.0);
    }
    const test::CommandResult gdal =
        test::RunCommand("ogr2ogr -f CSV /vsistdout/ " + test::ShellQuote(gpkg_) + " " + c.table +
                         " -lco GEOMETRY=AS_WKT -lco STRING_QUOTING=IF_NEEDED");
    ASSERT_EQ(gdal.status, 0) << gdal.output;
    EXPECT_EQ(gdal.output, c.gdalAfter);
}

INSTANTIATE_TEST_SUITE_P(Tables, GPGeneratedColumnsTest, ::testing::ValuesIn(kGenerated),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- empty texts ----

class GPEmptyTextTest : public test::GPRecordsetFixture {};

// An empty text is stored as NULL, as the data server's queries store every empty string: GDAL
// reads the field unset, where its own writer keeps the empty text.
TEST_F(GPEmptyTextTest, IsStoredAsNull) {
    gpkg_ = folder_.Dir() + "texts.gpkg";
    folder_.AddLayer(gpkg_, "seed", "WKT,name\n\"POINT (1 2)\",a\n");
    {
        ComPtr<TGeoPackage> db = Open();
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM seed");
        rs->Edit();
        Field(*rs, "name").SetValue(Variant::FromString(""));
        rs->Update();
        EXPECT_EQ(Field(*rs, "name").GetValue().vt, VT_NULL);
    }
    EXPECT_EQ(Sql("SELECT name IS NULL FROM seed"), "1\n");
    EXPECT_THAT(test::RunCommand("ogrinfo -q " + test::ShellQuote(gpkg_) + " seed -fid 1").output,
                HasSubstr("name (String) = (null)"));
}

// ---- empty geometries ----

struct EmptyCase {
    const char* name;
    const char* ogrType; // of the layer ogr2ogr writes (-nlt); GEOMETRY when empty
    const char* stored;  // the row's value, as GDAL writes it
    const char* copied;  // the copy, as GDAL reads it
};

void PrintTo(const EmptyCase& c, std::ostream* os) {
    *os << c.name;
}

// A GeoMedia blob holds no empty point, and does not tell a multi-geometry of lines or areas
// from a single one: a copy keeps what the blob holds, within what its column holds.
const EmptyCase kEmpties[] = {
    {"line_in_a_geometry_column", "", "LINESTRING EMPTY", "LINESTRING EMPTY"},
    {"polygon_in_a_geometry_column", "", "POLYGON EMPTY", "POLYGON EMPTY"},
    {"collection_in_a_geometry_column", "", "GEOMETRYCOLLECTION EMPTY", "GEOMETRYCOLLECTION EMPTY"},
    {"curve_in_a_geometry_column", "", "CIRCULARSTRING EMPTY", "LINESTRING EMPTY"},
    {"multi_line_in_a_geometry_column", "", "MULTILINESTRING EMPTY", "LINESTRING EMPTY"},
    {"point_in_a_geometry_column", "", "POINT EMPTY", "GEOMETRYCOLLECTION EMPTY"},
    {"multi_line_column", "MULTILINESTRING", "MULTILINESTRING EMPTY", "MULTILINESTRING EMPTY"},
    {"polygon_column", "POLYGON", "POLYGON EMPTY", "POLYGON EMPTY"},
    {"multi_polygon_column", "MULTIPOLYGON", "MULTIPOLYGON EMPTY", "MULTIPOLYGON EMPTY"},
    {"point_column", "POINT", "POINT EMPTY", "POINT EMPTY"},
    {"multi_point_column", "MULTIPOINT", "MULTIPOINT EMPTY", "MULTIPOINT EMPTY"},
    {"line_column_with_z", "LINESTRING25D", "LINESTRING Z EMPTY", "LINESTRING Z EMPTY"},
};

class GPEmptyGeometriesTest : public test::GPRecordsetFixture,
                              public ::testing::WithParamInterface<EmptyCase> {};

// The value read is a blob, not Empty, and its copy into a new row is the empty geometry of
// its kind as the standard stores it: the empty flag set and no envelope. Read again, the copy
// gives the blob of the value it was copied from.
TEST_P(GPEmptyGeometriesTest, ACopyKeepsTheKind) {
    const EmptyCase& c = GetParam();
    gpkg_ = folder_.Dir() + "empty.gpkg";
    // Asked for GEOMETRY (-nlt), ogr2ogr writes an empty value as NULL.
    folder_.AddLayer(gpkg_, "leer", std::string("WKT,name\n\"") + c.stored + "\",quelle\n", "EPSG:31256",
                     *c.ogrType ? std::string("-nlt ") + c.ogrType : std::string());
    {
        ComPtr<TGeoPackage> db = Open();
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM leer");
        const Variant value = Field(*rs, "geom").GetValue();
        ASSERT_EQ(value.vt, VT_ARRAY | VT_UI1);
        rs->AddNew();
        Field(*rs, "name").SetValue(Variant::FromString("kopie"));
        Field(*rs, "geom").SetValue(value);
        ASSERT_NO_THROW(rs->Update());
        ComPtr<TGRecordSetGP> again = OpenRs(*db, "SELECT * FROM leer");
        MoveTo(*again, 2);
        const Variant copy = Field(*again, "geom").GetValue();
        std::string before, after;
        ASSERT_TRUE(ole::VariantToBytes(value, before));
        ASSERT_TRUE(ole::VariantToBytes(copy, after));
        EXPECT_EQ(after, before);
    }
    // Flags: little-endian, empty, envelope code 0.
    EXPECT_EQ(Sql("SELECT hex(substr(geom, 4, 1)) FROM leer WHERE name = 'kopie'"), "11\n");
    const test::CommandResult gdal =
        test::RunCommand("ogr2ogr -f CSV /vsistdout/ " + test::ShellQuote(gpkg_) +
                         " -sql \"SELECT * FROM leer WHERE name = 'kopie'\" -lco GEOMETRY=AS_WKT");
    ASSERT_EQ(gdal.status, 0) << gdal.output;
    EXPECT_EQ(gdal.output, std::string("WKT,name\n\"") + c.copied + "\",kopie\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, GPEmptyGeometriesTest, ::testing::ValuesIn(kEmpties),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- date-times written back ----

struct DateCase {
    const char* name;
    const char* stored;
    const char* dayAfter; // the value a day later, as the data server writes a date it is given
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

const DateCase kDates[] = {
    {"no_zone", "2021-03-04T05:06:07.000", "2021-03-05T05:06:07.000Z"},
    {"no_zone_no_ms", "2021-03-04T05:06:07", "2021-03-05T05:06:07.000Z"},
    {"blank_for_t", "2021-03-04 05:06:07", "2021-03-05T05:06:07.000Z"},
    {"fraction_of_a_second", "2021-03-04T05:06:07.250", "2021-03-05T05:06:07.250Z"},
    {"offset", "2021-03-04T05:06:07.000+02:00", "2021-03-05T03:06:07.000Z"},
    {"utc", "2021-03-04T05:06:07.000Z", "2021-03-05T05:06:07.000Z"},
};

class GPDateTimeWriteBackTest : public test::GPRecordsetFixture,
                                public ::testing::WithParamInterface<DateCase> {
protected:
    std::string Stored() const { return Sql("SELECT d FROM dates WHERE fid = 1"); }
    // The value as GDAL reads it: its line of ogrinfo's record.
    std::string Gdal() const {
        const std::string out =
            test::RunCommand("ogrinfo -q " + test::ShellQuote(gpkg_) + " dates -fid 1").output;
        const std::size_t at = out.find("d (DateTime) = ");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    }
};

// A value stored without a zone or with an offset keeps its form while the row is written back
// with it unchanged, also set to the value read and beside another field changed; a value the
// client changes is written in UTC, as the standard writes a DATETIME and as every date read
// (in UTC) is handed over.
TEST_P(GPDateTimeWriteBackTest, AValueWrittenBackUnchangedKeepsItsForm) {
    const DateCase& c = GetParam();
    gpkg_ = folder_.Dir() + "dates.gpkg";
    folder_.AddLayer(gpkg_, "seed", "WKT,name\n\"POINT (1 2)\",a\n");
    const test::CommandResult made = SqlResult(
        std::string("CREATE TABLE dates (fid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, d DATETIME);"
                    "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES "
                    "('dates', 'attributes', 'dates');"
                    "INSERT INTO dates (name, d) VALUES ('a', '") +
        c.stored + "');");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string gdal = Gdal();
    ASSERT_THAT(gdal, ::testing::StartsWith("d (DateTime) = 2021/03/04"));
    ComPtr<TGeoPackage> db = Open();
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM dates");
    const Variant read = Field(*rs, "d").GetValue();
    ASSERT_EQ(read.vt, VT_DATE);
    const struct {
        const char* step;
        bool name, date;
    } steps[] = {{"another_field", true, false}, {"both", true, true}, {"the_date_alone", false, true}};
    for (const auto& s : steps) {
        rs->Edit();
        if (s.name) Field(*rs, "name").SetValue(Variant::FromString(std::string("b_") + s.step));
        if (s.date) Field(*rs, "d").SetValue(read);
        ASSERT_NO_THROW(rs->Update()) << s.step;
        EXPECT_EQ(Stored(), std::string(c.stored) + "\n") << s.step;
        EXPECT_EQ(Gdal(), gdal) << s.step;
    }
    rs->Edit();
    Variant later = Variant::FromDate(read.date + 1.0);
    Field(*rs, "d").SetValue(later);
    ASSERT_NO_THROW(rs->Update());
    EXPECT_EQ(Stored(), std::string(c.dayAfter) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Forms, GPDateTimeWriteBackTest, ::testing::ValuesIn(kDates),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- feature counts ----

struct CountCase {
    const char* name;
    const char* table; // after Sql
    const char* sql;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

// The catalogue rows of a table renamed behind GDAL's back, its triggers left as SQLite leaves
// them: on the new name, counting the old one.
#define QZ_RENAMED(to)                                                                                       \
    "ALTER TABLE punkte RENAME TO " to ";"                                                                   \
    "UPDATE gpkg_contents SET table_name = '" to "', identifier = '" to "' WHERE table_name = 'punkte';"     \
    "UPDATE gpkg_geometry_columns SET table_name = '" to "' WHERE table_name = 'punkte';"                    \
    "UPDATE gpkg_extensions SET table_name = '" to "' WHERE table_name = 'punkte';"                          \
    "UPDATE gpkg_ogr_contents SET table_name = '" to "' WHERE table_name = 'punkte';"

const CountCase kCounts[] = {
    {"gdal_triggers", "punkte", ""},
    {"renamed_table", "neu", QZ_RENAMED("neu")},
    {"no_count_triggers", "punkte",
     "DROP TRIGGER trigger_insert_feature_count_punkte; DROP TRIGGER trigger_delete_feature_count_punkte;"},
    // The standard's form compares the name as it is: another letter case is another table.
    {"triggers_counting_the_name_in_other_letters", "punkte",
     "DROP TRIGGER trigger_insert_feature_count_punkte; DROP TRIGGER trigger_delete_feature_count_punkte;"
     "CREATE TRIGGER trigger_insert_feature_count_punkte AFTER INSERT ON punkte BEGIN UPDATE "
     "gpkg_ogr_contents SET feature_count = feature_count + 1 WHERE table_name = 'Punkte'; END;"
     "CREATE TRIGGER trigger_delete_feature_count_punkte AFTER DELETE ON punkte BEGIN UPDATE "
     "gpkg_ogr_contents SET feature_count = feature_count - 1 WHERE table_name = 'Punkte'; END;"},
    {"triggers_in_the_standards_form_under_other_names", "punkte",
     "DROP TRIGGER trigger_insert_feature_count_punkte; DROP TRIGGER trigger_delete_feature_count_punkte;"
     "CREATE TRIGGER zaehle_neue AFTER INSERT ON punkte BEGIN UPDATE "
     "gpkg_ogr_contents SET feature_count = feature_count + 1 WHERE table_name = 'punkte'; END;"
     "CREATE TRIGGER zaehle_geloeschte AFTER DELETE ON punkte BEGIN UPDATE "
     "gpkg_ogr_contents SET feature_count = feature_count - 1 WHERE lower(table_name) = lower('PUNKTE'); "
     "END;"},
};

class GPCountTriggersTest : public test::GPRecordsetFixture, public ::testing::WithParamInterface<CountCase> {
protected:
    std::string Kept(const std::string& table) const {
        return Sql("SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = '" + table + "'");
    }
    std::string Counted(const std::string& table) const { return Sql("SELECT count(*) FROM " + table); }
};

// The catalogue's count stays the table's rows through inserts and deletes, one by one and
// in the client's transaction: counted by the file's triggers where they count this table,
// else by the data server, never by both.
TEST_P(GPCountTriggersTest, TheCountStaysTheRows) {
    const CountCase& c = GetParam();
    gpkg_ = folder_.Dir() + "count.gpkg";
    folder_.AddLayer(gpkg_, "punkte", "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n\"POINT (5 6)\",c\n");
    const test::CommandResult made = SqlResult(c.sql);
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string table = c.table;
    ASSERT_EQ(Kept(table), "3\n");
    {
        ComPtr<TGeoPackage> db = Open();
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM " + table);
        rs->AddNew();
        Field(*rs, "name").SetValue(Variant::FromString("d"));
        rs->Update();
        EXPECT_EQ(Kept(table), "4\n");
        MoveTo(*rs, 1);
        rs->Delete();
        EXPECT_EQ(Kept(table), "3\n");
        db->BeginTrans();
        for (const char* name : {"e", "f"}) {
            rs->AddNew();
            Field(*rs, "name").SetValue(Variant::FromString(name));
            rs->Update();
        }
        MoveTo(*rs, 2);
        rs->Delete();
        db->CommitTrans();
    }
    EXPECT_EQ(Counted(table), "4\n");
    EXPECT_EQ(Kept(table), "4\n");
    const test::CommandResult gdal = test::RunCommand("ogrinfo -so " + test::ShellQuote(gpkg_) + " " + table);
    EXPECT_THAT(gdal.output, HasSubstr("Feature Count: 4\n"));
}

INSTANTIATE_TEST_SUITE_P(Triggers, GPCountTriggersTest, ::testing::ValuesIn(kCounts),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
