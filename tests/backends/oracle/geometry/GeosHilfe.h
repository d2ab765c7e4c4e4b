/*
 * Lets tests check what a blob holds with GEOS instead of with the code under test. BlobZuWkt
 * turns a decoded BlobGeometry into WKT text, and Geos reads that text into GEOS geometries under
 * one context handle it owns. Its methods then answer area, intersection, covered-by and validity
 * questions. Only points, oriented points, polylines, polygons, boundaries with holes and
 * collections of these become text; any other type throws. A Geos must outlive every Geometrie it
 * hands out, because their deleters free them through its context.
 */
#pragma once
// GEOS as the independent judge of what a blob holds: a decoded blob as WKT (points,
// lines and rings; arcs are not written), read by GEOS, and the relations and measures the
// tests ask about.
#include "foundation/blob/GeometryBlob.h"

#include <geos_c.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::test {

// 17 significant digits let every double read back exactly, so GEOS sees the same coordinates as
// the blob.
inline std::string WktZahl(double v) {
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", v);
    return s;
}

// Only X and Y are written, so Z is dropped and GEOS works in 2D.
inline std::string WktPunkte(const std::vector<XYZ>& punkte) {
    std::string s = "(";
    for (std::size_t i = 0; i < punkte.size(); ++i)
        s += (i ? ", " : "") + WktZahl(punkte[i].X) + " " + WktZahl(punkte[i].Y);
    return s + ")";
}

// A boundary uses the first exterior ring (at(0) throws if there is none) followed by each hole. A
// collection recurses into its members, and an oriented point loses its direction.
inline std::string BlobZuWkt(const BlobGeometry& g) {
    switch (g.Type()) {
    case BlobGeometryType::Point: {
        const XYZ p = std::get<PointBody>(g.Body).Ort;
        return "POINT (" + WktZahl(p.X) + " " + WktZahl(p.Y) + ")";
    }
    case BlobGeometryType::OrientedPoint: {
        const XYZ p = std::get<OrientedPointBody>(g.Body).Ort;
        return "POINT (" + WktZahl(p.X) + " " + WktZahl(p.Y) + ")";
    }
    case BlobGeometryType::Polyline: return "LINESTRING " + WktPunkte(std::get<PolylineBody>(g.Body).Punkte);
    case BlobGeometryType::Polygon:
        return "POLYGON (" + WktPunkte(std::get<PolygonBody>(g.Body).Punkte) + ")";
    case BlobGeometryType::Boundary: {
        const BoundaryBody& b = std::get<BoundaryBody>(g.Body);
        std::string s = "POLYGON (" + WktPunkte(std::get<PolygonBody>(b.Aussen.at(0).Body).Punkte);
        for (const BlobGeometry& loch : b.Loecher)
            s += ", " + WktPunkte(std::get<PolygonBody>(loch.Body).Punkte);
        return s + ")";
    }
    case BlobGeometryType::Collection: {
        std::string s = "GEOMETRYCOLLECTION (";
        const auto& glieder = std::get<CollectionBody>(g.Body).Glieder;
        for (std::size_t i = 0; i < glieder.size(); ++i) s += (i ? ", " : "") + BlobZuWkt(glieder[i]);
        return s + ")";
    }
    default: throw std::invalid_argument("no WKT for " + std::string(NameOf(g.Type())));
    }
}

class Geos {
public:
    // Carries the context so each geometry is destroyed through the handle that created it.
    struct Loescher {
        GEOSContextHandle_t ctx;
        void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(ctx, g); }
    };
    using Geometrie = std::unique_ptr<GEOSGeometry, Loescher>;

    // Copying is deleted, so the context is finished exactly once, by the owner.
    Geos() : ctx_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(ctx_); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    GEOSContextHandle_t Kontext() const { return ctx_; }

    // The reader is destroyed before the null check, so it is freed even when parsing fails and
    // this throws.
    Geometrie Lies(const std::string& wkt) const {
        GEOSWKTReader* leser = GEOSWKTReader_create_r(ctx_);
        GEOSGeometry* g = GEOSWKTReader_read_r(ctx_, leser, wkt.c_str());
        GEOSWKTReader_destroy_r(ctx_, leser);
        if (!g) throw std::runtime_error("GEOS cannot read " + wkt);
        return Geometrie(g, Loescher{ctx_});
    }
    Geometrie Lies(const BlobGeometry& g) const { return Lies(BlobZuWkt(g)); }

    double Flaeche(const GEOSGeometry* g) const {
        double a = 0.0;
        GEOSArea_r(ctx_, g, &a);
        return a;
    }
    // GEOS predicates return 2 on an error; comparing with 1 reports an error as false.
    bool Schneidet(const GEOSGeometry* a, const GEOSGeometry* b) const {
        return GEOSIntersects_r(ctx_, a, b) == 1;
    }
    bool BedecktVon(const GEOSGeometry* a, const GEOSGeometry* b) const {
        return GEOSCoveredBy_r(ctx_, a, b) == 1;
    }
    bool IstGueltig(const GEOSGeometry* g) const { return GEOSisValid_r(ctx_, g) == 1; }

private:
    GEOSContextHandle_t ctx_;
};

} // namespace qz::test
