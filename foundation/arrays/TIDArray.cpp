/*
 * Maps each 1-based key position to a record slot. Insert appends the record to the base storage
 * and puts an entry, holding the key's compare form and its slot, into the sorted chunks.
 * FChunkStart lets Locate turn a position into a chunk and an offset. GetItem, SetItem and
 * DeleteItem reach a record through its entry's slot. FSlotKeys keeps each slot's key as given, so
 * DeleteItem can find the entry of a moved slot and SetCaseSensitive can rebuild every compare
 * form.
 */
#include "foundation/arrays/TIDArray.h"

#include "platform/rtl/AnsiStrings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace qz {

namespace {

// Keys per chunk before it splits. An insert moves at most this many keys and
// adjusts one start offset per chunk, so both costs stay near the square root of the
// count for the cache sizes the data server sees.
constexpr std::size_t kMaxChunk = 256;

int Sign(int c) {
    // Bisect needs only the sign, and std::string::compare may return any magnitude.
    return (c > 0) - (c < 0);
}

} // namespace

TIDArray::TIDArray(int32_t aElementSize, int32_t aBlockSize) : TArray(aElementSize, aBlockSize) {
    // Marks the storage order as apart from the key order, so TArray's storage-order access
    // raises.
    SetEigeneReihenfolge();
}

TIDArray::~TIDArray() = default;

std::string TIDArray::CompareForm(const std::string& Wert) const {
    return FCaseSensitive ? Wert : rtl::AnsiUpperCase(Wert);
}

TIDArray::Location TIDArray::Locate(int32_t Index) const {
    const int32_t p = Index - 1;
    // Needs at least one chunk, and the first start is 0; the last start not above p names the
    // chunk. For example, starts 0, 256, 400 and Index 300 give chunk 1, offset 43.
    const auto next = std::upper_bound(FChunkStart.begin(), FChunkStart.end(), p);
    const std::size_t c = std::size_t(next - FChunkStart.begin()) - 1;
    return {c, std::size_t(p - FChunkStart[c])};
}

const TIDArray::Entry& TIDArray::EntryAt(int32_t Index) const {
    const Location at = Locate(Index);
    return FChunks[at.ChunkIndex].Entries[at.Offset];
}

int32_t TIDArray::Search(const std::string& vergleich) const {
    return Bisect(NumItems(), [&](int32_t pos) { return Sign(EntryAt(pos).Vergleich.compare(vergleich)); });
}

int32_t TIDArray::SucheID(const std::string& Wert) const {
    if (FCaseSensitive) return Search(Wert);
    return Search(CompareForm(Wert));
}

void TIDArray::RebuildStarts(std::size_t fromChunk) {
    FChunkStart.resize(FChunks.size());
    // Starts before fromChunk must already be right; each later start is the previous start plus
    // that chunk's size.
    int32_t start =
        fromChunk == 0 ? 0 : FChunkStart[fromChunk - 1] + int32_t(FChunks[fromChunk - 1].Entries.size());
    for (std::size_t c = fromChunk; c < FChunks.size(); ++c) {
        FChunkStart[c] = start;
        start += int32_t(FChunks[c].Entries.size());
    }
}

// Index is the position the key takes, 1 .. count + 1 (count before the insert).
void TIDArray::InsertEntry(int32_t Index, Entry entry) {
    if (FChunks.empty()) {
        FChunks.emplace_back();
        // One slot above kMaxChunk, so a chunk can take the insert that makes it split without
        // reallocating.
        FChunks.back().Entries.reserve(kMaxChunk + 1);
        FChunkStart.assign(1, 0);
    }
    Location at;
    if (Index > FChunkStart.back() + int32_t(FChunks.back().Entries.size()))
        at = {FChunks.size() - 1, FChunks.back().Entries.size()};
    else
        at = Locate(Index);
    std::vector<Entry>& entries = FChunks[at.ChunkIndex].Entries;
    entries.insert(entries.begin() + std::ptrdiff_t(at.Offset), std::move(entry));
    if (entries.size() <= kMaxChunk) {
        for (std::size_t c = at.ChunkIndex + 1; c < FChunkStart.size(); ++c) ++FChunkStart[c];
        return;
    }
    Chunk upper;
    upper.Entries.reserve(kMaxChunk + 1);
    // A chunk of 257 keys keeps its first 128 and moves the other 129 into a new chunk right after
    // it. Its own start does not change, so the starts are rebuilt from this chunk on.
    const auto half = entries.begin() + std::ptrdiff_t(entries.size() / 2);
    std::move(half, entries.end(), std::back_inserter(upper.Entries));
    entries.erase(half, entries.end());
    FChunks.insert(FChunks.begin() + std::ptrdiff_t(at.ChunkIndex + 1), std::move(upper));
    RebuildStarts(at.ChunkIndex);
}

int32_t TIDArray::Insert(const std::string& Wert, const void* itemptr) {
    std::string vergleich = CompareForm(Wert);
    // Search gives the position of some equal key, or minus the insertion position; a duplicate
    // takes the found position and pushes the existing key up one place.
    const int32_t p = Search(vergleich);
    if (FUnique && p > 0) return p;
    const int32_t pos = p < 0 ? -p : p;
    // Records keep the slot they are appended to; only the keys are kept in order.
    TArray::InsertAtIndex(itemptr, NumItems() + 1);
    // The key is stored as given, not in its compare form, so SetCaseSensitive can rebuild the
    // form later.
    FSlotKeys.push_back(Wert);
    InsertEntry(pos, Entry{std::move(vergleich), NumItems()});
    return pos;
}

bool TIDArray::SucheIDBereich(const std::string& Wert, int32_t& Anfang, int32_t& Ende) const {
    const std::string vergleich = CompareForm(Wert);
    const int32_t p = Search(vergleich);
    if (p < 1) {
        Anfang = -1;
        Ende = -1;
        return false;
    }
    Anfang = p;
    while (Anfang > 1 && EntryAt(Anfang - 1).Vergleich == vergleich) --Anfang;
    Ende = p;
    while (Ende < NumItems() && EntryAt(Ende + 1).Vergleich == vergleich) ++Ende;
    return true;
}

void TIDArray::Clear() {
    TArray::Clear();
    FChunks.clear();
    FChunkStart.clear();
    FSlotKeys.clear();
}

void TIDArray::DeleteItem(int32_t Index) {
    // Checked first, because Locate assumes a position within 1 .. NumItems.
    CheckIndex(Index);
    const Location at = Locate(Index);
    const int32_t slot = FChunks[at.ChunkIndex].Entries[at.Offset].Slot;

    // The last slot's record moves into the freed slot, so the slots stay dense; its
    // key entry is found among the entries with its key. No position changes here.
    const int32_t last = NumItems();
    if (slot != last) {
        const std::string vergleich = CompareForm(FSlotKeys[std::size_t(last - 1)]);
        // The deleted entry is still in place here but points at another slot, so the scan passes
        // over it. The loop ends only because some entry with this compare form holds slot last.
        int32_t pos = Search(vergleich);
        while (pos > 1 && EntryAt(pos - 1).Vergleich == vergleich) --pos;
        for (;; ++pos) {
            const Location moved = Locate(pos);
            Entry& entry = FChunks[moved.ChunkIndex].Entries[moved.Offset];
            if (entry.Slot == last) {
                entry.Slot = slot;
                break;
            }
        }
        std::memcpy(ItemAdresse(slot), ItemAdresse(last), std::size_t(ElementSize()));
        FSlotKeys[std::size_t(slot - 1)] = std::move(FSlotKeys[std::size_t(last - 1)]);
    }
    FSlotKeys.pop_back();
    // Once the last slot's record and key sit in the freed slot, the base deletes only its last
    // slot and moves no record.
    TArray::DeleteItem(last);

    std::vector<Entry>& entries = FChunks[at.ChunkIndex].Entries;
    // The location found at the start still holds, because nothing above changed a key position.
    entries.erase(entries.begin() + std::ptrdiff_t(at.Offset));
    if (entries.empty()) {
        FChunks.erase(FChunks.begin() + std::ptrdiff_t(at.ChunkIndex));
        FChunkStart.erase(FChunkStart.begin() + std::ptrdiff_t(at.ChunkIndex));
        RebuildStarts(at.ChunkIndex);
    } else {
        for (std::size_t c = at.ChunkIndex + 1; c < FChunkStart.size(); ++c) --FChunkStart[c];
    }
}

void TIDArray::SetItem(const void* itemptr, int32_t Index) {
    CheckIndex(Index);
    std::memcpy(ItemAdresse(EntryAt(Index).Slot), itemptr, std::size_t(ElementSize()));
}

void TIDArray::GetItem(void* itemptr, int32_t Index) const {
    CheckIndex(Index);
    std::memcpy(itemptr, ItemAdresse(EntryAt(Index).Slot), std::size_t(ElementSize()));
}

void TIDArray::InsertAtIndex(const void*, int32_t) {
    throw std::logic_error("TIDArray: a record is inserted with its key");
}

void TIDArray::Insert(const void*) {
    throw std::logic_error("TIDArray: a record is inserted with its key");
}

// A new compare form can change the order, so the keys are sorted again; keys equal
// under both forms keep their order.
void TIDArray::SetCaseSensitive(bool aCaseSensitive) {
    if (aCaseSensitive == FCaseSensitive) return;
    FCaseSensitive = aCaseSensitive;
    if (FChunks.empty()) return;
    std::vector<Entry> all;
    all.reserve(std::size_t(NumItems()));
    for (Chunk& chunk : FChunks)
        for (Entry& entry : chunk.Entries)
            all.push_back(Entry{CompareForm(FSlotKeys[std::size_t(entry.Slot - 1)]), entry.Slot});
    std::stable_sort(all.begin(), all.end(),
                     [](const Entry& a, const Entry& b) { return a.Vergleich < b.Vergleich; });
    FChunks.clear();
    // Repacked into half-full chunks of 128 keys, for example 300 keys become 128, 128 and 44,
    // leaving room for inserts before any chunk splits.
    for (std::size_t i = 0; i < all.size(); i += kMaxChunk / 2) {
        Chunk chunk;
        chunk.Entries.reserve(kMaxChunk + 1);
        const std::size_t end = std::min(all.size(), i + kMaxChunk / 2);
        std::move(all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(end),
                  std::back_inserter(chunk.Entries));
        FChunks.push_back(std::move(chunk));
    }
    RebuildStarts(0);
}

} // namespace qz
