/*
 * Converts SDO_GEOMETRY values to WKB with one converter per thread and tests two of them against
 * a mask with GEOS; InstallOracleSpatialRelate registers that test as the data-access layer's
 * SDO_RELATE hook. Each test reads both values through the thread's converter and parses each
 * result at once, because the next conversion on the same thread overwrites the buffer the
 * returned view points into.
 */
#include "backends/oracle/OracleSpatialRelate.h"

#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "backends/oracle/geometry/SpatialLoaderBlob.h"
#include "foundation/io/BlobToWKB.h"
#include "foundation/stores/StrukturEintraege.h"
#include "platform/server/OracleDialect.h"

#include <geos_c.h>

#include <functional>
#include <memory>

namespace qz {

namespace {

bool IstKurve(int32_t Art) {
    return Art == GliedArt::CircularString || Art == GliedArt::CompoundCurve ||
           Art == GliedArt::CurvePolygon || Art == GliedArt::MultiCurve || Art == GliedArt::MultiSurface;
}

// The codec and the stores of one thread, kept from value to value: SDO_RELATE asks for
// every row.
class SdoZuWkb {
public:
    // Valid until the next value is read.
    std::string_view Wkb(const dac::ObjectValue& Geometry) {
        const std::string_view blob = FSdo.ReadObject(Geometry);
        if (blob.empty() || !FWkb.Load(blob)) throw ESDOGeometry(kSDOUngueltigeElemente);
        const TArray& struktur = FWkb.Struktur();
        // Structure entries 1 to NumItems are checked, and the first curve among them stops the
        // conversion.
        for (const TGliedEintrag& g : struktur.Bereich<TGliedEintrag>(1, struktur.NumItems()))
            if (IstKurve(g.Art)) throw ESDOGeometry(kSDOKurveNichtGeprueft);
        return FWkb.Wkb(false, false);
    }

private:
    TSpatialToBlob FSdo;
    TBlobToWKB FWkb;
};

SdoZuWkb& Umwandler() {
    // There is one converter per thread, so calls from several threads never share the codec's
    // buffers.
    thread_local SdoZuWkb umwandler;
    return umwandler;
}

class GeosContext {
public:
    GeosContext() : FH(GEOS_init_r()) {}
    ~GeosContext() { GEOS_finish_r(FH); }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    GEOSContextHandle_t get() const { return FH; }

private:
    GEOSContextHandle_t FH;
};

} // namespace

std::string SdoGeometryToWkb(const dac::ObjectValue& Geometry) {
    return std::string(Umwandler().Wkb(Geometry));
}

bool SdoRelate(const dac::ObjectValue& Geometry, const dac::ObjectValue& Window, std::string_view Mask) {
    // Each call gets its own GEOS context. It is declared first, so it is destroyed last, after
    // the geometries that depend on it.
    const GeosContext ctx;
    GEOSWKBReader* reader = GEOSWKBReader_create_r(ctx.get());
    const auto read = [&](const dac::ObjectValue& o) {
        const std::string_view wkb = Umwandler().Wkb(o);
        GEOSGeometry* g = GEOSWKBReader_read_r(
            ctx.get(), reader, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
        if (!g) throw ESDOGeometry(kSDOUngueltigeElemente);
        return std::unique_ptr<GEOSGeometry, std::function<void(GEOSGeometry*)>>(
            g, [&](GEOSGeometry* p) { GEOSGeom_destroy_r(ctx.get(), p); });
    };
    // result starts at 2, which the check after the tests reads as an unknown mask. The mask is
    // compared exactly, so "anyinteract" in lower case is refused, and both values are read before
    // the mask is looked at.
    char result = 2;
    try {
        const auto g = read(Geometry);
        const auto w = read(Window);
        if (Mask == "ANYINTERACT")
            result = GEOSIntersects_r(ctx.get(), g.get(), w.get());
        else if (Mask == "INSIDE")
            result = GEOSRelatePattern_r(ctx.get(), g.get(), w.get(), "TFF*FF***");
    } catch (...) {
        // The reader is destroyed on both paths before the exception or the result leaves the
        // function.
        GEOSWKBReader_destroy_r(ctx.get(), reader);
        throw;
    }
    GEOSWKBReader_destroy_r(ctx.get(), reader);
    if (result == 2) throw ESDOGeometry("SDO_RELATE: Maske " + std::string(Mask) + " ist nicht bekannt!");
    return result == 1;
}

void InstallOracleSpatialRelate() {
    server::SetSdoRelateHook(SdoRelate);
}

} // namespace qz
