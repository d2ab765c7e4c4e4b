/*
 * Keeps the sorted chunks and their directory in step. FuegeEin either inserts entries one by one
 * or rebuilds every chunk from a merge. Einfuegen splits a chunk once it passes 128 entries. Erase
 * drops a chunk it empties, unless it is the only one. Every change updates FLetzte beside
 * FOrdnung and marks FStarts stale, so BaueStarts recomputes the chunk positions only when At or
 * Rang next needs them.
 */
#include "foundation/index/PunktRechtsIndex.h"

#include <utility>

namespace qz {

void TPunktRechtsIndex::Clear() {
    FChunks.clear();
    FOrdnung.clear();
    FLetzte.clear();
    FCount = 0;
    FStartsValid = false;
}

void TPunktRechtsIndex::FuegeEin(std::vector<TRechtsEintrag> neu) {
    std::sort(neu.begin(), neu.end());
    // New entries go in one by one while they are fewer than an eighth of the set. For 1000
    // entries, 100 new ones are inserted singly and 200 trigger a rebuild.
    if (neu.size() * 8 < std::size_t(FCount)) {
        for (const TRechtsEintrag& e : neu) Einfuegen(e);
        return;
    }
    std::vector<TRechtsEintrag> alle;
    alle.reserve(std::size_t(FCount) + neu.size());
    // Chunks read in directory order give one sorted run, which is merged with the sorted new
    // entries.
    for (std::size_t c = 0; c < FOrdnung.size(); ++c)
        alle.insert(alle.end(), Chunk(c).begin(), Chunk(c).end());
    const std::size_t alt = alle.size();
    alle.insert(alle.end(), neu.begin(), neu.end());
    std::inplace_merge(alle.begin(), alle.begin() + std::ptrdiff_t(alt), alle.end());
    Clear();
    // Rebuilt chunks are half full, so each can grow before it splits. 150 entries become chunks
    // of 64, 64 and 22.
    for (std::size_t i = 0; i < alle.size(); i += kMaxChunk / 2) {
        const std::size_t end = std::min(alle.size(), i + kMaxChunk / 2);
        FChunks[NeuerChunk(FOrdnung.size(), alle[end - 1])].assign(alle.begin() + std::ptrdiff_t(i),
                                                                   alle.begin() + std::ptrdiff_t(end));
    }
    FCount = int32_t(alle.size());
}

void TPunktRechtsIndex::Einfuegen(const TRechtsEintrag& e) {
    if (FOrdnung.empty()) NeuerChunk(0, e);
    const std::size_t c = ChunkFor(e);
    auto& chunk = Chunk(c);
    // upper_bound places e after any equal entries.
    chunk.insert(std::upper_bound(chunk.begin(), chunk.end(), e), e);
    FLetzte[c] = chunk.back();
    ++FCount;
    FStartsValid = false;
    // A chunk of 129 keeps its first 64 entries. The other 65 form a new chunk placed right after
    // it in the directory.
    if (chunk.size() <= kMaxChunk) return;
    std::vector<TRechtsEintrag> rest(chunk.begin() + kMaxChunk / 2, chunk.end());
    chunk.resize(kMaxChunk / 2);
    FLetzte[c] = chunk.back();
    FChunks[NeuerChunk(c + 1, rest.back())] = std::move(rest);
}

bool TPunktRechtsIndex::Erase(const TRechtsEintrag& e) {
    if (FOrdnung.empty()) return false;
    const std::size_t c = ChunkFor(e);
    auto& chunk = Chunk(c);
    auto it = std::lower_bound(chunk.begin(), chunk.end(), e);
    // lower_bound gives the first entry not before e, so a mismatch there means e is absent.
    if (it == chunk.end() || it->Index != e.Index || it->Rechts != e.Rechts) return false;
    chunk.erase(it);
    if (!chunk.empty()) {
        FLetzte[c] = chunk.back();
    } else if (FOrdnung.size() > 1) {
        FOrdnung.erase(FOrdnung.begin() + std::ptrdiff_t(c));
        FLetzte.erase(FLetzte.begin() + std::ptrdiff_t(c));
    }
    --FCount;
    FStartsValid = false;
    return true;
}

std::size_t TPunktRechtsIndex::NeuerChunk(std::size_t c, const TRechtsEintrag& letzter) {
    FChunks.emplace_back();
    FOrdnung.insert(FOrdnung.begin() + std::ptrdiff_t(c), int32_t(FChunks.size() - 1));
    FLetzte.insert(FLetzte.begin() + std::ptrdiff_t(c), letzter);
    return FChunks.size() - 1;
}

// Prefix sums of the chunk sizes. Sizes 64, 64 and 22 give starts 0, 64 and 128, so At(70) lands
// in chunk 1 at offset 5.
void TPunktRechtsIndex::BaueStarts() const {
    FStarts.resize(FOrdnung.size());
    int32_t s = 0;
    for (std::size_t c = 0; c < FOrdnung.size(); ++c) {
        FStarts[c] = s;
        s += int32_t(Chunk(c).size());
    }
    FStartsValid = true;
}

} // namespace qz
