/*
 * Builds geometry blobs byte by byte. Each shape starts with a 16-byte tag from Guid, followed by
 * its fields as little-endian 32-bit integers and doubles. Nested shapes go in through Member,
 * which puts the blob's byte length in front of it. Lists of shapes or vertices start with a
 * 32-bit count. Raster is the one shape that writes its own 16-byte header instead of calling
 * Guid.
 */
#pragma once
// GeoMedia geometry blobs written out byte by byte, independently of the builders
// under test.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qz::test::blob {

// Copies the 16-byte constant and overwrites byte 0 with lastByte, so the tags of the shapes
// differ only in that byte.
inline std::string Guid(uint8_t lastByte) {
    std::string g("\xC0\xFF\xD2\x0F\xBC\x8C\xCF\x11\xAB\xDE\x08\x00\x36\x01\xB7\x69", 16);
    g[0] = static_cast<char>(lastByte);
    return g;
}
// Writes the low byte first whatever the host's byte order; the cast to uint32_t keeps the shifts
// defined for negative values, e.g. 258 gives 02 01 00 00 and -1 gives FF FF FF FF.
inline std::string I32(int32_t v) {
    std::string s(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}
inline std::string F64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    std::string s(8, '\0');
    for (std::size_t i = 0; i < 8; ++i) s[i] = static_cast<char>(u >> (8 * i));
    return s;
}
inline std::string Xyz(double x, double y, double z = 0.0) {
    return F64(x) + F64(y) + F64(z);
}
// A Point blob of 16 + 24 = 40 bytes becomes 44 bytes here, starting 28 00 00 00.
inline std::string Member(std::string_view blob) {
    return I32(static_cast<int32_t>(blob.size())) + std::string(blob);
}
// The count is the number of blobs, not of bytes; each blob then carries its own length through
// Member.
inline std::string Members(std::initializer_list<std::string> blobs) {
    std::string s = I32(static_cast<int32_t>(blobs.size()));
    for (const std::string& b : blobs) s += Member(b);
    return s;
}

struct P {
    double x, y, z = 0.0;
};
// Three points take 4 + 3 × 24 = 76 bytes.
inline std::string VertexList(std::initializer_list<P> points) {
    std::string s = I32(static_cast<int32_t>(points.size()));
    for (const P& p : points) s += Xyz(p.x, p.y, p.z);
    return s;
}

inline std::string Point(double x, double y, double z = 0.0) {
    return Guid(0xC0) + Xyz(x, y, z);
}
inline std::string Line(P a, P b) {
    return Guid(0xC1) + Xyz(a.x, a.y, a.z) + Xyz(b.x, b.y, b.z);
}
inline std::string Polyline(std::initializer_list<P> points) {
    return Guid(0xC2) + VertexList(points);
}
inline std::string Polygon(std::initializer_list<P> points) {
    return Guid(0xC3) + VertexList(points);
}
inline std::string Collection(std::initializer_list<std::string> glieder) {
    return Guid(0xC6) + Members(glieder);
}
// The holes are wrapped in a Collection blob that is the second member, so a boundary with no
// holes still writes a collection whose count is 0.
inline std::string Boundary(const std::string& outer, std::initializer_list<std::string> holes) {
    return Guid(0xC5) + Member(outer) + Member(Collection(holes));
}
inline std::string Rectangle(P o, double width, double height, double rotation) {
    return Guid(0xC7) + Xyz(o.x, o.y, o.z) + F64(width) + F64(height) + F64(rotation) + Xyz(0, 0, 0);
}
inline std::string OrientedPoint(P p, P o) {
    return Guid(0xC8) + Xyz(p.x, p.y, p.z) + Xyz(o.x, o.y, o.z);
}
// The format bytes go in as they are, and lengthAndText is appended unchanged, so any length
// prefix must already be in it.
inline std::string TextPoint(P p, double rotation, std::initializer_list<uint8_t> format,
                             std::string_view lengthAndText) {
    std::string s = Guid(0xC9) + Xyz(p.x, p.y, p.z) + F64(rotation) + Xyz(0, 0, 1);
    for (uint8_t f : format) s.push_back(static_cast<char>(f));
    return s + std::string(lengthAndText);
}
inline std::string Arc(P a, P b, double k, double radius) {
    return Guid(0xCA) + Xyz(a.x, a.y, a.z) + Xyz(b.x, b.y, b.z) + Xyz(0, 0, k) + F64(radius);
}
inline std::string CompositePolyline(std::initializer_list<std::string> glieder) {
    return Guid(0xCB) + Members(glieder);
}
inline std::string CompositePolygon(std::initializer_list<std::string> glieder) {
    return Guid(0xCC) + Members(glieder);
}
// Writes 16 doubles as a 4×4 matrix with 1.0 where i = 4·row + column has row equal to column (i =
// 0, 5, 10, 15), then the corners, then the file name's UTF-16 unit count and each unit low byte
// first.
inline std::string Raster(std::initializer_list<P> corners, std::u16string_view file) {
    std::string s("\x7E\x94\x53\xC6\x9A\xDA\xCF\x11\x82\x5A\x08\x00\x36\xFE\x28\x02", 16);
    for (int i = 0; i < 16; ++i) s += F64(i == 0 || i == 5 || i == 10 || i == 15 ? 1.0 : 0.0);
    for (const P& e : corners) s += Xyz(e.x, e.y, e.z);
    s += I32(static_cast<int32_t>(file.size()));
    for (char16_t c : file) {
        s.push_back(static_cast<char>(c & 0xFF));
        s.push_back(static_cast<char>(c >> 8));
    }
    return s;
}

} // namespace qz::test::blob
