#include "core/metadata/PropertyCaches.h"

#include "foundation/util/StringDatei.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Numbers.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace qz {

namespace {

// ---- keys -------------------------------------------------------------------

// Appends the compare form of `text`: the locale upper-casing every key of the caches is
// compared in. Keys are almost always ASCII, so that case is folded here without the
// general routine, and without a branch per letter: names in mixed case would make one
// unpredictable.
void AppendFolded(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* dst = out.data() + start;
    unsigned beyondAscii = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        beyondAscii |= c;
        const unsigned small = static_cast<unsigned char>(c - 'a') < 26u;
        dst[i] = static_cast<char>(c - (small << 5));
    }
    if (beyondAscii & 0x80u) {
        out.resize(start);
        out += rtl::AnsiUpperCase(text);
    }
}

// The compare form of the parts joined, in a buffer of the thread's own, so a lookup
// allocates nothing. Valid until the next call on the same thread.
std::string_view FoldedKey(std::initializer_list<std::string_view> parts) {
    thread_local std::string buffer;
    buffer.clear();
    for (const std::string_view part : parts) AppendFolded(buffer, part);
    return buffer;
}

std::string Folded(std::string_view text) {
    std::string out;
    AppendFolded(out, text);
    return out;
}

// The table walks compare names upper-cased in ASCII only: a to z, nothing else.
std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    return out;
}

constexpr char kKeyTrennerText[] = {cKeyTrenner, '\0'};

// Table part and field part of an ID: before and after its first separator.
std::string_view TablePart(std::string_view id) {
    return id.substr(0, id.find(cKeyTrenner));
}
std::string_view FieldPart(std::string_view id) {
    const std::size_t at = id.find(cKeyTrenner);
    return at == std::string_view::npos ? std::string_view() : id.substr(at + 1);
}

bool HasAtMostChars(std::string_view text, std::size_t maxChars) {
    return CutText(text, maxChars).size() == text.size();
}

// Names of tables and columns stay whole: a key cut short is found by no lookup of the whole
// name, and two long names that begin alike would share it; a side column cut short names
// another column, or none.
void Cut(TAttProp& r) {
    r.Sequence = CutText(r.Sequence, TAttProp::kSequenceLen);
}

void Cut(TGeomProp& r) {
    r.GUID = CutText(r.GUID, TGeomProp::kGUIDLen);
}

// ---- records in key order -------------------------------------------------

uint64_t HashOf(std::string_view fold) {
    return std::hash<std::string_view>{}(fold);
}

// A folded key, with its hash. Nearly every "schema.table/field" fits the inline bytes, so
// comparing a probe with a stored key reads no memory beyond the key's own first cache line.
class alignas(64) FoldedID {
public:
    FoldedID(std::string_view fold, uint64_t hash) : FHash(hash), FSize(fold.size()) {
        if (FSize <= kInline)
            std::memcpy(FInline, fold.data(), FSize);
        else
            FLong.assign(fold);
    }
    uint64_t Hash() const { return FHash; }
    std::string_view View() const { return FSize <= kInline ? std::string_view(FInline, FSize) : FLong; }

private:
    static constexpr std::size_t kInline = 48;
    uint64_t FHash;
    std::size_t FSize;
    char FInline[kInline];
    std::string FLong;
};

// Records under unique keys compared in their folded form, kept in key order. A key is
// found by hash in an open-addressing table of (hash tag, slot) words, which costs a lookup
// one memory access before the record itself; the key order, which positions and table
// walks need, is brought up to date only when asked for after inserts, by sorting the new
// keys and merging them in.
template <class Record> class KeyedRecords {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    // False, and nothing changed, when the record's key is there already.
    bool Insert(const Record& record) {
        const std::string fold = Folded(record.ID);
        const uint64_t hash = HashOf(fold);
        if (FindSlot(fold, hash) != npos) return false;
        if (2 * (FSlots.size() + 1) > FTable.size()) Rehash(std::max<std::size_t>(64, 2 * FTable.size()));
        const auto slot = static_cast<uint32_t>(FSlots.size());
        FSlots.push_back(Slot{FoldedID(fold, hash), record});
        FOrder.push_back(slot);
        Place(hash, slot);
        return true;
    }

    Record* Find(std::string_view fold) {
        const std::size_t slot = FindSlot(fold, HashOf(fold));
        return slot == npos ? nullptr : &FSlots[slot].record;
    }
    const Record* Find(std::string_view fold) const { return const_cast<KeyedRecords*>(this)->Find(fold); }

    // 0-based place in key order of the record with this key; npos when there is none.
    std::size_t PlaceOf(std::string_view fold) const {
        const std::size_t slot = FindSlot(fold, HashOf(fold));
        if (slot == npos) return npos;
        const std::size_t at = LowerBound(fold);
        return at < FOrder.size() && FOrder[at] == slot ? at : npos;
    }
    // 0-based place of the first key not less than `fold`.
    std::size_t LowerBound(std::string_view fold) const {
        Sort();
        return static_cast<std::size_t>(std::lower_bound(FOrder.begin(), FOrder.end(), fold,
                                                         [this](uint32_t slot, std::string_view f) {
                                                             return FSlots[slot].fold.View() < f;
                                                         }) -
                                        FOrder.begin());
    }
    const Record& At(std::size_t place) const {
        Sort();
        return FSlots[FOrder.at(place)].record;
    }
    Record& At(std::size_t place) { return const_cast<Record&>(std::as_const(*this).At(place)); }

    std::size_t Count() const { return FSlots.size(); }

private:
    struct Slot {
        FoldedID fold;
        Record record;
    };

    // A table word: the hash's upper half as a tag, the slot + 1 below it; 0 is empty.
    static uint64_t Word(uint64_t hash, std::size_t slot) { return (hash & ~0xFFFFFFFFull) | (slot + 1); }

    std::size_t FindSlot(std::string_view fold, uint64_t hash) const {
        if (FTable.empty()) return npos;
        const std::size_t mask = FTable.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint64_t word = FTable[i];
            if (word == 0) return npos;
            const std::size_t slot = (word & 0xFFFFFFFFull) - 1;
            if ((word >> 32) == (hash >> 32) && FSlots[slot].fold.View() == fold) return slot;
        }
    }
    void Place(uint64_t hash, std::size_t slot) {
        const std::size_t mask = FTable.size() - 1;
        std::size_t i = hash & mask;
        while (FTable[i] != 0) i = (i + 1) & mask;
        FTable[i] = Word(hash, slot);
    }
    void Rehash(std::size_t size) {
        FTable.assign(size, 0);
        for (std::size_t slot = 0; slot < FSlots.size(); ++slot) Place(FSlots[slot].fold.Hash(), slot);
    }

    void Sort() const {
        if (FSorted == FOrder.size()) return;
        auto less = [this](uint32_t a, uint32_t b) { return FSlots[a].fold.View() < FSlots[b].fold.View(); };
        const auto middle = FOrder.begin() + static_cast<std::ptrdiff_t>(FSorted);
        std::sort(middle, FOrder.end(), less);
        std::inplace_merge(FOrder.begin(), middle, FOrder.end(), less);
        FSorted = FOrder.size();
    }

    std::vector<Slot> FSlots;             // in the order inserted
    std::vector<uint64_t> FTable;         // open addressing, a power of two, at most half full
    mutable std::vector<uint32_t> FOrder; // slots in key order up to FSorted, then the new ones
    mutable std::size_t FSorted = 0;
};

} // namespace

// ---- attribute and geometry properties --------------------------------------

struct TPropertyCaches::Impl {
    KeyedRecords<TAttProp> att;
    KeyedRecords<TGeomProp> geom;
};

TPropertyCaches::TPropertyCaches() : FImpl(std::make_unique<Impl>()) {}
TPropertyCaches::~TPropertyCaches() = default;

bool TPropertyCaches::InsertAttProp(const TAttProp& AttProp) {
    TAttProp r = AttProp;
    Cut(r);
    return FImpl->att.Insert(r);
}

bool TPropertyCaches::GetAttProp(const std::string& TableName, const std::string& FieldName,
                                 TAttProp& AttProp) const {
    const KeyedRecords<TAttProp>& att = FImpl->att;
    const std::string field = AsciiUpper(FieldName);
    for (std::size_t i = att.LowerBound(FoldedKey({TableName, kKeyTrennerText})); i < att.Count(); ++i) {
        const TAttProp& r = att.At(i);
        // The walk expects the table name as the back ends store it, upper-cased.
        if (AsciiUpper(TablePart(r.ID)) != TableName) return false;
        if (FieldPart(r.ID) == field) {
            AttProp = r;
            return true;
        }
    }
    return false;
}

void TPropertyCaches::SetAttProp(const TAttProp& AttProp) {
    TAttProp r = AttProp;
    Cut(r);
    if (TAttProp* stored = FImpl->att.Find(FoldedKey({r.ID}))) *stored = r;
}

bool TPropertyCaches::GetAttributes(const std::string& TableName, const std::string& FieldName,
                                    int32_t& Attributes) const {
    const TAttProp* r = FImpl->att.Find(FoldedKey({TableName, kKeyTrennerText, FieldName}));
    if (!r || r->Attributes <= 0) return false;
    Attributes = r->Attributes;
    return true;
}

std::string TPropertyCaches::GetPrimKeyFromAttProp(const std::string& TableName) const {
    const KeyedRecords<TAttProp>& att = FImpl->att;
    for (std::size_t i = att.LowerBound(FoldedKey({TableName, kKeyTrennerText})); i < att.Count(); ++i) {
        const TAttProp& r = att.At(i);
        if (TablePart(r.ID) != TableName) break;
        if (r.IsKey != 0) return std::string(FieldPart(r.ID));
    }
    return {};
}

std::size_t TPropertyCaches::AttPropCount() const {
    return FImpl->att.Count();
}

bool TPropertyCaches::InsertGeomProp(const TGeomProp& GeomProp) {
    TGeomProp r = GeomProp;
    Cut(r);
    return FImpl->geom.Insert(r);
}

int32_t TPropertyCaches::GetGeomPropIndex(const std::string& TableName, const std::string& FieldName) const {
    const std::size_t place = FImpl->geom.PlaceOf(FoldedKey({TableName, kKeyTrennerText, FieldName}));
    return place == KeyedRecords<TGeomProp>::npos ? -1 : static_cast<int32_t>(place + 1);
}

bool TPropertyCaches::GetGeomProp(const std::string& TableName, const std::string& FieldName,
                                  TGeomProp& GeomProp) const {
    const TGeomProp* r = FImpl->geom.Find(FoldedKey({TableName, kKeyTrennerText, FieldName}));
    if (!r) return false;
    GeomProp = *r;
    return true;
}

const TGeomProp& TPropertyCaches::GeomPropAt(int32_t Index) const {
    if (Index < 1) throw std::out_of_range("geometry property position");
    return FImpl->geom.At(static_cast<std::size_t>(Index - 1));
}

void TPropertyCaches::SetGeomPropAt(int32_t Index, const TGeomProp& GeomProp) {
    if (Index < 1) throw std::out_of_range("geometry property position");
    TGeomProp& stored = FImpl->geom.At(static_cast<std::size_t>(Index - 1));
    TGeomProp r = GeomProp;
    Cut(r);
    r.ID = stored.ID; // the key decides the record's place, so it stays
    stored = std::move(r);
}

std::string TPropertyCaches::GetPrimGeomFieldName(const std::string& TableName) const {
    const KeyedRecords<TGeomProp>& geom = FImpl->geom;
    const std::string table = AsciiUpper(TableName);
    std::string_view last;
    for (std::size_t i = geom.LowerBound(FoldedKey({table, kKeyTrennerText})); i < geom.Count(); ++i) {
        const TGeomProp& r = geom.At(i);
        if (AsciiUpper(TablePart(r.ID)) != table) break;
        if (r.PrimGeom == -1) return std::string(FieldPart(r.ID));
        last = FieldPart(r.ID);
    }
    return std::string(last);
}

std::size_t TPropertyCaches::GeomPropCount() const {
    return FImpl->geom.Count();
}

// ---- primary keys, identifiers, modification log -----------------------------

struct TKeyCaches::Impl {
    // Keys are stored upper-cased and compared as stored.
    std::unordered_map<std::string, std::string> primKeys;
    std::unordered_map<std::string, std::string> kennungen;
    // The modification log, ordered by the folded entry; one entry per folded text.
    struct LogEntry {
        std::string fold;
        std::string text;
    };
    std::vector<LogEntry> modLog;

    static const std::string* Lookup(const std::unordered_map<std::string, std::string>& map,
                                     const std::string& TableName) {
        thread_local std::string key;
        key.clear();
        AppendFolded(key, TableName);
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }
};

TKeyCaches::TKeyCaches() : FImpl(std::make_unique<Impl>()) {}
TKeyCaches::~TKeyCaches() = default;

void TKeyCaches::SetPrimKey(const std::string& TableName, const std::string& KeyFieldName) {
    if (KeyFieldName.empty()) return;
    FImpl->primKeys.try_emplace(rtl::AnsiUpperCase(TableName), rtl::AnsiUpperCase(KeyFieldName));
}

void TKeyCaches::ForgetPrimKey(const std::string& TableName) {
    FImpl->primKeys.erase(rtl::AnsiUpperCase(TableName));
}

std::string TKeyCaches::GetPrimKey(const std::string& TableName) const {
    const std::string* key = Impl::Lookup(FImpl->primKeys, TableName);
    return key ? *key : std::string();
}

void TKeyCaches::SetKennung(const std::string& TableName, const std::string& Kennung) {
    if (!HasAtMostChars(Kennung, 255)) return;
    FImpl->kennungen.try_emplace(rtl::AnsiUpperCase(TableName), Kennung);
}

std::string TKeyCaches::GetKennung(const std::string& TableName) const {
    const std::string* kennung = Impl::Lookup(FImpl->kennungen, TableName);
    return kennung ? *kennung : std::string();
}

void TKeyCaches::SetModLog(std::vector<std::string> Entries) {
    std::vector<Impl::LogEntry> log;
    log.reserve(Entries.size());
    for (std::string& e : Entries) log.push_back({Folded(e), std::move(e)});
    // Of entries that differ in letter case only, the first one given stays.
    auto less = [](const Impl::LogEntry& a, const Impl::LogEntry& b) { return a.fold < b.fold; };
    std::stable_sort(log.begin(), log.end(), less);
    log.erase(std::unique(log.begin(), log.end(),
                          [](const Impl::LogEntry& a, const Impl::LogEntry& b) { return a.fold == b.fold; }),
              log.end());
    FImpl->modLog = std::move(log);
}

std::vector<std::string> TKeyCaches::TableModLog(int32_t ModifiedTableID) const {
    const std::string prefix = PadLinks(rtl::IntToStr(ModifiedTableID), "0000000000");
    // Keys sort from the character "0" on: one that begins with "-" is not the table's.
    const std::string from = Folded(prefix + "0");
    const auto& log = FImpl->modLog;
    auto it = std::lower_bound(log.begin(), log.end(), from,
                               [](const Impl::LogEntry& e, const std::string& f) { return e.fold < f; });
    std::vector<std::string> result;
    for (; it != log.end() && std::string_view(it->text).substr(0, 10) == prefix; ++it)
        result.push_back(it->text);
    return result;
}

std::string ModLogEntry(int32_t ModifiedTableID, const std::string& KeyValue) {
    return PadLinks(rtl::IntToStr(ModifiedTableID), "0000000000") + KeyValue;
}

} // namespace qz
