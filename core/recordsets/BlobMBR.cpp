/*
 * Computes bounding rectangles of geometry blobs. Each call loads the blob's byte array into a
 * fresh geometry store through the blob loader, then folds per-ring, per-line and point-store
 * extents into one rectangle. BerechneBlobMBR reads only the area store, while BerechneFilterMBR
 * reads all three. Both answer false and leave the outputs untouched when nothing was folded in,
 * and no state survives between calls.
 */
#include "core/recordsets/BlobMBR.h"

#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace qz {

namespace {

// Reaches the byte SAFEARRAY in three ways: a direct byte array, a byte array by reference with a
// non-null pointer, or a variant by reference followed recursively. Any other type, or a null
// reference, throws cKeinByteArray.
SAFEARRAY* ByteArrayOf(const VARIANT& v) {
    if (v.vt == (VT_ARRAY | VT_UI1)) return v.parray;
    if (v.vt == (VT_BYREF | VT_ARRAY | VT_UI1) && v.pparray) return *v.pparray;
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return ByteArrayOf(*v.pvarVal);
    throw Exception(cKeinByteArray);
}

// The stores of one blob, read the way the converters read it.
struct GeladenerBlob {
    // The converters' stores: points are kept as stored, never merged, whatever the unit
    // of the coordinates.
    TGeometrieSpeicher speicher;
    // Loading happens in the constructor, so a malformed blob throws before any rectangle is
    // started.
    explicit GeladenerBlob(const VARIANT& Blob) {
        TBlobLoaderStruktur reader;
        reader.Attach(speicher);
        // Lines are read into the line store, so a line blob has no area rather than failing.
        reader.SetCanLine(true);
        reader.LoadPSafeArray(ByteArrayOf(Blob), 0);
    }
};

// Accumulates a rectangle. leer stays true until the first Dazu, which copies the box; later calls
// only widen it. For example, Dazu(0,0,2,1) then Dazu(1,-1,3,0) gives (0,-1,3,1).
struct Rechteck {
    bool leer = true;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    void Dazu(double x0, double y0, double x1, double y1) {
        if (leer) {
            xMin = x0, yMin = y0, xMax = x1, yMax = y1;
            leer = false;
            return;
        }
        xMin = std::min(xMin, x0);
        yMin = std::min(yMin, y0);
        xMax = std::max(xMax, x1);
        yMax = std::max(yMax, y1);
    }
    bool Gib(double& RechtsMin, double& HochMin, double& RechtsMax, double& HochMax) const {
        if (leer) return false;
        RechtsMin = xMin;
        HochMin = yMin;
        RechtsMax = xMax;
        HochMax = yMax;
        return true;
    }
};

} // namespace

bool BerechneFilterMBR(const VARIANT& Blob, double& RechtsMin, double& HochMin, double& RechtsMax,
                       double& HochMax) {
    const GeladenerBlob blob(Blob);
    const TGeometrieSpeicher& s = blob.speicher;
    Rechteck r;
    // The stores count from 1 to ArrayGr inclusive.
    for (int32_t i = 1; i <= s.PolyArray.ArrayGr(); ++i) {
        const TPolyArrayPoly ring = s.PolyArray.GetPoly(i);
        r.Dazu(ring.RechtsMin, ring.HochMin, ring.RechtsMax, ring.HochMax);
    }
    for (int32_t i = 1; i <= s.PolylineArray.ArrayGr(); ++i) {
        const TPolylineArrayLinie linie = s.PolylineArray.GetLinie(i);
        r.Dazu(linie.RechtsMin, linie.HochMin, linie.RechtsMax, linie.HochMax);
    }
    // Every vertex, the points of point geometries among them.
    if (s.PunktArray.ArrayGr() > 0)
        r.Dazu(s.PunktArray.RechtsMin(), s.PunktArray.HochMin(), s.PunktArray.RechtsMax(),
               s.PunktArray.HochMax());
    return r.Gib(RechtsMin, HochMin, RechtsMax, HochMax);
}

bool BerechneBlobMBR(const VARIANT& Blob, double& RechtsMin, double& HochMin, double& RechtsMax,
                     double& HochMax) {
    const GeladenerBlob blob(Blob);
    const TPolyArray& flaechen = blob.speicher.PolyArray;
    // With no ring stored there is no area, so the outputs are left as they were.
    if (flaechen.ArrayGr() < 1) return false;
    // Seeds the extremes from ring 1, so the loop starts at ring 2.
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
