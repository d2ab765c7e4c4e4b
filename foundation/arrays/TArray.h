#pragma once
// TArray: a 1-based array of fixed-size records. Records are plain structs copied in
// and out by pointer and element size; the storage never leaves the class.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace qz {

// Raised for every access outside 1 .. NumItems.
inline constexpr const char* cUngueltigerArrayIndex = "Ungültiger Array-Index!";

// Index record sorted by SortiereDouble and searched by SucheDouble.
struct TDoubleIndexRecord {
    int32_t Index; // owner index (the record the key belongs to)
    double Key;
    int32_t Nummer; // position number, set by sorting with numbering
};

// Index record sorted by SortiereInteger and searched by SucheInteger.
struct TIntegerIndexRecord {
    int32_t Wert;
    int32_t Key;
    int32_t Nummer;
};
static_assert(sizeof(TIntegerIndexRecord) == 12);

class TArray {
public:
    // aBlockSize is the number of slots the array grows by at least; a value below 1
    // is kept as the property's value but grows the storage as 1 would.
    TArray(int32_t aElementSize, int32_t aBlockSize);
    virtual ~TArray();
    TArray(const TArray&) = delete;
    TArray& operator=(const TArray&) = delete;

    int32_t NumItems() const { return FNumItems; }
    int32_t ElementSize() const { return FelementSize; }
    int32_t BlockSize() const { return FBlockSize; }
    void SetBlockSize(int32_t aBlockSize) { FBlockSize = aBlockSize; }
    // Kept for callers that set it; the storage needs no locking.
    bool SafeMode() const { return FSafeMode; }
    void SetSafeMode(bool aSafeMode) { FSafeMode = aSafeMode; }

    // Empties the array and keeps the storage for the next fill.
    virtual void Clear();
    // Room for at least Anzahl records in all, made in one step: appending up to that
    // many neither moves the records nor grows the storage bit by bit. The storage
    // still grows by at least its usual step, so that many small reservations cost no
    // more than the appends would.
    void Reserviere(int32_t Anzahl);

    // Index <= 0 does nothing; Index > NumItems appends.
    virtual void InsertAtIndex(const void* itemptr, int32_t Index);
    virtual void Insert(const void* itemptr);
    // The following raise cUngueltigerArrayIndex outside 1 .. NumItems.
    virtual void DeleteItem(int32_t Index);
    virtual void SetItem(const void* itemptr, int32_t Index);
    virtual void GetItem(void* itemptr, int32_t Index) const;

    // Record Index as a T (through GetItem); T must be the record's exact layout.
    template <class T> T Item(int32_t Index) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (sizeof(T) != std::size_t(FelementSize)) CheckRecordType(sizeof(T));
        T record;
        GetItem(&record, Index);
        return record;
    }

    // Non-virtual copies of record Index in the array's own storage order, checked
    // like GetItem and SetItem.
    void LeseItem(void* itemptr, int32_t Index) const {
        PruefeSpeicherReihenfolge();
        CheckIndex(Index);
        std::memcpy(itemptr, ItemAdresse(Index), std::size_t(FelementSize));
    }
    void SchreibeItem(const void* itemptr, int32_t Index) {
        PruefeSpeicherReihenfolge();
        CheckIndex(Index);
        std::memcpy(ItemAdresse(Index), itemptr, std::size_t(FelementSize));
    }

    // Records First .. Last in the array's own storage order (as LeseItem) as one
    // typed run, for loops over many records: the range and the record type are
    // checked once for the whole run. Last = First - 1 gives an empty run; any other
    // range outside 1 .. NumItems raises cUngueltigerArrayIndex. The run is valid
    // until the array next grows or shrinks.
    template <class T> std::span<const T> Bereich(int32_t First, int32_t Last) const {
        static_assert(std::is_trivially_copyable_v<T>);
        PruefeBereich(sizeof(T), First, Last);
        return {reinterpret_cast<const T*>(ItemAdresse(First)), std::size_t(Last - First + 1)};
    }
    template <class T> std::span<T> Bereich(int32_t First, int32_t Last) {
        static_assert(std::is_trivially_copyable_v<T>);
        PruefeBereich(sizeof(T), First, Last);
        return {reinterpret_cast<T*>(ItemAdresse(First)), std::size_t(Last - First + 1)};
    }
    // All records, read by 1-based record number: each read is checked against the
    // count (inline, one compare), the record type once here. Valid as Bereich.
    template <class T> class Saetze {
    public:
        const T& operator[](int32_t Index) const {
            if (Index <= 0 || std::size_t(Index) > FRun.size()) RaiseIndexError();
            return FRun[std::size_t(Index - 1)];
        }
        int32_t size() const { return int32_t(FRun.size()); }

    private:
        friend class TArray;
        explicit Saetze(std::span<const T> run) : FRun(run) {}
        std::span<const T> FRun;
    };
    template <class T> Saetze<T> AlleSaetze() const { return Saetze<T>(Bereich<T>(1, FNumItems)); }

    // Appends one record to the storage, as SchreibeItem writes one: without the
    // virtual insert, so only for arrays that keep nothing beside their records.
    template <class T> void Anhaengen(const T& item) {
        static_assert(std::is_trivially_copyable_v<T>);
        PruefeSpeicherReihenfolge();
        if (sizeof(T) != std::size_t(FelementSize)) CheckRecordType(sizeof(T));
        if (FNumItems >= FSlots) Grow();
        std::memcpy(FItems.get() + std::size_t(FNumItems) * sizeof(T), &item, sizeof(T));
        ++FNumItems;
    }

    // Sorts of arrays of index records, ascending by key, then by owner index (Wert),
    // then by position number. With Numbering the position numbers are first set to
    // 1..n, so records with equal keys keep their order. NaN keys sort after all
    // numbers and are equal among themselves.
    void SortiereDouble(bool Numbering = false);
    void SortiereInteger(bool Numbering = false);

    // Binary searches of arrays sorted as above: the index of a record with the key,
    // else minus the position at which the key would be inserted. With MitToleranz a
    // record matches when |key - Key| <= Toleranz (some record within the tolerance,
    // not necessarily the nearest). A NaN key never matches; its position is after
    // every number.
    int32_t SucheInteger(int32_t Key) const;
    int32_t SucheDouble(double Key, bool MitToleranz, double Toleranz) const;

protected:
    // For a subclass whose records are in an order of their own, apart from the storage
    // order (TIDArray: key order): the operations on the storage order (LeseItem,
    // SchreibeItem, Bereich, AlleSaetze, Anhaengen, the sorts and searches of index
    // records) then raise std::logic_error rather than hand out or move records
    // without their order, even when reached through a TArray.
    void SetEigeneReihenfolge() { FEigeneReihenfolge = true; }
    void PruefeSpeicherReihenfolge() const {
        if (FEigeneReihenfolge) RaiseEigeneReihenfolge();
    }
    [[noreturn]] static void RaiseEigeneReihenfolge();

    // The shared bisection of every search. Vergleich(pos) tells where record pos
    // stands relative to the key sought: < 0 before it, 0 a match, > 0 after it.
    template <class Compare> static int32_t Bisect(int32_t n, Compare Vergleich);

    [[noreturn]] static void RaiseIndexError();
    void CheckIndex(int32_t Index) const {
        if (Index <= 0 || Index > FNumItems) RaiseIndexError();
    }
    void CheckRecordType(std::size_t size) const;
    void PruefeBereich(std::size_t size, int32_t First, int32_t Last) const {
        PruefeSpeicherReihenfolge();
        if (size != std::size_t(FelementSize)) CheckRecordType(size);
        if (First <= 0 || Last < First - 1 || Last > FNumItems) RaiseIndexError();
    }
    std::byte* ItemAdresse(int32_t Index) {
        return FItems.get() + std::size_t(Index - 1) * std::size_t(FelementSize);
    }
    const std::byte* ItemAdresse(int32_t Index) const {
        return FItems.get() + std::size_t(Index - 1) * std::size_t(FelementSize);
    }

private:
    void Grow();
    void GrowTo(int32_t slots);

    int32_t FNumItems = 0;
    int32_t FBlockSize;
    int32_t FSlots = 0;
    int32_t FelementSize;
    bool FSafeMode = false;
    bool FEigeneReihenfolge = false;
    // Raw storage grown with realloc: slots beyond NumItems are never read, and large
    // blocks can then be remapped instead of copied.
    struct FreeStorage {
        void operator()(std::byte* p) const noexcept;
    };
    std::unique_ptr<std::byte, FreeStorage> FItems;
};

template <class Compare> int32_t TArray::Bisect(int32_t n, Compare Vergleich) {
    if (n == 0) return -1;
    int c = Vergleich(1);
    if (c > 0) return -1;
    if (c == 0) return 1;
    if (n == 1) return -2;
    c = Vergleich(n);
    if (c == 0) return n;
    if (c < 0) return -(n + 1);
    if (n == 2) return -2;
    // Invariant: record a before the key, record b after it.
    int32_t a = 1;
    int32_t b = n;
    while (b - a > 1) {
        const int32_t m = a + (b - a) / 2;
        c = Vergleich(m);
        if (c == 0) return m;
        if (c < 0)
            a = m;
        else
            b = m;
    }
    return -(a + 1);
}

} // namespace qz
