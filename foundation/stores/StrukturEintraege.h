#pragma once
// Side-table records of a loaded geometry: arcs, oriented points, texts and
// rasters. The loaders fill these tables and the stores and writers read them;
// the layouts are fixed (natural alignment, sizes checked below) because the
// tables hold them as raw fixed-size records.
#include <cstdint>

namespace qz {

// One arc of `BogenTab`. Vertices of a ring or polyline refer to it by a signed
// index; the sign says in which direction the part runs along the arc.
struct TBogenEintrag {
    double Radius = 0.0; // positive
    double Rechts = 0.0; // centre of the circle
    double Hoch = 0.0;
    bool GreaterThanPi = false; // sweeps more than half a circle
    uint8_t Reserve = 0;        // spare byte, written as 0
    int8_t Richtung = 0;        // 1 counter-clockwise, -1 clockwise
};
static_assert(sizeof(TBogenEintrag) == 32);

// One entry of `OrientedPointTab`.
struct TOrientedPointEintrag {
    int32_t PunktIndex = 0; // index in the point store
    int32_t UserFlag = -1;
    double Rotation = 0.0; // degrees counter-clockwise from the X axis
};
static_assert(sizeof(TOrientedPointEintrag) == 16);

// One entry of `TextTab`; the text itself is the record's string.
struct TTextEintrag {
    int32_t PunktIndex = 0;
    int32_t UserFlag = -1;
    double Rechts = 0.0; // text origin
    double Hoch = 0.0;
    double Rotation = 0.0;            // degrees
    uint8_t Format[4] = {0, 0, 0, 0}; // Format[2]: 2 = UTF-16 text, below 2 = 8-bit text
};
static_assert(sizeof(TTextEintrag) == 40);

// One entry of `RasterTab`; the image file name is the record's string.
struct TRasterEintrag {
    int32_t PolyIndex = 0; // area part holding the raster's footprint
    int32_t UserFlag = -1;
    double Matrix[16] = {}; // 4 x 4 placement matrix, row by row
    double Reserve[2] = {}; // reserved, never read or written
};
static_assert(sizeof(TRasterEintrag) == 152);

// The kinds of TGliedEintrag: the geometry kinds of ISO well-known binary, which every
// storage format's kinds map to.
namespace GliedArt {
inline constexpr int32_t Point = 1;
inline constexpr int32_t LineString = 2;
inline constexpr int32_t Polygon = 3;
inline constexpr int32_t MultiPoint = 4;
inline constexpr int32_t MultiLineString = 5;
inline constexpr int32_t MultiPolygon = 6;
inline constexpr int32_t GeometryCollection = 7;
inline constexpr int32_t CircularString = 8;
inline constexpr int32_t CompoundCurve = 9;
inline constexpr int32_t CurvePolygon = 10;
inline constexpr int32_t MultiCurve = 11;
inline constexpr int32_t MultiSurface = 12;

// A kind whose parts are other geometries: the multi kinds and the collection.
constexpr bool IstSammlung(int32_t Art) {
    return (Art >= MultiPoint && Art <= GeometryCollection) || Art == MultiCurve || Art == MultiSurface;
}
// A line (its part is a polyline) or an area (an outer ring with its holes).
constexpr bool IstLinie(int32_t Art) {
    return Art == LineString || Art == CircularString || Art == CompoundCurve;
}
constexpr bool IstFlaeche(int32_t Art) {
    return Art == Polygon || Art == CurvePolygon;
}
} // namespace GliedArt

// One entry of `GliedTab`: the structure of a loaded geometry, which the stores alone do
// not keep (a multi-geometry of one member, the order of the members of a collection, a
// compound curve beside a circular string). Entries come in the order the geometry lists
// its parts, a collection before its members, each at its own depth.
struct TGliedEintrag {
    int32_t Art = 0;    // GliedArt
    int32_t Anzahl = 0; // a collection: its direct members, the entries that follow it
    int32_t Index = 0;  // any other kind: its point, polyline, or outer ring with its holes
    int32_t UserFlag = -1;
};
static_assert(sizeof(TGliedEintrag) == 16);

} // namespace qz
