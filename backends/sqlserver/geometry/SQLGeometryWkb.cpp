/*
 * Turns one SQL Server geometry value into little-endian 2D WKB. SQLGeometryAlsWkb builds a
 * SQLGeometryView, which checks the value, and hands it to WkbAufbau, which appends bytes to one
 * string as it walks the shape tree. The single-point and single-segment forms are written
 * directly. Otherwise the top shapes are found by their parent -1, and each shape is written by
 * its type, recursing into children for the multi and collection types. Only X and Y go out; the
 * third coordinate the view returns is dropped.
 */
#include "backends/sqlserver/geometry/SQLGeometryWkb.h"

#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "backends/sqlserver/geometry/SQLGeometryView.h"

#include <cstring>
#include <limits>

namespace qz {

namespace {

namespace WkbTyp {
constexpr uint32_t Point = 1;
constexpr uint32_t LineString = 2;
constexpr uint32_t Polygon = 3;
constexpr uint32_t MultiPoint = 4;
constexpr uint32_t MultiLineString = 5;
constexpr uint32_t MultiPolygon = 6;
constexpr uint32_t GeometryCollection = 7;
} // namespace WkbTyp

// Deepest nesting Shape accepts; a chain of nested collections beyond it raises
// ESQLGeometry(kZuTief) instead of recursing further.
constexpr int kMaxTiefe = 32;

class WkbAufbau {
public:
    explicit WkbAufbau(const SQLGeometryView& v) : FV(v) {}

    std::string Ergebnis() {
        if (FV.IstEinzelPunkt()) {
            Kopf(WkbTyp::Point);
            Punkt(0);
        } else if (FV.IstEinzelSegment()) {
            Kopf(WkbTyp::LineString);
            Zahl(2);
            Punkt(0);
            Punkt(1);
        } else {
            // Counts the top shapes. Since the view requires every parent to stand before its
            // child, shape 0 is always a top shape, so a single top shape is shape 0; with no
            // shapes, oben is 0 and an empty collection is written.
            int32_t oben = 0;
            for (int32_t s = 0; s < FV.NumShapes(); ++s)
                if (FV.ShapeParent(s) == -1) ++oben;
            if (oben == 1)
                Shape(0, 0);
            else {
                // Several top shapes (or none): one collection of them.
                Kopf(WkbTyp::GeometryCollection);
                Zahl(static_cast<uint32_t>(oben));
                for (int32_t s = 0; s < FV.NumShapes(); ++s)
                    if (FV.ShapeParent(s) == -1) Shape(s, 1);
            }
        }
        return std::move(FOut);
    }

private:
    void Byte(uint8_t b) { FOut.push_back(static_cast<char>(b)); }
    // Written low byte first whatever the host order, matching the byte-order flag 1 that Kopf
    // puts in front.
    void Zahl(uint32_t n) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(n >> (8 * i)));
    }
    void Double(double d) {
        uint64_t bits = 0;
        // memcpy takes the IEEE bit pattern of d without breaking aliasing rules; it is then
        // written low byte first like Zahl.
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
    }
    // Every WKB geometry, nested ones included, starts with the byte-order byte (1, little-endian)
    // and the 4-byte type.
    void Kopf(uint32_t typ) {
        Byte(1);
        Zahl(typ);
    }
    void Punkt(int32_t i) {
        const XYZ p = FV.Punkt(i);
        Double(p.X);
        Double(p.Y);
    }

    // Figures of shape s: [anfang, ende); none for an empty shape.
    void Figuren(int32_t s, int32_t& anfang, int32_t& ende) const {
        // A shape's figures run from its first figure to the first figure of the next shape that
        // has one, skipping empty shapes (-1). E.g. first figures 0, -1, 2 give shape 0 the
        // figures [0, 2).
        anfang = FV.ShapeErsteFigur(s);
        ende = anfang;
        if (anfang < 0) return;
        ende = FV.NumFigures();
        for (int32_t n = s + 1; n < FV.NumShapes(); ++n)
            if (FV.ShapeErsteFigur(n) >= 0) {
                ende = FV.ShapeErsteFigur(n);
                break;
            }
    }

    void Folge(int32_t f) {
        const int32_t a = FV.FigurErsterPunkt(f), n = FV.FigurPunktzahl(f);
        // A ring as WKB wants it: point count, then its points.
        Zahl(static_cast<uint32_t>(n));
        for (int32_t i = 0; i < n; ++i) Punkt(a + i);
    }

    // The points of figures [a, e) as one line.
    void Linie(int32_t a, int32_t e) {
        // Arcs lose their arc form here: the points of all figures go into one LineString, so
        // figures of 3 and 2 points give a line of 5 points.
        Kopf(WkbTyp::LineString);
        uint32_t n = 0;
        for (int32_t f = a; f < e; ++f) n += static_cast<uint32_t>(FV.FigurPunktzahl(f));
        Zahl(n);
        for (int32_t f = a; f < e; ++f)
            for (int32_t i = 0; i < FV.FigurPunktzahl(f); ++i) Punkt(FV.FigurErsterPunkt(f) + i);
    }

    void Sammlung(int32_t s, uint32_t typ, int tiefe) {
        Kopf(typ);
        uint32_t n = 0;
        // Children of s are the later shapes whose parent is s; they are counted first because WKB
        // needs the element count before the elements.
        for (int32_t k = s + 1; k < FV.NumShapes(); ++k)
            if (FV.ShapeParent(k) == s) ++n;
        Zahl(n);
        for (int32_t k = s + 1; k < FV.NumShapes(); ++k)
            if (FV.ShapeParent(k) == s) Shape(k, tiefe + 1);
    }

    void Shape(int32_t s, int tiefe) {
        if (tiefe > kMaxTiefe) throw ESQLGeometry(kZuTief);
        int32_t a = 0, e = 0;
        Figuren(s, a, e);
        switch (FV.ShapeTyp(s)) {
        case ShapeTyp::Point:
            Kopf(WkbTyp::Point);
            // A point shape with no figure, or with an empty one, becomes WKB's empty point, X and
            // Y both NaN.
            if (a == e || FV.FigurPunktzahl(a) < 1) {
                Double(std::numeric_limits<double>::quiet_NaN());
                Double(std::numeric_limits<double>::quiet_NaN());
            } else
                Punkt(FV.FigurErsterPunkt(a));
            return;
        case ShapeTyp::LineString:
        case ShapeTyp::CircularString:
        case ShapeTyp::CompoundCurve: Linie(a, e); return;
        case ShapeTyp::Polygon:
        case ShapeTyp::CurvePolygon:
            Kopf(WkbTyp::Polygon);
            // Each figure of the shape is one ring, in stored order.
            Zahl(static_cast<uint32_t>(e - a));
            for (int32_t f = a; f < e; ++f) Folge(f);
            return;
        case ShapeTyp::MultiPoint: Sammlung(s, WkbTyp::MultiPoint, tiefe); return;
        case ShapeTyp::MultiLineString: Sammlung(s, WkbTyp::MultiLineString, tiefe); return;
        case ShapeTyp::MultiPolygon: Sammlung(s, WkbTyp::MultiPolygon, tiefe); return;
        case ShapeTyp::GeometryCollection: Sammlung(s, WkbTyp::GeometryCollection, tiefe); return;
        case ShapeTyp::FullGlobe: throw ESQLGeometry(kFullGlobeNichtUnterstuetzt);
        // Any other type byte raises ESQLGeometry(kFalscheAnzahl).
        default: throw ESQLGeometry(kFalscheAnzahl);
        }
    }

    const SQLGeometryView& FV;
    std::string FOut;
};

} // namespace

std::string SQLGeometryAlsWkb(const uint8_t* data, uint32_t size, int32_t& srid) {
    const SQLGeometryView view(data, size);
    // srid is set before the WKB is built, so it holds the value's SRID even if building raises.
    srid = view.SRID();
    return WkbAufbau(view).Ergebnis();
}

} // namespace qz
