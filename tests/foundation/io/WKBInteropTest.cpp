// WKB checked both ways against SpatiaLite and GEOS on one table of geometries: what
// they write (ISO and extended codes, both byte orders, with an SRID) our reader
// stores with the same coordinates; what our writer writes they read as the same
// geometry.
#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"

#include "GeometrieForm.h"
#include "TestStores.h"
#include "tests/support/SQLiteTestDb.h"

#include <geos_c.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace qz {
namespace {

using test::AusStores;
using test::AusWkt;
using test::ErwarteGleicheForm;
using test::GeometrieForm;
using test::TestStores;

// Converts between WKT and WKB by running one scalar query per call on a test SQLite connection,
// with the text or the bytes bound as ?1.
class SpatiaLite {
public:
    // The geometry is built from the WKT and returned as plain WKB bytes, so any SRID is left out
    // of the result.
    std::string WkbAusWkt(const std::string& wkt) {
        return db_.Scalar("SELECT AsBinary(ST_GeomFromText(?1))", wkt, false);
    }
    // The caller treats an empty result as SpatiaLite failing to read the bytes.
    std::string WktAusWkb(const std::string& wkb) {
        return db_.Scalar("SELECT AsText(GeomFromWKB(?1))", wkb, true);
    }

private:
    test::SQLite db_;
};

// Owns one reentrant GEOS context for the object's lifetime; every reader, writer and geometry
// made with it is destroyed again before the method returns.
class Geos {
public:
    Geos() : ctx_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(ctx_); }

    // WKB of the WKT: ISO or extended (with SRID 31256), little- or big-endian.
    std::string Wkb(const std::string& wkt, int flavor, int byteOrder) {
        // The reader is freed before the null check, so a parse failure throws with no writer or
        // geometry left to release.
        GEOSWKTReader* leser = GEOSWKTReader_create_r(ctx_);
        GEOSGeometry* g = GEOSWKTReader_read_r(ctx_, leser, wkt.c_str());
        GEOSWKTReader_destroy_r(ctx_, leser);
        if (!g) throw std::runtime_error("GEOS liest " + wkt + " nicht");
        // The SRID is set on every geometry, but it is written only in the extended flavor (see
        // setIncludeSRID below); the GEOS test checks that ISO output carries none.
        GEOSSetSRID_r(ctx_, g, 31256);
        GEOSWKBWriter* w = GEOSWKBWriter_create_r(ctx_);
        // The GEOS WKB writer outputs 2D by default, so without this the Z cases would lose their
        // third coordinate.
        GEOSWKBWriter_setOutputDimension_r(ctx_, w, 3);
        GEOSWKBWriter_setFlavor_r(ctx_, w, flavor);
        GEOSWKBWriter_setByteOrder_r(ctx_, w, byteOrder);
        GEOSWKBWriter_setIncludeSRID_r(ctx_, w, flavor == GEOS_WKB_EXTENDED);
        std::size_t n = 0;
        unsigned char* bytes = GEOSWKBWriter_write_r(ctx_, w, g, &n);
        // WKB holds zero bytes, so the string is built from the pointer and the length n rather
        // than as a C string.
        std::string out(reinterpret_cast<const char*>(bytes), n);
        GEOSFree_r(ctx_, bytes);
        GEOSWKBWriter_destroy_r(ctx_, w);
        GEOSGeom_destroy_r(ctx_, g);
        return out;
    }

    // Returns GEOS's WKT for the bytes, or an empty string when GEOS cannot read them.
    std::string Wkt(const std::string& wkb) {
        GEOSWKBReader* leser = GEOSWKBReader_create_r(ctx_);
        GEOSGeometry* g =
            GEOSWKBReader_read_r(ctx_, leser, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
        GEOSWKBReader_destroy_r(ctx_, leser);
        if (!g) return {};
        GEOSWKTWriter* w = GEOSWKTWriter_create_r(ctx_);
        // Trim drops trailing zeros from the numbers; the text is parsed again with AusWkt, so
        // only its values matter.
        GEOSWKTWriter_setTrim_r(ctx_, w, 1);
        GEOSWKTWriter_setOutputDimension_r(ctx_, w, 3);
        char* text = GEOSWKTWriter_write_r(ctx_, w, g);
        std::string out = text;
        GEOSFree_r(ctx_, text);
        GEOSWKTWriter_destroy_r(ctx_, w);
        GEOSGeom_destroy_r(ctx_, g);
        return out;
    }

private:
    GEOSContextHandle_t ctx_;
};

// One test geometry: its WKT, whether it has Z and M (which also set what our writer writes back),
// and whether the write-back is tried at all.
struct Fall {
    const char* wkt;
    bool z, m;
    bool schreibbar; // one kind of part: our writer can write it back
};

// Coordinates with exact binary values, so text in between loses nothing.
const Fall kFaelle[] = {
    {"POINT(1.5 -2.25)", false, false, true},
    {"POINT Z(1 2 3)", true, false, true},
    {"POINT M(1 2 4)", false, true, true},
    {"POINT ZM(1 2 3 4)", true, true, true},
    {"LINESTRING(0 0, 10 5, 20 0)", false, false, true},
    {"LINESTRING Z(0 0 1, 10 5 2, 20 0 3)", true, false, true},
    {"LINESTRING M(0 0 7, 10 5 8)", false, true, true},
    {"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 2 2), (6 6, 6 8, 8 8, 6 6))", false, false,
     true},
    {"POLYGON ZM((0 0 1 5, 10 0 2 6, 10 10 3 7, 0 0 1 5))", true, true, true},
    {"MULTIPOINT(1 2, 3 4)", false, false, true},
    {"MULTILINESTRING M((0 0 1, 1 1 2), (5 5 3, 6 6 4))", false, true, true},
    {"MULTIPOLYGON Z(((0 0 1, 0 10 1, 10 10 1, 0 0 1)), ((20 0 2, 20 10 2, 30 10 2, 20 0 2), "
     "(21 5 2, 22 5 2, 22 6 2, 21 5 2)))",
     true, false, true},
    {"GEOMETRYCOLLECTION(POINT(1 2), LINESTRING(0 0, 1 1), POLYGON((5 5, 5 6, 6 6, 5 5)))", false, false,
     false},
};

// Reads the bytes from offset 0 with user flag 1 into fresh stores at tolerance 1e-9 and returns
// the stored shape. The loader is local, so when geladen is given its SRID state is copied into it
// for the caller to check.
GeometrieForm Gelesen(const std::string& wkb, TWKBLoaderStruktur* geladen = nullptr) {
    TestStores s(1e-9);
    TWKBLoaderStruktur loader;
    loader.Attach(s.Speicher);
    loader.LoadPGeomBuffer(wkb, 0, 1);
    if (geladen) {
        geladen->SetHasSRID(loader.HasSRID());
        geladen->SetSRID(loader.SRID());
    }
    return AusStores(s);
}

// Read with our reader, written back with our writer.
std::string Zurueckgeschrieben(const std::string& wkb, const Fall& f) {
    // Fresh stores for each call, so the geometry just read is the only one the writer can find.
    TestStores s(1e-9);
    TWKBLoaderStruktur loader;
    loader.Attach(s.Speicher);
    loader.LoadPGeomBuffer(wkb, 0, 1);
    TStrukturToWKB w;
    w.Attach(s.Speicher);
    w.SetWriteZ(f.z);
    w.SetWriteM(f.m);
    // Areas are checked first, then lines, and anything else is written as points; every branch
    // writes entry 1.
    if (s.Flaechen.ArrayGr() > 0)
        w.WritePolyGeometrie(1);
    else if (s.Linien.ArrayGr() > 0)
        w.WritePolylineGeometrie(1);
    else
        w.WritePunktGeometrie(1);
    return w.GetBufAsString();
}

// For each case, SpatiaLite's WKB must read as the WKT's shape; for writable cases, our rewritten
// WKB must read back in SpatiaLite as that same shape. The collection case stops after the read.
TEST(WKBInterop, WhatSpatiaLiteWritesWeReadAndTheOtherWayRound) {
    SpatiaLite sl;
    for (const Fall& f : kFaelle) {
        SCOPED_TRACE(f.wkt);
        const GeometrieForm soll = AusWkt(f.wkt);
        const std::string wkb = sl.WkbAusWkt(f.wkt);
        ASSERT_FALSE(wkb.empty());
        ErwarteGleicheForm(Gelesen(wkb), soll);
        // Only the geometry collection is not schreibbar, so it is checked in the reading
        // direction only.
        if (!f.schreibbar) continue;
        const std::string unseres = Zurueckgeschrieben(wkb, f);
        const std::string wkt = sl.WktAusWkb(unseres);
        ASSERT_FALSE(wkt.empty()) << "SpatiaLite liest unser WKB nicht";
        ErwarteGleicheForm(AusWkt(wkt), soll);
    }
}

// Every non-M case is read in all four GEOS variants; then our write-back is read by GEOS.
TEST(WKBInterop, WhatGeosWritesWeReadAndTheOtherWayRound) {
    Geos geos;
    SpatiaLite sl;
    struct Variante {
        const char* name;
        int flavor;
        int byteOrder;
    };
    const Variante varianten[] = {
        {"ISO, little-endian", GEOS_WKB_ISO, GEOS_WKB_NDR},
        {"ISO, big-endian", GEOS_WKB_ISO, GEOS_WKB_XDR},
        {"extended with SRID, little-endian", GEOS_WKB_EXTENDED, GEOS_WKB_NDR},
        {"extended with SRID, big-endian", GEOS_WKB_EXTENDED, GEOS_WKB_XDR},
    };
    for (const Fall& f : kFaelle) {
        if (f.m) continue; // GEOS of this release knows no M
        SCOPED_TRACE(f.wkt);
        const GeometrieForm soll = AusWkt(f.wkt);
        for (const Variante& v : varianten) {
            SCOPED_TRACE(v.name);
            // Both byte orders, with and without an SRID in the header; the SRID checks below
            // expect one only in the extended flavor.
            const std::string wkb = geos.Wkb(f.wkt, v.flavor, v.byteOrder);
            TWKBLoaderStruktur srid;
            ErwarteGleicheForm(Gelesen(wkb, &srid), soll);
            EXPECT_EQ(srid.HasSRID(), v.flavor == GEOS_WKB_EXTENDED);
            if (v.flavor == GEOS_WKB_EXTENDED) {
                EXPECT_EQ(srid.SRID(), 31256);
            }
        }
        if (!f.schreibbar) continue;
        // The write-back starts from SpatiaLite's WKB and not from GEOS's, so the step tested here
        // is only GEOS reading our output.
        const std::string unseres = Zurueckgeschrieben(sl.WkbAusWkt(f.wkt), f);
        const std::string wkt = geos.Wkt(unseres);
        ASSERT_FALSE(wkt.empty()) << "GEOS liest unser WKB nicht";
        ErwarteGleicheForm(AusWkt(wkt), soll);
    }
}

} // namespace
} // namespace qz
