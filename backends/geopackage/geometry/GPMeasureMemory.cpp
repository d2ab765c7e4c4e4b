#include "backends/geopackage/geometry/GPMeasureMemory.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <utility>

namespace qz {

namespace {

// The kinds of the parts, as the first number of each in a shape.
constexpr double kPoint = -1.0;
constexpr double kTextPoint = -2.0;
constexpr double kLine = -3.0;
constexpr double kRing = -4.0;
constexpr double kHole = -5.0;

// Walks the parts of the stores in their order: Part(kind, number of vertices that count)
// before the vertices of each part, then Vertex(point index, densified) for each of them.
template <class Part, class Vertex>
void WalkShape(const TGeometrieSpeicher& s, const Part& part, const Vertex& vertex) {
    for (int32_t i = 1; i <= s.OrientedPointTab.NumItems(); ++i) {
        part(kPoint, 1);
        vertex(s.OrientedPointTab.Item<TOrientedPointEintrag>(i).PunktIndex, false);
    }
    for (int32_t i = 1; i <= s.TextTab.NumItems(); ++i) {
        part(kTextPoint, 1);
        vertex(s.TextTab.Item<TTextEintrag>(i).PunktIndex, false);
    }
    const auto run = [&](double kind, const TArray& tab, int32_t from, int32_t to) {
        // A vertex between the ends of an arc carries the arc's index, as the one before it.
        const auto densified = [&](int32_t k) {
            if (k == from) return false;
            const int32_t b = tab.Item<TPunktTabEintrag>(k).BogenIndex;
            return b != 0 && b == tab.Item<TPunktTabEintrag>(k - 1).BogenIndex;
        };
        int32_t n = 0;
        for (int32_t k = from; k <= to; ++k)
            if (!densified(k)) ++n;
        part(kind, n);
        for (int32_t k = from; k <= to; ++k) vertex(tab.Item<TPunktTabEintrag>(k).PunktIndex, densified(k));
    };
    for (int32_t i = 1; i <= s.PolylineArray.ArrayGr(); ++i) {
        const TPolylineArrayLinie l = s.PolylineArray.GetLinie(i);
        run(kLine, s.PolylineArray.PunktTab(), l.Anfang, l.Ende);
    }
    for (int32_t i = 1; i <= s.PolyArray.ArrayGr(); ++i) {
        const TPolyArrayPoly p = s.PolyArray.GetPoly(i);
        run(p.LochIndex < 0 ? kHole : kRing, s.PolyArray.PunktTab(), p.Anfang, p.Ende);
    }
}

// 0 and -0 are the same coordinate, and hash alike.
uint64_t Mix(uint64_t hash, double v) {
    const uint64_t bits = v == 0.0 ? 0 : std::bit_cast<uint64_t>(v);
    return (hash ^ bits) * 1099511628211ull + (hash >> 29);
}

} // namespace

TGPMeasureMemory::TGPMeasureMemory(std::size_t MaxValues, std::size_t MaxBytes)
    : FMaxValues(MaxValues), FMaxBytes(MaxBytes) {}

TGPMeasureMemory& TGPMeasureMemory::Process() {
    static TGPMeasureMemory memory;
    return memory;
}

uint64_t TGPMeasureMemory::Describe(const TGeometrieSpeicher& Speicher, bool WithM) {
    FShape.clear();
    FM.clear();
    // No shape beyond the budget is kept, so none is described beyond it: the scratch
    // storage stays within it too.
    const std::size_t limit = FMaxBytes / sizeof(double);
    bool tooLarge = false;
    uint64_t hash = 14695981039346656037ull;
    WalkShape(
        Speicher,
        [&](double kind, int32_t n) {
            const std::size_t more = 2 + std::size_t(n) * (WithM ? 4 : 3);
            if (tooLarge || FShape.size() + FM.size() + more > limit) {
                tooLarge = true;
                return;
            }
            for (double v : {kind, double(n)}) {
                FShape.push_back(v);
                hash = Mix(hash, v);
            }
        },
        [&](int32_t point, bool densified) {
            if (tooLarge || densified) return;
            const TPunktArrayPunkt p = Speicher.PunktArray.GetPunkt(point);
            for (double v : {p.Rechts, p.Hoch, p.Z}) {
                FShape.push_back(v);
                hash = Mix(hash, v);
            }
            if (WithM) FM.push_back(p.M);
        });
    if (tooLarge) {
        FShape.clear();
        FM.clear();
        return 0;
    }
    return hash | 1; // 0 says "nothing described"
}

TGPMeasureMemory::Value* TGPMeasureMemory::Find(uint64_t Hash) {
    for (Value& v : FValues)
        if (!v.Empty() && v.Hash == Hash && v.Shape == FShape) return &v;
    return nullptr;
}

void TGPMeasureMemory::Remember(const TGeometrieSpeicher& Speicher, bool HatZ) {
    std::lock_guard<std::mutex> lock(FMutex);
    const uint64_t hash = Describe(Speicher, true);
    if (hash == 0 || FShape.empty()) return;
    Value* v = Find(hash);
    if (!v) {
        // An empty place, a new one, or the place of the value used longest ago; its
        // storage goes to the scratch and serves the next description.
        const auto empty =
            std::find_if(FValues.begin(), FValues.end(), [](const Value& w) { return w.Empty(); });
        if (empty != FValues.end()) {
            v = &*empty;
        } else if (FValues.size() < FMaxValues) {
            v = &FValues.emplace_back();
        } else {
            v = &*std::min_element(FValues.begin(), FValues.end(),
                                   [](const Value& a, const Value& b) { return a.Used < b.Used; });
        }
        v->Hash = hash;
        std::swap(v->Shape, FShape);
    }
    std::swap(v->M, FM);
    v->HatZ = HatZ;
    v->Used = ++FClock;
    Trim(v);
    if (v->Bytes() > FMaxBytes) *v = Value{};
}

bool TGPMeasureMemory::GiveBack(TGeometrieSpeicher& Speicher, bool& HatZ) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FValues.empty()) return false;
    const uint64_t hash = Describe(Speicher, false);
    if (hash == 0 || FShape.empty()) return false;
    Value* v = Find(hash);
    if (!v) return false;
    v->Used = ++FClock;
    std::size_t j = 0;
    double m = 0.0;
    WalkShape(
        Speicher, [](double, int32_t) {},
        [&](int32_t point, bool densified) {
            if (!densified) m = v->M[j++];
            TPunktArrayPunkt p = Speicher.PunktArray.GetPunkt(point);
            p.M = m;
            Speicher.PunktArray.SetItem(p, point);
        });
    HatZ = v->HatZ;
    return true;
}

std::size_t TGPMeasureMemory::BytesLocked() const {
    std::size_t n = 0;
    for (const Value& v : FValues) n += v.Bytes();
    return n;
}

void TGPMeasureMemory::Trim(const Value* Keep) {
    while (BytesLocked() > FMaxBytes) {
        Value* oldest = nullptr;
        for (Value& v : FValues)
            if (&v != Keep && v.Bytes() > 0 && (!oldest || v.Used < oldest->Used)) oldest = &v;
        if (!oldest) return;
        *oldest = Value{};
    }
}

std::size_t TGPMeasureMemory::Values() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return static_cast<std::size_t>(
        std::count_if(FValues.begin(), FValues.end(), [](const Value& v) { return !v.Empty(); }));
}

std::size_t TGPMeasureMemory::Bytes() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return BytesLocked();
}

} // namespace qz
