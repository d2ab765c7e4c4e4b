/*
 * Converts record numbers to four-byte bookmarks and back. For dataset-backed recordsets it keeps
 * a 12-byte item per record number, a parallel Kind per item, and a map from dataset bookmark to
 * number. Get_GeoMediaBookmark fills these as rows are visited. Set_GeoMediaBookmark reads an item
 * back, then either returns the stored ids or moves the dataset, so a number can be resolved only
 * after Get handed it out.
 */
#include "core/recordsets/BookmarkCacheDAC.h"

#include "platform/dac/DataSet.h"
#include "platform/rtl/Exception.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace qz {

namespace {

using Item = std::array<char, TBookmarkCacheDAC::kItemSize>;

// Little-endian, lowest byte first: 258 becomes 02 01 00 00. Negative values go through their
// unsigned bit pattern.
void PutInt32(char* at, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// The unsigned char cast keeps bytes of 0x80 and above from sign-extending into the higher bits.
int32_t GetInt32(const char* at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return static_cast<int32_t>(u);
}

} // namespace

std::string GeoMediaBookmark(int32_t RecNo) {
    std::string bytes(kGeoMediaBookmarkSize, '\0');
    PutInt32(bytes.data(), RecNo);
    return bytes;
}

int32_t GeoMediaBookmarkRecNo(std::string_view Bytes) {
    if (Bytes.size() != kGeoMediaBookmarkSize) throw Exception(cKeinGeoMediaBookmark);
    return GetInt32(Bytes.data());
}

TBookmarkCacheDAC::TBookmarkCacheDAC(dac::DataSet& DataSet) : FDataSet(&DataSet) {}

// Pads with Empty items up to RecNo so positions stay 1-based and item i matches FKinds[i-1]. For
// example, with 3 items and RecNo 6, items 4 and 5 stay Empty and 6 is set. RecNo must be at least
// 1.
int32_t TBookmarkCacheDAC::Store(int32_t RecNo, const char* Bytes, Kind What) {
    if (!FBkmBuffer) FBkmBuffer = std::make_unique<TArray>(kItemSize, kGrowth);
    const Item empty{};
    while (FBkmBuffer->NumItems() < RecNo) {
        FBkmBuffer->Insert(empty.data());
        FKinds.push_back(Kind::Empty);
    }
    FBkmBuffer->SetItem(Bytes, RecNo);
    FKinds[static_cast<std::size_t>(RecNo - 1)] = What;
    return RecNo;
}

std::optional<std::string> TBookmarkCacheDAC::Get_GeoMediaBookmark(int32_t RecNo, int32_t MaxDataSetRecNo,
                                                                   int32_t GeomID, int32_t AttID) {
    if (RecNo < 1) throw Exception(cUngueltigerArrayIndex);
    Item item{};
    // Bytes 0..3 hold GeomID, 4..7 hold AttID, and the last four stay zero. These rows do not
    // enter FNumberOf, so a later call for the same RecNo overwrites the item.
    if (MaxDataSetRecNo > -1 && RecNo > MaxDataSetRecNo) {
        PutInt32(item.data(), GeomID);
        PutInt32(item.data() + 4, AttID);
        return GeoMediaBookmark(Store(RecNo, item.data(), Kind::EditRow));
    }
    const std::string own = FDataSet->GetBookmark();
    // A dataset bookmark of any other length cannot fit an item.
    if (own.size() != item.size()) return std::nullopt;
    // A row seen before keeps its first number, whatever RecNo is now.
    if (auto known = FNumberOf.find(own); known != FNumberOf.end()) return GeoMediaBookmark(known->second);
    int32_t number = RecNo;
    // RecNo already holds another row: with 5 items, RecNo 3 taken gives number 6.
    if (number <= NumItems() && FKinds[static_cast<std::size_t>(number - 1)] != Kind::Empty)
        number = NumItems() + 1;
    std::memcpy(item.data(), own.data(), item.size());
    FNumberOf.emplace(own, number);
    return GeoMediaBookmark(Store(number, item.data(), Kind::DataSetRow));
}

int32_t TBookmarkCacheDAC::Set_GeoMediaBookmark(std::string_view Bookmark, int32_t, int32_t& GeomID,
                                                int32_t& AttID) {
    const int32_t recNo = GeoMediaBookmarkRecNo(Bookmark);
    // Numbers above NumItems were never handed out.
    if (recNo < 1 || recNo > NumItems()) throw Exception(cUngueltigerArrayIndex);
    Item item{};
    FBkmBuffer->GetItem(item.data(), recNo);
    switch (FKinds[static_cast<std::size_t>(recNo - 1)]) {
    case Kind::EditRow:
        GeomID = GetInt32(item.data());
        AttID = GetInt32(item.data() + 4);
        return recNo;
    case Kind::DataSetRow: {
        // A row deleted since: moving anywhere else would hand GeoMedia another row under
        // this bookmark.
        const std::string own(item.data(), item.size());
        if (!FDataSet->BookmarkValid(own)) throw Exception(cBookmarkVeraltet);
        FDataSet->GotoBookmark(own);
        return recNo;
    }
    case Kind::Empty: break;
    }
    throw Exception(cUngueltigerArrayIndex); // a number handed out for no row
}

std::string TBookmarkCacheADO::Get_GeoMediaBookmark(double ADOBookmark) {
    // Out of the 32-bit range (or NaN) the truncation has no value to give.
    if (!(ADOBookmark > static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0 &&
          ADOBookmark < static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0))
        throw Exception(cKeinGeoMediaBookmark);
    return GeoMediaBookmark(static_cast<int32_t>(std::trunc(ADOBookmark)));
}

// The record number returns as a double; a bookmark not four bytes long throws.
double TBookmarkCacheADO::Set_GeoMediaBookmark(std::string_view Bookmark) {
    return GeoMediaBookmarkRecNo(Bookmark);
}

} // namespace qz
