// GetRows over a GeoPackage hands over, cell by cell, what each field's Value answers on the
// same row: for every kind of column ogr2ogr writes (and one it adds), for the values the
// back end converts, and for a row of nulls, whether the recordset reads its rows where the
// store holds them or keeps them itself. A value no field can read fails GetRows as it fails
// Value.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "platform/dac/Query.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

// A cell as text that tells every difference apart: its type, and its value exactly (a
// double by its bits' decimal form, text as UTF-8, bytes in hex).
std::string Exact(const VARIANT& v) {
    char number[64];
    switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_UI1: return "UI1:" + std::to_string(v.bVal);
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_I8: return "I8:" + std::to_string(v.llVal);
    case VT_R8: std::snprintf(number, sizeof number, "R8:%.17g", v.dblVal); return number;
    case VT_DATE: std::snprintf(number, sizeof number, "DATE:%.17g", v.date); return number;
    case VT_BSTR: return "BSTR:" + ole::Utf8FromBstr(v.bstrVal);
    case VT_ARRAY | VT_UI1: {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(v.parray, 1, &lo);
        SafeArrayGetUBound(v.parray, 1, &hi);
        std::string out = "BYTES:";
        for (LONG i = lo; i <= hi; ++i) {
            unsigned char b = 0;
            SafeArrayGetElement(v.parray, &i, &b);
            std::snprintf(number, sizeof number, "%02X", b);
            out += number;
        }
        return out;
    }
    default: return "VT:" + std::to_string(v.vt);
    }
}

struct ColumnCase {
    const char* name;
    const char* column;
    const char* firstRow; // the cell of the row that holds a value in every column
};

void PrintTo(const ColumnCase& c, std::ostream* os) {
    *os << c.name;
}

// Row 1 holds a value in every column, row 2 none (but its key), row 3 other values.
const ColumnCase kColumns[] = {
    {"key", "fid", "I8:1"},
    {"integer", "i", "I4:7"},
    {"integer64", "big", "I8:5000000000"},
    {"real", "r", "R8:2.5"},
    {"text_non_ascii", "t", "BSTR:Grüße Ωmega 😀"},
    {"date", "d", "DATE:44259"},
    {"datetime", "dt", "DATE:44259.212581018517"},
    {"boolean", "flag", "BOOL:-1"},
    {"bytes_in_text_column", "bin", "BSTR:Ωb"},
    {"geometry", "geom", nullptr}, // a geometry blob, checked by its type
    // Values the back end converts: beyond 32 bits in a 32-bit column, a real where an
    // integer is declared.
    {"integer_beyond_32_bits", "wide", "I8:3000000000"},
    {"real_in_integer_column", "mixed", "R8:2.5"},
};

struct Source {
    const char* name;
    const char* sql;
    bool streamed; // read where the store holds the rows, not kept by the recordset
};

const Source kSources[] = {
    {"rows_read_in_place", "SELECT * FROM t", true},
    // The key named twice names no row alone: the recordset keeps the rows it read.
    {"rows_kept", "SELECT *, fid AS fid FROM t", false},
};

class GPGetRowsTest : public ::testing::TestWithParam<ColumnCase> {
protected:
    static void SetUpTestSuite() {
        folder_ = new test::GPFolder;
        gpkg_ = folder_->Dir() + "cells.gpkg";
        // GDAL takes the columns' types from the file beside the CSV, which AddLayer writes as
        // the folder's first layer.
        std::ofstream(folder_->Dir() + "layer1.csvt")
            << "\"WKT\",\"Integer\",\"Integer64\",\"Real\",\"String\",\"Date\",\"DateTime\",\"Integer("
               "Boolean)\"\n";
        folder_->AddLayer(gpkg_, "t",
                          "WKT,i,big,r,t,d,dt,flag\n"
                          "\"POINT (1 2)\",7,5000000000,2.5,Grüße Ωmega 😀,2021-03-04,2021-03-04 05:06:07,1\n"
                          ",,,,,,,\n"
                          "\"POINT (3 4)\",-3,-5000000000,-0.125,plain,1999-12-31,1999-12-31 23:59:59,0\n",
                          "EPSG:31256", "-nlt POINT -lco GEOMETRY_NAME=geom -oo EMPTY_STRING_AS_NULL=YES");
        for (const char* sql :
             {"ALTER TABLE t ADD COLUMN bin TEXT", "ALTER TABLE t ADD COLUMN wide MEDIUMINT",
              "ALTER TABLE t ADD COLUMN mixed INTEGER",
              "UPDATE t SET bin = X'CEA962', wide = 3000000000, mixed = 2.5 WHERE fid = 1",
              "UPDATE t SET bin = X'', wide = 5, mixed = 4 WHERE fid = 3"}) {
            const test::CommandResult r =
                test::RunCommand("ogrinfo -q " + test::ShellQuote(gpkg_) + " -sql " + test::ShellQuote(sql));
            ASSERT_EQ(r.status, 0) << sql << ": " << r.output;
        }
    }
    static void TearDownTestSuite() { delete folder_; }

    static ComPtr<TGeoPackage> OpenStore() {
        ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(true), Variant(), Variant());
        return db;
    }
    static ComPtr<TGRecordSetGP> OpenRs(TGeoPackage& db, const Source& source) {
        ComPtr<gdo::GRecordset> rs =
            db.OpenRecordset(source.sql, Variant(), Variant(), Variant(), Variant(), Variant());
        return ComPtr<TGRecordSetGP>(dynamic_cast<TGRecordSetGP*>(rs.get()));
    }

    static test::GPFolder* folder_;
    static std::string gpkg_;
};

test::GPFolder* GPGetRowsTest::folder_ = nullptr;
std::string GPGetRowsTest::gpkg_;

TEST_P(GPGetRowsTest, CellsAreWhatTheFieldReadsOnEachRow) {
    const ColumnCase& c = GetParam();
    ComPtr<TGeoPackage> db = OpenStore();
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        ComPtr<TGRecordSetGP> byRows = OpenRs(*db, source);
        ASSERT_TRUE(byRows);
        ASSERT_EQ(byRows->Query()->Streamed(), source.streamed);
        const int32_t field = byRows->Fields()->IndexOfName(c.column);
        ASSERT_GE(field, 0);
        Variant rows;
        ASSERT_EQ(byRows->raw_GetRows(Variant::FromI4(10), &rows), S_OK);
        LONG last = -1;
        SafeArrayGetUBound(rows.parray, 2, &last);
        ASSERT_EQ(last, 2);
        EXPECT_TRUE(byRows->Get_EOF());

        ComPtr<TGRecordSetGP> byValue = OpenRs(*db, source);
        TGFieldQZ& value = *byValue->Fields()->At(static_cast<std::size_t>(field));
        for (LONG row = 0; row <= last; ++row, byValue->MoveNext()) {
            const LONG at[2] = {field, row};
            Variant cell;
            ASSERT_EQ(SafeArrayGetElement(rows.parray, at, &cell), S_OK);
            Variant expected;
            ASSERT_EQ(value.get_Value(&expected), S_OK);
            EXPECT_EQ(Exact(cell), Exact(expected)) << "row " << row + 1;
        }
        const LONG first[2] = {field, 0}, nulls[2] = {field, 1};
        Variant cell;
        ASSERT_EQ(SafeArrayGetElement(rows.parray, first, &cell), S_OK);
        if (c.firstRow)
            EXPECT_EQ(Exact(cell), c.firstRow);
        else
            EXPECT_EQ(cell.vt, VT_ARRAY | VT_UI1);
        // The array's copy goes into a Variant of its own: what the cell held is not freed.
        Variant nullCell;
        ASSERT_EQ(SafeArrayGetElement(rows.parray, nulls, &nullCell), S_OK);
        EXPECT_EQ(Exact(nullCell), c.column == std::string("fid") ? "I8:2" : "NULL");
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, GPGetRowsTest, ::testing::ValuesIn(kColumns),
                         [](const ::testing::TestParamInfo<ColumnCase>& p) {
                             return std::string(p.param.name);
                         });

// With no rows to give (at the end, or a count that is not positive) GetRows fails as an
// array of no rows and leaves the cursor where it stood, whichever way the rows are read.
class GPGetRowsNoRowsTest : public GPGetRowsTest {};

TEST_F(GPGetRowsNoRowsTest, FailsAsAnArrayOfNoRowsAndLeavesTheCursor) {
    ComPtr<TGeoPackage> db = OpenStore();
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, source);
        ASSERT_TRUE(rs);
        const auto noRows = [&](const Variant& asked) {
            Variant rows;
            EXPECT_TRUE(FAILED(rs->raw_GetRows(asked, &rows)));
            ole::ErrorText error;
            EXPECT_TRUE(ole::TakeErrorText(error));
            EXPECT_EQ(error.description, "Fehler beim Erzeugen SafeArray für Rows 0");
            EXPECT_EQ(rows.vt, VT_EMPTY);
        };
        noRows(Variant::FromI4(0));
        noRows(Variant::FromI4(-2));
        Variant rows;
        ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(1), &rows), S_OK);
        const LONG first[2] = {rs->Fields()->IndexOfName("fid"), 0};
        Variant key;
        ASSERT_EQ(SafeArrayGetElement(rows.parray, first, &key), S_OK);
        EXPECT_EQ(Exact(key), "I8:1") << "the cursor stayed on the first row";
        rows = Variant();
        ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(10), &rows), S_OK);
        ASSERT_TRUE(rs->Get_EOF());
        noRows(Variant::FromI4(10));
    }
}

// A text where a number is declared is no value of the field: GetRows fails with what Value
// says of it, whichever way the recordset reads its rows.
TEST(GPGetRowsErrorTest, AnUnreadableCellFailsAsItsFieldsValue) {
    test::GPFolder folder;
    const std::string gpkg = folder.Dir() + "unreadable.gpkg";
    folder.AddLayer(gpkg, "t", "n,name\n1,a\n2,b\n", "", "-oo AUTODETECT_TYPE=YES");
    const test::CommandResult r = test::RunCommand("ogrinfo -q " + test::ShellQuote(gpkg) + " -sql " +
                                                   test::ShellQuote("UPDATE t SET n = 'many' WHERE fid = 2"));
    ASSERT_EQ(r.status, 0) << r.output;
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg, Variant(), Variant::FromBool(true), Variant(), Variant());
    for (const char* sql : {"SELECT * FROM t", "SELECT * FROM (SELECT * FROM t)"}) {
        SCOPED_TRACE(sql);
        ComPtr<gdo::GRecordset> rs =
            db->OpenRecordset(sql, Variant(), Variant(), Variant(), Variant(), Variant());
        auto* gp = dynamic_cast<TGRecordSetGP*>(rs.get());
        ASSERT_NE(gp, nullptr);
        ASSERT_EQ(rs->raw_MoveNext(), S_OK);
        Variant value;
        ASSERT_TRUE(FAILED(
            gp->Fields()->At(static_cast<std::size_t>(gp->Fields()->IndexOfName("n")))->get_Value(&value)));
        ole::ErrorText byValue;
        ASSERT_TRUE(ole::TakeErrorText(byValue));
        EXPECT_NE(byValue.description.find("many"), std::string::npos) << byValue.description;

        ComPtr<gdo::GRecordset> again =
            db->OpenRecordset(sql, Variant(), Variant(), Variant(), Variant(), Variant());
        Variant rows;
        ASSERT_TRUE(FAILED(again->raw_GetRows(Variant::FromI4(10), &rows)));
        ole::ErrorText byRows;
        ASSERT_TRUE(ole::TakeErrorText(byRows));
        EXPECT_EQ(byRows.description, byValue.description);
        EXPECT_EQ(rows.vt, VT_EMPTY);
    }
}

} // namespace
} // namespace qz
