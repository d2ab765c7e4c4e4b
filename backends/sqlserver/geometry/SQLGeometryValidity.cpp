/*
 * Decides the valid bit by rebuilding a version-1 geometry's shapes as GEOS geometries and asking
 * GEOS whether they are valid. IstGueltigeGeometrie rejects an odd coordinate count and an empty
 * shape list, then checks each top-level shape (parent -1). Points, line strings and polygons are
 * built from figure ranges, and collections are built recursively from their child shapes. Any
 * part that cannot be built makes the answer false. GEOS takes ownership of each sequence, ring
 * and member handed to a constructor, so destroying the top geometry frees everything.
 */
#include "backends/sqlserver/geometry/SQLGeometryValidity.h"

#include "backends/sqlserver/geometry/SQLGeometryFormat.h"

#include <geos_c.h>

#include <memory>
#include <vector>

namespace qz {

namespace {

// One GEOS context per thread, finished when the thread ends.
GEOSContextHandle_t Kontext() {
    // The context is created on a thread's first use and finished when that thread ends, so
    // threads never share a context.
    struct Halter {
        GEOSContextHandle_t h = GEOS_init_r();
        ~Halter() { GEOS_finish_r(h); }
    };
    thread_local Halter halter;
    return halter.h;
}

class Aufbau {
public:
    Aufbau(std::span<const double> xy, std::span<const SQLFigur> figuren, std::span<const SQLShape> shapes)
        : FCtx(Kontext()), FXy(xy), FFiguren(figuren), FShapes(shapes) {}

    // Every top shape valid, and every line string simple.
    bool Pruefe() {
        for (std::size_t s = 0; s < FShapes.size(); ++s) {
            // Child shapes are reached through their collection in Sammlung.
            if (FShapes[s].Parent != -1) continue;
            GEOSGeometry* g = Baue(s, 0);
            if (!g) return false;
            // GEOSisValid_r returns 2 on an error, which this comparison treats as invalid.
            const bool gut = GEOSisValid_r(FCtx, g) == 1;
            GEOSGeom_destroy_r(FCtx, g);
            if (!gut) return false;
        }
        return true;
    }

private:
    static constexpr int kMaxTiefe = 32;

    std::size_t Punktzahl() const { return FXy.size() / 2; }

    // Points of figure f: [first, end).
    bool Figur(std::size_t f, std::size_t& anfang, std::size_t& ende) const {
        if (f >= FFiguren.size()) return false;
        const int32_t a = FFiguren[f].ErsterPunkt;
        // The last figure runs to the end of the points. For example, first points 0, 4 and 9 with
        // 12 points give figure 1 the points [4, 9) and figure 2 the points [9, 12).
        const int32_t e = f + 1 < FFiguren.size() ? FFiguren[f + 1].ErsterPunkt : int32_t(Punktzahl());
        if (a < 0 || e < a || std::size_t(e) > Punktzahl()) return false;
        anfang = std::size_t(a);
        ende = std::size_t(e);
        return true;
    }

    // Figures of shape s: [first, end).
    bool Figuren(std::size_t s, std::size_t& anfang, std::size_t& ende) const {
        // Shapes with -1 have no figures and are skipped when looking for where this shape's
        // figures end.
        const int32_t a = FShapes[s].ErsteFigur;
        if (a < 0) return false;
        int32_t e = int32_t(FFiguren.size());
        for (std::size_t n = s + 1; n < FShapes.size(); ++n)
            if (FShapes[n].ErsteFigur >= 0) {
                e = FShapes[n].ErsteFigur;
                break;
            }
        if (e < a || std::size_t(e) > FFiguren.size()) return false;
        anfang = std::size_t(a);
        ende = std::size_t(e);
        return true;
    }

    GEOSCoordSequence* Folge(std::size_t f) {
        std::size_t a, e;
        if (!Figur(f, a, e) || a == e) return nullptr;
        // The points are copied as 2D, so Z and M play no part in the check.
        return GEOSCoordSeq_copyFromBuffer_r(FCtx, FXy.data() + 2 * a, static_cast<unsigned>(e - a), 0, 0);
    }

    GEOSGeometry* Linie(std::size_t f) {
        GEOSCoordSequence* cs = Folge(f);
        if (!cs) return nullptr;
        GEOSGeometry* g = GEOSGeom_createLineString_r(FCtx, cs);
        // A line that GEOS cannot create, or that is not simple, fails the whole check. The
        // sequence is owned by the line by then, so destroying the line frees both.
        if (g && GEOSisSimple_r(FCtx, g) != 1) {
            GEOSGeom_destroy_r(FCtx, g);
            return nullptr;
        }
        return g;
    }

    GEOSGeometry* Ring(std::size_t f) {
        GEOSCoordSequence* cs = Folge(f);
        // A ring GEOS refuses comes back null and fails the check.
        return cs ? GEOSGeom_createLinearRing_r(FCtx, cs) : nullptr;
    }

    GEOSGeometry* Polygon(std::size_t s) {
        std::size_t a, e;
        // The first figure is the outer ring and the rest are holes.
        if (!Figuren(s, a, e) || a == e) return nullptr;
        GEOSGeometry* aussen = Ring(a);
        if (!aussen) return nullptr;
        std::vector<GEOSGeometry*> loecher;
        for (std::size_t f = a + 1; f < e; ++f) {
            GEOSGeometry* r = Ring(f);
            if (!r) {
                // Rings not yet handed to a polygon are still owned here and must be freed.
                GEOSGeom_destroy_r(FCtx, aussen);
                for (GEOSGeometry* l : loecher) GEOSGeom_destroy_r(FCtx, l);
                return nullptr;
            }
            loecher.push_back(r);
        }
        return GEOSGeom_createPolygon_r(FCtx, aussen, loecher.data(), static_cast<unsigned>(loecher.size()));
    }

    // Members are later shapes whose parent is s; grandchildren are built by the recursive call.
    GEOSGeometry* Sammlung(std::size_t s, int typ, int tiefe) {
        std::vector<GEOSGeometry*> glieder;
        for (std::size_t n = s + 1; n < FShapes.size(); ++n) {
            if (FShapes[n].Parent != int32_t(s)) continue;
            GEOSGeometry* g = Baue(n, tiefe + 1);
            if (!g) {
                for (GEOSGeometry* x : glieder) GEOSGeom_destroy_r(FCtx, x);
                return nullptr;
            }
            glieder.push_back(g);
        }
        // A collection without members is built empty, and GEOS then judges it.
        return GEOSGeom_createCollection_r(FCtx, typ, glieder.data(), static_cast<unsigned>(glieder.size()));
    }

    GEOSGeometry* Baue(std::size_t s, int tiefe) {
        // The depth cap bounds the recursion.
        if (tiefe > kMaxTiefe) return nullptr;
        std::size_t a = 0, e = 0;
        switch (FShapes[s].Typ) {
        case ShapeTyp::Point: {
            // A point shape must own exactly one figure.
            if (!Figuren(s, a, e) || e != a + 1) return nullptr;
            GEOSCoordSequence* cs = Folge(a);
            return cs ? GEOSGeom_createPoint_r(FCtx, cs) : nullptr;
        }
        case ShapeTyp::LineString:
            if (!Figuren(s, a, e) || e != a + 1) return nullptr;
            return Linie(a);
        case ShapeTyp::Polygon: return Polygon(s);
        case ShapeTyp::MultiPoint: return Sammlung(s, GEOS_MULTIPOINT, tiefe);
        case ShapeTyp::MultiLineString: return Sammlung(s, GEOS_MULTILINESTRING, tiefe);
        case ShapeTyp::MultiPolygon: return Sammlung(s, GEOS_MULTIPOLYGON, tiefe);
        case ShapeTyp::GeometryCollection: return Sammlung(s, GEOS_GEOMETRYCOLLECTION, tiefe);
        // Curve types and unknown types answer false.
        default: return nullptr;
        }
    }

    GEOSContextHandle_t FCtx;
    std::span<const double> FXy;
    std::span<const SQLFigur> FFiguren;
    std::span<const SQLShape> FShapes;
};

} // namespace

bool IstGueltigeGeometrie(std::span<const double> xy, std::span<const SQLFigur> figuren,
                          std::span<const SQLShape> shapes) {
    if (xy.size() % 2 != 0 || shapes.empty()) return false;
    return Aufbau(xy, figuren, shapes).Pruefe();
}

} // namespace qz
