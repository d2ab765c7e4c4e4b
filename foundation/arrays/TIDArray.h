#pragma once
// TIDArray: records kept in the order of a text key, for the data server's caches.
// Positions are 1-based in key order; GetItem, SetItem and DeleteItem take them, and
// record k is the record of key k. The callers (the caches) add with Insert, find with
// SucheID and SucheIDBereich, and read, update in place and delete by position.
//
// Keys are kept whole, however long, so two keys that share a long prefix stay two
// keys. Records live in slots that never move on insert; the keys sit in a sorted
// sequence of short chunks, so an insert moves at most one chunk's keys.
#include "foundation/arrays/TArray.h"

#include <string>
#include <vector>

namespace qz {

class TIDArray : public TArray {
public:
    TIDArray(int32_t aElementSize, int32_t aBlockSize);
    ~TIDArray() override;

    // When true a key is stored at most once. Default false.
    bool Unique() const { return FUnique; }
    void SetUnique(bool aUnique) { FUnique = aUnique; }
    // When false keys compare in their upper-cased form. Default true. Changing it
    // re-sorts the keys already stored.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool aCaseSensitive);

    // Adds the record under Wert at its sorted position and returns that position.
    // With Unique and an existing key nothing is added and the existing position is
    // returned. A duplicate goes to the position SucheID answers.
    int32_t Insert(const std::string& Wert, const void* itemptr);
    // Position of some record with the key, else minus the insertion position.
    int32_t SucheID(const std::string& Wert) const;
    // First and last position of the records with the key; false (and -1, -1) when none.
    bool SucheIDBereich(const std::string& Wert, int32_t& Anfang, int32_t& Ende) const;

    void Clear() override;
    void DeleteItem(int32_t Index) override;
    void SetItem(const void* itemptr, int32_t Index) override;
    void GetItem(void* itemptr, int32_t Index) const override;
    // A record cannot be placed without its key: these raise std::logic_error.
    void InsertAtIndex(const void* itemptr, int32_t Index) override;
    void Insert(const void* itemptr) override;

    // TArray's access in storage order would hand out a record under another key's
    // position (the records sit in slots apart from the key order): it is no part of a
    // TIDArray, and raises std::logic_error when reached through a TArray.
    void LeseItem(void* itemptr, int32_t Index) const = delete;
    void SchreibeItem(const void* itemptr, int32_t Index) = delete;
    template <class T> std::span<const T> Bereich(int32_t First, int32_t Last) const = delete;
    template <class T> std::span<T> Bereich(int32_t First, int32_t Last) = delete;
    template <class T> Saetze<T> AlleSaetze() const = delete;
    template <class T> void Anhaengen(const T& item) = delete;
    void SortiereDouble(bool Numbering = false) = delete;
    void SortiereInteger(bool Numbering = false) = delete;
    int32_t SucheInteger(int32_t Key) const = delete;
    int32_t SucheDouble(double Key, bool MitToleranz, double Toleranz) const = delete;

private:
    struct Entry {
        std::string Vergleich; // compare form of the key
        int32_t Slot;          // 1-based slot of the record in the base storage
    };
    struct Chunk {
        std::vector<Entry> Entries;
    };
    struct Location {
        std::size_t ChunkIndex;
        std::size_t Offset;
    };

    std::string CompareForm(const std::string& Wert) const;
    Location Locate(int32_t Index) const;
    const Entry& EntryAt(int32_t Index) const;
    int32_t Search(const std::string& vergleich) const;
    void InsertEntry(int32_t Index, Entry entry);
    void RebuildStarts(std::size_t fromChunk);

    bool FUnique = false;
    bool FCaseSensitive = true;
    std::vector<Chunk> FChunks;
    std::vector<int32_t> FChunkStart;   // 0-based position of each chunk's first key
    std::vector<std::string> FSlotKeys; // each slot's key as given, index Slot - 1
};

} // namespace qz
