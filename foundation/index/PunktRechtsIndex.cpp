#include "foundation/index/PunktRechtsIndex.h"

#include <utility>

namespace qz {

void TPunktRechtsIndex::Clear() {
    chunks_.clear();
    ordnung_.clear();
    letzte_.clear();
    count_ = 0;
    startsValid_ = false;
}

void TPunktRechtsIndex::FuegeEin(std::vector<TRechtsEintrag> neu) {
    std::sort(neu.begin(), neu.end());
    if (neu.size() * 8 < std::size_t(count_)) {
        for (const TRechtsEintrag& e : neu) Einfuegen(e);
        return;
    }
    std::vector<TRechtsEintrag> alle;
    alle.reserve(std::size_t(count_) + neu.size());
    for (std::size_t c = 0; c < ordnung_.size(); ++c)
        alle.insert(alle.end(), Chunk(c).begin(), Chunk(c).end());
    const std::size_t alt = alle.size();
    alle.insert(alle.end(), neu.begin(), neu.end());
    std::inplace_merge(alle.begin(), alle.begin() + std::ptrdiff_t(alt), alle.end());
    Clear();
    for (std::size_t i = 0; i < alle.size(); i += kMaxChunk / 2) {
        const std::size_t end = std::min(alle.size(), i + kMaxChunk / 2);
        chunks_[NeuerChunk(ordnung_.size(), alle[end - 1])].assign(alle.begin() + std::ptrdiff_t(i),
                                                                   alle.begin() + std::ptrdiff_t(end));
    }
    count_ = int32_t(alle.size());
}

void TPunktRechtsIndex::Einfuegen(const TRechtsEintrag& e) {
    if (ordnung_.empty()) NeuerChunk(0, e);
    const std::size_t c = ChunkFor(e);
    auto& chunk = Chunk(c);
    chunk.insert(std::upper_bound(chunk.begin(), chunk.end(), e), e);
    letzte_[c] = chunk.back();
    ++count_;
    startsValid_ = false;
    if (chunk.size() <= kMaxChunk) return;
    std::vector<TRechtsEintrag> rest(chunk.begin() + kMaxChunk / 2, chunk.end());
    chunk.resize(kMaxChunk / 2);
    letzte_[c] = chunk.back();
    chunks_[NeuerChunk(c + 1, rest.back())] = std::move(rest);
}

bool TPunktRechtsIndex::Erase(const TRechtsEintrag& e) {
    if (ordnung_.empty()) return false;
    const std::size_t c = ChunkFor(e);
    auto& chunk = Chunk(c);
    auto it = std::lower_bound(chunk.begin(), chunk.end(), e);
    if (it == chunk.end() || it->Index != e.Index || it->Rechts != e.Rechts) return false;
    chunk.erase(it);
    if (!chunk.empty()) {
        letzte_[c] = chunk.back();
    } else if (ordnung_.size() > 1) {
        ordnung_.erase(ordnung_.begin() + std::ptrdiff_t(c));
        letzte_.erase(letzte_.begin() + std::ptrdiff_t(c));
    }
    --count_;
    startsValid_ = false;
    return true;
}

std::size_t TPunktRechtsIndex::NeuerChunk(std::size_t c, const TRechtsEintrag& letzter) {
    chunks_.emplace_back();
    ordnung_.insert(ordnung_.begin() + std::ptrdiff_t(c), int32_t(chunks_.size() - 1));
    letzte_.insert(letzte_.begin() + std::ptrdiff_t(c), letzter);
    return chunks_.size() - 1;
}

void TPunktRechtsIndex::BaueStarts() const {
    starts_.resize(ordnung_.size());
    int32_t s = 0;
    for (std::size_t c = 0; c < ordnung_.size(); ++c) {
        starts_[c] = s;
        s += int32_t(Chunk(c).size());
    }
    startsValid_ = true;
}

} // namespace qz
