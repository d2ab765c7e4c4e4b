#pragma once
// SQL Server's own serialisation of a geometry value, as the back end reads and writes it.
//
// All numbers little-endian, doubles IEEE 754:
//   SRID int32, version byte (1, or 2 and above with a segment list), properties byte;
//   single point (0x08):        X, Y, [Z], [M]
//   single line segment (0x10): X1, Y1, X2, Y2, [Z1, Z2], [M1, M2]
//   otherwise:                  NumPoints, X/Y pairs, [Z list], [M list],
//                               NumFigures, figures (attribute byte, int32 first point),
//                               NumShapes, shapes (int32 parent, int32 first figure, type byte),
//                               version 2 only: NumSegments, one byte per segment.
#include "platform/rtl/Exception.h"

#include <cstdint>

namespace qz {

// A value that cannot be turned into a GeoMedia blob. The message is the text shown to the user.
class ESQLGeometry : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* kCircularStringNichtUnterstuetzt = "Geometrytype: CircularString not supported!";
inline constexpr const char* kFullGlobeNichtUnterstuetzt = "Geometrytype: FullGlobe not supported!";
inline constexpr const char* kFalscheSegmentnummer = "wrong segment number";
// Values that come from a database are checked before they are read.
inline constexpr const char* kUnvollstaendig = "SQL Server geometry is truncated!";
inline constexpr const char* kFalscheAnzahl = "SQL Server geometry: count or index out of range!";
inline constexpr const char* kZuTief = "SQL Server geometry is nested too deeply!";
inline constexpr const char* kFalscheReihenfolge = "SQL Server geometry: figures or shapes out of order!";
inline constexpr const char* kZuGross = "SQL Server geometry: blob out of proportion to the value!";

// Header sizes: SRID, version, properties; then a count field.
inline constexpr uint32_t kKopfBytes = 6;

namespace Eigenschaft {
inline constexpr uint8_t HatZ = 0x01;
inline constexpr uint8_t HatM = 0x02;
inline constexpr uint8_t Gueltig = 0x04;
inline constexpr uint8_t EinzelPunkt = 0x08;
inline constexpr uint8_t EinzelSegment = 0x10;
} // namespace Eigenschaft

// Figure attributes. Version 1 marks the rings of a polygon; version 2 the kind of curve.
namespace FigurAttribut {
inline constexpr uint8_t InnererRing = 0;     // version 1
inline constexpr uint8_t Linie = 1;           // version 1 stroke, version 2 line
inline constexpr uint8_t AeussererRing = 2;   // version 1
inline constexpr uint8_t Bogen = 2;           // version 2: a circular string
inline constexpr uint8_t Zusammengesetzt = 3; // version 2: a composite curve read with the segment list
} // namespace FigurAttribut

namespace ShapeTyp {
inline constexpr uint8_t Point = 1;
inline constexpr uint8_t LineString = 2;
inline constexpr uint8_t Polygon = 3;
inline constexpr uint8_t MultiPoint = 4;
inline constexpr uint8_t MultiLineString = 5;
inline constexpr uint8_t MultiPolygon = 6;
inline constexpr uint8_t GeometryCollection = 7;
inline constexpr uint8_t CircularString = 8;
inline constexpr uint8_t CompoundCurve = 9;
inline constexpr uint8_t CurvePolygon = 10;
inline constexpr uint8_t FullGlobe = 11;
} // namespace ShapeTyp

namespace Segment {
inline constexpr uint8_t Linie = 0;
inline constexpr uint8_t Bogen = 1;
inline constexpr uint8_t ErsteLinie = 2;
inline constexpr uint8_t ErsterBogen = 3;
} // namespace Segment

} // namespace qz
