#pragma once
// TBoxRaster: boxes under numbers 1.., searched for those that meet a window.
//
// A single X-sorted index must scan every box whose RechtsMin lies within the widest
// box's X extent of the window, which makes one long box or north-south data
// quadratic. The grid has levels of square cells whose size is a power of two; a box
// lives in one cell of the finest level whose cells are at least as large as the box,
// the cell holding its lower-left corner. A window then needs, per level, only the
// cells from one cell left of and below its own lower-left corner up to its upper-right
// corner; a level holding fewer boxes than that many cells is scanned as a list
// instead. Boxes that are inverted, hold NaN or are too large for any cell stay on a
// list that every search scans.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz {

struct TBox {
    double RechtsMin;
    double HochMin;
    double RechtsMax;
    double HochMax;
};

inline bool operator!=(const TBox& a, const TBox& b) {
    return a.RechtsMin != b.RechtsMin || a.HochMin != b.HochMin || a.RechtsMax != b.RechtsMax ||
           a.HochMax != b.HochMax;
}

// Closed comparisons: boxes that only touch meet.
inline bool Trifft(const TBox& b, const TBox& w) {
    return b.RechtsMin <= w.RechtsMax && b.RechtsMax >= w.RechtsMin && b.HochMin <= w.HochMax &&
           b.HochMax >= w.HochMin;
}

class TBoxRaster {
public:
    TBoxRaster();

    // Forgets every box.
    void Leere();

    // Box b under number index (above 0), which must not be in the grid yet.
    void Hinzu(int32_t index, const TBox& b);
    // Number index, which must be in the grid, leaves it.
    void Entferne(int32_t index);

    // The box entered under index.
    const TBox& BoxVon(int32_t index) const { return FEintraege[std::size_t(index)].box; }

    // Appends the number of every box that meets the window w (Trifft), each once, in
    // no particular order. A window holding NaN meets nothing.
    void Suche(const TBox& w, std::vector<int32_t>& ergebnis) const;

private:
    // Level l has cells of size 2^(l - kStufeNull); the last level holds boxes too
    // large for any cell and is always scanned as a list.
    static constexpr int32_t kStufeNull = 64;
    static constexpr int32_t kRiesig = kStufeNull + 1000;
    static constexpr std::size_t kStartSlots = 256;

    struct Eintrag {
        TBox box{};
        int32_t naechster = 0;
        int32_t stufe = 0;
        int32_t stufenPos = 0;
    };
    struct Slot {
        int64_t cx = 0;
        int64_t cy = 0;
        int32_t stufe = -1; // -1: free
        int32_t kopf = 0;
    };

    static int32_t StufeVon(const TBox& b);

    // Clamped so that far-out coordinates share the outermost cells instead of
    // overflowing; the mapping stays monotonic, so no box is missed.
    static int64_t Zellnummer(double v) {
        constexpr double kGrenze = 4.0e18;
        return int64_t(std::clamp(std::floor(v), -kGrenze, kGrenze));
    }

    static std::size_t Hash(int32_t stufe, int64_t cx, int64_t cy) {
        uint64_t h = uint64_t(cx) * 0x9E3779B97F4A7C15ull ^
                     (uint64_t(cy) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<uint64_t>(stufe) * uint64_t{0x165667B19E3779F9};
        return std::size_t(h ^ (h >> 29));
    }

    const Slot* Lies(int32_t stufe, int64_t cx, int64_t cy) const {
        const std::size_t maske = FSlots.size() - 1;
        for (std::size_t i = Hash(stufe, cx, cy) & maske;; i = (i + 1) & maske) {
            const Slot& s = FSlots[i];
            if (s.stufe < 0) return nullptr;
            if (s.stufe == stufe && s.cx == cx && s.cy == cy) return &s;
        }
    }

    Slot& Finde(int32_t stufe, int64_t cx, int64_t cy);
    void Wachse();

    std::vector<Slot> FSlots;
    std::size_t FBelegt = 0;
    std::vector<Eintrag> FEintraege;
    std::vector<std::vector<int32_t>> FStufen;
    std::vector<int32_t> FAktiv; // levels holding boxes, ascending
};

} // namespace qz
