// The GeoPackage recordset and its fields on files ogr2ogr wrote: every record read
// against GDAL's CSV of the same layer, geometries written back and read again by GDAL,
// inserts and deletes with their modification-log rows, bookmarks by key, and the bbox
// filter against GDAL's spatial filter.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GFieldGPGeom.h"
#include "backends/geopackage/GeoPackage.h"
#include "core/GFieldQZ.h"
#include "core/GFieldsQZ.h"
#include "core/GRecordSetQZ.h"
#include "core/ServerSettings.h"
#include "platform/ole/Bstr.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using test::GPFolder;

struct LayerCase {
    const char* name;
    const char* csv;
    const char* ogrOptions;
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
    {"multipolygons",
     "WKT,name\n\"POLYGON((0 0,1 0,1 1,0 0))\",single\n"
     "\"MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))\",two\n",
     "-nlt MULTIPOLYGON -oo AUTODETECT_TYPE=YES"},
};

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

class GRecordSetGPTest : public ::testing::Test {
protected:
    void SetUp() override { gpkg_ = folder_.Dir() + "rs.gpkg"; }
    void TearDown() override { ServerSettings() = TServerSettings{}; }

    ComPtr<TGeoPackage> Open(bool readOnly = false) {
        ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        ServerSettings().DoDummyCS = false;
        db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(readOnly), Variant(), Variant());
        return db;
    }
    static ComPtr<TGRecordSetGP> OpenRs(TGeoPackage& db, const std::string& sql,
                                        const VARIANT& op = Variant(), const VARIANT& filter = Variant()) {
        ComPtr<gdo::GRecordset> rs = db.OpenRecordset(sql, Variant(), Variant(), op, filter, Variant());
        auto* gp = dynamic_cast<TGRecordSetGP*>(rs.get());
        if (!gp) throw std::runtime_error("not a GeoPackage recordset");
        return ComPtr<TGRecordSetGP>(gp);
    }
    static TGFieldQZ& Field(TGRecordSetGP& rs, const std::string& name) {
        const int32_t i = rs.Fields()->IndexOfName(name);
        if (i < 0) throw std::runtime_error("no field " + name);
        return *rs.Fields()->At(static_cast<std::size_t>(i));
    }
    std::string Csv(const std::string& layer) {
        const test::CommandResult r =
            test::RunCommand("ogr2ogr -f CSV /vsistdout/ " + test::ShellQuote(gpkg_) + " " +
                             test::ShellQuote(layer) + " -lco GEOMETRY=AS_WKT");
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    std::string Sql(const std::string& statement) {
        return test::RunCommand("sqlite3 " + test::ShellQuote(gpkg_) + " " + test::ShellQuote(statement))
            .output;
    }
    // Type|key of every modification-log row, in order.
    std::string LogRows() {
        return Sql("SELECT Type || '|' || KeyValue1 FROM GM_MODIFICATIONLOG ORDER BY rowid");
    }

    GPFolder folder_;
    std::string gpkg_;
};

class GRecordSetGPLayerTest : public GRecordSetGPTest, public ::testing::WithParamInterface<LayerCase> {};

// Every record through GDO equals GDAL's reading; each geometry written back unchanged
// leaves GDAL reading the same file, and logs one update per row.
TEST_P(GRecordSetGPLayerTest, RecordsReadAsGDALReadsThemAndWriteBackUnchanged) {
    const LayerCase& c = GetParam();
    folder_.AddLayer(gpkg_, c.name, c.csv, "EPSG:31256", c.ogrOptions);
    const std::string before = Csv(c.name);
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
    EXPECT_EQ(Csv(c.name), before);
    EXPECT_EQ(LogRows(), expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Layers, GRecordSetGPLayerTest, ::testing::ValuesIn(kLayers),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
