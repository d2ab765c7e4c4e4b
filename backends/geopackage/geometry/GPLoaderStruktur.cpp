#include "backends/geopackage/geometry/GPLoaderStruktur.h"

namespace qz {

int GPEnvelopeDoubles(int Code) {
    switch (Code) {
    case 0: return 0;
    case 1: return 4;
    case 2:
    case 3: return 6;
    default: return 8;
    }
}

void TGPLoaderStruktur::LoadGeometry() {
    FLeer = false;
    const uint8_t g = ReadByte();
    const uint8_t p = ReadByte();
    const uint8_t version = ReadByte();
    const uint8_t flags = ReadByte();
    // Codes 5 to 7 are not defined; a value using them was not written by a GeoPackage writer.
    const int code = (flags & GPFlag::EnvelopeMaske) >> 1;
    if (g != 'G' || p != 'P' || version != 0 || code > 4) throw EWKBGeometrie(cKeineGPGeometrie);
    Skip(4); // srs_id
    Skip(8 * static_cast<std::size_t>(GPEnvelopeDoubles(code)));
    if (flags & GPFlag::Leer) {
        FLeer = true;
        return;
    }
    ReadGeometry();
}

} // namespace qz
