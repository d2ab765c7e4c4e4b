#include "platform/dac/sqlite/SpatialPredicates.h"

#include "platform/rtl/StopRequest.h"

#include <geos_c.h>

#include <mutex>
#include <stdexcept>

namespace qz::dac {

namespace {

GEOSInterruptCallback* g_previousCheck = nullptr;

// GEOS calls this at its own check points inside long work (noding, overlay, relate): a stop
// asked for, or the time bound of the call under way passed, makes the work at hand end with an exception
// GEOS turns into a failed call.
void OnGeosCheck() {
    if (rtl::StopRequested() != rtl::StopReason::None || rtl::CallTimeLimitPassed()) GEOS_interruptRequest();
    if (g_previousCheck) g_previousCheck();
}

GEOSContextHandle_t Context() {
    // The check is GEOS's, one for the process; each library that carries this unit adds its own
    // link to the chain, which asks the one stop request all share.
    static std::once_flag hooked;
    std::call_once(hooked, [] { g_previousCheck = GEOS_interruptRegisterCallback(&OnGeosCheck); });
    struct Holder {
        GEOSContextHandle_t h = GEOS_init_r();
        ~Holder() { GEOS_finish_r(h); }
    };
    thread_local Holder holder;
    return holder.h;
}

} // namespace

struct GeosGeometry::Parts {
    GEOSGeometry* g = nullptr;
    const GEOSPreparedGeometry* prepared = nullptr;

    ~Parts() {
        if (prepared) GEOSPreparedGeom_destroy_r(Context(), prepared);
        if (g) GEOSGeom_destroy_r(Context(), g);
    }
    const GEOSPreparedGeometry* Prepared() {
        if (!prepared) prepared = GEOSPrepare_r(Context(), g);
        return prepared;
    }
};

GeosGeometry::GeosGeometry(const uint8_t* Wkb, std::size_t Size) : parts_(std::make_unique<Parts>()) {
    GEOSContextHandle_t c = Context();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(c);
    parts_->g = GEOSWKBReader_read_r(c, reader, Wkb, Size);
    GEOSWKBReader_destroy_r(c, reader);
    if (!parts_->g) throw std::runtime_error("the geometry value cannot be read");
}

GeosGeometry::~GeosGeometry() = default;

SpatialAnswer Relate(SpatialPredicate Predicate, GeosGeometry& A, GeosGeometry& B) {
    GEOSContextHandle_t c = Context();
    GEOSGeometry* a = A.parts_->g;
    GEOSGeometry* b = B.parts_->g;
    char r = 2;
    // B is mostly the same value for many rows: its prepared form serves them all.
    const auto prepared = [&B]() -> const GEOSPreparedGeometry* { return B.parts_->Prepared(); };
    switch (Predicate) {
    case SpatialPredicate::Intersects:
        if (const auto* p = prepared()) r = GEOSPreparedIntersects_r(c, p, a);
        break;
    case SpatialPredicate::Within:
        if (const auto* p = prepared()) r = GEOSPreparedContains_r(c, p, a);
        break;
    case SpatialPredicate::Contains:
        if (const auto* p = prepared()) r = GEOSPreparedWithin_r(c, p, a);
        break;
    case SpatialPredicate::Crosses: r = GEOSCrosses_r(c, a, b); break;
    case SpatialPredicate::Disjoint: r = GEOSDisjoint_r(c, a, b); break;
    case SpatialPredicate::Equals: r = GEOSEquals_r(c, a, b); break;
    case SpatialPredicate::Overlaps: r = GEOSOverlaps_r(c, a, b); break;
    case SpatialPredicate::Touches: r = GEOSTouches_r(c, a, b); break;
    case SpatialPredicate::Envelopes: {
        double ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0, bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
        if (GEOSGeom_getExtent_r(c, a, &ax0, &ay0, &ax1, &ay1) != 1 ||
            GEOSGeom_getExtent_r(c, b, &bx0, &by0, &bx1, &by1) != 1)
            return SpatialAnswer::False;
        return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1 ? SpatialAnswer::True
                                                                    : SpatialAnswer::False;
    }
    }
    if (r == 0) return SpatialAnswer::False;
    if (r == 1) return SpatialAnswer::True;
    return rtl::StopRequested() != rtl::StopReason::None || rtl::CallTimeLimitPassed()
               ? SpatialAnswer::Interrupted
               : SpatialAnswer::Failed;
}

std::string GeosWkbFromText(std::string_view Wkt) {
    GEOSContextHandle_t c = Context();
    const std::string text(Wkt);
    GEOSWKTReader* reader = GEOSWKTReader_create_r(c);
    GEOSGeometry* g = GEOSWKTReader_read_r(c, reader, text.c_str());
    GEOSWKTReader_destroy_r(c, reader);
    if (!g) throw std::runtime_error("the well-known text of a geometry is not valid");
    GEOSWKBWriter* writer = GEOSWKBWriter_create_r(c);
    GEOSWKBWriter_setByteOrder_r(c, writer, GEOS_WKB_NDR);
    std::size_t size = 0;
    unsigned char* wkb = GEOSWKBWriter_write_r(c, writer, g, &size);
    GEOSWKBWriter_destroy_r(c, writer);
    GEOSGeom_destroy_r(c, g);
    if (!wkb) throw std::runtime_error("GEOS cannot write the geometry");
    std::string bytes(reinterpret_cast<const char*>(wkb), size);
    GEOSFree_r(c, wkb);
    return bytes;
}

} // namespace qz::dac
