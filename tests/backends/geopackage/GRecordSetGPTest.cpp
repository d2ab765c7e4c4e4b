// The GeoPackage recordset and its fields on files ogr2ogr wrote: every record read
// against GDAL's CSV of the same layer, geometries written back and read again by GDAL,
// inserts and deletes with their modification-log rows, bookmarks by key, and the bbox
// filter against GDAL's spatial filter.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GFieldGPGeom.h"
#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/recordsets/GRecordSetQZ.h"
#include "core/settings/ServerSettings.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

struct LayerCase {
    const char* name;
    const char* csv;
    const char* ogrOptions;
    // GDAL's CSV after the write-back where it differs from before.
    const char* afterWriteBack = nullptr;
};

void PrintTo(const LayerCase& c, std::ostream* os) {
    *os << c.name;
}

// Rings as the standard orders them (exterior counter-clockwise, holes clockwise): the
// writer stores them so. No commas inside attribute values: the CSV of GDAL is split by plain commas after
// the WKT.
const LayerCase kLayers[] = {
    {"polygons_with_holes",
     "WKT,name,area,n\n"
     "\"POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,3 3,3 2,2 2))\",north,100.5,3\n"
     "\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",,100,\n"
     ",nogeom,1.25,7\n",
     "-nlt POLYGON -oo AUTODETECT_TYPE=YES"},
    {"lines", "WKT,name\n\"LINESTRING(0 0,5 5,10 0)\",a\n\"LINESTRING(1 1,2 2)\",b\n",
     "-nlt LINESTRING -oo AUTODETECT_TYPE=YES"},
    {"points_z", "WKT,code\n\"POINT Z (1 2 3)\",7\n\"POINT Z (4 5 6)\",8\n",
     "-nlt POINTZ -oo AUTODETECT_TYPE=YES"},
    // A GeoMedia blob carries no measure, but a value written back with the shape it was read
    // with gets its M back.
    {"points_m", "WKT,code\n\"POINT M (1 2 4)\",1\n", "-nlt POINTM -oo AUTODETECT_TYPE=YES"},
    {"multipolygons",
     "WKT,name\n\"POLYGON((0 0,1 0,1 1,0 0))\",single\n"
     "\"MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))\",two\n",
     "-nlt MULTIPOLYGON -oo AUTODETECT_TYPE=YES"},
    // Heights and measures of every kind of geometry survive a value read and written back.
    {"points_zm", "WKT,code\n\"POINT ZM (1 2 3 4)\",1\n", "-nlt POINTZM -oo AUTODETECT_TYPE=YES"},
    {"lines_z", "WKT,code\n\"LINESTRING Z (1 2 3,5 6 7,9 0 -1.5)\",1\n",
     "-nlt LINESTRINGZ -oo AUTODETECT_TYPE=YES"},
    {"lines_m", "WKT,code\n\"LINESTRING M (1 2 3,5 6 7)\",1\n", "-nlt LINESTRINGM -oo AUTODETECT_TYPE=YES"},
    {"lines_zm", "WKT,code\n\"LINESTRING ZM (1 2 3 4,5 6 7 8)\",1\n",
     "-nlt LINESTRINGZM -oo AUTODETECT_TYPE=YES"},
    {"polygons_z_with_holes",
     "WKT,code\n\"POLYGON Z ((0 0 1,10 0 2,10 10 3,0 10 4,0 0 1),(2 2 5,3 3 6,3 2 7,2 2 5))\",1\n",
     "-nlt POLYGONZ -oo AUTODETECT_TYPE=YES"},
    {"polygons_m", "WKT,code\n\"POLYGON M ((0 0 1,10 0 2,10 10 3,0 0 1))\",1\n",
     "-nlt POLYGONM -oo AUTODETECT_TYPE=YES"},
    {"polygons_zm_with_holes",
     "WKT,code\n\"POLYGON ZM ((0 0 1 9,10 0 2 9,10 10 3 9,0 10 4 9,0 0 1 9),(2 2 5 9,3 3 6 9,3 2 7 9,2 2 5 "
     "9))\",1\n",
     "-nlt POLYGONZM -oo AUTODETECT_TYPE=YES"},
    {"multipoints_z", "WKT,code\n\"MULTIPOINT Z ((1 2 3),(4 5 6))\",1\n",
     "-nlt MULTIPOINTZ -oo AUTODETECT_TYPE=YES"},
    {"multilines_z", "WKT,code\n\"MULTILINESTRING Z ((1 2 3,5 6 7),(0 0 1,1 1 2))\",1\n",
     "-nlt MULTILINESTRINGZ -oo AUTODETECT_TYPE=YES"},
    {"multipolygons_z_with_holes",
     "WKT,code\n\"MULTIPOLYGON Z (((0 0 1,10 0 2,10 10 3,0 10 4,0 0 1),(2 2 5,3 3 6,3 2 7,2 2 5)),((20 0 "
     "1,30 "
     "0 1,30 10 1,20 0 1)))\",1\n",
     "-nlt MULTIPOLYGONZ -oo AUTODETECT_TYPE=YES"},
    {"multilines_zm", "WKT,code\n\"MULTILINESTRING ZM ((1 2 3 4,5 6 7 8))\",1\n",
     "-nlt MULTILINESTRINGZM -oo AUTODETECT_TYPE=YES"},
};

// The WKB of each stored geometry, without the GeoPackage header (whose envelope writers
// may choose), one hex line per row in key order.
std::string WkbPerRow(const std::string& hexLines) {
    std::string out;
    std::istringstream in(hexLines);
    for (std::string line; std::getline(in, line);) {
        if (line.size() >= 8) {
            const int flags = std::stoi(line.substr(6, 2), nullptr, 16);
            static const std::size_t kEnvelopeDoubles[] = {0, 4, 6, 6, 8, 8, 8, 8};
            const std::size_t header = 8 + 8 * kEnvelopeDoubles[(flags >> 1) & 7];
            line = line.substr(std::min(2 * header, line.size()));
        }
        out += line + "\n";
    }
    return out;
}

// One line of GDAL's CSV: the WKT (first, maybe quoted), then the fields.
std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t pos = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t end = line.find('"', 1);
        cells.push_back(line.substr(1, end - 1));
        pos = end + 2;
    } else {
        const std::size_t end = line.find(',');
        cells.push_back(line.substr(0, end));
        pos = end == std::string::npos ? line.size() : end + 1;
    }
    while (pos <= line.size()) {
        const std::size_t end = std::min(line.find(',', pos), line.size());
        std::string cell = line.substr(pos, end - pos);
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
            cell = cell.substr(1, cell.size() - 2);
        cells.push_back(cell);
        pos = end + 1;
    }
    return cells;
}

std::string Text(const Variant& v) {
    if (v.vt == VT_NULL || v.vt == VT_EMPTY) return "";
    if (v.vt == VT_R8 || v.vt == VT_R4) { // not through the locale's decimal comma
        std::ostringstream out;
        out.precision(17);
        out << (v.vt == VT_R8 ? v.dblVal : static_cast<double>(v.fltVal));
        return out.str();
    }
    Variant s;
    if (FAILED(VariantChangeType(&s, &v, 0, VT_BSTR))) return "<?>";
    return ole::Utf8FromBstr(s.bstrVal);
}

bool SameCell(const std::string& ours, const std::string& gdal) {
    if (ours == gdal) return true;
    try {
        std::size_t a = 0, b = 0;
        const double x = std::stod(ours, &a), y = std::stod(gdal, &b);
        return a == ours.size() && b == gdal.size() && x == y;
    } catch (const std::exception&) {
        return false;
    }
}

class GRecordSetGPTest : public test::GPRecordsetFixture {
protected:
    void SetUp() override { gpkg_ = folder_.Dir() + "rs.gpkg"; }
    void TearDown() override { ServerSettings() = TServerSettings{}; }

    std::string Csv(const std::string& layer) {
        const test::CommandResult r =
            test::RunCommand("ogr2ogr -f CSV /vsistdout/ " + test::ShellQuote(gpkg_) + " " +
                             test::ShellQuote(layer) + " -lco GEOMETRY=AS_WKT");
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    // Type|key of every modification-log row, in order.
    std::string LogRows() {
        return Sql("SELECT Type || '|' || KeyValue1 FROM GM_MODIFICATIONLOG ORDER BY rowid");
    }
};

class GRecordSetGPLayerTest : public GRecordSetGPTest, public ::testing::WithParamInterface<LayerCase> {};

// Every record through GDO equals GDAL's reading; each geometry written back unchanged
// leaves GDAL reading the same file, and logs one update per row.
TEST_P(GRecordSetGPLayerTest, RecordsReadAsGDALReadsThemAndWriteBackUnchanged) {
    const LayerCase& c = GetParam();
    folder_.AddLayer(gpkg_, c.name, c.csv, "EPSG:31256", c.ogrOptions);
    const std::string before = Csv(c.name);
    const std::string wkbBefore =
        WkbPerRow(Sql(std::string("SELECT hex(geom) FROM ") + c.name + " ORDER BY fid"));
    std::istringstream lines(before);
    std::string header;
    std::getline(lines, header);
    const std::vector<std::string> names = SplitCsvLine(header);

    ComPtr<TGeoPackage> db = Open();
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, std::string("SELECT * FROM ") + c.name);
    const std::string geom = db->GetPrimGeomFieldName(c.name);
    ASSERT_FALSE(geom.empty());
    int rows = 0;
    std::string expectedLog;
    for (std::string line; std::getline(lines, line); ++rows) {
        ASSERT_FALSE(rs->Get_EOF()) << line;
        const std::vector<std::string> cells = SplitCsvLine(line);
        ASSERT_EQ(cells.size(), names.size()) << line;
        for (std::size_t i = 1; i < names.size(); ++i)
            EXPECT_TRUE(SameCell(Text(Field(*rs, names[i]).GetValue()), cells[i]))
                << names[i] << ": " << Text(Field(*rs, names[i]).GetValue()) << " vs " << cells[i];
        const Variant value = Field(*rs, geom).GetValue();
        if (cells[0].empty()) {
            EXPECT_EQ(value.vt, VT_NULL);
        } else {
            EXPECT_EQ(value.vt, VT_ARRAY | VT_UI1) << cells[0];
            rs->Edit();
            Field(*rs, geom).SetValue(value);
            rs->Update();
            expectedLog += "2|" + Text(Field(*rs, "fid").GetValue()) + "\n";
        }
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->Get_EOF());
    EXPECT_EQ(rs->Get_RecordCount(), rows);
    rs->Close();
    db->Close();
    EXPECT_EQ(Csv(c.name), c.afterWriteBack ? std::string(c.afterWriteBack) : before);
    if (!c.afterWriteBack) {
        EXPECT_EQ(WkbPerRow(Sql(std::string("SELECT hex(geom) FROM ") + c.name + " ORDER BY fid")),
                  wkbBefore);
    }
    EXPECT_EQ(LogRows(), expectedLog);
    EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
}

const char* const kParcels = "WKT,name\n"
                             "\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n"
                             "\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",b\n"
                             "\"POLYGON((40 0,50 0,50 10,40 10,40 0))\",c\n";

int32_t BookmarkKey(const Variant& bookmark) {
    std::string bytes;
    EXPECT_TRUE(ole::VariantToBytes(bookmark, bytes));
    EXPECT_EQ(bytes.size(), 4u);
    int32_t key = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        key = static_cast<int32_t>((static_cast<uint32_t>(key) << 8) | static_cast<uint8_t>(bytes[i]));
    return key;
}

// An edit, an insert and a delete: the file as GDAL reads it, the log rows by type and key,
// LastModified naming the row written and empty after a delete.
TEST_F(GRecordSetGPTest, EditInsertDeleteWriteTheFileAndTheirLogRows) {
    folder_.AddLayer(gpkg_, "parcels", kParcels, "EPSG:31256", "-nlt POLYGON");
    ComPtr<TGeoPackage> db = Open();
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM parcels");
    EXPECT_EQ(rs->Get_LastModified().vt, VT_EMPTY);
    const Variant third = [&] {
        rs->MoveLast();
        return Field(*rs, "geom").GetValue();
    }();
    rs->MoveFirst();
    rs->Edit();
    Field(*rs, "name").SetValue(Variant::FromString("changed"));
    rs->Update();
    EXPECT_EQ(BookmarkKey(rs->Get_LastModified()), 1);

    rs->AddNew();
    Field(*rs, "name").SetValue(Variant::FromString("added"));
    Field(*rs, "geom").SetValue(third);
    rs->Update();
    EXPECT_EQ(BookmarkKey(rs->Get_LastModified()), 4);

    const Variant second = [&] {
        rs->MoveFirst();
        rs->MoveNext();
        return rs->Get_Bookmark();
    }();
    EXPECT_EQ(BookmarkKey(second), 2);
    rs->Set_Bookmark(second);
    rs->Delete();
    EXPECT_EQ(rs->Get_LastModified().vt, VT_EMPTY);
    rs->Close();
    db->Close();

    EXPECT_EQ(LogRows(), "2|1\n1|4\n3|2\n");
    const std::string csv = Csv("parcels");
    EXPECT_THAT(csv, ::testing::HasSubstr("\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",changed\n"));
    EXPECT_THAT(csv, ::testing::HasSubstr("\"POLYGON ((40 0,50 0,50 10,40 10,40 0))\",added\n"));
    EXPECT_THAT(csv, ::testing::Not(::testing::HasSubstr(",b\n")));
    EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
}

// After each write the recordset shows the row as stored (a trigger's change included),
// also when the request's condition leaves it out, and keeps every other row; the log
// names each row written.
TEST_F(GRecordSetGPTest, WrittenRowsShowTheirStoredValues) {
    folder_.AddLayer(gpkg_, "parcels", kParcels, "EPSG:31256", "-nlt POLYGON");
    Sql("CREATE TRIGGER shout AFTER INSERT ON parcels BEGIN UPDATE parcels SET name = upper(name) WHERE fid "
        "= "
        "NEW.fid; END");
    Sql("CREATE TRIGGER stamp AFTER UPDATE OF name ON parcels BEGIN UPDATE parcels SET name = name || '!' "
        "WHERE fid = NEW.fid; END");
    ComPtr<TGeoPackage> db = Open();
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM parcels WHERE name NOT LIKE 'zz%' ORDER BY fid");
    for (const char* name : {"added", "zz", "more"}) {
        rs->AddNew();
        Field(*rs, "name").SetValue(Variant::FromString(name));
        rs->Update();
        // The insert trigger's update sets off the other trigger as well.
        EXPECT_EQ(Text(Field(*rs, "name").GetValue()), rtl::AnsiUpperCase(name) + "!") << name;
    }
    EXPECT_EQ(Text(Field(*rs, "fid").GetValue()), "6");
    rs->MoveFirst();
    rs->Edit();
    Field(*rs, "name").SetValue(Variant::FromString("x"));
    rs->Update();
    EXPECT_EQ(Text(Field(*rs, "name").GetValue()), "x!");
    EXPECT_EQ(Text(Field(*rs, "fid").GetValue()), "1");
    std::string names;
    for (rs->MoveFirst(); !rs->Get_EOF(); rs->MoveNext()) names += Text(Field(*rs, "name").GetValue()) + ",";
    EXPECT_EQ(names, "x!,b,c,ADDED!,ZZ!,MORE!,");
    rs->Close();
    db->Close();
    EXPECT_EQ(LogRows(), "1|4\n1|5\n1|6\n2|1\n");
}

// A layer whose name holds a dot and a blank is read and edited whether it is opened by
// its name or by a statement naming it quoted, as GDO clients do; the log names its rows.
TEST_F(GRecordSetGPTest, ALayerNameWithADotAndABlankReadsAndEdits) {
    const std::string layer = "my.parcels x";
    folder_.AddLayer(gpkg_, layer, kParcels, "EPSG:31256", "-nlt POLYGON");
    ComPtr<TGeoPackage> db = Open();
    ASSERT_EQ(db->GetPrimGeomFieldName(layer), "geom");
    const std::string requests[] = {layer, "SELECT * FROM \"my.parcels x\"",
                                    "SELECT * FROM \"my.parcels x\" WHERE name <> 'zz' ORDER BY fid"};
    for (const std::string& request : requests) {
        SCOPED_TRACE(request);
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, request);
        std::string names;
        for (; !rs->Get_EOF(); rs->MoveNext()) names += Text(Field(*rs, "name").GetValue()) + ",";
        EXPECT_EQ(names, "a,b,c,");
        rs->MoveFirst();
        const Variant square = Field(*rs, "geom").GetValue();
        ASSERT_EQ(square.vt, VT_ARRAY | VT_UI1);
        rs->Edit();
        Field(*rs, "name").SetValue(Variant::FromString("a"));
        Field(*rs, "geom").SetValue(square);
        rs->Update();
        rs->AddNew();
        Field(*rs, "name").SetValue(Variant::FromString("zz"));
        rs->Update();
        EXPECT_EQ(Text(Field(*rs, "name").GetValue()), "zz");
        rs->Delete();
    }
    db->Close();
    EXPECT_EQ(LogRows(), "2|1\n1|4\n3|4\n2|1\n1|5\n3|5\n2|1\n1|6\n3|6\n");
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM \"my.parcels x\""), "a,b,c\n");
    EXPECT_EQ(Sql("SELECT TableName FROM GM_MODIFIEDTABLES"), "my.parcels x\n");
    EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
    const test::CommandResult validated = test::ValidateGpkg(gpkg_);
    EXPECT_EQ(validated.status, 0) << validated.output;
}

// Empty or Null stores NULL; an empty stored geometry reads as the empty polygon's blob.
TEST_F(GRecordSetGPTest, EmptyAndNullGeometriesBothWays) {
    folder_.AddLayer(gpkg_, "parcels", "WKT,name\n\"POLYGON EMPTY\",e\n\"POLYGON((0 0,1 0,1 1,0 0))\",f\n",
                     "EPSG:31256", "-nlt POLYGON");
    ComPtr<TGeoPackage> db = Open();
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM parcels");
    GeometryBlobWriter empty;
    empty.WriteType(BlobGeometryType::Polygon);
    empty.WriteInt32(0);
    std::string read;
    EXPECT_TRUE(ole::VariantToBytes(Field(*rs, "geom").GetValue(), read));
    EXPECT_EQ(read, empty.Bytes());
    rs->MoveNext();
    for (const Variant& nothing : {Variant(), Variant::Null()}) {
        rs->Edit();
        Field(*rs, "geom").SetValue(nothing);
        rs->Update();
        EXPECT_EQ(Field(*rs, "geom").GetValue().vt, VT_NULL);
    }
    rs->Close();
    db->Close();
    EXPECT_EQ(Sql("SELECT fid FROM parcels WHERE geom IS NULL"), "2\n");
}

// Keys beyond 32 bits are refused, never cut; a bookmark of a row that is gone is an error.
TEST_F(GRecordSetGPTest, BookmarksNameRowsByKeyOrFail) {
    folder_.AddLayer(gpkg_, "parcels", kParcels, "EPSG:31256", "-nlt POLYGON");
    ComPtr<TGeoPackage> db = Open();
    db->ExecSQL("INSERT INTO parcels (fid, name) VALUES (5000000000, 'big')");
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM parcels ORDER BY fid");
    const Variant first = rs->Get_Bookmark();
    EXPECT_EQ(BookmarkKey(first), 1);
    rs->MoveLast();
    EXPECT_EQ(Text(Field(*rs, "fid").GetValue()), "5000000000");
    EXPECT_THROW(rs->Get_Bookmark(), Exception);
    rs->Set_Bookmark(first);
    EXPECT_EQ(Text(Field(*rs, "name").GetValue()), "a");
    const std::string missing("\x63\0\0\0", 4); // key 99
    EXPECT_THROW(rs->Set_Bookmark(ole::Variant::FromBytes(missing.data(), missing.size())), Exception);
    EXPECT_THROW(rs->Set_Bookmark(Variant::FromI4(1)), Exception);
    rs->Set_Bookmark(first); // the failed searches left the recordset usable
    EXPECT_EQ(Text(Field(*rs, "name").GetValue()), "a");
}

// The rows of a bbox filter are exactly those GDAL's spatial filter returns: a line whose
// envelope meets the box but which does not is left out; a WHERE of the request is kept and
// the geometry field knows the whole condition.
TEST_F(GRecordSetGPTest, BboxFilterReturnsWhatGDALsSpatialFilterReturns) {
    folder_.AddLayer(gpkg_, "roads",
                     "WKT,name\n"
                     "\"LINESTRING(0 0,100 50)\",diagonal\n"
                     "\"LINESTRING(12 0,12 30)\",crossing\n"
                     "\"LINESTRING(200 200,300 300)\",far\n"
                     "\"LINESTRING(15 25,16 26)\",inside\n"
                     "\"LINESTRING(10 20,10 40)\",edge\n",
                     "EPSG:31256", "-nlt LINESTRING");
    folder_.AddLayer(gpkg_, "boxes", "WKT,id\n\"POLYGON((10 20,20 20,20 40,10 40,10 20))\",1\n", "EPSG:31256",
                     "-nlt POLYGON");
    const test::CommandResult gdal =
        test::RunCommand("ogrinfo -ro -q -spat 10 20 20 40 " + test::ShellQuote(gpkg_) +
                         " roads | grep -o 'name (String) = .*'");
    ComPtr<TGeoPackage> db = Open(true);
    const Variant box = [&] {
        ComPtr<TGRecordSetGP> boxes = OpenRs(*db, "SELECT * FROM boxes");
        return Field(*boxes, "geom").GetValue();
    }();
    struct Request {
        const char* sql;
        std::string expected;
        int32_t op = 3;
    };
    std::string gdalNames;
    std::istringstream lines(gdal.output);
    for (std::string line; std::getline(lines, line);) gdalNames += line.substr(line.rfind(' ') + 1) + ",";
    EXPECT_EQ(gdalNames, "crossing,inside,edge,");
    // A line on the box's edge meets the box but is not within it.
    for (const Request& request :
         {Request{"SELECT * FROM roads ORDER BY fid", gdalNames},
          Request{"SELECT * FROM roads WHERE name <> 'inside' ORDER BY fid", "crossing,edge,"},
          Request{"SELECT * FROM roads ORDER BY fid", "inside,", 1},
          Request{"SELECT * FROM roads ORDER BY fid", "diagonal,crossing,inside,edge,", 2}}) {
        SCOPED_TRACE(request.op);
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, request.sql, Variant::FromI4(request.op), box);
        std::string names;
        for (; !rs->Get_EOF(); rs->MoveNext()) names += Text(Field(*rs, "name").GetValue()) + ",";
        EXPECT_EQ(names, request.expected) << request.sql;
        EXPECT_THAT(Field(*rs, "geom").SQLWhere(), ::testing::StartsWith(" WHERE ")) << request.sql;
    }
}

// A bbox filter leaves the request's names and clauses meaning what they meant: columns named
// as the R-tree's are the table's, a name qualified by the table still names it, an alias or a
// row id in the request is kept, no column is added, and the rows found can be edited.
TEST_F(GRecordSetGPTest, BboxFilterKeepsTheRequestsColumnsNamesAndClauses) {
    folder_.AddLayer(gpkg_, "plots",
                     "WKT,id,minx,name\n"
                     "\"POLYGON((11 21,12 21,12 22,11 21))\",30,-5,inside\n"
                     "\"POLYGON((100 100,101 100,101 101,100 100))\",20,-6,far\n"
                     "\"POLYGON((5 25,15 25,15 26,5 25))\",10,7,across\n"
                     "\"POLYGON((0 0,30 0,30 50,0 0))\",40,8,around\n",
                     "EPSG:31256", "-nlt POLYGON -oo AUTODETECT_TYPE=YES");
    ComPtr<TGeoPackage> db = Open();
    const Variant box = [&] {
        const BlobGeometry rectangle{
            PolygonBody{{{10, 20, 0}, {20, 20, 0}, {20, 40, 0}, {10, 40, 0}, {10, 20, 0}}}};
        const std::string bytes = EncodeGeometryBlob(rectangle);
        return Variant::FromBytes(bytes.data(), bytes.size());
    }();
    const std::size_t columns = OpenRs(*db, "SELECT * FROM plots")->Fields()->Count();
    const struct {
        const char* sql;
        const char* names;
    } requests[] = {
        {"SELECT * FROM \"plots\" ORDER BY name", "across,around,inside,"},
        {"SELECT * FROM plots WHERE plots.minx > 0 ORDER BY plots.id", "across,around,"},
        {"SELECT name, id, minx, geom FROM plots WHERE id > 15 ORDER BY minx", "inside,around,"},
        {"SELECT * FROM \"plots\" WHERE rowid <> 3 ORDER BY fid", "inside,around,"},
        {"SELECT * FROM plots p WHERE p.id < 40 ORDER BY p.fid", "inside,across,"},
        {"SELECT * FROM plots ORDER BY id LIMIT 2", "across,inside,"},
    };
    for (const auto& r : requests) {
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, r.sql, Variant::FromI4(3), box);
        std::string names;
        for (; !rs->Get_EOF(); rs->MoveNext()) names += Text(Field(*rs, "name").GetValue()) + ",";
        EXPECT_EQ(names, r.names) << r.sql;
        if (std::string_view(r.sql).starts_with("SELECT *")) {
            EXPECT_EQ(rs->Fields()->Count(), columns) << r.sql;
        }
    }
    {
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM plots WHERE id = 30", Variant::FromI4(3), box);
        ASSERT_FALSE(rs->Get_EOF());
        rs->Edit();
        Field(*rs, "name").SetValue(Variant::FromString("edited"));
        rs->Update();
        EXPECT_EQ(Text(Field(*rs, "name").GetValue()), "edited");
    }
    db->Close();
    EXPECT_EQ(Sql("SELECT name FROM plots WHERE id = 30"), "edited\n");
}

struct NativeQueryCase {
    const char* name;
    const char* op;             // SpatialQueryOperator, "" for none
    const char* filter;         // Filter on the points, "" for none
    const char* criteriaFilter; // on the parcels, "" for all of them
    bool boxOfParcelA;          // a spatial filter (intersects) with the envelope of parcel a
    const char* codes;          // the points' codes found, in order
};

void PrintTo(const NativeQueryCase& c, std::ostream* os) {
    *os << c.name;
}

// Point 4 lies on parcel a's edge: it touches a but is not within it.
const NativeQueryCase kNativeQueries[] = {
    {"within", "STWithin|=1", "", "name = 'a'", false, "1,"},
    {"intersects_blank", "STIntersects|= 1", "", "name = 'a'", false, "1,4,"},
    {"disjoint", "STDisjoint|=1", "", "name = 'a'", false, "2,3,"},
    {"no_comparison_all_parcels", "STIntersects", "", "", false, "1,2,4,"},
    {"not_within", "STWithin|=0", "", "name = 'a'", false, "2,3,4,"},
    {"touches", "STTouches|=1", "", "", false, "4,"},
    {"envelope_filter", "Filter|=1", "", "name = 'b'", false, "2,"},
    {"attribute_filter_only", "", "code > 2", "name = 'a'", false, "3,4,"},
    {"no_condition_at_all", "", "", "name = 'a'", false, "1,2,3,4,"},
    {"with_spatial_filter", "STIntersects|=1", "", "", true, "1,4,"},
};

class GRecordSetGPNativeQueryTest : public GRecordSetGPTest,
                                    public ::testing::WithParamInterface<NativeQueryCase> {};

Variant TextOrEmpty(const char* text) {
    return *text ? Variant::FromString(text) : Variant();
}

// The native spatial query keeps the points that relate to the chosen parcels as the
// operator says; conditions that are not given add nothing, and the rows are editable.
TEST_P(GRecordSetGPNativeQueryTest, KeepsThePointsRelatedToTheParcels) {
    const NativeQueryCase& c = GetParam();
    folder_.AddLayer(gpkg_, "parcels", kParcels, "EPSG:31256", "-nlt POLYGON");
    folder_.AddLayer(gpkg_, "spots",
                     "WKT,code\n\"POINT(5 5)\",1\n\"POINT(25 5)\",2\n\"POINT(50 50)\",3\n\"POINT(10 5)\",4\n",
                     "EPSG:31256", "-nlt POINT -oo AUTODETECT_TYPE=YES");
    ComPtr<TGeoPackage> db = Open();
    Variant box;
    if (c.boxOfParcelA) {
        ComPtr<TGRecordSetGP> parcels = OpenRs(*db, "SELECT * FROM parcels WHERE name = 'a'");
        box = Field(*parcels, "geom").GetValue();
    }
    ComPtr<gdo::GRecordset> found =
        db->NSQ_OpenRecordset("spots", TextOrEmpty(c.filter), Variant::FromString("geom"), TextOrEmpty(c.op),
                              Variant(), "parcels", TextOrEmpty(c.criteriaFilter), Variant(),
                              c.boxOfParcelA ? Variant::FromI4(3) : Variant(), box, Variant(), Variant());
    auto* rs = dynamic_cast<TGRecordSetGP*>(found.get());
    ASSERT_TRUE(rs);
    std::vector<std::string> codes;
    for (; !rs->Get_EOF(); rs->MoveNext()) codes.push_back(Text(Field(*rs, "code").GetValue()));
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::string joined;
    for (const std::string& code : codes) joined += code + ",";
    EXPECT_EQ(joined, c.codes);
    if (!codes.empty()) {
        rs->MoveFirst();
        rs->Edit();
        Field(*rs, "code").SetValue(Variant::FromI4(99));
        rs->Update();
        EXPECT_EQ(Text(Field(*rs, "code").GetValue()), "99");
    }
}

INSTANTIATE_TEST_SUITE_P(Operators, GRecordSetGPNativeQueryTest, ::testing::ValuesIn(kNativeQueries),
                         [](const auto& p) { return std::string(p.param.name); });

// Only known relations and comparisons reach SQLite; anything else is refused before.
TEST_F(GRecordSetGPTest, NativeQueryRefusesUnknownOperators) {
    folder_.AddLayer(gpkg_, "parcels", kParcels, "EPSG:31256", "-nlt POLYGON");
    ComPtr<TGeoPackage> db = Open();
    const std::string before = Sql("SELECT count(*) FROM parcels");
    for (const char* op :
         {"STIntersects|=1); DROP TABLE parcels; --", "ST_Buffer|=1", "STWithin|>0", "load_extension|=1"}) {
        try {
            db->NSQ_OpenRecordset("parcels", Variant(), Variant(), Variant::FromString(op), Variant(),
                                  "parcels", Variant(), Variant(), Variant(), Variant(), Variant(),
                                  Variant());
            ADD_FAILURE() << op << " was accepted";
        } catch (const Exception& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("Unknown spatial operator")) << op;
        }
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM parcels"), before);
}

INSTANTIATE_TEST_SUITE_P(Layers, GRecordSetGPLayerTest, ::testing::ValuesIn(kLayers),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
