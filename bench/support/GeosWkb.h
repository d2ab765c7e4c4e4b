// A GEOS context with a WKB reader and a writer of three dimensions, for the peers the
// geometry benches set beside ours.
#pragma once

#include <geos_c.h>

#include <cstddef>
#include <string>

namespace qz::bench {

struct GeosWkb {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* leser = GEOSWKBReader_create_r(h);
    GEOSWKBWriter* schreiber = GEOSWKBWriter_create_r(h);

    GeosWkb() { GEOSWKBWriter_setOutputDimension_r(h, schreiber, 3); }
    ~GeosWkb() {
        GEOSWKBReader_destroy_r(h, leser);
        GEOSWKBWriter_destroy_r(h, schreiber);
        GEOS_finish_r(h);
    }
    GeosWkb(const GeosWkb&) = delete;
    GeosWkb& operator=(const GeosWkb&) = delete;

    GEOSGeometry* Lies(const std::string& w) {
        return GEOSWKBReader_read_r(h, leser, reinterpret_cast<const unsigned char*>(w.data()), w.size());
    }
    // The size of the geometry's WKB, written and let go.
    std::size_t Schreibe(const GEOSGeometry* g) {
        std::size_t n = 0;
        unsigned char* b = GEOSWKBWriter_write_r(h, schreiber, g, &n);
        GEOSFree_r(h, b);
        return n;
    }
    // The value read and written back.
    std::string Zurueck(const std::string& w) {
        GEOSGeometry* g = Lies(w);
        std::size_t n = 0;
        unsigned char* b = GEOSWKBWriter_write_r(h, schreiber, g, &n);
        std::string r(reinterpret_cast<const char*>(b), n);
        GEOSFree_r(h, b);
        GEOSGeom_destroy_r(h, g);
        return r;
    }
};

} // namespace qz::bench
