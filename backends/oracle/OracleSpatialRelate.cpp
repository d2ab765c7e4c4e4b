#include "backends/oracle/OracleSpatialRelate.h"

#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "platform/dac/OracleDialect.h"

#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace qz {

namespace {

std::string Number(double v) {
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", v);
    return s;
}

int64_t Whole(const std::optional<double>& v) {
    if (!v || !std::isfinite(*v) || std::floor(*v) != *v) throw ESDOGeometry(kSDOUngueltigeElemente);
    return static_cast<int64_t>(*v);
}

struct Vertex {
    double x, y;
};

std::string Coordinates(const std::vector<Vertex>& vs) {
    std::string s = "(";
    for (std::size_t i = 0; i < vs.size(); ++i)
        s += (i ? ", " : "") + Number(vs[i].x) + " " + Number(vs[i].y);
    return s + ")";
}

class GeosContext {
public:
    GeosContext() : h_(GEOS_init_r()) {}
    ~GeosContext() { GEOS_finish_r(h_); }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    GEOSContextHandle_t get() const { return h_; }

private:
    GEOSContextHandle_t h_;
};

} // namespace

std::string SdoGeometryToWkt(const dac::ObjectValue& Geometry) {
    const dac::DbValue* gtypeValue = Geometry.Get(SDOName::GType);
    if (!gtypeValue || gtypeValue->IsNull()) throw ESDOGeometry(kSDOUngueltigerGType);
    const int64_t gtype = gtypeValue->AsInt64();
    const std::size_t dims = static_cast<std::size_t>(gtype / 1000 < 2 ? 2 : gtype / 1000);
    if (dims > 4) throw ESDOGeometry(kSDOUngueltigerGType);
    static const dac::ObjectValue::NumberArray kNone;
    const dac::ObjectValue::NumberArray* infoPtr = Geometry.GetArray(SDOName::ElemInfo);
    const dac::ObjectValue::NumberArray* ordsPtr = Geometry.GetArray(SDOName::Ordinates);
    const auto& info = infoPtr ? *infoPtr : kNone;
    const auto& ords = ordsPtr ? *ordsPtr : kNone;

    std::vector<std::string> points, lines, polygons;
    if (info.empty()) {
        const dac::DbValue* point = Geometry.Get(SDOName::Point);
        if (!point || point->type() != dac::DbValue::Type::Object) throw ESDOGeometry(kSDOUngueltigeElemente);
        const dac::DbValue* x = point->ObjectPtr()->Get(SDOName::X);
        const dac::DbValue* y = point->ObjectPtr()->Get(SDOName::Y);
        if (!x || !y || x->IsNull() || y->IsNull()) throw ESDOGeometry(kSDOUngueltigeKoordinate);
        return "POINT (" + Number(x->AsDouble()) + " " + Number(y->AsDouble()) + ")";
    }
    if (info.size() % 3 != 0) throw ESDOGeometry(kSDOUngueltigeElemente);
    const auto vertices = [&](std::size_t from, std::size_t to) {
        if (from > to || to > ords.size() || (to - from) % dims != 0)
            throw ESDOGeometry(kSDOUngueltigeElemente);
        std::vector<Vertex> vs;
        for (std::size_t k = from; k < to; k += dims) {
            if (!ords[k] || !ords[k + 1] || !std::isfinite(*ords[k]) || !std::isfinite(*ords[k + 1]))
                throw ESDOGeometry(kSDOUngueltigeKoordinate);
            vs.push_back({*ords[k], *ords[k + 1]});
        }
        return vs;
    };
    std::string polygon;
    const auto closePolygon = [&] {
        if (!polygon.empty()) polygons.push_back(polygon + ")");
        polygon.clear();
    };
    for (std::size_t e = 0; e < info.size(); e += 3) {
        const int64_t offset = Whole(info[e]);
        const int64_t etype = Whole(info[e + 1]);
        const int64_t interp = Whole(info[e + 2]);
        const int64_t next = e + 3 < info.size() ? Whole(info[e + 3]) : static_cast<int64_t>(ords.size()) + 1;
        if (offset < 1 || next < offset) throw ESDOGeometry(kSDOUngueltigeElemente);
        const auto from = static_cast<std::size_t>(offset - 1);
        const auto to = static_cast<std::size_t>(next - 1);
        if (etype == 0) continue; // the system's own orientation, text and raster elements
        if (etype == 1) {
            if (interp == 0) continue; // an orientation of the point before it
            for (const Vertex& v : vertices(from, to))
                points.push_back("POINT (" + Number(v.x) + " " + Number(v.y) + ")");
            continue;
        }
        if (etype == 2 && interp == 1) {
            lines.push_back("LINESTRING " + Coordinates(vertices(from, to)));
            continue;
        }
        if ((etype == 1003 || etype == 2003) && (interp == 1 || interp == 3)) {
            std::vector<Vertex> ring = vertices(from, to);
            if (interp == 3) {
                if (ring.size() != 2) throw ESDOGeometry(kSDOUngueltigeElemente);
                const Vertex a = ring[0], b = ring[1];
                ring = {a, {b.x, a.y}, b, {a.x, b.y}, a};
            }
            if (etype == 1003) {
                closePolygon();
                polygon = "POLYGON (" + Coordinates(ring);
            } else {
                if (polygon.empty()) throw ESDOGeometry(kSDOUngueltigeElemente);
                polygon += ", " + Coordinates(ring);
            }
            continue;
        }
        throw ESDOGeometry("SDO_GEOMETRY: Element (" + std::to_string(etype) + ", " + std::to_string(interp) +
                           ") wird von der Geometrie-Prüfung nicht unterstützt!");
    }
    closePolygon();
    std::vector<std::string> all;
    for (auto* list : {&points, &lines, &polygons}) all.insert(all.end(), list->begin(), list->end());
    if (all.empty()) throw ESDOGeometry(kSDOUngueltigeElemente);
    if (all.size() == 1) return all.front();
    std::string s = "GEOMETRYCOLLECTION (";
    for (std::size_t i = 0; i < all.size(); ++i) s += (i ? ", " : "") + all[i];
    return s + ")";
}

bool SdoRelate(const dac::ObjectValue& Geometry, const dac::ObjectValue& Window, std::string_view Mask) {
    const GeosContext ctx;
    GEOSWKTReader* reader = GEOSWKTReader_create_r(ctx.get());
    const auto read = [&](const dac::ObjectValue& o) {
        GEOSGeometry* g = GEOSWKTReader_read_r(ctx.get(), reader, SdoGeometryToWkt(o).c_str());
        if (!g) throw ESDOGeometry(kSDOUngueltigeElemente);
        return std::unique_ptr<GEOSGeometry, std::function<void(GEOSGeometry*)>>(
            g, [&](GEOSGeometry* p) { GEOSGeom_destroy_r(ctx.get(), p); });
    };
    char result = 2;
    try {
        const auto g = read(Geometry);
        const auto w = read(Window);
        if (Mask == "ANYINTERACT")
            result = GEOSIntersects_r(ctx.get(), g.get(), w.get());
        else if (Mask == "INSIDE")
            result = GEOSRelatePattern_r(ctx.get(), g.get(), w.get(), "TFF*FF***");
    } catch (...) {
        GEOSWKTReader_destroy_r(ctx.get(), reader);
        throw;
    }
    GEOSWKTReader_destroy_r(ctx.get(), reader);
    if (result == 2) throw ESDOGeometry("SDO_RELATE: Maske " + std::string(Mask) + " ist nicht bekannt!");
    return result == 1;
}

void InstallOracleSpatialRelate() {
    dac::SetSdoRelateHook(SdoRelate);
}

} // namespace qz
