// GeoPackages as other tools write them (GDAL's Python bindings and SQLite), each holding one
// layer "ebene" of a kind a user meets: 2D, Z demanded, Z and M optional, Z and M demanded,
// each curve kind, a file in WAL mode, a table without geometry, a catalogue without an
// extent, date-times in each zone form, a BLOB column, empty and missing geometries in rows
// the edit leaves alone. Each is edited as a user edits it: (a) through the capture-differences
// command (`gmhost run`, its form filled in by a script) from a copy that GDAL edited, and (b)
// through a GDO recordset. The edit is the same everywhere: record 1 gets another name, record
// 2's geometry is moved by (1, 1), record 3 is copied as record 5, record 4 is deleted. GDAL's
// own edit of the same change is the oracle: afterwards GDAL reads exactly what it reads in its
// own edit, every other row and column equal, Z and M kept where the geometry was carried (M 0,
// or none where it is optional, for a geometry the client moved, which a GeoMedia geometry
// cannot carry), every value of the column's kind. Every stored value the edit leaves alone
// keeps its bytes. GDAL's validator says of the file what it said before, SQLite finds the file
// and its R-tree sound, the catalogue rows of the column are as they were and its extent is true
// of the layer.
//
// A layer kind is one row of kLayers: the Python that makes it, the geometry kind the
// capture-differences form is told, and what goes wrong where the command's case is disabled.
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/e2e/support/HostProcess.h"

#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "host/application/HostClasses.h"
#include "platform/gdo/GDatabase.h"
#include "tests/support/TempPattern.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/GdoReading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace qz::test {
namespace {

namespace fs = std::filesystem;
using namespace qz::gmhost;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kValidator = "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py";

// Makes the file argv[1] with the layer of the case argv[2]. `ebene` makes the layer of GDAL's
// geometry type with its rows: nr 1, 2, 3, 4, 6, 7, ... (5 is the record the edit adds), name
// "wert<nr>", the geometry of each WKT (none for an empty text); with `zeiten` three DateTime
// columns, each row's values stored in UTC ("Z"), with an offset ("+02:00") and with no zone
// as GDAL writes them; with `daten` a BLOB column, each row's bytes its own (the last row's
// NULL). `sql` runs statements on the file once GDAL has closed it.
constexpr const char* kLayersPy = R"PY(
import sqlite3, sys
from osgeo import ogr, osr
ogr.UseExceptions()
path, case = sys.argv[1], sys.argv[2]
srs = osr.SpatialReference(); srs.ImportFromEPSG(31256)
ds = ogr.GetDriverByName('GPKG').CreateDataSource(path)
statements = []
ZONES = (('zeit_utc', 100), ('zeit_versatz', 108), ('zeit_ohne', 0))
def ebene(gtype, wkts, zeiten=False, daten=False):
    lyr = ds.CreateLayer('ebene', None if gtype == ogr.wkbNone else srs, gtype,
                         [] if gtype == ogr.wkbNone else ['GEOMETRY_NAME=geom'])
    lyr.CreateField(ogr.FieldDefn('nr', ogr.OFTInteger))
    lyr.CreateField(ogr.FieldDefn('name', ogr.OFTString))
    for column, zone in ZONES if zeiten else ():
        lyr.CreateField(ogr.FieldDefn(column, ogr.OFTDateTime))
    if daten: lyr.CreateField(ogr.FieldDefn('daten', ogr.OFTBinary))
    for i, w in enumerate(wkts, 1):
        nr = i if i < 5 else i + 1
        f = ogr.Feature(lyr.GetLayerDefn()); f.SetField('nr', nr); f.SetField('name', 'wert%d' % nr)
        for column, zone in ZONES if zeiten else ():
            # Row 7's hour lies early enough that its offset moves the day; odd rows' seconds
            # have a fraction.
            f.SetField(column, 2024, 5, nr, (nr * 7) % 24, nr, nr + 0.25 * (nr % 2), zone)
        if daten and i < len(wkts): f.SetFieldBinaryFromHexString('daten', '00FF%02X00' % nr)
        if w: f.SetGeometryDirectly(ogr.CreateGeometryFromWkt(w))
        lyr.CreateFeature(f)
def sql(*s):
    statements.extend(s)
ARC = 'CIRCULARSTRING (1000 2000,1005 2005,1010 2000)'
CIRCLE = 'CIRCULARSTRING (1000 2000,1010 2000,1000 2000)'
%CASES%
ds = None
c = sqlite3.connect(path)
for s in statements:
    c.execute(s).fetchall()
c.commit()
c.close()
)PY";

// GDAL's own edit of the file argv[1]: with argv[2] "carried" the moved geometry keeps its M
// (the command carries it from a value with M); with "client" its M is 0 where the column
// demands M and none where M is optional.
constexpr const char* kEditPy = R"PY(
import sys
from osgeo import ogr
ogr.UseExceptions()
path, how = sys.argv[1], sys.argv[2]
ds = ogr.Open(path, 1)
lyr = ds.GetLayerByName('ebene')
m = 0
try:
    r = ds.ExecuteSQL("SELECT m FROM gpkg_geometry_columns WHERE table_name = 'ebene'")
except RuntimeError:
    r = None  # a file without geometry columns
if r is not None:
    f = r.GetNextFeature()
    if f is not None: m = f.GetField(0)
    ds.ReleaseResultSet(r)
def feature(nr):
    lyr.SetAttributeFilter('nr = %d' % nr)
    f = lyr.GetNextFeature()
    lyr.SetAttributeFilter(None)
    return f
def move(g):
    if g.GetGeometryCount() > 0:
        for i in range(g.GetGeometryCount()): move(g.GetGeometryRef(i))
        return
    for i in range(g.GetPointCount()):
        x, y = g.GetX(i) + 1, g.GetY(i) + 1
        if g.IsMeasured():
            mv = 0 if how == 'client' else g.GetM(i)
            if g.Is3D(): g.SetPointZM(i, x, y, g.GetZ(i), mv)
            else: g.SetPointM(i, x, y, mv)
        elif g.Is3D(): g.SetPoint(i, x, y, g.GetZ(i))
        else: g.SetPoint_2D(i, x, y)
f = feature(1); f.SetField('name', 'geaendert'); lyr.SetFeature(f)
f = feature(2)
g = f.GetGeometryRef()
if g is not None:
    g = g.Clone()
    move(g)
    if how == 'client' and m == 2: g.SetMeasured(False)
    f.SetGeometry(g); lyr.SetFeature(f)
src = feature(3)
n = ogr.Feature(lyr.GetLayerDefn())
n.SetField('nr', 5); n.SetField('name', src.GetField('name'))
if src.GetGeometryRef() is not None: n.SetGeometry(src.GetGeometryRef())
lyr.CreateFeature(n)
lyr.DeleteFeature(feature(4).GetFID())
ds = None
)PY";

// What SQLite says of the file and what the catalogue says of the layer.
constexpr const char* kChecksPy = R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
q = lambda s, *a: c.execute(s, a).fetchall()
print('integrity', q('PRAGMA integrity_check'))
print('journal', q('PRAGMA journal_mode'))
for (name,) in q("SELECT name FROM sqlite_master WHERE name = 'rtree_ebene_geom'"):
    print('rtree', q('SELECT rtreecheck(?)', name))
print('contents', q("SELECT data_type, srs_id FROM gpkg_contents WHERE table_name = 'ebene'"))
if q("SELECT name FROM sqlite_master WHERE name = 'gpkg_geometry_columns'"):
    print('column', q("SELECT * FROM gpkg_geometry_columns WHERE table_name = 'ebene'"))
if q("SELECT name FROM sqlite_master WHERE name = 'gpkg_extensions'"):
    print('extensions', sorted(q("SELECT * FROM gpkg_extensions WHERE table_name = 'ebene'")))
)PY";

// The stored values the edit leaves alone, exactly as the file holds them: every column of every
// row but the deleted 4 and the added 5, without record 1's name and record 2's geometry.
constexpr const char* kKeptPy = R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.text_factory = bytes
columns = [r[1].decode() for r in c.execute("PRAGMA table_info('ebene')")]
for row in c.execute('SELECT * FROM ebene WHERE nr NOT IN (4, 5) ORDER BY nr'):
    value = dict(zip(columns, row))
    if value['nr'] == 1: del value['name']
    if value['nr'] == 2: value.pop('geom', None)
    print(sorted((k, type(v).__name__, v) for k, v in value.items()))
)PY";

// The extent of the layer in the file argv[1]: with argv[2] "catalogue" the one its catalogue
// row names, with "layer" the box of all its values as GDAL reads them.
constexpr const char* kExtentPy = R"PY(
import sqlite3, sys
from osgeo import ogr
ogr.UseExceptions()
path, which = sys.argv[1], sys.argv[2]
if which == 'catalogue':
    c = sqlite3.connect(path)
    print(c.execute("SELECT min_x, min_y, max_x, max_y FROM gpkg_contents WHERE table_name = 'ebene'").fetchall())
else:
    box = None
    ds = ogr.Open(path)
    for f in ds.GetLayerByName('ebene'):
        g = f.GetGeometryRef()
        if g is None or g.IsEmpty(): continue
        x0, x1, y0, y1 = g.GetEnvelope()
        box = (x0, y0, x1, y1) if box is None else (min(box[0], x0), min(box[1], y0), max(box[2], x1), max(box[3], y1))
    print([box or (None, None, None, None)])
)PY";

struct Layer {
    const char* name;
    // Python that makes the layer (kLayersPy's ebene and sql).
    std::string make;
    // The capture-differences form's kind of class; empty for a table without geometry.
    const char* geometrieTyp;
};

void PrintTo(const Layer& l, std::ostream* os) {
    *os << l.name;
}

const Layer kLayers[] = {
    {"flach",
     "ebene(ogr.wkbLineString, ['LINESTRING (1000 2000,1010 2000)', 'LINESTRING (1000 2010,1001 2011,1002 "
     "2012)', "
     "'LINESTRING (1020 2000,1030 2010)', 'LINESTRING (1040 2000,1050 2000)'])",
     "Linie"},
    // Record 2 moved lies on points of its old place: each vertex keeps its own height.
    {"z_verlangt",
     "ebene(ogr.wkbLineString25D, ['LINESTRING Z (1000 2000 1006,1010 2000 1007)', "
     "'LINESTRING Z (1000 2010 1006,1001 2011 1007,1002 2012 1008)', 'LINESTRING Z (1020 2000 1009,1030 2010 "
     "1010)', 'LINESTRING Z (1040 2000 1011,1050 2000 1012)'])",
     "Linie"},
    {"zm_wahlweise",
     "ebene(ogr.wkbLineStringZM, ['LINESTRING ZM (1000 2000 5 100,1010 2000 6 101)', "
     "'LINESTRING ZM (1000 2010 5 102,1005 2015 6 103)', 'LINESTRING ZM (1020 2000 7 104,1030 2010 8 105)', "
     "'LINESTRING ZM (1040 2000 9 106,1050 2000 9 107)'])\n"
     "sql(\"UPDATE gpkg_geometry_columns SET z = 2, m = 2\")",
     "Linie"},
    {"punkte_zm_wahlweise",
     "ebene(ogr.wkbPointZM, ['POINT ZM (1000 2000 5 1)', 'POINT ZM (1010 2000 6 2)', 'POINT ZM (1020 2000 7 "
     "3)', "
     "'POINT ZM (1030 2000 8 4)'])\n"
     "sql(\"UPDATE gpkg_geometry_columns SET z = 2, m = 2\")",
     "Punkt"},
    {"punkte_zm_verlangt",
     "ebene(ogr.wkbPointZM, ['POINT ZM (1000 2000 5 1)', 'POINT ZM (1010 2000 6 2)', 'POINT ZM (1020 2000 7 "
     "3)', "
     "'POINT ZM (1030 2000 8 4)'])",
     "Punkt"},
    // Straight lines in a curve column: written as curves of the column's kind.
    {"compoundcurve",
     "ebene(ogr.wkbCompoundCurve, ['COMPOUNDCURVE ((990 2000,1000 2000),' + ARC + ')', "
     "'COMPOUNDCURVE ((1000 2100,1010 2100))', 'COMPOUNDCURVE ((1020 2100,1030 2110))', "
     "'COMPOUNDCURVE ((1040 2100,1050 2100),CIRCULARSTRING (1050 2100,1055 2105,1060 2100))'])",
     "Linie"},
    {"curvepolygon",
     "ebene(ogr.wkbCurvePolygon, ['CURVEPOLYGON (' + CIRCLE + ')', 'CURVEPOLYGON ((1100 2000,1110 2000,1110 "
     "2010,1100 2000))', 'CURVEPOLYGON ((1200 2000,1210 2000,1210 2010,1200 2000))', "
     "'CURVEPOLYGON (COMPOUNDCURVE ((1310 2000,1305 2005,1300 2000),CIRCULARSTRING (1300 2000,1305 1995,1310 "
     "2000)))'])",
     "Fläche"},
    {"multicurve",
     "ebene(ogr.wkbMultiCurve, ['MULTICURVE ((990 2000,1000 2010),' + ARC + ')', 'MULTICURVE ((1100 "
     "2000,1110 "
     "2000))', 'MULTICURVE ((1200 2000,1210 2010))', 'MULTICURVE (CIRCULARSTRING (1300 2000,1305 2005,1310 "
     "2000))'])",
     "Linie"},
    {"multisurface",
     "ebene(ogr.wkbMultiSurface, ['MULTISURFACE (((990 1990,999 1990,999 1999,990 1990)),CURVEPOLYGON (' + "
     "CIRCLE + '))', 'MULTISURFACE (((1100 2000,1110 2000,1110 2010,1100 2000)))', 'MULTISURFACE (((1200 "
     "2000,1210 2000,1210 2010,1200 2000)))', 'MULTISURFACE (((1300 2000,1310 2000,1310 2010,1300 2000)))'])",
     "Fläche"},
    {"circularstring",
     "ebene(ogr.wkbCircularString, [ARC, 'CIRCULARSTRING (1100 2000,1105 2005,1110 2000)', "
     "'CIRCULARSTRING (1200 2000,1205 2005,1210 2000,1215 1995,1220 2000)', 'CIRCULARSTRING (1300 2000,1305 "
     "2005,1310 2000)'])",
     "Linie"},
    {"wal",
     "ebene(ogr.wkbPolygon, ['POLYGON ((1000 2000,1010 2000,1010 2010,1000 2000))', 'POLYGON ((1100 "
     "2000,1110 "
     "2000,1110 2010,1100 2000))', 'POLYGON ((1200 2000,1210 2000,1210 2010,1200 2000))', 'POLYGON ((1300 "
     "2000,1310 2000,1310 2010,1300 2000))'])\n"
     "sql('PRAGMA journal_mode = WAL')",
     "Fläche"},
    {"ohne_geometrie", "ebene(ogr.wkbNone, ['', '', '', ''])", ""},
    // The catalogue knows no extent (allowed): the edit writes the whole layer's, which the
    // missing geometry does not widen.
    {"ausdehnung_unbekannt",
     "ebene(ogr.wkbPolygon, ['POLYGON ((1000 2000,1010 2000,1010 2010,1000 2000))', 'POLYGON ((1100 "
     "2000,1110 2000,1110 2010,1100 2000))', 'POLYGON ((1200 2000,1210 2000,1210 2010,1200 2000))', "
     "'POLYGON ((1300 2000,1310 2000,1310 2010,1300 2000))', 'POLYGON ((900 1900,905 1900,905 1905,900 "
     "1900))', ''])\n"
     "sql('UPDATE gpkg_contents SET min_x = NULL, min_y = NULL, max_x = NULL, max_y = NULL')",
     "Fläche"},
    {"zeiten",
     "ebene(ogr.wkbPoint, ['POINT (1000 2000)', 'POINT (1010 2000)', 'POINT (1020 2000)', 'POINT (1030 "
     "2000)', 'POINT (1040 2000)', 'POINT (1050 2000)'], zeiten=True)",
     "Punkt"},
    {"blob",
     "ebene(ogr.wkbPoint, ['POINT (1000 2000)', 'POINT (1010 2000)', 'POINT (1020 2000)', 'POINT (1030 "
     "2000)', 'POINT (1040 2000)', 'POINT (1050 2000)'], daten=True)",
     "Punkt"},
    {"blob_ohne_geometrie", "ebene(ogr.wkbNone, ['', '', '', '', '', ''], daten=True)", ""},
    // Empty and missing geometries in rows the edit leaves alone.
    {"punkte_leer",
     "ebene(ogr.wkbPoint, ['POINT (1000 2000)', 'POINT (1010 2000)', 'POINT (1020 2000)', 'POINT (1030 "
     "2000)', 'POINT EMPTY', '', 'POINT (1040 2000)'])",
     "Punkt"},
    {"flaechen_leer",
     "ebene(ogr.wkbPolygon, ['POLYGON ((1000 2000,1010 2000,1010 2010,1000 2000))', 'POLYGON ((1100 "
     "2000,1110 2000,1110 2010,1100 2000))', 'POLYGON ((1200 2000,1210 2000,1210 2010,1200 2000))', "
     "'POLYGON ((1300 2000,1310 2000,1310 2010,1300 2000))', 'POLYGON EMPTY', '', 'POLYGON ((1400 "
     "2000,1410 2000,1410 2010,1400 2000))'])",
     "Fläche"},
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    text.replace(text.find(what), what.size(), with);
    return text;
}

// The geometry moved by (dx, dy), heights kept.
struct Verschiebe {
    double dx, dy;
    void operator()(XYZ& p) const {
        p.X += dx;
        p.Y += dy;
    }
    void operator()(PointBody& b) const { (*this)(b.Ort); }
    void operator()(LineBody& b) const { (*this)(b.Anfang), (*this)(b.Ende); }
    void operator()(PolylineBody& b) const {
        for (XYZ& p : b.Punkte) (*this)(p);
    }
    void operator()(PolygonBody& b) const {
        for (XYZ& p : b.Punkte) (*this)(p);
    }
    void operator()(BoundaryBody& b) const {
        for (BlobGeometry& g : b.Aussen) std::visit(*this, g.Body);
        for (BlobGeometry& g : b.Loecher) std::visit(*this, g.Body);
    }
    void operator()(CollectionBody& b) const {
        for (BlobGeometry& g : b.Glieder) std::visit(*this, g.Body);
    }
    void operator()(RectangleBody& b) const { (*this)(b.Ursprung); }
    void operator()(OrientedPointBody& b) const { (*this)(b.Ort); }
    void operator()(TextPointBody& b) const { (*this)(b.Ursprung); }
    void operator()(ArcBody& b) const { (*this)(b.Anfang), (*this)(b.Ende); }
    void operator()(CompositePolylineBody& b) const {
        for (BlobGeometry& g : b.Glieder) std::visit(*this, g.Body);
    }
    void operator()(CompositePolygonBody& b) const {
        for (BlobGeometry& g : b.Glieder) std::visit(*this, g.Body);
    }
    void operator()(RasterBody&) const { ADD_FAILURE() << "no raster here"; }
};

class ForeignEdits : public ::testing::TestWithParam<Layer> {
protected:
    static void SetUpTestSuite() {
        std::string name = qz::test::TempPattern("qz_foreignedits_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = std::string(name) + "/";
        fs::create_directories(dir_ + "registry");
        ::setenv("QZ_REGISTRY_DIR", (dir_ + "registry").c_str(), 1);
        ASSERT_EQ(RegisterLibraries({QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}), "");
        std::string faelle;
        for (const Layer& l : kLayers) {
            faelle += std::string(faelle.empty() ? "if" : "elif") + " case == '" + l.name + "':\n";
            std::string zeilen = l.make;
            for (std::size_t p = 0; (p = zeilen.find('\n', p)) != std::string::npos; p += 5)
                zeilen.replace(p, 1, "\n    ");
            faelle += "    " + zeilen + "\n";
        }
        std::ofstream(dir_ + "layers.py") << Replace(kLayersPy, "%CASES%", faelle);
        std::ofstream(dir_ + "edit.py") << kEditPy;
        std::ofstream(dir_ + "checks.py") << kChecksPy;
        std::ofstream(dir_ + "kept.py") << kKeptPy;
        std::ofstream(dir_ + "extent.py") << kExtentPy;
        host::RegisterHostClasses();
    }
    static void TearDownTestSuite() {
        ::unsetenv("QZ_REGISTRY_DIR");
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The case's own folder: the layer as its writer made it, the target, GDAL's edit of it.
    void SetUp() override {
        const Layer& l = GetParam();
        folder_ = dir_ + l.name + "/";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Python(dir_ + "layers.py " + ShellQuote(Original()) + " " + l.name);
        fs::copy_file(Original(), Ziel());
        checksBefore_ = Checks(Ziel());
        validatorBefore_ = Validator(Ziel());
        keptBefore_ = Kept(Ziel());
        extentKnown_ = Extent(Ziel(), "catalogue").find("None") == std::string::npos;
    }

    std::string Original() const { return folder_ + "original.gpkg"; }
    std::string Ziel() const { return folder_ + "ziel.gpkg"; }
    // GDAL's edit of a copy of the original.
    std::string GdalEdit(const std::string& how) const {
        const std::string file = folder_ + "gdal_" + how + ".gpkg";
        fs::copy_file(Original(), file, fs::copy_options::overwrite_existing);
        Python(dir_ + "edit.py " + ShellQuote(file) + " " + how);
        return file;
    }

    static void Python(const std::string& args) {
        const CommandResult r = RunCommand(std::string(kPython) + " " + args);
        ASSERT_EQ(r.status, 0) << args << "\n" << r.output;
    }
    static std::string Checks(const std::string& file) {
        return RunCommand(std::string(kPython) + " " + dir_ + "checks.py " + ShellQuote(file)).output;
    }
    static std::string Validator(const std::string& file) {
        return RunCommand(std::string(kPython) + " " + kValidator + " " + ShellQuote(file)).output;
    }
    static std::string Kept(const std::string& file) {
        const CommandResult r = RunCommand(std::string(kPython) + " " + dir_ + "kept.py " + ShellQuote(file));
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    static std::string Extent(const std::string& file, const char* which) {
        const CommandResult r =
            RunCommand(std::string(kPython) + " " + dir_ + "extent.py " + ShellQuote(file) + " " + which);
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    // The layer as GDAL reads it, rows in key order, geometries as ISO WKT.
    static std::string Dump(const std::string& file) {
        const CommandResult r =
            RunCommand("ogr2ogr -f CSV /vsistdout/ " + ShellQuote(file) + " -sql " +
                       ShellQuote("SELECT * FROM ebene ORDER BY nr") + " -lco GEOMETRY=AS_WKT");
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }

    // GDAL reads the target as it reads its own edit, every value the edit leaves alone keeps
    // its bytes, and the file is as sound as before. A known extent is widened as GDAL's edit
    // widens it; an unknown one becomes the whole layer's, where GDAL's own edit writes the box
    // of the rows it wrote, which is no extent of the layer.
    void ErwarteWie(const std::string& gdal) {
        EXPECT_EQ(Dump(Ziel()), Dump(gdal));
        EXPECT_EQ(Kept(Ziel()), keptBefore_);
        EXPECT_EQ(Extent(Ziel(), "catalogue"), Extent(gdal, extentKnown_ ? "catalogue" : "layer"));
        EXPECT_EQ(Checks(Ziel()), checksBefore_);
        EXPECT_EQ(Validator(Ziel()), validatorBefore_);
    }

    // (a) The difference data is GDAL's edit of a copy; the command carries it into the target.
    void CaptureDifferences() {
        const Layer& l = GetParam();
        const std::string quelle = GdalEdit("carried");
        const std::string workspace = "connection Quelle type=QZGDO.GeoPackage location=" + quelle +
                                      "\nconnection Ziel type=QZGDO.GeoPackage location=" + Ziel() + "\n";
        std::string script = "form \"Differenzen erfassen V 6.5.5\"\n";
        if (*l.geometrieTyp) script += std::string("  pick rgGeometrieTyp ") + l.geometrieTyp + "\n";
        script += "  pick cbConnectionQ Quelle\n"
                  "  pick cbFeatureClassQ ebene\n"
                  "  pick cbKeyQ nr\n"
                  "  pick cbConnectionZ Ziel\n"
                  "  pick cbFeatureClassZ ebene\n"
                  "  pick cbKeyZ nr\n"
                  "  click btHinzu\n"
                  "  check cbInsert true\n"
                  "  check cbDelete true\n"
                  "  answer Meldung OK\n"
                  "  click btStart\n"
                  "  click btAbbrechen\n"
                  "end\n"
                  "form \"wähle Attributpaar\"\n"
                  "  pick cbQuelle name\n"
                  "  pick cbZiel name\n"
                  "  click btOK\n"
                  "end\n";
        std::ofstream(folder_ + "workspace.txt") << workspace;
        std::ofstream(folder_ + "script.txt") << script;
        const CommandResult run = RunGmHost("run QZGMVevaDevev.QZGMCaptureDifferences --workspace " +
                                            ShellQuote(folder_ + "workspace.txt") + " --script " +
                                            ShellQuote(folder_ + "script.txt"));
        EXPECT_EQ(run.status, 0) << run.output;
        ASSERT_NE(run.output.find("message Bearbeitung abgeschlossen! [Meldung] -> OK"), std::string::npos)
            << run.output;
        ErwarteWie(quelle);
    }

    static std::string dir_;
    std::string folder_;
    std::string checksBefore_, validatorBefore_, keptBefore_;
    bool extentKnown_ = false;
};

std::string ForeignEdits::dir_;

// (b) A client edits the target through a GDO recordset of the data server.
TEST_P(ForeignEdits, GdoRecordsetEditsAsGdalDoes) {
    const Layer& l = GetParam();
    const bool geometrie = *l.geometrieTyp != '\0';
    {
        ole::ComPtr<gdo::GDatabase> db = OpenDataFile(Ziel(), false);
        CheckGdo(db->raw_BeginTrans(), "BeginTrans");
        ole::ComPtr<gdo::GRecordset> rs = OpenRecordset(*db, "ebene");
        ole::ComPtr<gdo::GFields> fields;
        CheckGdo(rs->get_GFields(fields.out()), "GFields");
        const auto feld = [&](const char* name) {
            ole::ComPtr<gdo::GField> f;
            CheckGdo(fields->get_Item(ole::Variant::FromString(name), f.out()), name);
            return f;
        };
        const auto zu = [&](int nr) {
            CheckGdo(rs->raw_MoveFirst(), "MoveFirst");
            for (VARIANT_BOOL eof = VARIANT_FALSE;;) {
                CheckGdo(rs->get_EOF(&eof), "EOF");
                if (eof != VARIANT_FALSE) throw std::runtime_error("no record " + std::to_string(nr));
                if (TextValue(FieldValue(*feld("nr"))) == std::to_string(nr)) return;
                CheckGdo(rs->raw_MoveNext(), "MoveNext");
            }
        };
        zu(1);
        CheckGdo(rs->raw_Edit(), "Edit");
        CheckGdo(feld("name")->put_Value(ole::Variant::FromString("geaendert")), "name");
        CheckGdo(rs->raw_Update(), "Update 1");
        if (geometrie) {
            zu(2);
            const ole::Variant alt = FieldValue(*feld("geom"));
            std::string bytes;
            ASSERT_TRUE(ole::VariantToBytes(alt, bytes));
            BlobGeometry g = DecodeGeometryBlob(bytes);
            std::visit(Verschiebe{1, 1}, g.Body);
            const std::string neu = EncodeGeometryBlob(g);
            CheckGdo(rs->raw_Edit(), "Edit");
            CheckGdo(feld("geom")->put_Value(ole::Variant::FromBytes(neu.data(), neu.size())), "geom");
            CheckGdo(rs->raw_Update(), "Update 2");
        }
        zu(3);
        const ole::Variant name = FieldValue(*feld("name"));
        const ole::Variant geom = geometrie ? FieldValue(*feld("geom")) : ole::Variant();
        CheckGdo(rs->raw_AddNew(), "AddNew");
        CheckGdo(feld("nr")->put_Value(ole::Variant::FromI4(5)), "nr");
        CheckGdo(feld("name")->put_Value(name), "name");
        if (geometrie) CheckGdo(feld("geom")->put_Value(geom), "geom");
        CheckGdo(rs->raw_Update(), "Update 5");
        zu(4);
        CheckGdo(rs->raw_Delete(), "Delete");
        CheckGdo(db->raw_CommitTrans(ole::Variant::Missing()), "CommitTrans");
        CheckGdo(db->raw_Close(), "Close");
    }
    ErwarteWie(GdalEdit("client"));
}

INSTANTIATE_TEST_SUITE_P(Layers, ForeignEdits, ::testing::ValuesIn(kLayers),
                         [](const ::testing::TestParamInfo<Layer>& p) { return std::string(p.param.name); });

class ForeignEditsCaptured : public ForeignEdits {};

TEST_P(ForeignEditsCaptured, CarriesGdalsEdit) {
    CaptureDifferences();
}

INSTANTIATE_TEST_SUITE_P(Layers, ForeignEditsCaptured, ::testing::ValuesIn(kLayers),
                         [](const ::testing::TestParamInfo<Layer>& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
