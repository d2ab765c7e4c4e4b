#pragma once
// The GeoMedia geometry blob: a 16-byte geometry-type GUID in the Windows memory layout,
// then that type's fields, little-endian (int32, IEEE double). A member nested in a
// collection, composite or boundary is written as its int32 byte count (GUID included)
// followed by the member blob.
//
// This header holds the format's constants and a plain value form of one decoded blob;
// GeometryBlobReader and GeometryBlobWriter turn bytes into it and back.
#include "platform/ole/types/OleTypes.h"
#include "platform/rtl/Exception.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qz {

// A blob that cannot be read: unknown type, truncated, a count or length out of range,
// or nested too deeply. The message is the text shown to the user.
class EGeometryBlob : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* kUngueltigerGeometrietyp = "ungültiger Geometrietyp";
inline constexpr const char* kBlobUnvollstaendig = "Geometrie-Blob ist unvollständig";
inline constexpr const char* kBlobUngueltigeAnzahl = "ungültige Anzahl im Geometrie-Blob";
inline constexpr const char* kBlobZuTief = "Geometrie-Blob ist zu tief verschachtelt";

// Members may nest (a collection of boundaries whose holes are composites of arcs ...);
// real geometries stay far below this depth, and the bound keeps a hostile blob from
// exhausting the stack.
inline constexpr int kMaxBlobTiefe = 32;

// The thirteen geometry types, in the order of BlobGeometry's alternatives.
enum class BlobGeometryType : uint8_t {
    Point,
    Line,
    Polyline,
    Polygon,
    Boundary,
    Collection,
    Rectangle,
    OrientedPoint,
    TextPoint,
    Arc,
    CompositePolyline,
    CompositePolygon,
    Raster,
};

inline constexpr GUID PointGeometryGuid = MakeGuid("{0FD2FFC0-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID LineGeometryGuid = MakeGuid("{0FD2FFC1-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID PolylineGeometryGuid = MakeGuid("{0FD2FFC2-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID PolygonGeometryGuid = MakeGuid("{0FD2FFC3-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID BoundaryGeometryGuid = MakeGuid("{0FD2FFC5-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID GeometryCollectionGuid = MakeGuid("{0FD2FFC6-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID RectangleGeometryGuid = MakeGuid("{0FD2FFC7-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID OrientedPointGeometryGuid = MakeGuid("{0FD2FFC8-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID TextPointGeometryGuid = MakeGuid("{0FD2FFC9-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID ArcGeometryGuid = MakeGuid("{0FD2FFCA-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID CompositePolylineGeometryGuid = MakeGuid("{0FD2FFCB-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID CompositePolygonGeometryGuid = MakeGuid("{0FD2FFCC-8CBC-11CF-ABDE-08003601B769}");
inline constexpr GUID RasterGeometryGuid = MakeGuid("{C653947E-DA9A-11CF-825A-080036FE2802}");

// The GUID of a type, and the type of a GUID (none for any other GUID).
const GUID& GuidOf(BlobGeometryType type);
std::optional<BlobGeometryType> TypeOfGuid(const GUID& guid);
// "PointGeometry", "GeometryCollection", ...
std::string_view NameOf(BlobGeometryType type);

// The 16 bytes of a GUID as stored: Data1, Data2, Data3 little-endian, then Data4.
std::array<uint8_t, 16> GuidBytes(const GUID& guid);
GUID GuidFromBytes(const uint8_t* bytes);
// The stored 16 bytes of a type's GUID.
const std::array<uint8_t, 16>& GuidBytesOf(BlobGeometryType type);

// Sizes of the fixed parts, in bytes.
inline constexpr std::size_t kGuidBytes = 16;
inline constexpr std::size_t kXYZBytes = 24;

// How a text point's text is stored, by its third format byte (the character size):
// 2 is UTF-16LE with a byte count, 9 UTF-16LE with a character count, 0 and 1 8-bit
// Windows-1252 text with a byte count.
//
// Any other size names no encoding. The blob readers take its text as 8-bit text with a
// byte count, and blobs built from the stores write it so (FremdeZeichengroesse::Als8Bit),
// so that a text that came in with a blob goes back out as it came, whatever size byte it
// carries. The SQL Server reader writes its text points from the side columns of a SQL
// Server table, which other programs fill as well; it hands GeoMedia a text only in an
// encoding the size names, and under any other size leaves the text out, with a length
// of 0 that keeps the blob readable (FremdeZeichengroesse::OhneText).
struct TextZeichenKodierung {
    bool Utf16 = false;
    bool LaengeInZeichen = false;
};
TextZeichenKodierung TextKodierungFuer(uint8_t Zeichengroesse);
// 0, 1, 2 and 9.
bool IstBekannteZeichengroesse(uint8_t Zeichengroesse);
// What a text point built from a text carries under a size other than those four.
enum class FremdeZeichengroesse : uint8_t { Als8Bit, OhneText };

struct XYZ {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    friend bool operator==(const XYZ&, const XYZ&) = default;
};

struct BlobGeometry;

struct PointBody {
    XYZ Ort;
    friend bool operator==(const PointBody&, const PointBody&) = default;
};

// Whether the line body carries a seventh double is not known for every producer: it is
// read when the blob (or its member) has the bytes for it, and kept as read.
struct LineBody {
    XYZ Anfang;
    XYZ Ende;
    std::optional<double> Zusatz;
    friend bool operator==(const LineBody&, const LineBody&) = default;
};

struct PolylineBody {
    std::vector<XYZ> Punkte;
    friend bool operator==(const PolylineBody&, const PolylineBody&) = default;
};

// A closed ring: the last vertex repeats the first.
struct PolygonBody {
    std::vector<XYZ> Punkte;
    friend bool operator==(const PolygonBody&, const PolygonBody&) = default;
};

// An exterior polygon type with holes. The holes travel as a GeometryCollection member,
// whose GUID readers skip without checking. A member of byte count 0 stands for nothing:
// an empty exterior leaves Aussen empty.
struct BoundaryBody {
    std::vector<BlobGeometry> Aussen; // none or one
    std::vector<BlobGeometry> Loecher;
    friend bool operator==(const BoundaryBody&, const BoundaryBody&);
};

// Members of byte count 0 stand for nothing and are left out.
struct CollectionBody {
    std::vector<BlobGeometry> Glieder;
    friend bool operator==(const CollectionBody&, const CollectionBody&);
};

// Corners: origin, origin + (width, 0), origin + (width, height), origin + (0, height),
// the offsets rotated counter-clockwise by Drehung degrees.
struct RectangleBody {
    XYZ Ursprung;
    double Breite = 0.0;
    double Hoehe = 0.0;
    double Drehung = 0.0;
    std::array<double, 3> Rest{}; // carried along, not interpreted
    friend bool operator==(const RectangleBody&, const RectangleBody&) = default;
};

// The point's rotation is the direction angle of (I, J) of Orientierung.
struct OrientedPointBody {
    XYZ Ort;
    XYZ Orientierung;
    friend bool operator==(const OrientedPointBody&, const OrientedPointBody&) = default;
};

// Format byte 3 (index 2) is the character size (TextKodierungFuer). TextBytes are the
// text as stored; under size 9 the stored length counts UTF-16 characters, half as many
// as TextBytes holds.
struct TextPointBody {
    XYZ Ursprung;
    double Drehung = 0.0;
    XYZ Normale{0.0, 0.0, 1.0};
    std::array<uint8_t, 4> Format{};
    std::string TextBytes;
    uint8_t Zeichengroesse() const { return Format[2]; }
    friend bool operator==(const TextPointBody&, const TextPointBody&) = default;
};

// Normale.Z >= 0 runs counter-clockwise, below 0 clockwise. Radius > 0 sweeps more than a
// half circle, otherwise at most a half circle; |Radius| is the circle's radius.
struct ArcBody {
    XYZ Anfang;
    XYZ Ende;
    XYZ Normale{0.0, 0.0, 1.0};
    double Radius = 0.0;
    bool GegenUhrzeigersinn() const { return Normale.Z >= 0.0; }
    bool GroesserAlsHalbkreis() const { return Radius > 0.0; }
    double Kreisradius() const { return Radius < 0.0 ? -Radius : Radius; }
    friend bool operator==(const ArcBody&, const ArcBody&) = default;
};

// Lines, polylines and arcs joined end to end.
struct CompositePolylineBody {
    std::vector<BlobGeometry> Glieder;
    friend bool operator==(const CompositePolylineBody&, const CompositePolylineBody&);
};

// Members joined into one closed ring.
struct CompositePolygonBody {
    std::vector<BlobGeometry> Glieder;
    friend bool operator==(const CompositePolygonBody&, const CompositePolygonBody&);
};

struct RasterBody {
    std::array<double, 16> Matrix{}; // placement matrix m0..m15
    std::array<XYZ, 4> Ecken{};
    std::u16string Dateiname; // stored as a character count and UTF-16LE
    friend bool operator==(const RasterBody&, const RasterBody&) = default;
};

// One decoded blob. The alternatives are in the order of BlobGeometryType.
struct BlobGeometry {
    std::variant<PointBody, LineBody, PolylineBody, PolygonBody, BoundaryBody, CollectionBody, RectangleBody,
                 OrientedPointBody, TextPointBody, ArcBody, CompositePolylineBody, CompositePolygonBody,
                 RasterBody>
        Body;
    BlobGeometryType Type() const { return static_cast<BlobGeometryType>(Body.index()); }
    friend bool operator==(const BlobGeometry&, const BlobGeometry&) = default;
};

inline bool operator==(const BoundaryBody& a, const BoundaryBody& b) {
    return a.Aussen == b.Aussen && a.Loecher == b.Loecher;
}
inline bool operator==(const CollectionBody& a, const CollectionBody& b) {
    return a.Glieder == b.Glieder;
}
inline bool operator==(const CompositePolylineBody& a, const CompositePolylineBody& b) {
    return a.Glieder == b.Glieder;
}
inline bool operator==(const CompositePolygonBody& a, const CompositePolygonBody& b) {
    return a.Glieder == b.Glieder;
}

} // namespace qz
