// GeoPackages as GDAL and other tools write them, beyond the one INTEGER PRIMARY KEY per
// feature table: keys of several columns or of another type, no key, views registered as
// classes, values of another type than their column's, names longer than a hundred
// characters. Every column reads; a class without an integer key of its own is read only,
// named by its row id; a value that cannot be read fails for its field alone.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/settings/ServerSettings.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/geom/GeometryUtilities.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::HasSubstr;

// Besides ogr2ogr's layer "points" (fid INTEGER PRIMARY KEY), tables and views as other
// writers leave them, each listed in gpkg_contents.
constexpr const char* kForeignClasses = R"sql(
CREATE TABLE comp (a INTEGER, b TEXT, v TEXT, geom POINT, PRIMARY KEY (a, b));
INSERT INTO comp SELECT 1, 'x', 'first', geom FROM points WHERE fid = 1;
INSERT INTO comp SELECT 1, 'y', 'second', geom FROM points WHERE fid = 2;
CREATE TABLE textkey (code TEXT PRIMARY KEY, v REAL);
INSERT INTO textkey VALUES ('K1', 1.5), ('K2', 2.5);
CREATE TABLE nokey (name TEXT, n INTEGER);
INSERT INTO nokey VALUES ('p', 1), ('q', 2);
CREATE TABLE bigkey (k BIGINT PRIMARY KEY, name TEXT);
INSERT INTO bigkey VALUES (10, 'a'), (20, 'b');
CREATE TABLE colnames (rowid TEXT, _rowid_ TEXT, name TEXT);
INSERT INTO colnames VALUES ('r', 'u', 'n');
CREATE TABLE norowid (code TEXT PRIMARY KEY, v REAL) WITHOUT ROWID;
INSERT INTO norowid VALUES ('A', 1), ('B', 2);
CREATE VIEW keyview AS SELECT fid, name, geom FROM points WHERE height > 10;
CREATE VIEW plainview AS SELECT name, geom FROM points;
CREATE VIEW keylaterview AS SELECT name, fid, geom FROM points;
INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES
  ('comp', 'features', 'comp', 31256), ('keyview', 'features', 'keyview', 31256),
  ('plainview', 'features', 'plainview', 31256), ('keylaterview', 'features', 'keylaterview', 31256);
INSERT INTO gpkg_geometry_columns VALUES ('comp', 'geom', 'POINT', 31256, 0, 0),
  ('keyview', 'geom', 'POINT', 31256, 0, 0), ('plainview', 'geom', 'POINT', 31256, 0, 0),
  ('keylaterview', 'geom', 'POINT', 31256, 0, 0);
INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('textkey', 'attributes', 'textkey'),
  ('nokey', 'attributes', 'nokey'), ('bigkey', 'attributes', 'bigkey'), ('colnames', 'attributes', 'colnames'),
  ('norowid', 'attributes', 'norowid');
CREATE TABLE bad (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, b BOOLEAN, i INTEGER, r REAL, d DATE);
INSERT INTO bad (b, i, r, d) VALUES (1, 5, 1.5, '2024-01-02'), ('yes', 'x', 'y', 'nodate'),
  ('TRUE', 1.5, x'01', '1999-12-31'), (0, 7, '', NULL);
INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('bad', 'attributes', 'bad');
)sql";

class GPForeignFilesTest : public test::GPRecordsetFixture {
protected:
    GPForeignFilesTest() : GPRecordsetFixture(AccessServer::RegisteredBeforeOpen) {}

    void SetUp() override {
        gpkg_ = folder_.Dir() + "foreign.gpkg";
        folder_.AddLayer(
            gpkg_, "points",
            "WKT,name,height\n\"POINT (1 2)\",a,10\n\"POINT (3 4)\",b,20\n\"POINT (5 6)\",c,30\n",
            "EPSG:31256", "-nlt POINT -lco GEOMETRY_NAME=geom -oo AUTODETECT_TYPE=YES");
        Sql(kForeignClasses);
    }
    void TearDown() override { ServerSettings() = TServerSettings{}; }

    // The classes these tests build must all be made: a statement the shell refuses fails the test.
    std::string Sql(const std::string& statement) const {
        const test::CommandResult r = SqlResult(statement);
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
};

std::string Names(TGFieldsQZ& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.Count(); ++i) out += (i ? "," : "") + fields.At(i)->Name();
    return out;
}

int32_t AttributesOf(TGFieldQZ& field) {
    LONG attributes = 0;
    ole::OleCheck(field.get_Attributes(&attributes));
    return attributes;
}

std::string SourceTableOf(TGFieldQZ& field) {
    ole::Bstr table;
    ole::OleCheck(field.get_SourceTable(table.out()));
    return table.utf8();
}

// The values of the current row as text, a geometry by its size.
std::string RowText(TGRecordSetGP& rs) {
    std::string out;
    for (std::size_t i = 0; i < rs.Fields()->Count(); ++i) {
        const Variant v = rs.Fields()->At(i)->GetValue();
        Variant text;
        if (v.vt == (VT_ARRAY | VT_UI1))
            out += "blob;";
        else
            out += (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)) ? ole::Utf8FromBstr(text.bstrVal)
                                                                        : "?") +
                   ";";
    }
    return out;
}

// The description a failed GDO call left.
std::string ErrorOf(HRESULT hr) {
    if (SUCCEEDED(hr)) return "(succeeded)";
    ole::ErrorText text;
    return ole::TakeErrorText(text) ? text.description : "(no error info)";
}

// ---- keys -------------------------------------------------------------------

struct KeyCase {
    const char* name;
    const char* table;
    const char* key;    // the primary index's field; "" without one
    const char* fields; // the class's fields in order, the row id first when it is the key
    int records;
    const char* refusal; // what edits are refused with; "" when the class takes them
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class GPForeignKeysTest : public GPForeignFilesTest, public ::testing::WithParamInterface<KeyCase> {};

// Every column is a field, the key names each row for a bookmark that finds it again, and a
// class without an integer key of its own refuses edits with the reason, also opened writable.
TEST_P(GPForeignKeysTest, EveryColumnReadsAndOnlyAnIntegerKeyTakesEdits) {
    const KeyCase& c = GetParam();
    ComPtr<TGeoPackage> db = Open(false);
    ComPtr<TGTableDefQZ> def = db->TableDefs().Find(c.table);
    ASSERT_TRUE(def);
    EXPECT_EQ(Names(*def->Fields()), c.fields);
    std::string key;
    for (std::size_t i = 0; i < def->Indexes()->Count(); ++i)
        if (def->Indexes()->At(i)->Primary()) key = Names(*def->Indexes()->At(i)->Fields());
    EXPECT_EQ(key, c.key);
    // Only the key is auto-increment: no column of a key of several columns passes for it.
    for (std::size_t i = 0; i < def->Fields()->Count(); ++i) {
        TGFieldQZ& f = *def->Fields()->At(i);
        EXPECT_EQ(gdo::IsAutoIncrAttribute(AttributesOf(f)), f.Name() == c.key) << f.Name();
    }

    ComPtr<TGRecordSetGP> rs = OpenRs(*db, std::string("SELECT * FROM ") + c.table);
    EXPECT_EQ(Names(*rs->Fields()), c.fields);
    std::vector<Variant> bookmarks;
    std::vector<std::string> rows;
    for (rs->MoveFirst(); !rs->Get_EOF(); rs->MoveNext()) {
        rows.push_back(RowText(*rs));
        if (*c.key) bookmarks.push_back(rs->Get_Bookmark());
    }
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.records));
    // A bookmark finds its row again, the first one after the last.
    if (bookmarks.size() > 1) {
        rs->Set_Bookmark(bookmarks[1]);
        EXPECT_EQ(RowText(*rs), rows[1]);
        rs->Set_Bookmark(bookmarks[0]);
        EXPECT_EQ(RowText(*rs), rows[0]);
    }

    VARIANT_BOOL updatable = VARIANT_TRUE;
    ASSERT_EQ(rs->get_Updatable(&updatable), S_OK);
    if (!*c.refusal) {
        EXPECT_EQ(updatable, VARIANT_TRUE);
        return;
    }
    EXPECT_EQ(updatable, VARIANT_FALSE);
    rs->MoveFirst();
    EXPECT_EQ(ErrorOf(rs->raw_Edit()), c.refusal);
    EXPECT_EQ(ErrorOf(rs->raw_AddNew()), c.refusal);
    EXPECT_EQ(ErrorOf(rs->raw_Delete()), c.refusal);
    // A value set is kept as the edit error, which the next Update reports.
    rs->Fields()->At(rs->Fields()->Count() - 1)->SetValue(Variant::FromString("z"));
    EXPECT_EQ(rs->LastEditError(), c.refusal);
    EXPECT_EQ(ErrorOf(rs->raw_Update()), c.refusal);
}

const KeyCase kKeys[] = {
    {"integer_key", "points", "fid", "fid,geom,name,height", 3, ""},
    {"composite_key", "comp", "rowid", "rowid,a,b,v,geom", 2,
     "Eine Tabelle ohne ganzzahligen Primärschlüssel kann nur gelesen werden: comp"},
    {"text_key", "textkey", "rowid", "rowid,code,v", 2,
     "Eine Tabelle ohne ganzzahligen Primärschlüssel kann nur gelesen werden: textkey"},
    {"no_key", "nokey", "rowid", "rowid,name,n", 2,
     "Eine Tabelle ohne ganzzahligen Primärschlüssel kann nur gelesen werden: nokey"},
    // SQLite makes only a column declared INTEGER the row id: a BIGINT key is a column of values.
    {"bigint_key", "bigkey", "rowid", "rowid,k,name", 2,
     "Eine Tabelle ohne ganzzahligen Primärschlüssel kann nur gelesen werden: bigkey"},
    {"row_id_names_taken_by_columns", "colnames", "oid", "oid,rowid,_rowid_,name", 1,
     "Eine Tabelle ohne ganzzahligen Primärschlüssel kann nur gelesen werden: colnames"},
    {"without_rowid", "norowid", "", "code,v", 2,
     "Eine Tabelle ohne ganzzahligen Primärschlüssel kann nur gelesen werden: norowid"},
    {"view_showing_its_key_first", "keyview", "fid", "fid,name,geom", 2,
     "Eine Sicht kann nur gelesen werden: keyview"},
    {"view_without_key", "plainview", "", "name,geom", 3, "Eine Sicht kann nur gelesen werden: plainview"},
    {"view_showing_its_key_later", "keylaterview", "", "name,fid,geom", 3,
     "Eine Sicht kann nur gelesen werden: keylaterview"},
};

INSTANTIATE_TEST_SUITE_P(Classes, GPForeignKeysTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& p) {
                             return std::string(p.param.name);
                         });

// A client asking for the key of a class without one hears so; the schema refuses an R-tree
// over row ids, which SQLite may renumber.
TEST_F(GPForeignFilesTest, AClassWithoutAKeyColumnGetsNoGeometryIndexAndNoKeyForAView) {
    ComPtr<TGeoPackage> db = Open(false);
    EXPECT_EQ(db->GetPrimKeyFieldName("nokey"), "ROWID");
    EXPECT_EQ(db->GetPrimKeyFieldName("keyview"), "FID");
    try {
        db->GetPrimKeyFieldName("plainview");
        ADD_FAILURE() << "a key for a view without one";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Kein Primärschlüssel!");
    }
    ComPtr<TGTableDefQZ> def = db->TableDefs().Find("nokey");
    ASSERT_TRUE(def);
    ComPtr<gdo::GField> field;
    ASSERT_EQ(def->raw_CreateField(Variant::FromString("Lage"),
                                   Variant::FromI4(gdo::GdoType::SpatialGeometry), Variant(), field.out()),
              S_OK);
    ASSERT_EQ(field->put_SubType(GDOGeometryType::Point), S_OK);
    const HRESULT hr =
        dynamic_cast<TGFieldQZ*>(field.get())
            ->put_CoordSystemGUID(Variant::FromString(SucheCSCode(db->CSArray(), 31256).c_str()));
    EXPECT_EQ(ErrorOf(hr), "Kein Primärschlüssel!");
    db->Close();
    EXPECT_EQ(Sql("SELECT count(*) FROM gpkg_geometry_columns WHERE table_name = 'nokey'"), "0\n");
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM pragma_table_info('nokey')"), "name,n\n");
}

// ---- values -------------------------------------------------------------------

struct ValueCase {
    const char* name;
    int row; // 1-based, in key order
    const char* field;
    const char* value; // as text; empty for Null
    const char* error; // the field's failure; "" when it reads
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class GPForeignValuesTest : public GPForeignFilesTest, public ::testing::WithParamInterface<ValueCase> {};

std::string Shown(const Variant& v) {
    switch (v.vt) {
    case VT_NULL: return "";
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_R8: return "R8 " + std::to_string(v.dblVal);
    case VT_DATE: return "DATE " + std::to_string(v.date);
    case VT_I4: return "I4 " + std::to_string(v.lVal);
    case VT_I8: return "I8 " + std::to_string(v.llVal);
    default: return "VT " + std::to_string(v.vt);
    }
}

// A stored value that is no value of its field's type fails for that field and that row
// only, saying which value and column; no text passes for 0, a real in an INTEGER column
// is not rounded.
TEST_P(GPForeignValuesTest, AValueThatIsNoneOfItsTypeFailsForItsFieldOnly) {
    const ValueCase& c = GetParam();
    ComPtr<TGeoPackage> db = Open(true);
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "bad");
    rs->MoveFirst();
    for (int i = 1; i < c.row; ++i) rs->MoveNext();
    ASSERT_FALSE(rs->Get_EOF());
    TGFieldQZ& field = Field(*rs, c.field);
    Variant value;
    const HRESULT hr = field.get_Value(&value);
    if (*c.error) {
        EXPECT_EQ(ErrorOf(hr), c.error);
    } else {
        ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
        EXPECT_EQ(Shown(value), c.value);
    }
    // The row's other fields, and the rows after it, read on.
    EXPECT_EQ(Shown(Field(*rs, "fid").GetValue()), "I8 " + std::to_string(c.row));
    rs->MoveNext();
    if (!rs->Get_EOF()) {
        EXPECT_EQ(Shown(Field(*rs, "fid").GetValue()), "I8 " + std::to_string(c.row + 1));
    }
}

const ValueCase kValues[] = {
    {"boolean_yes", 2, "b", "", "Der Wert 'yes' in Spalte b ist kein Wahrheitswert"},
    {"boolean_true_text", 3, "b", "true", ""},
    {"boolean_zero", 4, "b", "false", ""},
    {"integer_x", 2, "i", "", "Der Wert 'x' in Spalte i ist keine Zahl"},
    {"integer_holding_a_real", 3, "i", "R8 1.500000", ""},
    {"integer", 1, "i", "I8 5", ""},
    {"real_y", 2, "r", "", "Der Wert 'y' in Spalte r ist keine Zahl"},
    {"real_bytes", 3, "r", "", "Der Binärwert (1 Bytes) in Spalte r ist keine Zahl"},
    {"real_empty_text", 4, "r", "", "Der Wert '' in Spalte r ist keine Zahl"},
    {"real", 1, "r", "R8 1.500000", ""},
    {"date_text", 2, "d", "", "Der Wert 'nodate' in Spalte d ist kein Datum"},
    {"date", 1, "d", "DATE 45293.000000", ""},
    {"date_null", 4, "d", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Values, GPForeignValuesTest, ::testing::ValuesIn(kValues),
                         [](const ::testing::TestParamInfo<ValueCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- names ------------------------------------------------------------------------

// Table and column names past a hundred characters stay whole: two long names that begin
// alike keep their own geometry and key, a side column beyond thirty characters is found.
TEST_F(GPForeignFilesTest, LongNamesKeepTheirGeometryKeyAndSideColumns) {
    const std::string stem(110, 'f');
    const std::string geometry = std::string(40, 'g');
    for (const char* end : {"_one", "_two"})
        folder_.AddLayer(gpkg_, stem + end, "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n", "EPSG:31256",
                         "-nlt POINT -lco GEOMETRY_NAME=" + geometry + end);
    Sql("ALTER TABLE " + stem + "_two ADD " + geometry + "_two_TEXT TEXT");
    ComPtr<TGeoPackage> db = Open(true);
    for (const char* end : {"_one", "_two"}) {
        const std::string table = stem + end;
        SCOPED_TRACE(end);
        EXPECT_EQ(db->GetPrimGeomFieldName(table), geometry + end);
        EXPECT_EQ(db->GetPrimKeyFieldName(table), "FID");
        ComPtr<TGTableDefQZ> def = db->TableDefs().Find(table);
        ASSERT_TRUE(def);
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM " + table);
        const int32_t g = rs->Fields()->IndexOfName(geometry + end);
        ASSERT_GE(g, 0);
        TGFieldQZ& field = *rs->Fields()->At(static_cast<std::size_t>(g));
        EXPECT_EQ(SourceTableOf(field), table);
        EXPECT_TRUE(gdo::IsAutoIncrAttribute(AttributesOf(Field(*rs, "fid"))));
        rs->MoveFirst();
        EXPECT_EQ(Variant(field.GetValue()).vt, VT_ARRAY | VT_UI1);
    }
    TGeomProp props;
    ASSERT_TRUE(db->GetGeomProp(stem + "_two", geometry + "_two", props));
    EXPECT_EQ(props.Text, geometry + "_two_TEXT");
    EXPECT_EQ(props.GeomTyp, GDOGeometryType::GraphicsText);
}

// A class GeoMedia's metadata tables cannot list (a name of more than 255 characters) is left
// out with a warning; the file's other classes are served.
TEST_F(GPForeignFilesTest, AClassTheMetadataCannotHoldIsLeftOutWithAWarning) {
    const std::string name(300, 'x');
    folder_.AddLayer(gpkg_, name, "WKT,name\n\"POINT (1 2)\",a\n", "EPSG:31256", "-nlt POINT");
    ComPtr<TGeoPackage> db = Open(true);
    EXPECT_TRUE(db->TableDefs().Find("points"));
    EXPECT_FALSE(db->TableDefs().Find(name));
    ASSERT_EQ(db->Errors().Count(), 1u);
    ole::Bstr description;
    ole::OleCheck(db->Errors().At(0)->get_Description(description.out()));
    EXPECT_THAT(description.utf8(),
                HasSubstr("Klasse \"" + name + "\" in gpkg_contents wird nicht angeboten: "));
}

} // namespace
} // namespace qz
