// GeoPackage geometries checked against independent readers and writers: what
// SpatiaLite's AsGPB and GDAL's ogr2ogr write, we read to the same coordinates, Z and M
// included; what we write, SpatiaLite (GeomFromGPB, IsValidGPB) and ogrinfo read back as
// the same geometry, with the R-tree of a GeoPackage file filled by its own triggers.
#include "GPTestHilfe.h"
#include "tests/support/BlobValues.h"
#include "tests/support/Process.h"
#include "tests/support/SQLiteTestDb.h"

#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "backends/geopackage/geometry/StrukturToGP.h"
#include "foundation/stores/GeometrieSpeicher.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace qz {
namespace {

using test::Flaeche;
using test::Hex;
using test::Linienzug;
using test::Pt;

using SQLite = test::SQLite;

// A command's standard output. The commands are built from our own temporary paths
// and hex text only.
std::string Ausgabe(const std::string& befehl) {
    const test::ProcessResult r = test::RunShell(befehl);
    if (!r.started) throw std::runtime_error(r.error);
    return r.output;
}

class TempOrdner {
public:
    TempOrdner() {
        std::string vorlage = (std::filesystem::temp_directory_path() / "qz_gpgeom_XXXXXX").string();
        if (!mkdtemp(vorlage.data())) throw std::runtime_error("mkdtemp");
        pfad = vorlage;
    }
    ~TempOrdner() { std::filesystem::remove_all(pfad); }
    std::filesystem::path pfad;
};

// Stores that one GeoPackage value is read into and written from, without a blob in
// between, so M values are kept.
struct Stores {
    TGeometrieSpeicher speicher;
    TPolylineArray& linien = speicher.PolylineArray;
    TPolyArray& flaechen = speicher.PolyArray;

    std::string Durch(const std::string& gp, bool z, bool m, bool multi) {
        TGPLoaderStruktur l;
        l.Attach(speicher);
        l.SetCanLine(true);
        l.LoadPGeomBuffer(gp, 0, 1);
        std::unique_ptr<TStrukturToGP> w;
        if (flaechen.ArrayGr() > 0)
            w = std::make_unique<TStrukturToGPPolygon>();
        else if (linien.ArrayGr() > 0)
            w = std::make_unique<TStrukturToGPPolyline>();
        else
            w = std::make_unique<TStrukturToGPPoint>();
        w->SetSRID(4326);
        w->SetWriteZ(z);
        w->SetWriteM(m);
        w->SetSpaltenArt(multi ? GliedArt::GeometryCollection : GPSpaltenArt::Geometry);
        w->Attach(speicher);
        w->WriteGeometry(1);
        return w->GetBufAsString();
    }
};

TEST(GPInteropTest, SpatiaLiteValuesKeepTheirCoordinatesThroughUs) {
    struct Fall {
        std::string wkt;
        bool z, m, multi;
    };
    // Exterior rings counter-clockwise and holes clockwise, as we write them.
    const Fall faelle[] = {
        {"POINT(1 2)", false, false, false},
        {"POINT Z(1 2 3)", true, false, false},
        {"POINT M(1 2 4)", false, true, false},
        {"POINT ZM(1 2 3 4)", true, true, false},
        {"LINESTRING ZM(0 0 1 10, 5 5 2 20, 10 0 3 30)", true, true, false},
        {"POLYGON Z((0 0 1, 4 0 2, 4 4 3, 0 4 4, 0 0 1), (1 1 5, 1 2 6, 2 1 7, 1 1 5))", true, false, false},
        {"MULTIPOINT M(1 2 3, 4 5 6)", false, true, false},
        {"MULTILINESTRING((0 0, 1 1), (2 2, 3 3, 4 2))", false, false, false},
        {"MULTIPOLYGON(((0 0, 4 0, 4 4, 0 0)), ((5 5, 9 5, 9 9, 5 5)))", false, false, false},
        {"MULTIPOLYGON(((0 0, 4 0, 4 4, 0 0)))", false, false, true},
    };
    SQLite sl;
    for (const Fall& f : faelle) {
        const std::string gpb = sl.Scalar("SELECT AsGPB(GeomFromText(?1, 4326))", f.wkt);
        ASSERT_FALSE(gpb.empty()) << f.wkt;
        Stores s;
        const std::string unsere = s.Durch(gpb, f.z, f.m, f.multi);
        EXPECT_EQ(sl.Scalar("SELECT IsValidGPB(?1)", unsere, true), "1") << f.wkt;
        EXPECT_EQ(sl.Scalar("SELECT AsText(GeomFromGPB(?1))", unsere, true),
                  sl.Scalar("SELECT AsText(GeomFromText(?1))", f.wkt))
            << f.wkt;
        EXPECT_EQ(sl.Scalar("SELECT ST_SRID(GeomFromGPB(?1))", unsere, true), "4326") << f.wkt;
    }
}

// A GeoPackage file of one layer written by ogr2ogr from WKT rows.
void Ogr2ogr(const std::filesystem::path& ordner, const std::vector<std::string>& wkts, const char* typ,
             bool index = true) {
    {
        std::ofstream csv(ordner / "ein.csv");
        csv << "id,WKT\n";
        for (std::size_t i = 0; i < wkts.size(); ++i) csv << i + 1 << ",\"" << wkts[i] << "\"\n";
    }
    const std::string befehl =
        "ogr2ogr -q -f GPKG '" + (ordner / "t.gpkg").string() + "' '" + (ordner / "ein.csv").string() +
        "' -nln t -a_srs EPSG:31256 -nlt " + typ +
        " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -lco SPATIAL_INDEX=" + (index ? "YES" : "NO");
    const std::string out = Ausgabe(befehl);
    ASSERT_TRUE(std::filesystem::exists(ordner / "t.gpkg")) << befehl << "\n" << out;
}

TEST(GPInteropTest, GdalValuesReadToTheSameCoordinates) {
    struct Fall {
        std::string wkt;
        const char* typ;
        int32_t geomType;
        std::string erwartet; // the blob
    };
    // The blobs give exterior rings clockwise and holes counter-clockwise.
    const Fall faelle[] = {
        {"POINT Z (1 2 3)", "POINT25D", 10, EncodeGeometryBlob(Pt(1, 2, 3))},
        {"POINT ZM (1 2 3 4)", "POINTZM", 10, EncodeGeometryBlob(Pt(1, 2, 3))},
        // An empty value: the empty geometry of its kind where a blob has one.
        {"POINT EMPTY", "POINT", 10, EncodeGeometryBlob(BlobGeometry{CollectionBody{}})},
        {"LINESTRING EMPTY", "LINESTRING", 1, EncodeGeometryBlob(Linienzug({}))},
        {"LINESTRING M (0 0 5, 10 5 6)", "LINESTRINGM", 1,
         EncodeGeometryBlob(Linienzug({{0, 0, 0}, {10, 5, 0}}))},
        {"POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 1 2, 2 1, 1 1))", "POLYGON", 2,
         EncodeGeometryBlob({BoundaryBody{{Flaeche({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}, {0, 0, 0}})},
                                          {Flaeche({{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {1, 1, 0}})}}})},
        {"MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0)), ((5 5, 9 5, 9 9, 5 5)))", "MULTIPOLYGON", 2,
         EncodeGeometryBlob({CollectionBody{{Flaeche({{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 0, 0}}),
                                             Flaeche({{5, 5, 0}, {9, 9, 0}, {9, 5, 0}, {5, 5, 0}})}}})},
    };
    for (const Fall& f : faelle) {
        TempOrdner tmp;
        Ogr2ogr(tmp.pfad, {f.wkt}, f.typ);
        SQLite db((tmp.pfad / "t.gpkg").string(), false);
        const std::string gp = db.Scalar("SELECT geom FROM t");
        ASSERT_FALSE(gp.empty()) << f.wkt;
        TGPGeometry g;
        g.Spalte.GeomType = f.geomType;
        EXPECT_EQ(Hex(g.GPZuBlob(gp, nullptr)), Hex(f.erwartet)) << f.wkt;
    }
}

TEST(GPInteropTest, OgrinfoReadsWhatWeWrite) {
    struct Fall {
        const char* typ;
        int32_t geomType;
        bool z;
        BlobGeometry blob;
        std::string wkt; // as ogrinfo prints it
    };
    const Fall faelle[] = {
        {"POINT25D", 10, true, Pt(1, 2, 3), "POINT Z (1 2 3)"},
        {"LINESTRING", 1, false, Linienzug({{0, 0, 0}, {10, 5, 0}, {20, 0, 0}}),
         "LINESTRING (0 0,10 5,20 0)"},
        {"MULTIPOLYGON", 2, false, Flaeche({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}}),
         "MULTIPOLYGON (((0 0,4 0,4 4,0 0)))"},
        {"POINT", 10, false, BlobGeometry{CollectionBody{}}, "POINT EMPTY"},
    };
    for (const Fall& f : faelle) {
        TempOrdner tmp;
        Ogr2ogr(tmp.pfad, {}, f.typ);
        TGPGeometry g;
        g.Spalte.GeomType = f.geomType;
        g.Spalte.WriteZ = f.z;
        g.Spalte.SRID = 31256;
        g.GeometryTypeName = f.typ;
        const std::string gp = g.BlobZuGP(EncodeGeometryBlob(f.blob), nullptr);
        const std::string datei = (tmp.pfad / "t.gpkg").string();
        // Inserted through GDAL, so that the file's R-tree triggers run with its functions.
        Ausgabe("ogrinfo -q '" + datei + "' -sql \"INSERT INTO t (geom) VALUES (X'" + Hex(gp) + "')\"");
        const std::string out = Ausgabe("ogrinfo -q -al -geom=ISO_WKT '" + datei + "'");
        EXPECT_NE(out.find(f.wkt), std::string::npos) << f.wkt << "\n" << out;
        SQLite db(datei, false);
        const auto rtree =
            db.Column("SELECT minx || ' ' || maxx || ' ' || miny || ' ' || maxy FROM rtree_t_geom");
        if (f.wkt.find("EMPTY") != std::string::npos) {
            EXPECT_TRUE(rtree.empty()) << f.wkt;
        } else {
            ASSERT_EQ(rtree.size(), 1u) << f.wkt << "\n" << out;
            EXPECT_EQ(rtree[0].find("e+40"), std::string::npos) << rtree[0];
        }
    }
}

} // namespace
} // namespace qz
