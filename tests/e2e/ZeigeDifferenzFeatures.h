#pragma once
// The features the geometry-difference display compares, written by ogr2ogr into one
// GeoPackage, the pairs of them taken in turn, and what the display must draw for a pair:
// each vertex of one feature with no vertex of the other within the tolerance, once, in the
// style of its feature. The vertices come from ogrinfo, so that the expectation does not
// rest on the data server's own reading (brute force).
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/foundation/io/GeometrieForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qz::test {

// A point drawn: x, y and the style (or colour) it is drawn in.
using Drawn = std::tuple<double, double, std::string>;

// Every geometry keeps its own vertices at least 1 apart; the tolerances used stay below that.
inline constexpr const char* kFlaechen =
    "WKT,nr\n"
    "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",1\n"
    "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",2\n"
    "\"POLYGON ((0 0,5 -1,10 0,10 10,0 10,0 0))\",3\n"
    "\"POLYGON ((0 0,10.04 0,10 10,0 10,0 0))\",4\n"
    "\"POLYGON ((0 0,10.3 0,10 10,0 10,0 0))\",5\n"
    "\"POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,2 2))\",6\n"
    "\"MULTIPOLYGON (((0 0,10 0,10 10,0 10,0 0)),((20 0,30 0,30 10,20 0)))\",7\n"
    "\"MULTIPOLYGON (((20 0,30 0,30 10,20 0)),((0 0,10 0,10 12,0 0)))\",8\n"
    "\"POLYGON EMPTY\",9\n";
inline constexpr const char* kLinien = "WKT,nr\n\"LINESTRING (0 0,10 0,10 10,0 10)\",1\n";
inline constexpr const char* kPunkte = "WKT,nr\n\"POINT (5 5)\",1\n\"POINT (5 5)\",2\n";

// The layers flaechen, "flur 1.alt" (a name to be quoted) and punkte in the file `gpkg`.
inline void AddFeatureLayers(GPFolder& files, const std::string& gpkg) {
    files.AddLayer(gpkg, "flaechen", kFlaechen, "EPSG:31256", "-nlt GEOMETRY");
    files.AddLayer(gpkg, "flur 1.alt", kLinien, "EPSG:31256", "-nlt LINESTRING");
    files.AddLayer(gpkg, "punkte", kPunkte, "EPSG:31256", "-nlt POINT");
}

struct Pick {
    const char* layer;
    int nr;
};

struct PairCase {
    const char* name;
    Pick g1, g2;
    const char* tolerance; // as typed, with the decimal comma
};

inline void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

inline constexpr PairCase kFeaturePairs[] = {
    {"IdenticalPolygons", {"flaechen", 1}, {"flaechen", 2}, "0,001"},
    {"OneExtraVertex", {"flaechen", 1}, {"flaechen", 3}, "0,001"},
    {"MovedLessThanTheTolerance", {"flaechen", 1}, {"flaechen", 4}, "0,1"},
    {"MovedMoreThanTheTolerance", {"flaechen", 1}, {"flaechen", 5}, "0,1"},
    {"Geometry1WithAHole", {"flaechen", 6}, {"flaechen", 1}, "0,001"},
    {"PolygonAgainstPolylineThroughItsVertices", {"flaechen", 1}, {"flur 1.alt", 1}, "0,001"},
    {"Multipolygons", {"flaechen", 7}, {"flaechen", 8}, "0,001"},
    {"TwoEqualPoints", {"punkte", 1}, {"punkte", 2}, "0,001"},
};

// The tolerance of a pair as a number.
inline double Tolerance(const PairCase& c) {
    std::string tol = c.tolerance;
    std::replace(tol.begin(), tol.end(), ',', '.');
    return std::stod(tol);
}

// The vertices of a feature of the file `gpkg` as ogrinfo reads them.
inline std::vector<std::pair<double, double>> OgrVertices(const std::string& gpkg, const Pick& p) {
    const CommandResult r = RunCommand(
        "ogrinfo -ro -q " + ShellQuote(gpkg) + " -sql " +
        ShellQuote("SELECT * FROM \"" + std::string(p.layer) + "\" WHERE nr = " + std::to_string(p.nr)) +
        " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    std::string line;
    std::vector<std::pair<double, double>> out;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos) continue;
        const std::string text = line.substr(at);
        for (const char* kind : {"POINT", "LINESTRING", "POLYGON", "MULTIPOLYGON"})
            if (text.starts_with(std::string(kind) + " (")) {
                const GeometrieForm f = AusWkt(text);
                for (const Tupel& t : f.Punkte) out.emplace_back(t[0], t[1]);
                for (const Folge& l : f.Linien)
                    for (const Tupel& t : l) out.emplace_back(t[0], t[1]);
                for (const Folge& l : f.Ringe)
                    for (const Tupel& t : l) out.emplace_back(t[0], t[1]);
            }
    }
    return out;
}

// Each vertex of one feature with no vertex of the other within the tolerance, once, in the
// style of its feature; sorted.
inline std::vector<Drawn> Expected(const std::vector<std::pair<double, double>>& v1,
                                   const std::vector<std::pair<double, double>>& v2, double tol,
                                   const char* style1, const char* style2) {
    std::vector<Drawn> out;
    auto add = [&](const auto& own, const auto& other, const char* style) {
        for (const auto& vertex : own) {
            const double x = vertex.first, y = vertex.second;
            const bool shared = std::any_of(other.begin(), other.end(), [&](const auto& o) {
                return std::fabs(x - o.first) <= tol && std::fabs(y - o.second) <= tol;
            });
            if (!shared && std::find(out.begin(), out.end(), Drawn{x, y, style}) == out.end())
                out.emplace_back(x, y, style);
        }
    };
    add(v1, v2, style1);
    add(v2, v1, style2);
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string Text(const std::vector<Drawn>& d) {
    std::string s;
    for (const auto& [x, y, c] : d) s += "(" + std::to_string(x) + " " + std::to_string(y) + " " + c + ")";
    return s;
}

} // namespace qz::test
