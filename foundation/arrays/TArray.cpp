#include "foundation/arrays/TArray.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace qz {

TArray::TArray(int32_t aElementSize, int32_t aBlockSize)
    : FBlockSize(aBlockSize), FelementSize(aElementSize) {
    if (aElementSize < 1) throw std::invalid_argument("TArray: element size must be at least 1");
}

TArray::~TArray() = default;

void TArray::RaiseIndexError() {
    throw Exception(cUngueltigerArrayIndex);
}

void TArray::RaiseEigeneReihenfolge() {
    throw std::logic_error("TArray: the records are in an order of their own, not in the storage order");
}

void TArray::CheckRecordType(std::size_t size) const {
    if (size != std::size_t(FelementSize))
        throw std::logic_error("TArray: record type does not match the element size");
}

// Grows by at least one block and at least half the current size, so a long run of
// appends copies each record a bounded number of times.
void TArray::Grow() {
    GrowTo(FSlots + std::max({FBlockSize, FSlots / 2, int32_t(1)}));
}

void TArray::Reserviere(int32_t Anzahl) {
    if (Anzahl <= FSlots) return;
    GrowTo(std::max(Anzahl, FSlots + std::max({FBlockSize, FSlots / 2, int32_t(1)})));
}

void TArray::GrowTo(int32_t slots) {
    void* grown = std::realloc(FItems.get(), std::size_t(slots) * std::size_t(FelementSize));
    if (grown == nullptr) throw std::bad_alloc();
    FItems.release();
    FItems.reset(static_cast<std::byte*>(grown));
    FSlots = slots;
}

void TArray::FreeStorage::operator()(std::byte* p) const noexcept {
    std::free(p);
}

void TArray::Clear() {
    FNumItems = 0;
}

void TArray::InsertAtIndex(const void* itemptr, int32_t Index) {
    if (Index <= 0) return;
    if (FNumItems >= FSlots) Grow();
    if (Index > FNumItems) {
        Index = FNumItems + 1;
    } else {
        std::byte* from = ItemAdresse(Index);
        std::memmove(from + FelementSize, from,
                     std::size_t(FNumItems - Index + 1) * std::size_t(FelementSize));
    }
    ++FNumItems;
    std::memcpy(ItemAdresse(Index), itemptr, std::size_t(FelementSize));
}

void TArray::Insert(const void* itemptr) {
    InsertAtIndex(itemptr, FNumItems + 1);
}

void TArray::DeleteItem(int32_t Index) {
    CheckIndex(Index);
    if (Index < FNumItems) {
        std::byte* to = ItemAdresse(Index);
        std::memmove(to, to + FelementSize, std::size_t(FNumItems - Index) * std::size_t(FelementSize));
    }
    --FNumItems;
}

void TArray::SetItem(const void* itemptr, int32_t Index) {
    SchreibeItem(itemptr, Index);
}

void TArray::GetItem(void* itemptr, int32_t Index) const {
    LeseItem(itemptr, Index);
}

namespace {

// Three-way comparison of doubles in which NaN follows every number and equals NaN,
// so sorting sees a strict weak order whatever the keys are.
int CompareKeys(double a, double b) {
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) return int(aNaN) - int(bNaN);
    return (a > b) - (a < b);
}

int CompareKeys(int32_t a, int32_t b) {
    return (a > b) - (a < b);
}

// The sort keys of one index record, with the record's place before the sort.
template <class Key> struct SortKey {
    Key key;
    int32_t owner;
    int32_t nummer;
    int32_t from;
};

template <class Key> bool Before(const SortKey<Key>& x, const SortKey<Key>& y) {
    if (const int c = CompareKeys(x.key, y.key)) return c < 0;
    if (x.owner != y.owner) return x.owner < y.owner;
    return x.nummer < y.nummer;
}

template <class Record> Record ReadRecord(const std::byte* at) {
    Record r;
    std::memcpy(&r, at, sizeof r);
    return r;
}

} // namespace

// Both sorts extract (key, owner, number) of every record, sort those compactly and
// then move the whole records once into their new order.
template <class Record, class Key, class Fields>
static void SortIndexRecords(std::byte* items, int32_t n, int32_t elementSize, bool numbering,
                             Fields fields) {
    if (std::size_t(elementSize) < sizeof(Record))
        throw std::logic_error("TArray: elements too small for index records");
    const std::size_t size = std::size_t(elementSize);
    if (numbering) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t nummer = i + 1;
            std::memcpy(items + std::size_t(i) * size + offsetof(Record, Nummer), &nummer, sizeof nummer);
        }
    }
    if (n < 2) return;
    std::vector<SortKey<Key>> keys(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const Record r = ReadRecord<Record>(items + std::size_t(i) * size);
        keys[std::size_t(i)] = SortKey<Key>{r.Key, fields(r), r.Nummer, i};
    }
    std::sort(keys.begin(), keys.end(), Before<Key>);
    std::vector<std::byte> sorted(std::size_t(n) * size);
    for (std::size_t i = 0; i < keys.size(); ++i)
        std::memcpy(sorted.data() + i * size, items + std::size_t(keys[i].from) * size, size);
    std::memcpy(items, sorted.data(), sorted.size());
}

void TArray::SortiereDouble(bool Numbering) {
    PruefeSpeicherReihenfolge();
    SortIndexRecords<TDoubleIndexRecord, double>(FItems.get(), FNumItems, FelementSize, Numbering,
                                                 [](const TDoubleIndexRecord& r) { return r.Index; });
}

void TArray::SortiereInteger(bool Numbering) {
    PruefeSpeicherReihenfolge();
    SortIndexRecords<TIntegerIndexRecord, int32_t>(FItems.get(), FNumItems, FelementSize, Numbering,
                                                   [](const TIntegerIndexRecord& r) { return r.Wert; });
}

int32_t TArray::SucheInteger(int32_t Key) const {
    PruefeSpeicherReihenfolge();
    if (FNumItems > 0 && std::size_t(FelementSize) < sizeof(TIntegerIndexRecord))
        throw std::logic_error("TArray: elements too small for index records");
    return Bisect(FNumItems, [&](int32_t pos) {
        return CompareKeys(ReadRecord<TIntegerIndexRecord>(ItemAdresse(pos)).Key, Key);
    });
}

int32_t TArray::SucheDouble(double Key, bool MitToleranz, double Toleranz) const {
    PruefeSpeicherReihenfolge();
    if (FNumItems > 0 && std::size_t(FelementSize) < sizeof(TDoubleIndexRecord))
        throw std::logic_error("TArray: elements too small for index records");
    return Bisect(FNumItems, [&](int32_t pos) {
        const double key = ReadRecord<TDoubleIndexRecord>(ItemAdresse(pos)).Key;
        const bool match = MitToleranz ? std::fabs(key - Key) <= Toleranz : key == Key;
        if (match) return 0;
        // A record that does not match lies on the side its key's order gives;
        // equal NaN keys count as after, so a NaN is sought at the front of the NaNs.
        return CompareKeys(key, Key) < 0 ? -1 : 1;
    });
}

} // namespace qz
