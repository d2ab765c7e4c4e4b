#pragma once
// WKB written out byte by byte in either byte order, independently of the writer under
// test.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qz::test::wkb {

struct Wkb {
    explicit Wkb(bool bigEndian = false) : big(bigEndian) {}
    bool big;
    std::string s;

    Wkb& Byte(uint8_t b) {
        s.push_back(static_cast<char>(b));
        return *this;
    }
    Wkb& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * (big ? 3 - i : i))));
        return *this;
    }
    Wkb& F64(double d) {
        const uint64_t u = std::bit_cast<uint64_t>(d);
        for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(u >> (8 * (big ? 7 - i : i))));
        return *this;
    }
    Wkb& Header(uint32_t typ) { return Byte(big ? 0 : 1).U32(typ); }
    Wkb& Coords(std::initializer_list<double> werte) {
        for (double w : werte) F64(w);
        return *this;
    }
    Wkb& Raw(const std::string& bytes) {
        s += bytes;
        return *this;
    }
};

inline std::string Point2D(double x, double y, bool big = false) {
    return Wkb{big}.Header(1).Coords({x, y}).s;
}
// A closed square ring of n = 5 vertices from (x, y) with side a, counter-clockwise.
inline Wkb& Quadrat(Wkb& w, double x, double y, double a) {
    return w.U32(5).Coords({x, y, x + a, y, x + a, y + a, x, y + a, x, y});
}

} // namespace qz::test::wkb
