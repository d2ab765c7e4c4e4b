#pragma once
// TGPLoaderStruktur reads a stored GeoPackage geometry: the binary header ("GP", version,
// flags, srs_id, envelope), then the WKB that follows it, into the attached stores.
//
// Stored values come from files anyone can write. The header is checked (magic, version,
// a defined envelope code, room for the envelope) and everything after it
// is read by the bounded WKB reader, so nothing is read past the value's end. A value
// whose header marks it empty adds nothing to the stores: an empty point is no point at
// NaN. The srs_id and the envelope are not used; Z and M come from the WKB type.
#include "foundation/io/WKBLoaderStruktur.h"

#include <cstdint>

namespace qz {

inline constexpr const char* cKeineGPGeometrie = "Keine GeoPackage-Geometrie!";

// Flags byte of the header.
namespace GPFlag {
inline constexpr uint8_t LittleEndian = 0x01;
inline constexpr uint8_t EnvelopeMaske = 0x0E; // code << 1
inline constexpr uint8_t Leer = 0x10;
inline constexpr uint8_t Erweitert = 0x20;
} // namespace GPFlag

// Doubles of the envelope for its contents code: none, XY, XYZ, XYM, XYZM.
int GPEnvelopeDoubles(int Code);

class TGPLoaderStruktur : public TWKBLoaderStruktur {
public:
    void LoadGeometry() override;
    // The header of the last value marked it empty.
    bool IstLeer() const { return FLeer; }

private:
    bool FLeer = false;
};

} // namespace qz
