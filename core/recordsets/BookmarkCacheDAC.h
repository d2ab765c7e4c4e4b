#pragma once
// GeoMedia's bookmark and the two caches that translate it for the recordsets.
//
// A GeoMedia bookmark is a byte array of four elements from 0 holding a record number as a
// little-endian 32-bit integer. The recordsets over datasets number their rows from 1 and
// keep, per number, what finds the row again: the dataset's own 12-byte bookmark, or for a
// row written beyond the dataset (through the temporal edit object) the edit object's
// geometry and attribute ids. The Access recordset's bookmark is ADO's, a number itself.
#include "foundation/arrays/TArray.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz {

namespace dac {
class DataSet;
}

// A bookmark names a row that is gone: it is refused rather than rebound to whatever row
// took its place.
inline constexpr const char* cBookmarkVeraltet = "Der Datensatz des Bookmarks ist nicht mehr vorhanden!";
// The bytes are not a GeoMedia bookmark (not four of them).
inline constexpr const char* cKeinGeoMediaBookmark = "Ungültiges GeoMedia-Bookmark!";

inline constexpr std::size_t kGeoMediaBookmarkSize = 4;

// The four bytes of the bookmark of record RecNo.
std::string GeoMediaBookmark(int32_t RecNo);
// The record number of a GeoMedia bookmark; fails with cKeinGeoMediaBookmark unless Bytes
// holds exactly four bytes.
int32_t GeoMediaBookmarkRecNo(std::string_view Bytes);

class TBookmarkCacheDAC {
public:
    static constexpr int32_t kItemSize = 12;
    static constexpr int32_t kGrowth = 5000;

    // DataSet is not owned; it outlives the cache (the recordset owns both).
    explicit TBookmarkCacheDAC(dac::DataSet& DataSet);

    // Records the current row under RecNo and answers its GeoMedia bookmark. A number
    // above MaxDataSetRecNo (when that is > -1) is a row beyond the dataset: its GeomID and
    // AttID are kept instead. Nothing when the dataset has no 12-byte bookmark for the row.
    // RecNo < 1 fails with "Ungültiger Array-Index!".
    // A number names one row for the life of the cache: a row that already has a number
    // keeps it, and when RecNo was given to another row before (record numbers run on past a
    // delete) the row gets a new number behind the last. The answer carries the number used.
    std::optional<std::string> Get_GeoMediaBookmark(int32_t RecNo, int32_t MaxDataSetRecNo, int32_t GeomID,
                                                    int32_t AttID);
    // The record number of the bookmark's row, the dataset moved onto it; for a row beyond
    // the dataset GeomID and AttID are set instead. A number the cache does not hold fails
    // with "Ungültiger Array-Index!"; a row the dataset no longer has fails with
    // cBookmarkVeraltet and leaves the position. Each item knows what it holds, so
    // MaxDataSetRecNo is not needed to tell the two kinds apart.
    int32_t Set_GeoMediaBookmark(std::string_view Bookmark, int32_t MaxDataSetRecNo, int32_t& GeomID,
                                 int32_t& AttID);
    int32_t NumItems() const { return FBkmBuffer ? FBkmBuffer->NumItems() : 0; }

private:
    enum class Kind : uint8_t { Empty, DataSetRow, EditRow };
    int32_t Store(int32_t RecNo, const char* Bytes, Kind What);

    dac::DataSet* FDataSet;
    std::unique_ptr<TArray> FBkmBuffer;                 // made on first use
    std::vector<Kind> FKinds;                           // per item, what it holds
    std::unordered_map<std::string, int32_t> FNumberOf; // dataset bookmark -> its record number
};

// The Access recordset's: ADO's bookmark is a number; GeoMedia's carries it as 32 bits.
class TBookmarkCacheADO {
public:
    static std::string Get_GeoMediaBookmark(double ADOBookmark);
    static double Set_GeoMediaBookmark(std::string_view Bookmark);
};

} // namespace qz
