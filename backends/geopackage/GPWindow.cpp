#include "backends/geopackage/GPWindow.h"

#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/stores/StrukturEintraege.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace qz {

namespace {
// The box of nothing yet: every point widens it.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
} // namespace

namespace {

struct Pt {
    double x, y;
};

// Where the exact orientation holds: its differences, products and sums of them neither
// overflow nor lose bits below the smallest normal number.
bool InExactRange(double v) {
    const double a = std::fabs(v);
    return a == 0.0 || (a >= 0x1p-400 && a <= 0x1p500);
}

bool InExactRange(const GPBox& b) {
    return InExactRange(b.XMin) && InExactRange(b.YMin) && InExactRange(b.XMax) && InExactRange(b.YMax);
}

// a + b = s + e, exactly.
inline void TwoSum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    e = (a - av) + (b - bv);
}

// a * b = p + e, exactly.
inline void TwoProduct(double a, double b, double& p, double& e) {
    p = a * b;
    e = std::fma(a, b, -p);
}

// The sign of (ax - cx)(by - cy) - (ay - cy)(bx - cx) from its sixteen exact parts, summed
// into a nonoverlapping expansion whose largest part carries the sign.
int ExactOrientation(double ax, double ay, double bx, double by, double cx, double cy) {
    double acx[2], bcy[2], acy[2], bcx[2];
    TwoSum(ax, -cx, acx[1], acx[0]);
    TwoSum(by, -cy, bcy[1], bcy[0]);
    TwoSum(ay, -cy, acy[1], acy[0]);
    TwoSum(bx, -cx, bcx[1], bcx[0]);
    double e[16];
    int n = 0;
    const auto add = [&](double v) {
        // Shewchuk's grow-expansion, zero parts dropped.
        double q = v;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            double s, err;
            TwoSum(q, e[i], s, err);
            if (err != 0.0) e[m++] = err;
            q = s;
        }
        if (q != 0.0) e[m++] = q;
        n = m;
    };
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            double p, err;
            TwoProduct(acx[i], bcy[j], p, err);
            add(err);
            add(p);
            TwoProduct(-acy[i], bcx[j], p, err);
            add(err);
            add(p);
        }
    return n == 0 ? 0 : e[n - 1] > 0.0 ? 1 : -1;
}

// The geometry's parts as the stores hold them.
class Parts {
public:
    explicit Parts(const TGeometrieSpeicher& s)
        : FStores(s), FPoints(s.PunktArray.DatenArray().AlleSaetze<TPunktArrayPunkt>()) {}

    Pt Point(int32_t Index) const {
        const TPunktArrayPunkt& p = FPoints[Index];
        return {p.Rechts, p.Hoch};
    }

    // f(point) for the points of the geometry; true at the first f that is true.
    template <class F> bool AnyPoint(F f) const {
        const TArray& tab = FStores.OrientedPointTab;
        for (const TOrientedPointEintrag& e : tab.Bereich<TOrientedPointEintrag>(1, tab.NumItems()))
            if (f(Point(e.PunktIndex))) return true;
        return false;
    }

    // f(a, b) for every segment of the lines and rings; a ring's last vertex is joined to its
    // first, and a part of one vertex is a segment from it to itself.
    template <class F> bool AnySegment(F f) const {
        for (const TPolylineArrayLinie& l : Records<TPolylineArrayLinie>(FStores.PolylineArray.DatenArray()))
            if (AnySegmentOf(FStores.PolylineArray.PunktTab(), l.Anfang, l.Ende, false, f)) return true;
        // The area store may also hold the line members of a collection; they stay open.
        for (const TPolyArrayPoly& r : Records<TPolyArrayPoly>(FStores.PolyArray.DatenArray()))
            if (AnySegmentOf(FStores.PolyArray.PunktTab(), r.Anfang, r.Ende,
                             r.LochIndex != cLinieInCollection, f))
                return true;
        return false;
    }

    // f(a, b) for the segments of a ring of the area store.
    template <class F> bool AnySegmentOfRing(const TPolyArrayPoly& Ring, F f) const {
        return AnySegmentOf(FStores.PolyArray.PunktTab(), Ring.Anfang, Ring.Ende, true, f);
    }

    template <class T> static std::span<const T> Records(const TArray& a) {
        return a.Bereich<T>(1, a.NumItems());
    }

private:
    template <class F>
    bool AnySegmentOf(const TArray& Tab, int32_t Anfang, int32_t Ende, bool Closed, F f) const {
        if (Ende < Anfang) return false;
        const std::span<const TPunktTabEintrag> v = Tab.Bereich<TPunktTabEintrag>(Anfang, Ende);
        Pt a = Point(v[0].PunktIndex);
        if (v.size() == 1) return f(a, a);
        const Pt first = a;
        for (std::size_t i = 1; i < v.size(); ++i) {
            const Pt b = Point(v[i].PunktIndex);
            if (f(a, b)) return true;
            a = b;
        }
        return Closed && f(a, first);
    }

    const TGeometrieSpeicher& FStores;
    TArray::Saetze<TPunktArrayPunkt> FPoints;
};

bool InBox(const Pt& p, const GPBox& w) {
    return p.x >= w.XMin && p.x <= w.XMax && p.y >= w.YMin && p.y <= w.YMax;
}

// The segment and the closed rectangle share a point: their boxes overlap and the
// rectangle's corners do not all lie strictly on one side of the segment's line (the
// separating axes of a segment and a rectangle). A segment of one point has no side.
bool SegmentMeets(const Pt& a, const Pt& b, const GPBox& w) {
    if (InBox(a, w) || InBox(b, w)) return true;
    if (std::max(a.x, b.x) < w.XMin || std::min(a.x, b.x) > w.XMax || std::max(a.y, b.y) < w.YMin ||
        std::min(a.y, b.y) > w.YMax)
        return false;
    const int s[4] = {
        GPOrientation(a.x, a.y, b.x, b.y, w.XMin, w.YMin), GPOrientation(a.x, a.y, b.x, b.y, w.XMax, w.YMin),
        GPOrientation(a.x, a.y, b.x, b.y, w.XMax, w.YMax), GPOrientation(a.x, a.y, b.x, b.y, w.XMin, w.YMax)};
    const bool allLeft = s[0] > 0 && s[1] > 0 && s[2] > 0 && s[3] > 0;
    const bool allRight = s[0] < 0 && s[1] < 0 && s[2] < 0 && s[3] < 0;
    return !allLeft && !allRight;
}

// The segment (inside the rectangle) lies on one piece of the rectangle's boundary: one side
// of a rectangle with area, one end of a rectangle that is a segment; a point has no boundary.
bool OnOneBoundaryPiece(const Pt& a, const Pt& b, const GPBox& w) {
    const bool wide = w.XMin < w.XMax, high = w.YMin < w.YMax;
    const bool left = a.x == w.XMin && b.x == w.XMin, right = a.x == w.XMax && b.x == w.XMax;
    const bool bottom = a.y == w.YMin && b.y == w.YMin, top = a.y == w.YMax && b.y == w.YMax;
    if (wide && high) return left || right || bottom || top;
    if (high) return bottom || top; // a vertical segment: its ends
    if (wide) return left || right;
    return false;
}

// Reads the WKB of the plain kinds as TWKBLoaderStruktur reads it, with each of its checks,
// and only widens a box where the loader appends a point to the store. Gives up (false)
// wherever the loader would do more (curves) or might refuse, so that what it reads whole
// the loader reads whole, into the same vertices.
class PlainScan {
public:
    // Window, when given, is watched for a vertex inside it (VertexIn).
    explicit PlainScan(std::string_view Bytes, std::size_t At, const GPBox* Window = nullptr)
        : FBytes(reinterpret_cast<const uint8_t*>(Bytes.data())), FSize(Bytes.size()), FAt(At),
          FWindow(Window) {}

    // One geometry of a kind in Allowed (bits 1 << kind) at nesting Depth (1 outermost).
    bool Geometry(uint32_t Allowed, int Depth) {
        if (Depth > kMaxWKBTiefe) return false;
        const uint8_t* p = Take(5);
        if (!p) return false;
        // The loader reads any order byte but 0 as little-endian.
        const bool big = p[0] == 0;
        const TWKBTypeWord word = DecodeWKBTypeWord(Word(p + 1, big));
        if (!word.Known || (word.SRID && !Take(4))) return false;
        const bool z = word.Z, m = word.M;
        const int32_t kind = word.Kind;
        if (kind < GliedArt::Point || kind > GliedArt::GeometryCollection || !(Allowed & (1u << kind)))
            return false;
        const std::size_t point = 16u + (z ? 8u : 0u) + (m ? 8u : 0u);
        switch (kind) {
        case GliedArt::Point: {
            const uint8_t* q = Take(point);
            if (!q) return false;
            const double x = Double(q, big), y = Double(q + 8, big);
            // POINT EMPTY: no point is stored.
            return (std::isnan(x) && std::isnan(y)) || Add(x, y);
        }
        case GliedArt::LineString: return Points(point, big);
        case GliedArt::Polygon: {
            int32_t rings = 0;
            if (!Count(4, big, rings)) return false;
            for (int32_t r = 0; r < rings; ++r)
                if (!Points(point, big)) return false;
            return true;
        }
        default: {
            const uint32_t members = kind == GliedArt::MultiPoint        ? 1u << GliedArt::Point
                                     : kind == GliedArt::MultiLineString ? 1u << GliedArt::LineString
                                     : kind == GliedArt::MultiPolygon    ? 1u << GliedArt::Polygon
                                                                         : ~0u;
            int32_t n = 0;
            if (!Count(9, big, n)) return false;
            for (int32_t i = 0; i < n; ++i)
                if (!Geometry(members, Depth + 1)) return false;
            return true;
        }
        }
    }

    // The box of the points the loader would store; none without one.
    std::optional<GPBox> Box() const {
        if (!FAny) return std::nullopt;
        return FBox;
    }
    // One of those points lies in the closed window.
    bool VertexIn() const { return FVertexIn; }

private:
    const uint8_t* Take(std::size_t n) {
        if (n > FSize - FAt) return nullptr;
        const uint8_t* p = FBytes + FAt;
        FAt += n;
        return p;
    }

    static uint32_t Word(const uint8_t* b, bool big) {
        uint32_t w;
        std::memcpy(&w, b, sizeof w);
        return big != (std::endian::native == std::endian::big) ? __builtin_bswap32(w) : w;
    }

    static double Double(const uint8_t* b, bool big) {
        uint64_t bits;
        std::memcpy(&bits, b, sizeof bits);
        if (big != (std::endian::native == std::endian::big)) bits = __builtin_bswap64(bits);
        return std::bit_cast<double>(bits);
    }

    // As the loader's ReadCount: not negative, and room for that many items of at least
    // Least bytes each.
    bool Count(std::size_t Least, bool big, int32_t& n) {
        const uint8_t* p = Take(4);
        if (!p) return false;
        n = static_cast<int32_t>(Word(p, big));
        return n >= 0 && static_cast<std::size_t>(n) <= (FSize - FAt) / Least;
    }

    bool Points(std::size_t Point, bool big) {
        int32_t n = 0;
        if (!Count(Point, big, n)) return false;
        const uint8_t* q = Take(static_cast<std::size_t>(n) * Point);
        if (!q) return false;
        for (int32_t i = 0; i < n; ++i, q += Point)
            if (!Add(Double(q, big), Double(q + 8, big))) return false;
        return true;
    }

    // A coordinate that is no finite number makes the store refuse the value: left to it.
    bool Add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        FBox.XMin = std::min(FBox.XMin, x);
        FBox.XMax = std::max(FBox.XMax, x);
        FBox.YMin = std::min(FBox.YMin, y);
        FBox.YMax = std::max(FBox.YMax, y);
        FAny = true;
        if (FWindow && !FVertexIn) FVertexIn = InBox({x, y}, *FWindow);
        return true;
    }

    const uint8_t* FBytes;
    std::size_t FSize;
    std::size_t FAt;
    const GPBox* FWindow;
    bool FVertexIn = false;
    GPBox FBox{kInfinity, kInfinity, -kInfinity, -kInfinity};
    bool FAny = false;
};

} // namespace

namespace {

// Where the WKB of a stored value begins, its header checked as TGPLoaderStruktur checks it;
// none for an empty value, which is left to the loader.
std::optional<std::size_t> PlainWkbStart(std::string_view Value) {
    if (Value.size() < 8 || Value[0] != 'G' || Value[1] != 'P' || Value[2] != 0) return std::nullopt;
    const auto flags = static_cast<uint8_t>(Value[3]);
    const int code = (flags & GPFlag::EnvelopeMaske) >> 1;
    if (code > 4 || (flags & GPFlag::Leer)) return std::nullopt;
    const std::size_t wkb = 8 + 8 * static_cast<std::size_t>(GPEnvelopeDoubles(code));
    if (wkb > Value.size()) return std::nullopt;
    return wkb;
}

} // namespace

std::optional<GPBox> GPPlainValueBox(std::string_view Value) {
    const std::optional<std::size_t> wkb = PlainWkbStart(Value);
    if (!wkb) return std::nullopt;
    PlainScan scan(Value, *wkb);
    if (!scan.Geometry(~0u, 1)) return std::nullopt;
    return scan.Box();
}

std::optional<bool> GPPlainValueMeets(std::string_view Value, int32_t Operator, const GPBox& Window) {
    const std::optional<std::size_t> wkb = PlainWkbStart(Value);
    if (!wkb) return std::nullopt;
    PlainScan scan(Value, *wkb, &Window);
    if (!scan.Geometry(~0u, 1)) return std::nullopt;
    const std::optional<GPBox> box = scan.Box();
    if (!box) return std::nullopt;
    if (const std::optional<bool> decided = TGPWindowGeometry::MeetsByBox(Operator, *box, Window))
        return decided;
    // Every vertex the loader stores is a point or the end of a segment (a part of one vertex
    // being a segment from it to itself), and one in the window meets it.
    if (Operator == cGPWindowIntersects && scan.VertexIn()) return true;
    return std::nullopt;
}

int GPOrientation(double AX, double AY, double BX, double BY, double CX, double CY) {
    // Shewchuk's filter: the rounded determinant is trusted when it exceeds its error bound.
    constexpr double kEpsilon = 0x1p-53;
    constexpr double kFehlerschranke = (3.0 + 16.0 * kEpsilon) * kEpsilon;
    const double links = (AX - CX) * (BY - CY);
    const double rechts = (AY - CY) * (BX - CX);
    const double det = links - rechts;
    double summe;
    if (links > 0.0) {
        if (rechts <= 0.0) return det > 0.0 ? 1 : det < 0.0 ? -1 : 0;
        summe = links + rechts;
    } else if (links < 0.0) {
        if (rechts >= 0.0) return det > 0.0 ? 1 : det < 0.0 ? -1 : 0;
        summe = -links - rechts;
    } else {
        return det > 0.0 ? 1 : det < 0.0 ? -1 : 0;
    }
    const double schranke = kFehlerschranke * summe;
    if (det >= schranke) return 1;
    if (-det >= schranke) return -1;
    return ExactOrientation(AX, AY, BX, BY, CX, CY);
}

TGPWindowGeometry::TGPWindowGeometry(const TGeometrieSpeicher& Stores) : FStores(Stores) {
    GPBox box{kInfinity, kInfinity, -kInfinity, -kInfinity};
    bool any = false;
    for (const TPunktArrayPunkt& p : Parts::Records<TPunktArrayPunkt>(Stores.PunktArray.DatenArray())) {
        if (!std::isfinite(p.Rechts) || !std::isfinite(p.Hoch)) return;
        any = true;
        box.XMin = std::min(box.XMin, p.Rechts);
        box.XMax = std::max(box.XMax, p.Rechts);
        box.YMin = std::min(box.YMin, p.Hoch);
        box.YMax = std::max(box.YMax, p.Hoch);
        FExact = FExact && InExactRange(p.Rechts) && InExactRange(p.Hoch);
    }
    if (any) FBox = box;
}

std::optional<bool> TGPWindowGeometry::MeetsByBox(int32_t Operator, const GPBox& b, const GPBox& w) {
    if (!(w.XMin <= w.XMax && w.YMin <= w.YMax)) return false;
    if (b.XMin > w.XMax || b.XMax < w.XMin || b.YMin > w.YMax || b.YMax < w.YMin) return false;
    const bool inside = b.XMin >= w.XMin && b.XMax <= w.XMax && b.YMin >= w.YMin && b.YMax <= w.YMax;
    switch (Operator) {
    case cGPWindowWithin:
        if (!inside) return false;
        return std::nullopt;
    case cGPWindowIntersects:
        if (inside) return true;
        return std::nullopt;
    default: return true;
    }
}

bool TGPWindowGeometry::Meets(int32_t Operator, const GPBox& Window) const {
    if (!FBox) return false;
    if (const std::optional<bool> decided = MeetsByBox(Operator, *FBox, Window)) return *decided;
    const bool exact = FExact && InExactRange(Window);
    return Operator == cGPWindowWithin ? Within(Window, exact) : Intersects(Window, exact);
}

bool TGPWindowGeometry::Intersects(const GPBox& w, bool Exact) const {
    const Parts parts(FStores);
    if (parts.AnyPoint([&](const Pt& p) { return InBox(p, w); })) return true;
    // Which side of a segment the corners lie on needs the exact orientation; a vertex in the
    // window does not.
    if (!Exact) return parts.AnySegment([&](const Pt& a, const Pt& b) { return InBox(a, w) || InBox(b, w); });
    if (parts.AnySegment([&](const Pt& a, const Pt& b) { return SegmentMeets(a, b, w); })) return true;
    // No boundary meets the window: it lies inside an area or outside all, and one corner
    // tells which.
    return AreaContains(w.XMin, w.YMin);
}

bool TGPWindowGeometry::Within(const GPBox& w, bool Exact) const {
    // The whole geometry lies in the window (its box does); some of its interior must lie in
    // the window's: a point not on the boundary, a segment not along one piece of it.
    const Parts parts(FStores);
    if (parts.AnyPoint([&](const Pt& p) { return !OnOneBoundaryPiece(p, p, w); })) return true;
    if (parts.AnySegment([&](const Pt& a, const Pt& b) { return !OnOneBoundaryPiece(a, b, w); })) return true;
    // Every edge runs along the window's boundary: an area then is the window itself (or
    // nothing), and its interior holds the window's centre.
    if (!Exact || !(w.XMin < w.XMax && w.YMin < w.YMax)) return false;
    const double x = w.XMin + (w.XMax - w.XMin) / 2.0, y = w.YMin + (w.YMax - w.YMin) / 2.0;
    return x > w.XMin && x < w.XMax && y > w.YMin && y < w.YMax && AreaContains(x, y);
}

// The point, on no edge of any ring, lies inside an outer ring and in none of its holes
// (the crossings of a ray towards +X counted, each decided by the exact orientation).
bool TGPWindowGeometry::AreaContains(double X, double Y) const {
    const Parts parts(FStores);
    const auto inRing = [&](const TPolyArrayPoly& ring) {
        bool inside = false;
        parts.AnySegmentOfRing(ring, [&](const Pt& a, const Pt& b) {
            if ((a.y > Y) != (b.y > Y)) {
                const int o = GPOrientation(a.x, a.y, b.x, b.y, X, Y);
                if (b.y > a.y ? o > 0 : o < 0) inside = !inside;
            }
            return false;
        });
        return inside;
    };
    const std::span<const TPolyArrayPoly> rings =
        Parts::Records<TPolyArrayPoly>(FStores.PolyArray.DatenArray());
    bool inOuter = false, inHole = false;
    int32_t outer = 0;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const TPolyArrayPoly& ring = rings[i];
        const auto index = static_cast<int32_t>(i + 1);
        if (ring.LochIndex >= 0) {
            if (inOuter && !inHole) return true;
            outer = index;
            inOuter = inRing(ring);
            inHole = false;
        } else if (ring.MutterIndex == outer && inOuter && !inHole) {
            inHole = inRing(ring);
        }
    }
    return inOuter && !inHole;
}

} // namespace qz
