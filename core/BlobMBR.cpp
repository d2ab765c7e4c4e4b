#include "core/BlobMBR.h"

#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace qz {

namespace {

SAFEARRAY* ByteArrayOf(const VARIANT& v) {
    if (v.vt == (VT_ARRAY | VT_UI1)) return v.parray;
    if (v.vt == (VT_BYREF | VT_ARRAY | VT_UI1) && v.pparray) return *v.pparray;
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return ByteArrayOf(*v.pvarVal);
    throw Exception(cKeinByteArray);
}

} // namespace

bool BerechneBlobMBR(const VARIANT& Blob, double& RechtsMin, double& HochMin, double& RechtsMax,
                     double& HochMax) {
    // The converters' stores: points are kept as stored, never merged, whatever the unit
    // of the coordinates.
    TGeometrieSpeicher speicher;
    TBlobLoaderStruktur reader;
    reader.Attach(speicher);
    // Lines are read into the line store, so a line blob has no area rather than failing.
    reader.SetCanLine(true);
    reader.LoadPSafeArray(ByteArrayOf(Blob), 0);

    const TPolyArray& flaechen = speicher.PolyArray;
    if (flaechen.ArrayGr() < 1) return false;
    TPolyArrayPoly ring = flaechen.GetPoly(1);
    double xMin = ring.RechtsMin, yMin = ring.HochMin, xMax = ring.RechtsMax, yMax = ring.HochMax;
    for (int32_t i = 2; i <= flaechen.ArrayGr(); ++i) {
        ring = flaechen.GetPoly(i);
        xMin = std::min(xMin, ring.RechtsMin);
        yMin = std::min(yMin, ring.HochMin);
        xMax = std::max(xMax, ring.RechtsMax);
        yMax = std::max(yMax, ring.HochMax);
    }
    RechtsMin = xMin;
    HochMin = yMin;
    RechtsMax = xMax;
    HochMax = yMax;
    return true;
}

} // namespace qz
