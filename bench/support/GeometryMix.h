// The mix of 100,000 geometries the geometry codecs are measured on: points, lines of 12
// vertices and polygons of a 17-vertex ring with a 5-vertex hole, in turn, all with Z, on a
// grid 317 wide and 10 apart; each as its vertices and as a GeoPackage or a WKB value.
#pragma once

#include "backends/geopackage/geometry/GPGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::bench {

// Little-endian values appended to a byte string.
class Puffer {
public:
    void B(uint8_t v) { s.push_back(char(v)); }
    void I(uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
    void D(double v) { s.append(reinterpret_cast<const char*>(&v), 8); }
    std::string s;
};

struct P {
    double x, y, z;
};

struct Geometrie {
    int art; // 0 point, 1 line, 2 polygon
    std::vector<P> aussen;
    std::vector<P> loch;

    int64_t Vertices() const { return int64_t(aussen.size() + loch.size()); }
};

// A closed ring of n + 1 vertices; exterior rings counter-clockwise, holes clockwise.
inline std::vector<P> Ring(double cx, double cy, double r, int n, bool ccw) {
    std::vector<P> ring;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n * (ccw ? 1 : -1);
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 100.0 + i});
    }
    return ring;
}

inline std::vector<Geometrie> Mischung() {
    std::vector<Geometrie> g;
    g.reserve(100000);
    for (int k = 0; k < 100000; ++k) {
        const double x = 1000.0 + (k % 317) * 10.0;
        const double y = 5000.0 + (k / 317) * 10.0;
        switch (k % 3) {
        case 0: g.push_back({0, {{x, y, 100.0}}, {}}); break;
        case 1: {
            Geometrie l{1, {}, {}};
            for (int i = 0; i < 12; ++i) l.aussen.push_back({x + i, y + (i % 4), 100.0 + i});
            g.push_back(l);
            break;
        }
        default: g.push_back({2, Ring(x, y, 4.0, 16, true), Ring(x, y, 1.0, 4, false)});
        }
    }
    return g;
}

// The WKB of the geometry after its byte order mark: its type, taken from typen by its
// kind, then its vertices.
inline void WkbRumpf(Puffer& b, const Geometrie& g, const uint32_t (&typen)[3]) {
    const auto punkte = [&](const std::vector<P>& ps) {
        b.I(uint32_t(ps.size()));
        for (const P& p : ps) {
            b.D(p.x);
            b.D(p.y);
            b.D(p.z);
        }
    };
    b.I(typen[g.art]);
    if (g.art == 0) {
        b.D(g.aussen[0].x);
        b.D(g.aussen[0].y);
        b.D(g.aussen[0].z);
    } else if (g.art == 1) {
        punkte(g.aussen);
    } else {
        b.I(2);
        punkte(g.aussen);
        punkte(g.loch);
    }
}

// The stored GeoPackage value: its header with the XY envelope, then ISO WKB.
inline std::string GP(const Geometrie& g) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const P& p : g.aussen) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Puffer b;
    b.s = "GP";
    b.B(0);
    b.B(0x03); // little-endian, XY envelope
    b.I(31256);
    for (double v : {x0, x1, y0, y1}) b.D(v);
    b.B(1);
    WkbRumpf(b, g, {1001, 1002, 1003});
    return b.s;
}

// Extended WKB: the Z flag in the type.
inline std::string Wkb(const Geometrie& g) {
    Puffer b;
    b.B(1);
    WkbRumpf(b, g, {0x80000001, 0x80000002, 0x80000003});
    return b.s;
}

// Our GeoPackage converter as a layer of the mix has it.
inline qz::TGPGeometry GPKonverter() {
    qz::TGPGeometry g;
    g.Spalte.GeomType = qz::GDOGeometryType::AnySpatial;
    g.Spalte.WriteZ = true;
    g.Spalte.SRID = 31256;
    return g;
}

} // namespace qz::bench
