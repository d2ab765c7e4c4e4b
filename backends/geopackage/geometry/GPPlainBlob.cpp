#include "backends/geopackage/geometry/GPPlainBlob.h"

#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/stores/StrukturEintraege.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace qz {

namespace {

constexpr uint32_t Bit(int32_t Art) {
    return 1u << Art;
}
constexpr uint32_t kTop = Bit(GliedArt::Point) | Bit(GliedArt::LineString) | Bit(GliedArt::Polygon) |
                          Bit(GliedArt::MultiPoint) | Bit(GliedArt::MultiLineString) |
                          Bit(GliedArt::MultiPolygon);

// A type GUID and a count or byte count: the head of a point list, of a collection, and of
// a boundary up to its exterior.
constexpr std::size_t kHead = kGuidBytes + 4;
constexpr std::size_t kPointBlob = kGuidBytes + kXYZBytes;
constexpr std::size_t kOrientedPointBlob = kGuidBytes + 2 * kXYZBytes;

std::size_t PointListBlob(int32_t n) {
    return kHead + kXYZBytes * static_cast<std::size_t>(n);
}

constexpr bool kLittle = std::endian::native == std::endian::little;

uint64_t Bits(const uint8_t* b, bool Swap) {
    uint64_t bits;
    std::memcpy(&bits, b, sizeof bits);
    if (Swap == kLittle) bits = __builtin_bswap64(bits);
    return bits;
}

double Double(const uint8_t* b, bool Swap) {
    return std::bit_cast<double>(Bits(b, Swap));
}

uint32_t Word(const uint8_t* b, bool Swap) {
    uint32_t w;
    std::memcpy(&w, b, sizeof w);
    return Swap == kLittle ? __builtin_bswap32(w) : w;
}

uint8_t* PutInt32(uint8_t* Out, std::size_t Value) {
    uint32_t w = static_cast<uint32_t>(Value);
    if (!kLittle) w = __builtin_bswap32(w);
    std::memcpy(Out, &w, sizeof w);
    return Out + 4;
}

uint8_t* PutBits(uint8_t* Out, uint64_t Bits) {
    if (!kLittle) Bits = __builtin_bswap64(Bits);
    std::memcpy(Out, &Bits, sizeof Bits);
    return Out + 8;
}

uint8_t* PutGuid(uint8_t* Out, BlobGeometryType Type) {
    std::memcpy(Out, GuidBytesOf(Type).data(), kGuidBytes);
    return Out + kGuidBytes;
}

// The orientation an oriented point of rotation 0 carries, as the builder computes it.
const std::array<uint8_t, kXYZBytes>& OrientationOfRotation0() {
    static const std::array<uint8_t, kXYZBytes> bytes = [] {
        GeometryBlobWriter w;
        OrientedPointBlob(w, 0.0, 0.0, 0.0, 0.0);
        std::array<uint8_t, kXYZBytes> b{};
        std::memcpy(b.data(), w.Bytes().data() + kPointBlob, kXYZBytes);
        return b;
    }();
    return bytes;
}

} // namespace

inline const uint8_t* TGPPlainBlob::Take(std::size_t n) {
    if (n > static_cast<std::size_t>(FEnd - FAt)) return nullptr;
    const uint8_t* p = FAt;
    FAt += n;
    return p;
}

// As the loader's ReadCount: not negative, and room left for that many items of at least
// Least bytes each.
inline bool TGPPlainBlob::Count(std::size_t Least, bool Swap, int32_t& n) {
    const uint8_t* p = Take(4);
    if (!p) return false;
    n = static_cast<int32_t>(Word(p, Swap));
    return n >= 0 && static_cast<std::size_t>(n) <= static_cast<std::size_t>(FEnd - FAt) / Least;
}

// A point list, its bytes taken whole once its count is checked. Vertex(i, x, y) sees each
// vertex; the list is refused where an X or Y is no finite number, as the point store
// refuses it.
template <class Vertex>
inline bool TGPPlainBlob::Vertices(bool Swap, bool Z, int32_t& n, const uint8_t*& At, Vertex&& vertex) {
    const std::size_t stride = Z ? 24 : 16;
    if (!Count(stride, Swap, n)) return false;
    At = Take(static_cast<std::size_t>(n) * stride);
    if (!At) return false;
    constexpr uint64_t kExponent = 0x7FF0000000000000ull;
    uint64_t keineZahl = 0;
    const uint8_t* v = At;
    for (int32_t i = 0; i < n; ++i, v += stride) {
        const uint64_t x = Bits(v, Swap), y = Bits(v + 8, Swap);
        // All exponent bits set: an infinity or NaN.
        keineZahl |= ((x & kExponent) == kExponent) | ((y & kExponent) == kExponent);
        vertex(i, std::bit_cast<double>(x), std::bit_cast<double>(y));
    }
    return keineZahl == 0;
}

// A ring, turned as the stores keep it: outer rings clockwise, holes counter-clockwise. The
// turn is the sign of the area the area store computes for a ring without arcs
// (TPolyArray::BerechneFlaecheDrehung), the same sum of the same differences in the same
// order, so that even a ring whose area rounds to 0 or overflows turns as it does there.
bool TGPPlainBlob::Ring(bool Swap, bool Z, bool Hole) {
    int32_t n = 0;
    const uint8_t* at = nullptr;
    double x0 = 0.0, y0 = 0.0, S = 0.0, xVor = 0.0, yVor = 0.0, yVorVor = 0.0;
    const bool gelesen = Vertices(Swap, Z, n, at, [&](int32_t i, double x, double y) {
        if (i == 0) {
            x0 = x;
            y0 = y;
        }
        const double dx = x - x0, dy = y - y0;
        if (i >= 2) S += (dy - yVorVor) * xVor;
        xVor = dx;
        yVorVor = yVor;
        yVor = dy;
    });
    if (!gelesen) return false;
    const double A = std::fabs(S / 2.0);
    const double d = S < 0.0 ? -A : A;
    FParts.push_back({Role::Ring, Swap, Z, Hole ? d < 0.0 : d > 0.0, n, at, PointListBlob(n)});
    return true;
}

bool TGPPlainBlob::Geometry(uint32_t Allowed) {
    // The header as the loader reads it (TWKBLoaderStruktur::ReadGlied).
    const uint8_t* h = Take(5);
    if (!h) return false;
    const bool swap = h[0] == 0;
    const TWKBTypeWord word = DecodeWKBTypeWord(Word(h + 1, swap));
    if (!word.Known) return false;
    const bool z = word.Z;
    FHasZ = FHasZ || z;
    if (word.M || (word.SRID && !Take(4))) return false;
    const int32_t kind = word.Kind;
    if (kind < GliedArt::Point || kind > GliedArt::MultiPolygon || !(Allowed & Bit(kind))) return false;
    const std::size_t stride = z ? 24 : 16;
    switch (kind) {
    case GliedArt::Point: {
        const uint8_t* p = Take(stride);
        if (!p) return false;
        const double x = Double(p, swap), y = Double(p + 8, swap);
        // POINT EMPTY is written with NaN coordinates: no point.
        if (std::isnan(x) && std::isnan(y)) return true;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        FParts.push_back({Role::Point, swap, z, false, 1, p, FOriented ? kOrientedPointBlob : kPointBlob});
        return true;
    }
    case GliedArt::LineString: {
        int32_t n = 0;
        const uint8_t* at = nullptr;
        if (!Vertices(swap, z, n, at, [](int32_t, double, double) {})) return false;
        FParts.push_back({Role::Line, swap, z, false, n, at, PointListBlob(n)});
        return true;
    }
    case GliedArt::Polygon: {
        int32_t rings = 0;
        if (!Count(4, swap, rings)) return false;
        // A polygon without rings has no part, and its multi-geometry does not count it.
        if (rings == 0) return true;
        const std::size_t head = FParts.size();
        FParts.push_back({Role::Polygon, swap, z, false, rings, nullptr, 0});
        for (int32_t r = 0; r < rings; ++r)
            if (!Ring(swap, z, r > 0)) return false;
        // One ring is a PolygonGeometry; with holes a BoundaryGeometry: its exterior, then the
        // GeometryCollection of the holes.
        std::size_t bytes = FParts[head + 1].Bytes;
        if (rings > 1) {
            bytes += kHead + 4 + kHead;
            for (std::size_t i = head + 2; i < FParts.size(); ++i) bytes += 4 + FParts[i].Bytes;
        }
        FParts[head].Bytes = bytes;
        return true;
    }
    default: {
        const uint32_t members = kind == GliedArt::MultiPoint        ? Bit(GliedArt::Point)
                                 : kind == GliedArt::MultiLineString ? Bit(GliedArt::LineString)
                                                                     : Bit(GliedArt::Polygon);
        int32_t n = 0;
        // Byte order, type word and a count: the least any member takes.
        if (!Count(9, swap, n)) return false;
        FMulti = true;
        for (int32_t i = 0; i < n; ++i)
            if (!Geometry(members)) return false;
        return true;
    }
    }
}

bool TGPPlainBlob::Read(std::string_view Stored, bool OrientedPoints) {
    FParts.clear();
    FSize = 0;
    FKind = 0;
    FHasZ = false;
    FMulti = false;
    FMembers = 0;
    FOriented = OrientedPoints;
    FAt = reinterpret_cast<const uint8_t*>(Stored.data());
    FEnd = FAt + Stored.size();
    // The header as TGPLoaderStruktur checks it.
    const uint8_t* h = Take(8);
    if (!h || h[0] != 'G' || h[1] != 'P' || h[2] != 0) return false;
    const int code = (h[3] & GPFlag::EnvelopeMaske) >> 1;
    if (code > 4 || !Take(8 * static_cast<std::size_t>(GPEnvelopeDoubles(code)))) return false;
    if (h[3] & GPFlag::Leer) return true;
    const uint8_t* wkb = FAt;
    if (!Geometry(kTop)) return false;
    // A value without a single vertex, whatever parts its rings and members make, is the
    // empty geometry of its kind, as the stores give it.
    if (std::none_of(FParts.begin(), FParts.end(), [](const Part& p) {
            return p.Is == Role::Point || ((p.Is == Role::Line || p.Is == Role::Ring) && p.Count > 0);
        })) {
        FParts.clear();
        FHasZ = false;
        return true;
    }
    std::size_t size = 0;
    for (const Part& p : FParts)
        if (p.Is != Role::Ring) {
            size += (FMulti ? 4 : 0) + p.Bytes;
            ++FMembers;
        }
    if (FMulti) size += kHead;
    // Beyond what a blob's int32 counts hold the builders refuse the value.
    if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
    FSize = size;
    FKind = DecodeWKBTypeWord(Word(wkb + 1, wkb[0] == 0)).Kind;
    return true;
}

uint8_t* TGPPlainBlob::WriteVertices(uint8_t* Out, const Part& p) const {
    const std::size_t stride = p.Z ? 24 : 16;
    const std::size_t n = static_cast<std::size_t>(p.Count);
    const bool copy = !p.Swap && kLittle;
    // X, Y and Z, little-endian, are a blob's vertex as they stand.
    if (copy && p.Z && !p.Reverse) {
        if (n > 0) std::memcpy(Out, p.Vertices, n * kXYZBytes);
        return Out + n * kXYZBytes;
    }
    for (std::size_t k = 0; k < n; ++k, Out += kXYZBytes) {
        const uint8_t* v = p.Vertices + stride * (p.Reverse ? n - 1 - k : k);
        if (copy) {
            std::memcpy(Out, v, 16);
            if (p.Z)
                std::memcpy(Out + 16, v + 16, 8);
            else
                std::memset(Out + 16, 0, 8);
            continue;
        }
        PutBits(Out, Bits(v, p.Swap));
        PutBits(Out + 8, Bits(v + 8, p.Swap));
        PutBits(Out + 16, p.Z ? Bits(v + 16, p.Swap) : 0);
    }
    return Out;
}

// The part at Index as a blob; Index moves past it (and past a polygon's rings).
uint8_t* TGPPlainBlob::WritePart(uint8_t* Out, std::size_t& Index) const {
    const Part& p = FParts[Index++];
    switch (p.Is) {
    case Role::Point:
        Out = PutGuid(Out, FOriented ? BlobGeometryType::OrientedPoint : BlobGeometryType::Point);
        PutBits(Out, Bits(p.Vertices, p.Swap));
        PutBits(Out + 8, Bits(p.Vertices + 8, p.Swap));
        PutBits(Out + 16, p.Z ? Bits(p.Vertices + 16, p.Swap) : 0);
        Out += kXYZBytes;
        if (FOriented) {
            std::memcpy(Out, OrientationOfRotation0().data(), kXYZBytes);
            Out += kXYZBytes;
        }
        return Out;
    case Role::Line:
        Out = PutGuid(Out, BlobGeometryType::Polyline);
        Out = PutInt32(Out, static_cast<std::size_t>(p.Count));
        return WriteVertices(Out, p);
    case Role::Polygon: {
        const auto ring = [&](uint8_t* o) {
            const Part& r = FParts[Index++];
            o = PutGuid(o, BlobGeometryType::Polygon);
            o = PutInt32(o, static_cast<std::size_t>(r.Count));
            return WriteVertices(o, r);
        };
        if (p.Count == 1) return ring(Out);
        Out = PutGuid(Out, BlobGeometryType::Boundary);
        const std::size_t exterior = FParts[Index].Bytes;
        Out = PutInt32(Out, exterior);
        Out = ring(Out);
        Out = PutInt32(Out, p.Bytes - kHead - exterior - 4);
        Out = PutGuid(Out, BlobGeometryType::Collection);
        Out = PutInt32(Out, static_cast<std::size_t>(p.Count - 1));
        for (int32_t h = 1; h < p.Count; ++h) {
            Out = PutInt32(Out, FParts[Index].Bytes);
            Out = ring(Out);
        }
        return Out;
    }
    case Role::Ring: break;
    }
    return Out;
}

void TGPPlainBlob::Write(uint8_t* Out) const {
    // A multi-geometry without a member with a part gives no blob at all, not an empty
    // collection.
    if (FSize == 0) return;
    if (FMulti) {
        Out = PutGuid(Out, BlobGeometryType::Collection);
        Out = PutInt32(Out, static_cast<std::size_t>(FMembers));
    }
    for (std::size_t i = 0; i < FParts.size();) {
        if (FMulti) Out = PutInt32(Out, FParts[i].Bytes);
        Out = WritePart(Out, i);
    }
}

} // namespace qz
