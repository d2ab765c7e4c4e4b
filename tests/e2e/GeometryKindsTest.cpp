// GeoPackage geometries written by GDAL, read and written through the data server as GDAL
// reads them: curves of every kind, collections of mixed members, multi-geometries of one
// member, optional Z, values of another kind than their column declares, and values that
// cannot be read among good ones. The layers are made by GDAL's Python bindings; GDAL's
// CSV (`ogr2ogr -f CSV -lco GEOMETRY=AS_WKT`) is the oracle for `gmhost read --format
// csv`, for what the data server writes through a GDO recordset, and validate_gpkg.py for
// the files it writes.
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/e2e/support/HostProcess.h"

#include "foundation/geom/GeometryUtilities.h"
#include "host/application/HostClasses.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "tests/support/TempPattern.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/GdoReading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

namespace fs = std::filesystem;
using namespace qz::gmhost;

// The layers, each declared as GDAL writes it, then altered with SQL where a case needs a
// column that declares other than its values hold, or values no reader can read. With
// `leer`, the same layers without features (the classes a copy is written into; a layer
// whose values contradict its declaration is declared GEOMETRY there).
constexpr const char* kLayerScript = R"PY(
import sqlite3, sys
from osgeo import ogr, osr
ogr.UseExceptions()
path, leer = sys.argv[1], len(sys.argv) > 2
srs = osr.SpatialReference(); srs.ImportFromEPSG(31256)
ds = ogr.GetDriverByName('GPKG').CreateDataSource(path)
def layer(name, gtype, wkts, widerspricht=False):
    lyr = ds.CreateLayer(name, srs, ogr.wkbUnknown if leer and widerspricht else gtype, ['GEOMETRY_NAME=geom'])
    lyr.CreateField(ogr.FieldDefn('nr', ogr.OFTInteger))
    for i, w in enumerate([] if leer else wkts, 1):
        f = ogr.Feature(lyr.GetLayerDefn()); f.SetField('nr', i)
        f.SetGeometryDirectly(ogr.CreateGeometryFromWkt(w)); lyr.CreateFeature(f)
ARC = 'CIRCULARSTRING (1000 2000,1005 2005,1010 2000)'
CIRCLE = 'CIRCULARSTRING (1000 2000,1010 2000,1000 2000)'
layer('kurven', ogr.wkbUnknown, [
    ARC,
    'CIRCULARSTRING (1000 2000,1005 2005,1010 2000,1015 1995,1020 2000)',
    'COMPOUNDCURVE ((990 2000,1000 2000),' + ARC + ',(1010 2000,1020 2010))',
    'CURVEPOLYGON (' + CIRCLE + ')',
    'CURVEPOLYGON (COMPOUNDCURVE ((1010 2000,1005 2005,1000 2000),CIRCULARSTRING (1000 2000,1005 1995,1010 2000)),'
    '(1004 2001,1005 2002,1006 2001,1004 2001))',
    'MULTICURVE ((990 2000,1000 2010),' + ARC + ')',
    'MULTISURFACE (((990 1990,999 1990,999 1999,990 1990)),CURVEPOLYGON (' + CIRCLE + '))',
    'CIRCULARSTRING Z (1000 2000 5,1005 2005 6,1010 2000 7)',
])
layer('kurvenflaechen', ogr.wkbCurvePolygon, ['CURVEPOLYGON (' + CIRCLE + ')', 'POLYGON ((0 0,10 0,10 10,0 0))'])
layer('multikurven', ogr.wkbMultiCurve, ['MULTICURVE (' + ARC + ')', 'MULTILINESTRING ((0 0,1 1))'])
layer('sammlungen', ogr.wkbGeometryCollection, [
    'GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1 1),POLYGON ((0 0,10 0,10 10,0 0)))',
    'GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 0)),POINT (5 5))',
    'GEOMETRYCOLLECTION (MULTIPOLYGON (((0 0,10 0,10 10,0 0))),POINT (5 5),' + ARC + ')',
])
layer('mpunkte', ogr.wkbMultiPoint, ['MULTIPOINT ((1 2))', 'MULTIPOINT ((1 2),(3 4))'])
layer('mlinien', ogr.wkbMultiLineString, ['MULTILINESTRING ((0 0,1 1,2 0))'])
layer('mflaechen', ogr.wkbMultiPolygon, ['MULTIPOLYGON (((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2)))'])
layer('hoehen', ogr.wkbUnknown, ['POINT (1 2)', 'POINT Z (1 2 3)', 'LINESTRING Z (0 0 1,1 1 2)',
                                 'POLYGON ((0 0,10 0,10 10,0 0))'])
layer('hoehen_undeklariert', ogr.wkbUnknown, ['POINT Z (1 2 3)', 'POINT (4 5)'])
layer('punkt_in_flaeche', ogr.wkbPolygon, ['POLYGON ((0 0,10 0,10 10,0 0))', 'POINT (5 5)'], True)
layer('punkttyp_ueber_flaechen', ogr.wkbPolygon, ['POLYGON ((0 0,10 0,10 10,0 0))',
                                                  'POLYGON ((20 0,30 0,30 10,20 0))'], True)
layer('linientyp_ueber_punkten', ogr.wkbPoint, ['POINT (1 2)', 'POINT (3 4)'], True)
layer('unlesbar', ogr.wkbPolygon, ['POLYGON ((0 0,10 0,10 10,0 0))', 'POLYGON ((20 0,30 0,30 10,20 0))',
                                   'POLYGON ((40 0,50 0,50 10,40 0))', 'POLYGON ((60 0,70 0,70 10,60 0))'])
layer('messwerte', ogr.wkbUnknown, ['POINT M (1 2 4)', 'POINT M (3 4 5)'])
ds = None
c = sqlite3.connect(path)
c.execute("UPDATE gpkg_geometry_columns SET z = 2, m = 2 WHERE table_name = 'hoehen'")
c.execute("UPDATE gpkg_geometry_columns SET z = 2 WHERE table_name = 'kurven'")
c.execute("UPDATE gpkg_geometry_columns SET z = 0, m = 0 WHERE table_name = 'messwerte'")
# Values with Z in a column that declares none; a copy gets Z where its values have it.
c.execute("UPDATE gpkg_geometry_columns SET z = ? WHERE table_name = 'hoehen_undeklariert'", (2 if leer else 0,))
if not leer:
    c.execute("UPDATE gpkg_geometry_columns SET geometry_type_name = 'POINT' "
              "WHERE table_name = 'punkttyp_ueber_flaechen'")
    c.execute("UPDATE gpkg_geometry_columns SET geometry_type_name = 'LINESTRING' "
              "WHERE table_name = 'linientyp_ueber_punkten'")
    for t, in c.execute("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'unlesbar'").fetchall():
        c.execute('DROP TRIGGER "%s"' % t)
    # A header that promises an envelope the value does not hold; two bytes that are no header.
    c.execute("UPDATE unlesbar SET geom = x'47500003317A0000FFFF' WHERE nr = 2")
    c.execute("UPDATE unlesbar SET geom = x'0102' WHERE nr = 3")
c.commit()
)PY";

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kValidator = "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py";

struct LayerCase {
    const char* layer;
    // What gmhost says on standard error, line by line: every warning, and nothing else.
    std::vector<std::string> warnings;
};

void PrintTo(const LayerCase& c, std::ostream* os) {
    *os << c.layer;
}

const LayerCase kLayers[] = {
    {"kurven", {}},
    {"kurvenflaechen", {}},
    {"multikurven", {}},
    {"sammlungen", {}},
    {"mpunkte", {}},
    {"mlinien", {}},
    {"mflaechen", {}},
    {"hoehen", {}},
    {"hoehen_undeklariert", {}},
    {"punkt_in_flaeche",
     {"gmhost: warning: record 2, field geom: Geometrie vom Typ POINT in der als POLYGON "
      "deklarierten Spalte geom"}},
    {"punkttyp_ueber_flaechen",
     {"gmhost: warning: record 1, field geom: Geometrie vom Typ POLYGON in der als POINT deklarierten Spalte "
      "geom"}},
    {"linientyp_ueber_punkten",
     {"gmhost: warning: record 1, field geom: Geometrie vom Typ POINT in der als LINESTRING deklarierten "
      "Spalte "
      "geom"}},
    {"unlesbar",
     {"gmhost: warning: record 2, field geom: WKB-Geometrie ist unvollständig; read as Null",
      "gmhost: warning: record 3, field geom: WKB-Geometrie ist unvollständig; read as Null"}},
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class GeometryKinds : public ::testing::TestWithParam<LayerCase> {
protected:
    static void SetUpTestSuite() {
        std::string name = qz::test::TempPattern("qz_geomkinds_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
        fs::create_directories(dir_ + "/registry");
        ::setenv("QZ_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
        ASSERT_EQ(RegisterLibraries({QZGDO_LIBRARY}), "");
        std::ofstream(dir_ + "/layers.py") << kLayerScript;
        source_ = dir_ + "/quelle.gpkg";
        MakeLayers(source_, false);
    }
    static void TearDownTestSuite() {
        ::unsetenv("QZ_REGISTRY_DIR");
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    static void MakeLayers(const std::string& file, bool empty) {
        const CommandResult r = RunCommand(std::string(kPython) + " " + ShellQuote(dir_ + "/layers.py") +
                                           " " + ShellQuote(file) + (empty ? " leer" : ""));
        ASSERT_EQ(r.status, 0) << r.output;
    }

    // What GDAL's CSV driver writes for the layer.
    static std::string GdalCsv(const std::string& file, const std::string& layer) {
        const std::string out = dir_ + "/gdal.csv";
        fs::remove(out);
        const CommandResult r = RunCommand("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT " + ShellQuote(out) + " " +
                                           ShellQuote(file) + " " + ShellQuote(layer));
        EXPECT_EQ(r.status, 0) << r.output;
        return ReadBytes(out);
    }

    // The geometries of GDAL's CSV: its first column, without the quotes.
    static std::vector<std::string> GdalGeometries(const std::string& file, const std::string& layer) {
        std::vector<std::string> wkt;
        const std::vector<std::string> lines = Lines(GdalCsv(file, layer));
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            wkt.push_back(line.starts_with('"') ? line.substr(1, line.find('"', 1) - 1)
                                                : line.substr(0, line.find(',')));
        }
        return wkt;
    }

    static std::string dir_;
    static std::string source_;
};

std::string GeometryKinds::dir_;
std::string GeometryKinds::source_;

TEST_P(GeometryKinds, ReadAsCsvEqualsWhatGdalWritesAndLeavesTheFileAsItWas) {
    const LayerCase& c = GetParam();
    const std::string before = ReadBytes(source_);
    ProcessOptions apart;
    apart.mergeErrors = false;
    const ProcessResult read = RunProcess({QZ_GMHOST, "read", source_, c.layer, "--format", "csv"}, apart);
    ASSERT_TRUE(read.started && read.signal == 0) << read.error;
    EXPECT_EQ(read.exitCode, 0) << read.error;
    const std::vector<std::string> expected = Lines(GdalCsv(source_, c.layer)), actual = Lines(read.output);
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i)
        EXPECT_EQ(i < actual.size() ? actual[i] : "(no line)",
                  i < expected.size() ? expected[i] : "(no line)")
            << "line " << i + 1;
    EXPECT_EQ(Lines(read.error), c.warnings);
    EXPECT_TRUE(ReadBytes(source_) == before) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Layers, GeometryKinds, ::testing::ValuesIn(kLayers),
                         [](const ::testing::TestParamInfo<LayerCase>& p) {
                             return std::string(p.param.layer);
                         });

// A value that holds M keeps its M as 0 (a GeoMedia blob carries none), where GDAL reads
// the stored M: the warning says so, once for the class however many values hold M.
TEST_F(GeometryKinds, MValuesReadAsZeroWithOneWarningPerClass) {
    const CommandResult r = RunGmHost("read " + ShellQuote(source_) + " messwerte --format csv");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Lines(r.output),
              (std::vector<std::string>{
                  "WKT,nr", // written before the first record is read
                  "gmhost: warning: record 1, field geom: M-Werte der Geometrie werden als 0 gelesen: "
                  "eine GeoMedia-Geometrie hat keine M-Werte",
                  "\"POINT M (1 2 0)\",\"1\"",
                  "\"POINT M (3 4 0)\",\"2\"",
              }))
        << "GDAL: " << GdalCsv(source_, "messwerte");
}

// ---- Written through GDO.

ole::ComPtr<gdo::GField> FieldNamed(gdo::GRecordset& rs, const std::string& name) {
    ole::ComPtr<gdo::GFields> fields;
    CheckGdo(rs.get_GFields(fields.out()), "GFields");
    ole::ComPtr<gdo::GField> field;
    CheckGdo(fields->get_Item(ole::Variant::FromString(name), field.out()), "GFields.Item " + name);
    return field;
}

// Every record of the source class into the target class, as a client copies them: its
// number and its geometry through the fields' values. A geometry the source cannot read
// is written as none.
void CopyRecords(gdo::GDatabase& source, const std::string& from, gdo::GDatabase& target,
                 const std::string& to) {
    ole::ComPtr<gdo::GRecordset> in = OpenRecordset(source, from);
    ole::ComPtr<gdo::GRecordset> out = OpenRecordset(target, to);
    ole::ComPtr<gdo::GField> nr = FieldNamed(*in, "nr"), geom = FieldNamed(*in, "geom");
    ForEachRow(*in, [&] {
        CheckGdo(out->raw_AddNew(), "AddNew");
        CheckGdo(FieldNamed(*out, "nr")->put_Value(FieldValue(*nr)), "nr");
        ole::Variant value;
        if (FAILED(geom->get_Value(&value))) value = ole::Variant::Null();
        CheckGdo(FieldNamed(*out, "geom")->put_Value(value), "geom");
        CheckGdo(out->raw_Update(), "Update");
    });
}

// A class of the data server's own making: its key, a number and a geometry of the GDO type.
void CreateClass(gdo::GDatabase& db, const std::string& name, int32_t geometryType, const VARIANT& csGuid) {
    ole::ComPtr<gdo::GTableDef> def;
    CheckGdo(db.raw_CreateTableDef(ole::Variant::FromString(name), def.out()), "CreateTableDef");
    ole::ComPtr<gdo::GFields> fields;
    CheckGdo(def->get_GFields(fields.out()), "GTableDef.GFields");
    ole::ComPtr<gdo::GField> id, nr, geom;
    CheckGdo(def->raw_CreateField(ole::Variant::FromString("ID"), ole::Variant::FromI4(gdo::GdoType::Long),
                                  ole::Variant::FromI4(4), id.out()),
             "CreateField ID");
    CheckGdo(id->put_Attributes(gdo::GdoAttribute::AutoIncrField | gdo::GdoAttribute::FixedField), "ID");
    CheckGdo(fields->raw_Append(id.get()), "Append ID");
    CheckGdo(def->raw_CreateField(ole::Variant::FromString("nr"), ole::Variant::FromI4(gdo::GdoType::Long),
                                  ole::Variant::FromI4(4), nr.out()),
             "CreateField nr");
    CheckGdo(fields->raw_Append(nr.get()), "Append nr");
    CheckGdo(def->raw_CreateField(ole::Variant::FromString("geom"),
                                  ole::Variant::FromI4(gdo::GdoType::SpatialGeometry),
                                  ole::Variant::FromI4(0), geom.out()),
             "CreateField geom");
    CheckGdo(geom->put_SubType(geometryType), "SubType");
    CheckGdo(geom->put_CoordSystemGUID(csGuid), "CoordSystemGUID");
    CheckGdo(fields->raw_Append(geom.get()), "Append geom");
    ole::ComPtr<gdo::GTableDefs> defs;
    CheckGdo(db.get_GTableDefs(defs.out()), "GTableDefs");
    CheckGdo(defs->raw_Append(def.get()), "GTableDefs.Append");
}

class GeometryKindsWritten : public GeometryKinds {
protected:
    void SetUp() override { host::RegisterHostClasses(); }
};

// Each value read and written back into a class declared as the source's (GEOMETRY where the
// source's values contradict its declaration) reads in GDAL as it did: same kind, members
// and coordinates; a value of a subtype of the declared kind (a polygon in a CURVEPOLYGON
// column) is written as the declared kind, with the same coordinates. The file passes GDAL's
// validator.
TEST_F(GeometryKindsWritten, ValuesWrittenBackReadInGdalAsTheyWereStored) {
    const std::string target = dir_ + "/kopie.gpkg";
    fs::remove(target);
    MakeLayers(target, true);
    {
        ole::ComPtr<gdo::GDatabase> source = OpenDataFile(source_, true);
        ole::ComPtr<gdo::GDatabase> copy = OpenDataFile(target, false);
        CheckGdo(copy->raw_BeginTrans(), "BeginTrans");
        for (const LayerCase& c : kLayers) CopyRecords(*source, c.layer, *copy, c.layer);
        CheckGdo(copy->raw_CommitTrans(ole::Variant::Missing()), "CommitTrans");
        CheckGdo(copy->raw_Close(), "Close");
    }
    const std::map<std::string, std::pair<std::string, std::string>> alsDeklariert = {
        {"kurvenflaechen", {"\"POLYGON ((0 0,10 0,10 10,0 0))\"", "\"CURVEPOLYGON ((0 0,10 0,10 10,0 0))\""}},
        {"multikurven", {"\"MULTILINESTRING ((0 0,1 1))\"", "\"MULTICURVE ((0 0,1 1))\""}},
    };
    for (const LayerCase& c : kLayers) {
        std::string erwartet = GdalCsv(source_, c.layer);
        if (const auto it = alsDeklariert.find(c.layer); it != alsDeklariert.end()) {
            const std::size_t p = erwartet.find(it->second.first);
            ASSERT_NE(p, std::string::npos) << erwartet;
            erwartet.replace(p, it->second.first.size(), it->second.second);
        }
        EXPECT_EQ(GdalCsv(target, c.layer), erwartet) << c.layer;
    }
    const CommandResult valid =
        RunCommand(std::string(kPython) + " " + kValidator + " " + ShellQuote(target));
    EXPECT_EQ(valid.status, 0);
    EXPECT_EQ(valid.output, "");
}

// Classes the data server makes itself are declared MULTI... (GEOMETRYCOLLECTION for any
// kind), and the standard keeps a column's values of its declared kind: a single geometry
// goes in as the multi kind of its own, a collection of mixed kinds as it is.
TEST_F(GeometryKindsWritten, ClassesOfOurOwnHoldTheirValuesAsTheirMultiKind) {
    const std::string target = dir_ + "/eigene.gpkg";
    fs::remove(target);
    ASSERT_EQ(RunCommand("ogr2ogr -f GPKG " + ShellQuote(target) + " " + ShellQuote(source_) +
                         " mpunkte -where 0 -nln vorlage")
                  .status,
              0);
    struct Klasse {
        const char* name;
        int32_t type;
        const char* from;
        std::vector<std::string> gdal; // the geometries as GDAL reads them back; none: as the source's
    };
    namespace T = GDOGeometryType;
    const std::string arc = "CIRCULARSTRING (1000 2000,1005 2005,1010 2000)";
    const std::string circle = "CURVEPOLYGON (CIRCULARSTRING (1000 2000,1010 2000,1000 2000))";
    const Klasse klassen[] = {
        {"punkte", T::Point, "linientyp_ueber_punkten", {"MULTIPOINT ((1 2))", "MULTIPOINT ((3 4))"}},
        {"linien", T::Linear, "mlinien", {}},
        {"flaechen",
         T::Areal,
         "punkttyp_ueber_flaechen",
         {"MULTIPOLYGON (((0 0,10 0,10 10,0 0)))", "MULTIPOLYGON (((20 0,30 0,30 10,20 0)))"}},
        {"alles",
         T::AnySpatial,
         "kurven",
         {"MULTICURVE (" + arc + ")",
          "MULTICURVE (CIRCULARSTRING (1000 2000,1005 2005,1010 2000,1015 1995,1020 2000))",
          "MULTICURVE (COMPOUNDCURVE ((990 2000,1000 2000)," + arc + ",(1010 2000,1020 2010)))",
          "MULTISURFACE (" + circle + ")",
          "MULTISURFACE (CURVEPOLYGON (COMPOUNDCURVE ((1010 2000,1005 2005,1000 2000),CIRCULARSTRING (1000 "
          "2000,1005 1995,1010 2000)),(1004 2001,1005 2002,1006 2001,1004 2001)))",
          "MULTICURVE ((990 2000,1000 2010)," + arc + ")",
          "MULTISURFACE (((990 1990,999 1990,999 1999,990 1990))," + circle + ")",
          // A Z the class does not store is not written.
          "MULTICURVE (" + arc + ")"}},
        {"gemischt", T::AnySpatial, "sammlungen", {}},
    };
    {
        ole::ComPtr<gdo::GDatabase> source = OpenDataFile(source_, true);
        ole::ComPtr<gdo::GDatabase> own = OpenDataFile(target, false);
        ole::ComPtr<gdo::GTableDef> vorlage = FindTableDef(*source, "mpunkte");
        ASSERT_TRUE(vorlage);
        ole::ComPtr<gdo::GFields> fields;
        CheckGdo(vorlage->get_GFields(fields.out()), "GFields");
        ole::Variant csGuid;
        for (const FieldInfo& f : ReadFields(*fields))
            if (f.name == "geom") CheckGdo(f.field->get_CoordSystemGUID(&csGuid), "CoordSystemGUID");
        for (const Klasse& k : klassen) CreateClass(*own, k.name, k.type, csGuid);
        CheckGdo(own->raw_BeginTrans(), "BeginTrans");
        for (const Klasse& k : klassen) CopyRecords(*source, k.from, *own, k.name);
        CheckGdo(own->raw_CommitTrans(ole::Variant::Missing()), "CommitTrans");
        CheckGdo(own->raw_Close(), "Close");
    }
    for (const Klasse& k : klassen)
        EXPECT_EQ(GdalGeometries(target, k.name), k.gdal.empty() ? GdalGeometries(source_, k.from) : k.gdal)
            << k.name;
    const CommandResult valid =
        RunCommand(std::string(kPython) + " " + kValidator + " " + ShellQuote(target));
    EXPECT_EQ(valid.status, 0);
    EXPECT_EQ(valid.output, "");
}

} // namespace
} // namespace qz::test
