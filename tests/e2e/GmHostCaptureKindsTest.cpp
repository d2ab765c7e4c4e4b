// `gmhost run` of the capture-differences command over classes that hold any kind (GEOMETRY
// and GEOMETRYCOLLECTION layers GDAL's Python bindings write): the kind chosen in the form is
// the one carried, and every source record whose geometry the target does not hold whole is
// named with its key in the box that ends the run. GDAL is the oracle: it reads source, target
// before and target after, and says of each source record whether the target holds its
// geometry whole, only its members of the chosen kind, or still its own.
#include "tests/e2e/GmHostRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* kPython = "/usr/bin/python3";

// layers.py file type rows: the layer "objekte" (nr, name, geom) in EPSG:31256, one row per
// line of the rows file, "nr<TAB>WKT" (no WKT: no geometry).
constexpr const char* kLayersPy = R"PY(
import sys
from osgeo import ogr, osr
ogr.UseExceptions()
path, typ, rows = sys.argv[1], sys.argv[2], sys.argv[3]
srs = osr.SpatialReference(); srs.ImportFromEPSG(31256)
ds = ogr.GetDriverByName('GPKG').CreateDataSource(path)
gtype = {'GEOMETRY': ogr.wkbUnknown, 'GEOMETRYCOLLECTION': ogr.wkbGeometryCollection}[typ]
lyr = ds.CreateLayer('objekte', srs, gtype, ['GEOMETRY_NAME=geom'])
lyr.CreateField(ogr.FieldDefn('nr', ogr.OFTInteger))
lyr.CreateField(ogr.FieldDefn('name', ogr.OFTString))
for line in open(rows, encoding='utf-8').read().splitlines():
    nr, _, wkt = line.partition('\t')
    f = ogr.Feature(lyr.GetLayerDefn()); f.SetField('nr', int(nr)); f.SetField('name', 'n' + nr)
    if wkt: f.SetGeometryDirectly(ogr.CreateGeometryFromWkt(wkt))
    lyr.CreateFeature(f)
ds = None
)PY";

// verdict.py source target_before target kind: per source record in key order "nr verdict":
// ganz  the target holds its geometry whole (both without one counts too);
// art   the target holds its members of the kind only (nothing where it has none);
// alt   the target still holds what it held before;
// fehlt the target has no such record; anders none of these.
// Geometries are compared as the multiset of their simple parts, each normalised (ring
// direction and first vertex), coordinates to 6 decimals.
constexpr const char* kVerdictPy = R"PY(
import re, sys
from osgeo import ogr
ogr.UseExceptions()
quelle, vorher, nachher, art = sys.argv[1:5]
ARTEN = {'P': (ogr.wkbPoint,), 'L': (ogr.wkbLineString, ogr.wkbCircularString, ogr.wkbCompoundCurve),
         'F': (ogr.wkbPolygon, ogr.wkbCurvePolygon)}
EINFACH = sum(ARTEN.values(), ())
def teile(g, nur=None):
    if g is None or g.IsEmpty(): return []
    t = ogr.GT_Flatten(g.GetGeometryType())
    if t in EINFACH:
        if nur is not None and t not in ARTEN[nur]: return []
        h = g.Clone(); h.FlattenTo2D(); h.Normalize()
        return [re.sub(r'-?\d+(\.\d+)?(e-?\d+)?', lambda m: '%.6f' % float(m.group(0)), h.ExportToIsoWkt())]
    r = []
    for i in range(g.GetGeometryCount()): r += teile(g.GetGeometryRef(i), nur)
    return r
def lies(path):
    ds = ogr.Open(path)
    return {f.GetField('nr'): f.GetGeometryRef() and f.GetGeometryRef().Clone() for f in ds.GetLayer('objekte')}
q, v, n = lies(quelle), lies(vorher), lies(nachher)
for nr in sorted(q):
    if nr not in n: print(nr, 'fehlt'); continue
    z = sorted(teile(n[nr]))
    if z == sorted(teile(q[nr])): print(nr, 'ganz')
    elif z == sorted(teile(q[nr], art)): print(nr, 'art')
    elif nr in v and z == sorted(teile(v[nr])): print(nr, 'alt')
    else: print(nr, 'anders')
)PY";

struct Row {
    int nr;
    std::string wkt; // empty: no geometry
};

struct KindCase {
    const char* name;
    const char* art;       // the form's item: "Punkt", "Linie", "Fläche"
    const char* layerType; // GEOMETRY or GEOMETRYCOLLECTION, both sides
    std::vector<Row> quelle;
    std::vector<Row> ziel;
    std::string message; // the box that ends the run
    std::string verdicts;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kArea = "POLYGON ((0 0,10 0,10 10,0 10,0 0))";
const char* const kAreaMoved = "POLYGON ((0 0,12 0,10 10,0 10,0 0))";
const char* const kHeader = "Bearbeitung abgeschlossen, aber nicht alle Geometrien wurden übernommen!\n";

std::vector<Row> ManyPoints() {
    std::vector<Row> rows;
    for (int i = 1; i <= 25; ++i) rows.push_back({i, "POINT (" + std::to_string(i) + " 1)"});
    rows.push_back({26, kArea});
    return rows;
}

std::string ManyVerdicts() {
    std::string v;
    for (int i = 1; i <= 25; ++i) v += std::to_string(i) + " art\n";
    return v + "26 ganz\n";
}

const KindCase kCases[] = {
    // A class of any kind that holds only the chosen one: carried whole, nothing to report.
    {"AreasOnly",
     "Fläche",
     "GEOMETRY",
     {{1, kAreaMoved},
      {2, "MULTIPOLYGON (((20 0,30 0,30 10,20 10,20 0)),((40 0,50 0,50 10,40 10,40 0)))"},
      {3, "POLYGON ((0 20,10 20,10 30,0 30,0 20),(2 22,4 22,4 24,2 24,2 22))"},
      {4, ""}},
     {{1, kArea}, {3, "POLYGON ((0 20,10 20,10 30,0 30,0 20),(2 22,4 22,4 24,2 24,2 22))"}, {4, ""}},
     "Bearbeitung abgeschlossen!",
     "1 ganz\n2 ganz\n3 ganz\n4 ganz\n"},
    {"LinesOnly",
     "Linie",
     "GEOMETRY",
     {{1, "LINESTRING (0 0,5 5,10 0)"}, {2, "MULTILINESTRING ((0 0,1 1),(2 2,3 1))"}},
     {{1, "LINESTRING (0 0,10 0)"}},
     "Bearbeitung abgeschlossen!",
     "1 ganz\n2 ganz\n"},
    {"PointsOnly",
     "Punkt",
     "GEOMETRY",
     {{1, "POINT (3 4)"}, {2, "POINT (7 8)"}, {3, "MULTIPOINT ((1 1),(2 2))"}},
     {{1, "POINT (1 2)"}},
     "Bearbeitung abgeschlossen!",
     "1 ganz\n2 ganz\n3 ganz\n"},
    // Records of another kind inserted: the target gets them without geometry.
    {"InsertsOfAnotherKind",
     "Fläche",
     "GEOMETRY",
     {{1, kArea}, {2, "POINT (5 5)"}, {3, "LINESTRING (0 0,5 5)"}, {4, "MULTIPOINT ((1 1),(2 2))"}},
     {{1, kArea}},
     std::string(kHeader) + "Beim Objektklassentyp \"Fläche\" werden nur Flächen übernommen.\n"
                            "Ohne Geometrie eingefügt: 3 Datensätze (Schlüssel 2, 3, 4)",
     "1 ganz\n2 art\n3 art\n4 art\n"},
    // Updates of another kind: a point moved stays where it was; a line over an area leaves the
    // target without geometry.
    {"UpdatesOfAnotherKind",
     "Fläche",
     "GEOMETRY",
     {{5, "POINT (7 7)"}, {6, "LINESTRING (0 0,5 5)"}, {7, "POINT (1 1)"}},
     {{5, "POINT (5 5)"}, {6, kArea}, {7, "POINT (1 1)"}},
     std::string(kHeader) + "Beim Objektklassentyp \"Fläche\" werden nur Flächen übernommen.\n"
                            "Ohne Geometrie aktualisiert: 1 Datensatz (Schlüssel 6)\n"
                            "Geometrie nicht übernommen: 1 Datensatz (Schlüssel 5)",
     "5 alt\n6 art\n7 ganz\n"},
    // Collections cut to their areas; one the target already holds whole is left alone unnamed.
    {"CollectionsCutToAreas",
     "Fläche",
     "GEOMETRYCOLLECTION",
     {{4, "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 10,0 0)),POINT (5 5),LINESTRING (0 0,1 1))"},
      {7, "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 10,0 0)),POINT (5 5))"},
      {8, "GEOMETRYCOLLECTION (POLYGON ((0 0,12 0,10 10,0 10,0 0)),LINESTRING (0 0,1 1))"},
      {9, "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 10,0 0)),LINESTRING (0 0,2 2))"}},
     {{7, "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 10,0 0)),POINT (5 5))"},
      {8, "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 10,0 0)))"},
      {9, "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 10,0 0)),LINESTRING (0 0,1 1))"}},
     std::string(kHeader) + "Beim Objektklassentyp \"Fläche\" werden nur Flächen übernommen.\n"
                            "Auf ihre Flächen gekürzt: 2 Datensätze (Schlüssel 4, 8)\n"
                            "Geometrie nicht übernommen: 1 Datensatz (Schlüssel 9)",
     "4 art\n7 ganz\n8 art\n9 alt\n"},
    {"CollectionsCutToLines",
     "Linie",
     "GEOMETRYCOLLECTION",
     {{1, "GEOMETRYCOLLECTION (LINESTRING (0 0,5 5),POINT (5 5))"},
      {2, "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 10,0 0)))"}},
     {},
     std::string(kHeader) + "Beim Objektklassentyp \"Linie\" werden nur Linien übernommen.\n"
                            "Ohne Geometrie eingefügt: 1 Datensatz (Schlüssel 2)\n"
                            "Auf ihre Linien gekürzt: 1 Datensatz (Schlüssel 1)",
     "1 art\n2 art\n"},
    {"CollectionsCutToPoints",
     "Punkt",
     "GEOMETRY",
     {{1, "GEOMETRYCOLLECTION (POINT (1 1),POLYGON ((0 0,10 0,10 10,0 10,0 0)))"}, {2, "POINT (2 2)"}},
     {},
     std::string(kHeader) + "Beim Objektklassentyp \"Punkt\" werden nur Punkte übernommen.\n"
                            "Auf ihre Punkte gekürzt: 1 Datensatz (Schlüssel 1)",
     "1 art\n2 ganz\n"},
    // Arcs count by the kind they bound: a curve polygon is an area, a circular string a line.
    {"CurvesOfBothKinds",
     "Fläche",
     "GEOMETRY",
     {{1, "CURVEPOLYGON (CIRCULARSTRING (1000 2000,1010 2000,1000 2000))"},
      {2, "CIRCULARSTRING (1000 2000,1005 2005,1010 2000)"},
      {3, "GEOMETRYCOLLECTION (CURVEPOLYGON (CIRCULARSTRING (1000 2000,1010 2000,1000 2000)),"
          "CIRCULARSTRING (1000 2000,1005 2005,1010 2000))"}},
     {},
     std::string(kHeader) + "Beim Objektklassentyp \"Fläche\" werden nur Flächen übernommen.\n"
                            "Ohne Geometrie eingefügt: 1 Datensatz (Schlüssel 2)\n"
                            "Auf ihre Flächen gekürzt: 1 Datensatz (Schlüssel 3)",
     "1 ganz\n2 art\n3 art\n"},
    // Many records: the count and the first keys.
    {"ManyRecords",
     "Fläche",
     "GEOMETRY",
     ManyPoints(),
     {},
     std::string(kHeader) +
         "Beim Objektklassentyp \"Fläche\" werden nur Flächen übernommen.\n"
         "Ohne Geometrie eingefügt: 25 Datensätze (Schlüssel 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 "
         "und 15 weitere)",
     ManyVerdicts()},
};

class GmHostCaptureKinds : public GmHostRun, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}));
        std::ofstream(Dir() + "layers.py") << kLayersPy;
        std::ofstream(Dir() + "verdict.py") << kVerdictPy;
    }

    std::string Dir() const { return folder.Dir(); }

    void Layer(const std::string& file, const char* type, const std::vector<Row>& rows) const {
        std::ofstream list(Dir() + "rows.txt", std::ios::trunc);
        for (const Row& r : rows) list << r.nr << '\t' << r.wkt << '\n';
        list.close();
        const CommandResult r =
            RunCommand(std::string(kPython) + " " + ShellQuote(Dir() + "layers.py") + " " +
                       ShellQuote(Dir() + file) + " " + type + " " + ShellQuote(Dir() + "rows.txt"));
        ASSERT_EQ(r.status, 0) << r.output;
    }

    CommandResult Capture(const char* art) const {
        std::ofstream(Dir() + "workspace.txt")
            << "connection Quelle type=QZGDO.GeoPackage location=" << Dir() << "quelle.gpkg\n"
            << "connection Ziel type=QZGDO.GeoPackage location=" << Dir() << "ziel.gpkg\n";
        std::ofstream(Dir() + "script.txt") << "form \"Differenzen erfassen V 6.5.5\"\n"
                                            << "  pick rgGeometrieTyp " << art << "\n"
                                            << "  pick cbConnectionQ Quelle\n"
                                               "  pick cbFeatureClassQ objekte\n"
                                               "  pick cbKeyQ nr\n"
                                               "  pick cbConnectionZ Ziel\n"
                                               "  pick cbFeatureClassZ objekte\n"
                                               "  pick cbKeyZ nr\n"
                                               "  check cbInsert true\n"
                                               "  answer Meldung OK\n"
                                               "  click btStart\n"
                                               "  click btAbbrechen\n"
                                               "end\n";
        return RunFiles("QZGMVevaDevev.QZGMCaptureDifferences", Dir() + "workspace.txt",
                        Dir() + "script.txt");
    }

    std::string Verdicts(const char* art) const {
        const std::string kind = std::string(art) == "Punkt" ? "P" : std::string(art) == "Linie" ? "L" : "F";
        const CommandResult r =
            RunCommand(std::string(kPython) + " " + ShellQuote(Dir() + "verdict.py") + " " +
                       ShellQuote(Dir() + "quelle.gpkg") + " " + ShellQuote(Dir() + "ziel_vorher.gpkg") +
                       " " + ShellQuote(Dir() + "ziel.gpkg") + " " + kind);
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }

    GPFolder folder;
};

// The box's text in the transcript.
std::string Message(const std::string& transcript) {
    const std::string start = "message ", end = " [Meldung] -> OK\n";
    const std::size_t a = transcript.find(start);
    const std::size_t b = a == std::string::npos ? a : transcript.find(end, a);
    if (b == std::string::npos) return {};
    return transcript.substr(a + start.size(), b - a - start.size());
}

// The keys a message names, and how many more it counts without naming them.
std::pair<std::set<std::string>, long> Named(const std::string& message) {
    std::set<std::string> keys;
    long more = 0;
    static const std::regex group(R"(\(Schlüssel ([^)]*)\))");
    static const std::regex rest(R"( und (\d+) weitere$)");
    for (std::sregex_iterator it(message.begin(), message.end(), group), e; it != e; ++it) {
        std::string list = (*it)[1];
        std::smatch m;
        if (std::regex_search(list, m, rest)) {
            more += std::stol(m[1]);
            list = list.substr(0, static_cast<std::size_t>(m.position(0)));
        }
        std::istringstream in(list);
        for (std::string key; std::getline(in >> std::ws, key, ',');) keys.insert(key);
    }
    return {keys, more};
}

TEST_P(GmHostCaptureKinds, EveryRecordIsCarriedOrNamed) {
    const KindCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Layer("quelle.gpkg", c.layerType, c.quelle));
    ASSERT_NO_FATAL_FAILURE(Layer("ziel.gpkg", c.layerType, c.ziel));
    fs::copy_file(Dir() + "ziel.gpkg", Dir() + "ziel_vorher.gpkg");
    const CommandResult run = Capture(c.art);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string message = Message(run.output);
    EXPECT_EQ(message, c.message) << run.output;

    const std::string verdicts = Verdicts(c.art);
    EXPECT_EQ(verdicts, c.verdicts);
    // GDAL's word against the box: a record the target does not hold whole is named or
    // counted, a record named is one the target does not hold whole, and the target holds
    // what the rule says (the members of the kind, or still its own).
    std::set<std::string> partial;
    std::istringstream lines(verdicts);
    for (std::string nr, verdict; lines >> nr >> verdict;) {
        EXPECT_TRUE(verdict == "ganz" || verdict == "art" || verdict == "alt") << nr << " " << verdict;
        if (verdict != "ganz") partial.insert(nr);
    }
    const auto [named, more] = Named(message);
    for (const std::string& key : named) EXPECT_EQ(partial.count(key), 1u) << key;
    EXPECT_EQ(named.size() + static_cast<std::size_t>(more), partial.size());
    if (partial.empty()) {
        EXPECT_EQ(message, "Bearbeitung abgeschlossen!");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GmHostCaptureKinds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& param) { return param.param.name; });

} // namespace
} // namespace qz::test
