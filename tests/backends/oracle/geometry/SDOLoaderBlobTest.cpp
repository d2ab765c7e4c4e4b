// _SDOGEOM rows read as GeoMedia blobs: hand-built rows of every element kind, rows that do
// not form the layout (read as Null without touching the next feature), the table's
// columns, and the window filter against GEOS.
#include "backends/oracle/geometry/SDOLoaderBlob.h"
#include "backends/oracle/geometry/BlobWriterSDO.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "fuzz/oracle/SdoFuzzEingabe.h"
#include "tests/backends/oracle/geometry/GeosHilfe.h"
#include "tests/backends/oracle/geometry/SdoZeilenHilfe.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qz {
namespace {

using test::Attr;
using test::Hex;
using test::R;
namespace b = test::blob;

constexpr std::optional<double> N = std::nullopt;

// The rows of one line or ring element as the layout has them: eight pairs in the first
// row, then the last vertex again and up to seven more in each further row.
std::vector<R> Folge(std::optional<double> gid, double eseq, double etype, double attr,
                     const std::vector<b::P>& punkte) {
    std::vector<R> rows;
    std::size_t i = 0;
    for (double seq = 0; i < punkte.size(); ++seq) {
        R r{gid, eseq, seq, etype, seq == 0 ? std::optional<double>(attr) : N};
        if (seq > 0) r.xy = {punkte[i - 1].x, punkte[i - 1].y};
        while (r.xy.size() < 16 && i < punkte.size()) {
            r.xy.push_back(punkte[i].x);
            r.xy.push_back(punkte[i].y);
            ++i;
        }
        rows.push_back(r);
    }
    return rows;
}

std::vector<R> operator+(std::vector<R> a, const std::vector<R>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<b::P> Punkte(int n) {
    std::vector<b::P> p;
    for (int i = 0; i < n; ++i) p.push_back({double(i), double(i % 3)});
    return p;
}

std::string Polyline(const std::vector<b::P>& punkte) {
    std::string s = b::Guid(0xC2) + b::I32(int32_t(punkte.size()));
    for (const b::P& p : punkte) s += b::Xyz(p.x, p.y, 0);
    return s;
}

struct Fall {
    const char* name;
    std::vector<R> rows;
    std::string blob;
};

void PruefeFaelle(const std::vector<Fall>& faelle) {
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const auto blobs = test::Lies(f.rows);
        ASSERT_EQ(blobs.size(), 1u);
        EXPECT_EQ(Hex(blobs.begin()->second), Hex(f.blob));
        EXPECT_NO_THROW(DecodeGeometryBlob(blobs.begin()->second));
    }
}

const std::string kQuadrat = b::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
const std::string kLoch1 = b::Polygon({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}});
const std::string kLoch2 = b::Polygon({{5, 5}, {5, 6}, {6, 6}, {5, 5}});

TEST(SDOLoaderBlobTest, ElementsOfEveryKind) {
    PruefeFaelle({
        {"polyline of 8 vertices: one row", Folge(1, 0, 2, Attr(3, 0), Punkte(8)), Polyline(Punkte(8))},
        {"polyline of 9 vertices: the second row repeats the eighth",
         {R{1, 0, 0, 2, Attr(3, 0), N, N, N, N, N, {0, 0, 1, 1, 2, 2, 3, 0, 4, 1, 5, 2, 6, 0, 7, 1}},
          R{1, 0, 1, 2, N, N, N, N, N, N, {7, 1, 8, 2}}},
         Polyline(Punkte(9))},
        {"polyline of 15 vertices: two full rows", Folge(1, 0, 2, Attr(3, 0), Punkte(15)),
         Polyline(Punkte(15))},
        {"polyline of 16 vertices: a third row of two", Folge(1, 0, 2, Attr(3, 0), Punkte(16)),
         Polyline(Punkte(16))},
        {"boundary with two holes",
         std::vector<R>{R{1, 0, 0, 0, Attr(7, 0)}} +
             Folge(1, 1, 3, Attr(4, 0), {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}) +
             std::vector<R>{R{1, 2, 0, 0, Attr(6, 0)}} +
             Folge(1, 3, 3, Attr(4, 2), {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}) +
             Folge(1, 4, 3, Attr(4, 2), {{5, 5}, {5, 6}, {6, 6}, {5, 5}}),
         b::Boundary(kQuadrat, {kLoch1, kLoch2})},
        {"composite polyline with an arc",
         std::vector<R>{R{1, 0, 0, 0, Attr(10, 0)}} + Folge(1, 1, 2, Attr(3, 0), {{0, 0}, {10, 0}}) +
             std::vector<R>{R{1, 2, 0, 2, Attr(9, 0), 0, 0, 1, -5, N, {10, 0, 20, 0}}} +
             Folge(1, 3, 2, Attr(3, 0), {{20, 0}, {30, 0}}),
         b::CompositePolyline({b::Polyline({{0, 0}, {10, 0}}), b::Arc({10, 0}, {20, 0}, 1, -5),
                               b::Polyline({{20, 0}, {30, 0}})})},
        {"composite polygon of arcs",
         {R{1, 0, 0, 0, Attr(11, 0)}, R{1, 1, 0, 2, Attr(9, 0), 0, 0, 1, -5, N, {0, 0, 10, 0}},
          R{1, 2, 0, 2, Attr(9, 0), 0, 0, 1, -5, N, {10, 0, 0, 0}}},
         b::CompositePolygon({b::Arc({0, 0}, {10, 0}, 1, -5), b::Arc({10, 0}, {0, 0}, 1, -5)})},
        {"collection of a point, a line and an area",
         std::vector<R>{R{1, 0, 0, 0, Attr(6, 0)}, R{1, 1, 0, 1, Attr(1, 0), N, N, N, N, 0, {3, 4}}} +
             Folge(1, 2, 2, Attr(3, 0), {{0, 0}, {1, 1}}) +
             Folge(1, 3, 3, Attr(4, 0), {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
         b::Collection({b::OrientedPoint({3, 4}, {1, 0, 0}), b::Polyline({{0, 0}, {1, 1}}), kQuadrat})},
        {"oriented point at a quarter turn",
         {R{1, 0, 0, 1, Attr(1, 0), N, N, N, N, M_PI / 2, {3, 4}}},
         b::OrientedPoint({3, 4}, {0, 1, 0})},
        {"point without orientation",
         {R{1, 0, 0, 1, Attr(1, 0), N, N, N, N, N, {3, 4}}},
         b::OrientedPoint({3, 4}, {1, 0, 0})},
        {"text point as an oriented point",
         {R{1, 0, 0, 1, Attr(12, 0), N, N, N, N, M_PI, {3, 4}}},
         b::OrientedPoint({3, 4}, {-1, 0, 0})},
        {"elements of kind 2 are passed over",
         std::vector<R>{R{1, 0, 0, 0, Attr(6, 0)}} + Folge(1, 1, 2, Attr(2, 0), Punkte(10)) +
             Folge(1, 2, 2, Attr(3, 0), {{0, 0}, {1, 1}}),
         b::Collection({b::Polyline({{0, 0}, {1, 1}})})},
        {"a line without GDO_ATTRIBUTES by its SDO_ETYPE", Folge(1, 0, 2, 0, {{0, 0}, {1, 1}}),
         b::Polyline({{0, 0}, {1, 1}})},
        {"a ring of NULL GDO_ATTRIBUTES",
         {R{1, 0, 0, 3, N, N, N, N, N, N, {0, 0, 1, 0, 1, 1, 0, 0}}},
         b::Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 0}})},
        {"a point of NULL GDO_ATTRIBUTES",
         {R{1, 0, 0, 1, N, N, N, N, N, N, {3, 4}}},
         b::OrientedPoint({3, 4}, {1, 0, 0})},
    });
}

// A feature whose rows do not form the layout reads as Null; the next feature is read as it is.
TEST(SDOLoaderBlobTest, RowsThatAreNotTheLayoutReadAsNull) {
    std::vector<R> tief;
    for (double e = 0; e < 34; ++e) tief.push_back(R{1, e, 0, 0, Attr(6, e == 0 ? 0 : int32_t(e - 1))});
    tief = tief + Folge(1, 34, 2, Attr(3, 33), {{0, 0}, {1, 1}});
    const std::vector<Fall> faelle = {
        {"a header without members", {R{1, 0, 0, 0, Attr(6, 0)}}, ""},
        {"a member whose parent leads nowhere",
         std::vector<R>{R{1, 0, 0, 0, Attr(6, 0)}} + Folge(1, 1, 2, Attr(3, 7), {{0, 0}, {1, 1}}), ""},
        {"a boundary without its exterior",
         std::vector<R>{R{1, 0, 0, 0, Attr(7, 0)}, R{1, 1, 0, 0, Attr(6, 0)}} +
             Folge(1, 2, 3, Attr(4, 1), {{1, 1}, {1, 2}, {2, 2}, {1, 1}}),
         ""},
        {"a boundary without its holes header",
         std::vector<R>{R{1, 0, 0, 0, Attr(7, 0)}} +
             Folge(1, 1, 3, Attr(4, 0), {{0, 0}, {1, 0}, {1, 1}, {0, 0}}),
         ""},
        {"a NULL SDO_ESEQ", {R{1, N, 0, 2, Attr(3, 0), N, N, N, N, N, {0, 0, 1, 1}}}, ""},
        {"nesting deeper than a blob may", tief, ""},
        {"two geometries",
         Folge(1, 0, 2, Attr(3, 0), {{0, 0}, {1, 1}}) + Folge(1, 1, 2, Attr(3, 0), {{2, 2}, {3, 3}}), ""},
        {"a row after one that was not full",
         {R{1, 0, 0, 2, Attr(3, 0), N, N, N, N, N, {0, 0, 1, 1}},
          R{1, 0, 1, 2, N, N, N, N, N, N, {1, 1, 2, 2}}},
         ""},
        {"a point of two rows",
         {R{1, 0, 0, 1, Attr(1, 0), N, N, N, N, N, {3, 4}}, R{1, 0, 1, 1, N, N, N, N, N, N, {5, 6}}},
         ""},
        {"a line without a vertex", {R{1, 0, 0, 2, Attr(3, 0)}}, ""},
        {"a point as a piece of a composite",
         {R{1, 0, 0, 0, Attr(10, 0)}, R{1, 1, 0, 1, Attr(1, 0), N, N, N, N, N, {3, 4}}},
         ""},
    };
    const std::vector<R> naechstes = Folge(2, 0, 2, Attr(3, 0), {{7, 7}, {8, 8}});
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const auto blobs = test::Lies(f.rows + naechstes);
        EXPECT_EQ(blobs.count(1), 0u);
        ASSERT_EQ(blobs.count(2), 1u);
        EXPECT_EQ(Hex(blobs.at(2)), Hex(b::Polyline({{7, 7}, {8, 8}})));
    }
}

TEST(SDOLoaderBlobTest, RowsOfNoFeatureArePassedOver) {
    const auto blobs = test::Lies(Folge(N, 0, 2, Attr(3, 0), {{0, 0}, {1, 1}}) +
                                  Folge(std::nan(""), 0, 2, Attr(3, 0), {{0, 0}, {1, 1}}) +
                                  Folge(1.5, 0, 2, Attr(3, 0), {{0, 0}, {1, 1}}) +
                                  Folge(2, 0, 2, Attr(3, 0), {{2, 2}, {3, 3}}));
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(Hex(blobs.at(2)), Hex(b::Polyline({{2, 2}, {3, 3}})));
}

TEST(SDOLoaderBlobTest, AGidHasOneEntryAndNoneBeyond32Bits) {
    const double gross = double((int64_t{1} << 33) + 2);
    const auto blobs = test::Lies(
        Folge(1, 0, 2, Attr(3, 0), {{0, 0}, {1, 1}}) + Folge(gross, 0, 2, Attr(3, 0), {{5, 5}, {6, 6}}) +
        Folge(2, 0, 2, Attr(3, 0), {{2, 2}, {3, 3}}) + Folge(1, 0, 2, Attr(3, 0), {{9, 9}, {9, 8}}));
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(Hex(blobs.at(1)), Hex(b::Polyline({{0, 0}, {1, 1}})));
    EXPECT_EQ(Hex(blobs.at(2)), Hex(b::Polyline({{2, 2}, {3, 3}})));
}

TEST(SDOLoaderBlobTest, ATableWithoutCompletePairsIsRefused) {
    const std::vector<std::vector<std::string>> tabellen = {
        {"SDO_GID", "SDO_ESEQ", "SDO_SEQ", "SDO_ETYPE"},
        {"SDO_GID", "SDO_ESEQ", "SDO_X1", "SDO_Y1", "SDO_X2"},
        {"SDO_GID", "SDO_ESEQ", "SDO_X1", "SDO_Y1", "SDO_Y2"},
        {"SDO_ESEQ", "SDO_X1", "SDO_Y1"},
    };
    for (const auto& spalten : tabellen) {
        TSDOZeilenListe z(spalten, {});
        TSDOLoaderBlob l;
        try {
            l.FillCache(z);
            ADD_FAILURE() << spalten.back();
        } catch (const EFehler& e) {
            EXPECT_STREQ(e.what(), "Fehlerhafte Tabellenstruktur!");
        }
    }
}

// ---- the window filter against GEOS ----

TEST(SDOLoaderBlobTest, WindowFilterAgreesWithGeos) {
    struct Geom {
        const char* name;
        std::string blob;
    };
    const Geom geometrien[] = {
        {"line across the border", b::Polyline({{5, 5}, {15, 5}})},
        {"line across the window, no vertex inside", b::Polyline({{-5, 5}, {15, 6}})},
        {"strip across the window", b::Polygon({{-5, 4}, {15, 4}, {15, 6}, {-5, 6}, {-5, 4}})},
        {"window inside a polygon", b::Polygon({{-5, -5}, {15, -5}, {15, 15}, {-5, 15}, {-5, -5}})},
        {"window inside a polygon's hole",
         b::Boundary(b::Polygon({{-9, -9}, {19, -9}, {19, 19}, {-9, 19}, {-9, -9}}),
                     {b::Polygon({{-5, -5}, {-5, 15}, {15, 15}, {15, -5}, {-5, -5}})})},
        {"polygon inside the window", b::Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 2}})},
        {"polygon touching the border", b::Polygon({{10, 2}, {12, 2}, {12, 4}, {10, 4}, {10, 2}})},
        {"line along the border outside", b::Polyline({{10, 12}, {10, 15}})},
        {"line around a corner", b::Polyline({{12, -5}, {12, 12}, {-5, 12}})},
        {"polygon outside", b::Polygon({{20, 20}, {30, 20}, {30, 30}, {20, 20}})},
        {"point inside", b::OrientedPoint({5, 5}, {1, 0, 0})},
        {"point outside", b::OrientedPoint({50, 5}, {1, 0, 0})},
        {"collection of a point outside and a line across",
         b::Collection({b::Point(50, 5), b::Polyline({{-1, 3}, {3, -1}})})},
    };
    const std::array<double, 4> fenster = {0, 0, 10, 10};
    test::Geos geos;
    const auto f = geos.Lies("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    for (const Geom& g : geometrien) {
        SCOPED_TRACE(g.name);
        const std::vector<R> rows = test::ZeilenVon(SDOZeilenAusBlob(g.blob), 1);
        const BlobGeometry gelesen = DecodeGeometryBlob(test::Lies(rows).at(1));
        const auto geom = geos.Lies(gelesen);
        const auto huelle =
            test::Geos::Geometrie(GEOSEnvelope_r(geos.Kontext(), geom.get()), {geos.Kontext()});
        EXPECT_EQ(test::Lies(rows, 1, fenster).count(1) == 1, geos.BedecktVon(geom.get(), f.get()))
            << "SpatialOp 1";
        EXPECT_EQ(test::Lies(rows, 3, fenster).count(1) == 1, geos.Schneidet(geom.get(), f.get()))
            << "SpatialOp 3";
        EXPECT_EQ(test::Lies(rows, 5, fenster).count(1) == 1, geos.Schneidet(huelle.get(), f.get()))
            << "SpatialOp 5";
        EXPECT_EQ(test::Lies(rows, 2, fenster).count(1), 1u) << "any other SpatialOp";
    }
}

// Lines over the window with no vertex in it, at scales the exact test cannot work at: where
// neighbouring numbers lie farther apart than its snap tolerance (crossings need not settle
// onto the segments: the last case never ended), and where a crossing is no finite number.
// They do not meet the window, the test ends, and a feature after them still reads.
TEST(SDOLoaderBlobTest, AGeometryBeyondTheExactTestsScaleMeetsNoWindow) {
    const struct {
        const char* name;
        std::string blob;
        double rechtsMin;
    } faelle[] = {
        {"coarser than the tolerance", b::Polyline({{-1e14, 5}, {1e14, 6}}), 0},
        {"crossing beyond the number range", b::Polyline({{-1e308, 5}, {1e308, 6}}), 0},
        {"a far vertex among many near the window",
         b::Polyline({{-5, 5},    {2, 5},       {8, 0},     {10, 10}, {-9, 18},     {3, 0},
                      {-73, 106}, {3, 0},       {0, 26},    {0, -64}, {64, 96},     {-46, 83},
                      {-68, 0},   {0, 0},       {3, 0},     {72, 0},  {0, 0},       {0, 26},
                      {0, -64},   {64, 96},     {-46, 83},  {-68, 0}, {0, 0},       {0, 73},
                      {40, 96},   {-1e20, -36}, {-36, -39}, {-3, -3}, {-3, 1e-152}, {16, 0}}),
         20},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const double r = fall.rechtsMin;
        std::vector<R> rows = test::ZeilenVon(SDOZeilenAusBlob(fall.blob), 1);
        const std::vector<R> innen = test::ZeilenVon(
            SDOZeilenAusBlob(b::Polygon({{r + 2, 2}, {r + 4, 2}, {r + 4, 4}, {r + 2, 2}})), 2);
        rows.insert(rows.end(), innen.begin(), innen.end());
        std::map<int64_t, std::string> gelesen;
        ASSERT_NO_THROW(gelesen = test::Lies(rows, 3, {r, 0, r + 10, 96}));
        EXPECT_EQ(gelesen.count(1), 0u);
        EXPECT_EQ(gelesen.count(2), 1u);
    }
}

// The fuzz target starts from these inputs: rows that read as features, and blobs whose
// rows read back as one feature.
TEST(SDOLoaderBlobTest, FuzzSeedsAreReadableRows) {
    const std::filesystem::path ordner =
        std::filesystem::path(QZ_SOURCE_DIR) / "fuzz/oracle/corpus/sdogeom_rows_fuzz";
    ASSERT_TRUE(std::filesystem::is_directory(ordner));
    for (const auto& eintrag : std::filesystem::directory_iterator(ordner)) {
        SCOPED_TRACE(eintrag.path().filename().string());
        std::ifstream datei(eintrag.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(datei), {}};
        fuzz::SdoLeser leser(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<R> rows;
        if (leser.Byte() % 2 == 0) {
            const auto f = leser.Filter();
            TSDOLoaderBlob l;
            l.SetSpatialOp(f.SpatialOp);
            l.SetSpatialFilter(f.RMin, f.HMin, f.RMax, f.HMax);
            TSDOZeilenListe z(fuzz::SdoLeser::SdoZeilenSpalten(), leser.Zeilen());
            l.FillCache(z);
            const auto blobs = test::Blobs(l);
            EXPECT_FALSE(blobs.empty());
            for (const auto& [gid, blob] : blobs) EXPECT_NO_THROW(DecodeGeometryBlob(blob));
        } else {
            std::vector<TSDOZeile> zeilen;
            ASSERT_NO_THROW(zeilen = SDOZeilenAusBlob(leser.Rest()));
            EXPECT_EQ(test::Lies(test::ZeilenVon(zeilen, 1)).size(), 1u);
        }
    }
}

} // namespace
} // namespace qz
