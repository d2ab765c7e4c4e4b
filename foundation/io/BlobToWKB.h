#pragma once
// TBlobToWKB: a GeoMedia geometry blob as ISO WKB. The blob is read into converter stores
// (points as they come, so no vertex is snapped onto another; a polyline stays a line, not
// a ring) and written by the WKB writer as its structure gives it: a collection of one
// area a multi-polygon, of points, lines and areas a geometry collection, arcs as circular
// strings, composites as compound curves. Stores, reader and writer are kept from value to
// value.
#include "foundation/arrays/TArray.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"

#include <string_view>

namespace qz {

class TBlobToWKB {
public:
    TBlobToWKB();

    // Reads Blob; raises EGeometryBlob for a blob that cannot be read. False when it holds
    // no point, line or area (an empty collection), which has no WKB here.
    bool Load(std::string_view Blob);
    // The structure of the value read last (TGliedEintrag records, the value itself first).
    const TArray& Struktur() const { return FSpeicher.GliedTab; }
    // The value read last as ISO WKB, with Z and M as asked (a blob has no M: it is NaN);
    // only after Load answered true, and valid until the next call.
    std::string_view Wkb(bool WriteZ, bool WriteM);

private:
    TGeometrieSpeicher FSpeicher;
    TBlobLoaderStruktur FLoader;
    TStrukturToWKB FWriter;
};

} // namespace qz
