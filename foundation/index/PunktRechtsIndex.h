#pragma once
// TPunktRechtsIndex: the X index of the point store, the set of (Rechts, point index)
// pairs in ascending order (by Rechts, then by point index).
//
// The set is kept in sorted chunks of at most 128 entries, so that an insertion or a
// removal moves at most one chunk's entries, and any position can still be read for a
// bisection. Chunks stay where they were made; a directory gives their order, with
// the last entry of each chunk beside it to find the chunk that holds a key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz {

struct TRechtsEintrag {
    double Rechts;
    int32_t Index;
};

inline bool operator<(const TRechtsEintrag& a, const TRechtsEintrag& b) {
    return a.Rechts < b.Rechts || (a.Rechts == b.Rechts && a.Index < b.Index);
}

class TPunktRechtsIndex {
public:
    void Clear();
    int32_t Count() const { return FCount; }

    // Adds entries in any order: one by one when they are few against the set, else by
    // merging everything into fresh chunks.
    void FuegeEin(std::vector<TRechtsEintrag> neu);
    void Einfuegen(const TRechtsEintrag& e);
    // Removes e; false when it is not in the set.
    bool Erase(const TRechtsEintrag& e);

    // Entry at position pos, 1 <= pos <= Count().
    const TRechtsEintrag& At(int32_t pos) const {
        ErneuereStarts();
        const auto it = std::upper_bound(FStarts.begin(), FStarts.end(), pos - 1);
        const std::size_t c = std::size_t(it - FStarts.begin()) - 1;
        return Chunk(c)[std::size_t(pos - 1 - FStarts[c])];
    }

    // Number of entries before e (so e would take position Rang(e) + 1).
    int32_t Rang(const TRechtsEintrag& e) const {
        if (FOrdnung.empty()) return 0;
        ErneuereStarts();
        const std::size_t c = ChunkFor(e);
        const auto& chunk = Chunk(c);
        return FStarts[c] + int32_t(std::lower_bound(chunk.begin(), chunk.end(), e) - chunk.begin());
    }

    // Calls f for each entry from the first one not before e, in order, while f returns true.
    template <class F> void Ab(const TRechtsEintrag& e, F f) const {
        if (FOrdnung.empty()) return;
        const std::size_t first = ChunkFor(e);
        for (std::size_t c = first; c < FOrdnung.size(); ++c) {
            const auto& chunk = Chunk(c);
            auto it = c == first ? std::lower_bound(chunk.begin(), chunk.end(), e) : chunk.begin();
            for (; it != chunk.end(); ++it)
                if (!f(*it)) return;
        }
    }

    template <class F> void FuerAlle(F f) const {
        for (std::size_t c = 0; c < FOrdnung.size(); ++c)
            for (const auto& e : Chunk(c)) f(e);
    }

private:
    static constexpr std::size_t kMaxChunk = 128;

    std::vector<TRechtsEintrag>& Chunk(std::size_t c) { return FChunks[std::size_t(FOrdnung[c])]; }
    const std::vector<TRechtsEintrag>& Chunk(std::size_t c) const {
        return FChunks[std::size_t(FOrdnung[c])];
    }

    // Adds an empty chunk at directory position c; returns its number.
    std::size_t NeuerChunk(std::size_t c, const TRechtsEintrag& letzter);

    // The chunk that holds e or would receive it: the first whose last entry is not
    // before e, else the last one.
    std::size_t ChunkFor(const TRechtsEintrag& e) const {
        const auto it = std::lower_bound(FLetzte.begin(), FLetzte.end(), e);
        return it == FLetzte.end() ? FLetzte.size() - 1 : std::size_t(it - FLetzte.begin());
    }

    void ErneuereStarts() const {
        if (!FStartsValid) BaueStarts();
    }
    void BaueStarts() const;

    std::vector<std::vector<TRechtsEintrag>> FChunks; // in the order they were made
    std::vector<int32_t> FOrdnung;                    // chunk numbers in key order
    std::vector<TRechtsEintrag> FLetzte;              // last entry of each chunk, in key order
    int32_t FCount = 0;
    mutable std::vector<int32_t> FStarts; // position before each chunk's first entry
    mutable bool FStartsValid = false;
};

} // namespace qz
