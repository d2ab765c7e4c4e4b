#pragma once
// Writes many entries into a GeoPackage R-tree at once. Into an empty tree of SQLite's own
// layout (the rtree module, two dimensions, 32-bit coordinates, no auxiliary columns) the
// entries are packed (sort-tile-recursive) and its node, rowid and parent tables written
// directly, as SQLite's rtree module lays them out: every node a blob of the root's length
// holding its depth (the root only), its cell count and cells of a 64-bit id and four 32-bit
// floats (big-endian), each box rounded outwards to floats. Inside a savepoint, so a
// failure leaves the tree empty. Any other tree takes the entries one by one through its
// virtual table.
#include "backends/geopackage/GPWindow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz {

namespace dac {
class SQLiteConnection;
}

struct GPRTreeEntry {
    int64_t Id = 0;
    GPBox Box;
};

// Entries with the same id: the last one counts, as INSERT OR REPLACE would have it. The
// vector is left in another order.
void GPWriteRTree(dac::SQLiteConnection& Connection, const std::string& RTree,
                  std::vector<GPRTreeEntry>& Entries);

} // namespace qz
