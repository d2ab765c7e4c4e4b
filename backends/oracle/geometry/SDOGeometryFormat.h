#pragma once
// Oracle Spatial's SDO_GEOMETRY as the object-model servers store GeoMedia geometries, and the
// names the data-access layer gives its parts.
//
// An SDO_GEOMETRY object has the attributes SDO_GTYPE (DLTT: D dimensions per vertex, L the
// position of the measure among them or 0, TT the kind), SDO_SRID, SDO_POINT (an
// SDO_POINT_TYPE object with X, Y, Z), SDO_ELEM_INFO (triples of 1-based starting offset,
// element type, interpretation) and SDO_ORDINATES (the numbers, any of them possibly NULL).
//
// Beside Oracle's own elements the system stores three of its own under element type 0:
//   (0, 6000) the orientation of the point element that follows: i, j, k;
//   (0, 6001) the text of the point element that follows: rotation, normal i, j, k, the four
//             format bytes as one integer (first byte lowest), the text's byte length L, then
//             ceil(L / 4) integers of four text bytes each, lowest first; the third format
//             byte 2 marks UTF-16 text, any other 8-bit text in the ANSI code page;
//   (0, 6002) a raster image: its 16 matrix numbers, the length N of its file name in UTF-16
//             characters, ceil(2N / 4) integers holding the 2N name bytes, followed by a ring
//             element whose first four vertices are the image's corners.
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <optional>

namespace qz {

// A value that cannot be read or written. The message is the text shown to the user.
class ESDOGeometry : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* kSDOUngueltigerGType = "SDO_GEOMETRY: ungültiger SDO_GTYPE!";
inline constexpr const char* kSDOUngueltigeElemente = "SDO_GEOMETRY: ungültige SDO_ELEM_INFO!";
inline constexpr const char* kSDOUngueltigeKoordinate = "SDO_GEOMETRY: ungültige Koordinate!";
inline constexpr const char* kSDOZuVieleKoordinaten = "SDO_GEOMETRY: mehr als 1048576 Koordinaten!";
inline constexpr const char* kSpatialAnyNichtUnterstuetzt = "SpatialAny not supported!";

// Oracle's bound on the number of ordinates of one value (SDO_ORDINATE_ARRAY).
inline constexpr std::size_t kSDOMaxOrdinaten = 1048576;

namespace SDOName {
inline constexpr const char* Geometry = "MDSYS.SDO_GEOMETRY";
inline constexpr const char* PointType = "MDSYS.SDO_POINT_TYPE";
inline constexpr const char* GType = "SDO_GTYPE";
inline constexpr const char* SRID = "SDO_SRID";
inline constexpr const char* Point = "SDO_POINT";
inline constexpr const char* ElemInfo = "SDO_ELEM_INFO";
inline constexpr const char* Ordinates = "SDO_ORDINATES";
inline constexpr const char* X = "X";
inline constexpr const char* Y = "Y";
inline constexpr const char* Z = "Z";
} // namespace SDOName

// Element types (SDO_ETYPE) and interpretations.
namespace SDOElement {
inline constexpr int32_t Eigenes = 0; // the system's orientation, text and raster elements
inline constexpr int32_t Punkt = 1;
inline constexpr int32_t Linie = 2;
inline constexpr int32_t VerbundLinie = 4;
inline constexpr int32_t Ring = 3;        // element type mod 1000: a ring of straight segments or arcs
inline constexpr int32_t VerbundRing = 5; // element type mod 1000: a ring of line elements
inline constexpr int32_t Aussen = 1000;   // element type div 1000 of an exterior ring
inline constexpr int32_t Innen = 2000;    // of an interior ring
} // namespace SDOElement

namespace SDOInterpretation {
inline constexpr int32_t Orientierung = 0; // of a point element: the point before it points this way
inline constexpr int32_t Gerade = 1;
inline constexpr int32_t Bogen = 2;
inline constexpr int32_t Rechteck = 3;
inline constexpr int32_t Kreis = 4;
inline constexpr int32_t EigeneOrientierung = 6000;
inline constexpr int32_t EigenerText = 6001;
inline constexpr int32_t EigenesRaster = 6002;
} // namespace SDOInterpretation

// The TT digits of SDO_GTYPE.
namespace SDOArt {
inline constexpr int32_t Punkt = 1;
inline constexpr int32_t Linie = 2;
inline constexpr int32_t Polygon = 3;
inline constexpr int32_t MultiPunkt = 5;
inline constexpr int32_t MultiLinie = 6;
inline constexpr int32_t MultiPolygon = 7;
} // namespace SDOArt

// SDO_GTYPE taken apart. Dimensions 2 to 4 are Oracle's; a measure sits at position 3 or 4,
// never beyond the dimension.
struct SDOGType {
    int32_t Dimension = 0;
    int32_t MassPosition = 0; // 0: no measure
    int32_t Art = 0;

    // Nothing for a value outside those rules.
    static std::optional<SDOGType> Aus(int64_t gtype) {
        if (gtype < 0) return std::nullopt;
        SDOGType g;
        g.Dimension = static_cast<int32_t>(gtype / 1000);
        g.MassPosition = static_cast<int32_t>(gtype / 100 % 10);
        g.Art = static_cast<int32_t>(gtype % 100);
        if (g.Dimension < 2 || g.Dimension > 4) return std::nullopt;
        if (g.MassPosition != 0 && (g.MassPosition < 3 || g.MassPosition > g.Dimension)) return std::nullopt;
        return g;
    }
    int32_t Wert() const { return Dimension * 1000 + MassPosition * 100 + Art; }
    // The 1-based position of Z within a vertex: the first position from 3 on that does not
    // hold the measure; 0 when a vertex has none.
    int32_t ZPosition() const {
        for (int32_t p = 3; p <= Dimension; ++p)
            if (p != MassPosition) return p;
        return 0;
    }
};

// One SDO_ELEM_INFO triple as read: Anfang the 0-based first ordinate, Anzahl the ordinates
// up to the next triple's offset or the end.
struct SDOTripel {
    int32_t Anfang = 0;
    int32_t Anzahl = 0;
    int32_t Typ = 0;
    int32_t Interpretation = 0;
};

// Z of a vertex whose Z ordinate is NULL.
inline constexpr double kSDOKeinZ = -1e40;

} // namespace qz
