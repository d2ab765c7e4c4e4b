#pragma once
// TPunktRaster: a hash grid over points, for the snap search of the point store.
//
// Walking an X index visits every point whose Rechts lies within the tolerance, which
// on north-south data is nearly every point; the grid hands out exactly the points
// within the tolerance box instead.
//
// The grid is one open-addressed table with a slot per point. A point's slot is found
// by linear probing from its cell's home slot, so the points of a cell lie side by
// side from there on. A slot holds the point index and the cell's hash; coordinates
// are read from the caller's point records only for slots of the cells sought, so the
// table stays small (eight slots to a cache line) and a query costs one cache miss per
// cell, which the query overlaps by prefetching all its cells first. Home slots are
// the top bits of a cell's hash: doubling the table then keeps the entries' order, so
// the move into the larger table streams through memory instead of scattering.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace qz {

class TPunktRaster {
public:
    TPunktRaster() = default;
    TPunktRaster(const TPunktRaster&) = delete;
    TPunktRaster& operator=(const TPunktRaster&) = delete;

    // Forgets every point and the cell size.
    void Clear();

    // True once Beginne has given the grid a cell size.
    bool Gebaut() const { return FZelle > 0.0; }
    double Zelle() const { return FZelle; }

    // Starts an empty grid with the given cell size (above 0) and room for that many points.
    void Beginne(double zelle, std::size_t punkte);

    // Point index (above 0) at (rechts, hoch), both finite. An index is entered once.
    void Hinzu(int32_t index, double rechts, double hoch) {
        if (2 * (FUsed + 1) > FSlots.size()) Wachse();
        Lege({index, ZellHash(Zellnummer(rechts), Zellnummer(hoch))});
        ++FUsed;
    }

    // Point index, entered at (rechts, hoch), leaves the grid; nothing when it is not there.
    void Entferne(int32_t index, double rechts, double hoch);

    // Calls f(index, point) once for every point with |dRechts| <= t and |dHoch| <= t;
    // punkt(index) reads a point, which has members Rechts and Hoch. The position is
    // finite; a query visits every cell the tolerance box touches, so t is meant to
    // stay within a few cells.
    template <class Punkt, class F>
    void ImBereich(double rechts, double hoch, double t, Punkt punkt, F f) const {
        if (FSlots.empty()) return;
        const int64_t cx0 = Zellnummer(rechts - t), cx1 = Zellnummer(rechts + t);
        const int64_t cy0 = Zellnummer(hoch - t), cy1 = Zellnummer(hoch + t);
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy) __builtin_prefetch(&FSlots[Heim(ZellHash(cx, cy))]);
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy) {
                const uint32_t hash = ZellHash(cx, cy);
                for (std::size_t i = Heim(hash); FSlots[i].Index != 0; i = (i + 1) & FMask) {
                    if (FSlots[i].Hash != hash) continue;
                    // Another cell can share the hash; each point is reported from its
                    // own cell only.
                    const int32_t index = FSlots[i].Index;
                    const auto p = punkt(index);
                    if (std::fabs(p.Rechts - rechts) <= t && std::fabs(p.Hoch - hoch) <= t &&
                        Zellnummer(p.Rechts) == cx && Zellnummer(p.Hoch) == cy)
                        f(index, p);
                }
            }
    }

private:
    struct Eintrag {
        int32_t Index = 0; // 0: empty slot
        uint32_t Hash = 0; // top bits of the cell's hash
    };

    // Zeroed slots. Queries land on random slots, so a large table is mapped on its
    // own and asked for huge pages: with 4 KiB pages nearly every query into a table
    // of tens of megabytes would miss the TLB on top of the cache. Mapped memory also
    // comes zeroed, and a zeroed slot is an empty one.
    class Slots {
    public:
        Slots() = default;
        explicit Slots(std::size_t n);
        ~Slots() { Gib(); }
        Slots(Slots&& o) noexcept { *this = std::move(o); }
        Slots& operator=(Slots&& o) noexcept;

        std::size_t size() const { return FN; }
        bool empty() const { return FN == 0; }
        Eintrag& operator[](std::size_t i) { return FP[i]; }
        const Eintrag& operator[](std::size_t i) const { return FP[i]; }
        Eintrag* begin() { return FP; }
        Eintrag* end() { return FP + FN; }

    private:
        void Gib();

        Eintrag* FP = nullptr;
        std::size_t FN = 0;
        bool FGemappt = false;
    };

    static constexpr std::size_t kStartSlots = 64;

    int64_t Zellnummer(double v) const {
        // Clamped so that far-out coordinates share the outermost cells instead of
        // overflowing; the mapping stays monotonic, so no point is missed.
        constexpr double kGrenze = 4.0e18;
        const double q = std::floor(v / FZelle);
        return int64_t(std::clamp(q, -kGrenze, kGrenze));
    }

    static uint32_t ZellHash(int64_t cx, int64_t cy) {
        // splitmix64's finaliser: neighbouring cells must not land in neighbouring slots.
        uint64_t h = uint64_t(cx) * 0x9E3779B97F4A7C15ull + uint64_t(cy);
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((h ^ (h >> 31)) >> 32);
    }

    std::size_t Heim(uint32_t hash) const { return std::size_t(hash >> FShift); }

    void Neu(std::size_t n);

    void Lege(const Eintrag& e) {
        std::size_t i = Heim(e.Hash);
        while (FSlots[i].Index != 0) i = (i + 1) & FMask;
        FSlots[i] = e;
    }

    void Wachse();

    double FZelle = 0.0;
    Slots FSlots;
    std::size_t FMask = 0;
    int FShift = 32;
    std::size_t FUsed = 0;
};

} // namespace qz
