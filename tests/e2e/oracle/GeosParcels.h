#pragma once
// Which parcels of the stand-in stores a window selects, judged by GEOS rather than by the
// data servers' own filters.
#include "tests/backends/oracle/support/OracleParcelStore.h"

#include <geos_c.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qz::test {

// GEOS's test for "inside the window": GEOSWithin_r or GEOSCoveredBy_r.
using GeosInside = char (*)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);

// The parcels GEOS finds in relation Op with the window: 1 inside (by Inside), 3 interacting,
// any other: their envelopes meet it.
inline std::vector<int32_t> GeosSelects(int32_t Op, const OraWindow& w, GeosInside Inside) {
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSWKTReader* r = GEOSWKTReader_create_r(c);
    char wkt[256];
    std::snprintf(wkt, sizeof wkt, "POLYGON ((%g %g, %g %g, %g %g, %g %g, %g %g))", w.xmin, w.ymin, w.xmax,
                  w.ymin, w.xmax, w.ymax, w.xmin, w.ymax, w.xmin, w.ymin);
    GEOSGeometry* window = GEOSWKTReader_read_r(c, r, wkt);
    std::vector<int32_t> ids;
    for (const OraParcel& p : kOraParcels) {
        const std::string text = OraParcelWkt(p);
        if (text.empty()) continue;
        GEOSGeometry* g = GEOSWKTReader_read_r(c, r, text.c_str());
        bool hit = false;
        if (Op == 1) {
            hit = Inside(c, g, window) == 1;
        } else if (Op == 3) {
            hit = GEOSIntersects_r(c, g, window) == 1;
        } else {
            GEOSGeometry* box = GEOSEnvelope_r(c, g);
            hit = GEOSIntersects_r(c, box, window) == 1;
            GEOSGeom_destroy_r(c, box);
        }
        if (hit) ids.push_back(p.id);
        GEOSGeom_destroy_r(c, g);
    }
    GEOSGeom_destroy_r(c, window);
    GEOSWKTReader_destroy_r(c, r);
    GEOS_finish_r(c);
    return ids;
}

} // namespace qz::test
