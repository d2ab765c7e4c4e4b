#pragma once
// TBlobLoaderStruktur: reads one GeoMedia geometry blob into the attached stores.
//
// Blobs come from outside. Every count and length is checked against the bytes that
// remain, a member is read within the byte count written before it (and the reader
// then continues right after it, whatever the member held), and nesting is bounded:
// a truncated, oversized or malformed blob raises EGeometryBlob and never reads past
// its end. The stores keep what was inserted before the error.
//
// The structure table gets each geometry's kind as well-known binary names it: points,
// lines and areas; an arc a circular string, a composite polyline a circular string when
// it is made of arcs alone and a compound curve otherwise, an area with an arc in a ring
// a curve polygon; a collection the multi kind of its members when they are all of one
// kind (lines and curves, areas and curve areas), else a geometry collection.
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/io/LoaderStruktur.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class TBlobLoaderStruktur : public TLoaderStruktur {
public:
    // The blob held in a one-dimensional byte array; the array is released on every path.
    virtual void LoadPSafeArray(SAFEARRAY* GeometryBlob, int32_t UserFlag);
    // The blob that starts at Offset of Geometry; bytes after it are not looked at.
    virtual void LoadPGeomBuffer(std::string_view Geometry, uint32_t Offset, int32_t UserFlag);

protected:
    // One geometry at the reader's position: type GUID and body.
    void ReadGeometry(GeometryBlobReader& r);
    // A text of the stored length, decoded by its character size (TextKodierungFuer).
    // A blob that ends right before the length holds no text.
    static std::string ReadText(GeometryBlobReader& r, uint8_t Zeichengroesse);

private:
    void ReadBody(BlobGeometryType Typ, GeometryBlobReader& r);
    void ReadPunktliste(GeometryBlobReader& r);
    void ReadGlieder(GeometryBlobReader& r);
    bool ReadCompositeGlieder(GeometryBlobReader& r);
    // The structure entry of the geometry just read, of the part last added.
    void FlaechenGlied(int32_t Art);
    void LinienGlied(int32_t Art);
    void PunktGlied(int32_t Index);
    void ReadBoundary(GeometryBlobReader& r);
    void ReadRectangle(GeometryBlobReader& r);
    void ReadRaster(GeometryBlobReader& r);
    void ReadLine(GeometryBlobReader& r);
    void ReadArc(GeometryBlobReader& r);
    void ReadPoint(GeometryBlobReader& r);
    void ReadOrientedPoint(GeometryBlobReader& r);
    void ReadTextPoint(GeometryBlobReader& r);

    // Reading the exterior or a hole of a boundary: rings, no geometries of their own.
    bool FImTeil = false;
};

} // namespace qz
