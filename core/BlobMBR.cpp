#include "core/BlobMBR.h"

#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PunktArray.h"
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
    // Tolerance 0: points are only ever merged when they are the same point, whatever the
    // unit of the coordinates.
    TPunktArray punkte(sizeof(TPunktArrayPunkt), 10, 0.0);
    TPolyArray flaechen(sizeof(TPolyArrayPoly), 10);
    flaechen.SetPunktArray(&punkte);
    TBlobLoaderStruktur reader;
    reader.SetPunktArray(&punkte);
    reader.SetPolyArray(&flaechen);
    // Lines are read (and go nowhere, there being no line store), so a line blob has no area
    // rather than failing.
    reader.SetCanLine(true);
    reader.LoadPSafeArray(ByteArrayOf(Blob), 0);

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
