#pragma once
// TSQLtoBlob turns one SQL Server geometry value into a GeoMedia geometry blob, appended to
// an output byte array; without an array nothing is appended, which serves as the type
// probe of a geometry column (SRID and GeomType of one value).
//
// The blob is written by the blob builders (GMGeometrie) that write every other blob of
// the system, so a geometry has the same bytes whichever back end it comes from; only a
// text point whose character size names no encoding carries no text here (see
// TextKodierungFuer).
//
// Shapes become blobs as follows: a point a PointGeometry (or an oriented or text point
// when asked for), a line string or compound curve a PolylineGeometry, a polygon or curve
// polygon of one ring a PolygonGeometry and with holes a BoundaryGeometry, the multi types
// and collections a GeometryCollection of their members, and a composite curve figure a
// CompositePolylineGeometry or CompositePolygonGeometry of polylines and arcs. An empty
// shape produces nothing. A circular string or full globe shape is refused.
//
// The side values (orientation, text, rotation, text format) belong to the next value
// read: every LoadPGeomBuffer sets them back to 0 and the empty text when it is done.
#include "foundation/blob/BlobPuffer.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/ole/values/SafeArray.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class TSQLtoBlob {
public:
    TSQLtoBlob() = default;
    virtual ~TSQLtoBlob() = default;
    TSQLtoBlob(const TSQLtoBlob&) = delete;
    TSQLtoBlob& operator=(const TSQLtoBlob&) = delete;

    // The output array (bytes, lower bound 0), locked by the caller and not owned;
    // nullptr parses only.
    void SetGeomBuffer(SAFEARRAY* buffer) { FPuffer.Zuordnen(buffer); }
    // Growth step of the output array; 0 grows it by exactly what is needed.
    int32_t IncreaseSize() const { return FPuffer.Wachstum(); }
    void SetIncreaseSize(int32_t value) { FPuffer.SetzeWachstum(value); }

    // Parses the `size` bytes at `geometry` + `inOffset` and appends the blob at
    // `outOffset`, which then holds the end of what was written; `maxLength` receives the
    // output array's size. Raises ESQLGeometry for a value it cannot read, and then
    // appends nothing.
    virtual void LoadPGeomBuffer(const void* geometry, uint32_t inOffset, uint32_t size, int32_t& outOffset,
                                 int32_t& maxLength);
    // Appends the RasterGeometry of an image placed by its world file, with the four
    // corners of the rectangle and the file name.
    virtual void LoadRasterFile(std::string_view rasterFileName, double xMin, double yMin, double xMax,
                                double yMax, int32_t& outOffset, int32_t& maxLength);

    // Of the last parse.
    int32_t SRID() const { return FSrid; }
    bool HasZ() const { return FHasZ; }
    bool HasM() const { return FHasM; }
    // Only points 4, only lines 5, only polygons 6, anything else 7; plus 1000 with Z and
    // 2000 with M.
    int32_t GeomType() const;

    double Orientation() const { return FOrientation; }
    void SetOrientation(double degrees) { FOrientation = degrees; }
    const std::string& Text() const { return FText; }
    void SetText(std::string text) { FText = std::move(text); }
    double Rotation() const { return FRotation; }
    void SetRotation(double value) { FRotation = value; }
    // The four format bytes of a text point, least significant first; the third selects
    // how the text is stored.
    int32_t Text_Format() const { return FTextFormat; }
    void SetText_Format(int32_t value) { FTextFormat = value; }
    bool Do_OPoint() const { return FDoOPoint; }
    void SetDo_OPoint(bool on) { FDoOPoint = on; }
    bool Do_TPoint() const { return FDoTPoint; }
    void SetDo_TPoint(bool on) { FDoTPoint = on; }

    void ResetSideValues();

private:
    // Appends the blob built in FBlob to the output array at its offset.
    void Uebergib(int32_t& outOffset);

    BlobPuffer FPuffer;
    // The blob of the value being read, built by the blob builders and then appended to
    // the output array; it keeps its storage from value to value.
    GeometryBlobWriter FBlob;
    int32_t FSrid = 0;
    bool FHasZ = false;
    bool FHasM = false;
    int32_t FTypBits = 0;
    bool FDoOPoint = false;
    bool FDoTPoint = false;
    double FOrientation = 0.0;
    std::string FText;
    double FRotation = 0.0;
    int32_t FTextFormat = 0;
};

} // namespace qz
