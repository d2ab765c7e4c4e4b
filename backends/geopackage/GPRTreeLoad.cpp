/*
 * Writes a set of boxes into a GeoPackage R-tree. Entries of the same id are first reduced to the
 * last one given. When the tree is empty, has SQLite's plain shadow-table layout, and there are at
 * least two entries, the whole tree is built bottom-up: each level is packed sort-tile-recursive,
 * and its node blobs and links go straight into the _node, _rowid and _parent tables. That load
 * runs under a savepoint, with defensive mode lifted. Otherwise each entry is inserted through the
 * virtual table.
 */
#include "backends/geopackage/GPRTreeLoad.h"

#include "backends/geopackage/GPConnectionGuard.h"
#include "backends/geopackage/GPRTreeShape.h"
#include "backends/geopackage/GPSchemaTemplates.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/dac/sqltext/SqlLexer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace qz {

namespace {

// A cell as SQLite's rtree module keeps it: the id, then minimum and maximum of each
// dimension, as floats that contain the box.
struct Cell {
    // Same field order as a cell's bytes in NodeData.
    int64_t Id = 0;
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};

// An 8-byte id and four 4-byte floats: 24 bytes.
constexpr std::size_t kCellBytes = 8 + 4 * 4;

// Rounds toward minus infinity so the float box still contains the double one: 0.1 as a float lies
// above the double 0.1, so the next smaller float is taken.
float Down(double Value) {
    float f = static_cast<float>(Value);
    if (static_cast<double>(f) > Value) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

// The mirror of Down: the float is never below the double.
float Up(double Value) {
    float f = static_cast<float>(Value);
    if (static_cast<double>(f) < Value) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

void PutBigEndian(std::string& Out, std::size_t At, uint64_t Value, int Bytes) {
    // Fills from the last byte back, so 0x0102 with 2 bytes writes 0x01 and then 0x02.
    for (int i = Bytes - 1; i >= 0; --i) {
        Out[At + static_cast<std::size_t>(i)] = static_cast<char>(Value & 0xFF);
        Value >>= 8;
    }
}

void PutFloat(std::string& Out, std::size_t At, float Value) {
    uint32_t bits = 0;
    // The float's bit pattern, written big-endian like the other fields.
    std::memcpy(&bits, &Value, sizeof bits);
    PutBigEndian(Out, At, bits, 4);
}

// The length of the tree's nodes when it is empty and of SQLite's plain layout; 0 otherwise.
std::size_t EmptyTreeNodeSize(dac::SQLiteConnection& Connection, const std::string& RTree) {
    // All three shadow tables must exist.
    for (const char* shadow : {"_node", "_rowid", "_parent"})
        if (!Connection.HasTable(RTree + shadow)) return 0;
    dac::Query table(Connection);
    table.SQL().SetText("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = :n");
    table.ParamByName("n").SetAsString(RTree);
    table.Open();
    if (table.Eof() || !GPIsPlainRTree(table.Fields(0).AsString())) return 0;
    dac::Query rowidColumns(Connection);
    rowidColumns.SQL().SetText("SELECT count(*) FROM pragma_table_info(:t)");
    rowidColumns.ParamByName("t").SetAsString(RTree + "_rowid");
    rowidColumns.Open();
    // The rowid table must have exactly two columns, rowid and nodeno, as the inserts below
    // assume.
    if (rowidColumns.Fields(0).AsLargeInt() != 2) return 0;
    dac::Query counts(Connection);
    counts.SQL().SetText("SELECT (SELECT count(*) FROM " + GPQuoteIdent(RTree + "_node") +
                         "), (SELECT count(*) FROM " + GPQuoteIdent(RTree + "_rowid") +
                         "), (SELECT count(*) FROM " + GPQuoteIdent(RTree + "_parent") + ")");
    counts.Open();
    // An empty tree holds only its root node, with no rowid or parent links.
    if (counts.Fields(0).AsLargeInt() != 1 || counts.Fields(1).AsLargeInt() != 0 ||
        counts.Fields(2).AsLargeInt() != 0)
        return 0;
    dac::Query root(Connection);
    root.SQL().SetText("SELECT data FROM " + GPQuoteIdent(RTree + "_node") + " WHERE nodeno = 1");
    root.Open();
    if (root.Eof()) return 0;
    const std::string data = root.Fields(0).AsBytes();
    // An empty root: no depth, no cells.
    if (data.size() < 4 + 2 * kCellBytes || data.size() > 65536 || data[0] || data[1] || data[2] || data[3])
        return 0;
    // Every node written is given this same length.
    return data.size();
}

double CenterX(const Cell& c) {
    return (static_cast<double>(c.MinX) + static_cast<double>(c.MaxX)) / 2;
}
double CenterY(const Cell& c) {
    return (static_cast<double>(c.MinY) + static_cast<double>(c.MaxY)) / 2;
}

// One level of the tree packed sort-tile-recursive: the cells in groups of at most Capacity,
// neighbours in the plane in one group.
std::vector<std::vector<Cell>> Pack(std::vector<Cell> Cells, std::size_t Capacity) {
    // For 100 cells with capacity 10: nodes = 10, slices = ceil(√10) = 4, and perSlice = ceil(10 /
    // 4) × 10 = 30. That makes x-slices of 30, 30, 30 and 10 cells, each sorted by y and cut into
    // groups of 10.
    const std::size_t nodes = (Cells.size() + Capacity - 1) / Capacity;
    const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    const std::size_t perSlice = (nodes + slices - 1) / slices * Capacity;
    std::sort(Cells.begin(), Cells.end(),
              [](const Cell& a, const Cell& b) { return CenterX(a) < CenterX(b); });
    std::vector<std::vector<Cell>> out;
    for (std::size_t s = 0; s < Cells.size(); s += perSlice) {
        const auto end = Cells.begin() + static_cast<std::ptrdiff_t>(std::min(Cells.size(), s + perSlice));
        const auto begin = Cells.begin() + static_cast<std::ptrdiff_t>(s);
        std::sort(begin, end, [](const Cell& a, const Cell& b) { return CenterY(a) < CenterY(b); });
        for (auto c = begin; c != end;) {
            // The last group of a slice may be short, but it is never empty.
            const std::ptrdiff_t n = std::min(static_cast<std::ptrdiff_t>(Capacity), end - c);
            out.emplace_back(c, c + n);
            c += n;
        }
    }
    return out;
}

std::string NodeData(const std::vector<Cell>& Cells, std::size_t NodeSize, int Depth) {
    // Header of depth and cell count, then the cells; the rest of the node stays zero.
    std::string data(NodeSize, '\0');
    PutBigEndian(data, 0, static_cast<uint64_t>(Depth), 2);
    PutBigEndian(data, 2, Cells.size(), 2);
    std::size_t at = 4;
    for (const Cell& c : Cells) {
        PutBigEndian(data, at, static_cast<uint64_t>(c.Id), 8);
        PutFloat(data, at + 8, c.MinX);
        PutFloat(data, at + 12, c.MaxX);
        PutFloat(data, at + 16, c.MinY);
        PutFloat(data, at + 20, c.MaxY);
        at += kCellBytes;
    }
    return data;
}

Cell BoxOf(const std::vector<Cell>& Cells, int64_t Node) {
    // Cells is never empty here. The box takes the node's number as its id, so the level above
    // names this node.
    Cell box{Node, Cells[0].MinX, Cells[0].MaxX, Cells[0].MinY, Cells[0].MaxY};
    for (const Cell& c : Cells) {
        box.MinX = std::min(box.MinX, c.MinX);
        box.MaxX = std::max(box.MaxX, c.MaxX);
        box.MinY = std::min(box.MinY, c.MinY);
        box.MaxY = std::max(box.MaxY, c.MaxY);
    }
    return box;
}

void Load(dac::SQLiteConnection& Connection, const std::string& RTree,
          const std::vector<GPRTreeEntry>& Entries, std::size_t NodeSize) {
    // With NodeSize 100: (100 − 4) / 24 = 4 cells per node.
    const std::size_t capacity = (NodeSize - 4) / kCellBytes;
    std::vector<Cell> level;
    level.reserve(Entries.size());
    for (const GPRTreeEntry& e : Entries)
        level.push_back({e.Id, Down(e.Box.XMin), Up(e.Box.XMax), Down(e.Box.YMin), Up(e.Box.YMax)});

    dac::ParamList node, rowid, parent;
    node.CreateParam("n");
    node.CreateParam("d");
    rowid.CreateParam("r");
    rowid.CreateParam("n");
    parent.CreateParam("n");
    parent.CreateParam("p");
    const std::string insertNode =
        "INSERT INTO " + GPQuoteIdent(RTree + "_node") + " (nodeno, data) VALUES (:n, :d)";
    const std::string insertRowid =
        "INSERT INTO " + GPQuoteIdent(RTree + "_rowid") + " (rowid, nodeno) VALUES (:r, :n)";
    const std::string insertParent =
        "INSERT INTO " + GPQuoteIdent(RTree + "_parent") + " (nodeno, parentnode) VALUES (:n, :p)";

    // Levels from the leaves up; a level that fits one node is the root, number 1.
    int64_t nextNode = 2;
    int depth = 0;
    std::vector<std::vector<int64_t>> children; // of the level below: the node numbers its cells name
    // Each pass packs one level into nodes until the level fits in the root.
    while (level.size() > capacity) {
        std::vector<Cell> above;
        for (const std::vector<Cell>& group : Pack(std::move(level), capacity)) {
            const int64_t number = nextNode++;
            node.Items(0).SetAsLargeInt(number);
            // Nodes below the root are written with depth 0; only the root's header gets the
            // depth.
            node.Items(1).SetAsBytes(NodeData(group, NodeSize, 0));
            Connection.ExecSQL(insertNode, node);
            for (const Cell& c : group) {
                // On the leaf level the cells are rows, linked by _rowid; above it they are child
                // nodes, linked to their parent by _parent.
                dac::ParamList& link = depth == 0 ? rowid : parent;
                link.Items(0).SetAsLargeInt(c.Id);
                link.Items(1).SetAsLargeInt(number);
                Connection.ExecSQL(depth == 0 ? insertRowid : insertParent, link);
            }
            above.push_back(BoxOf(group, number));
        }
        level = std::move(above);
        ++depth;
    }
    // The existing root row is updated in place, not inserted.
    node.Items(0).SetAsLargeInt(1);
    node.Items(1).SetAsBytes(NodeData(level, NodeSize, depth));
    Connection.ExecSQL("UPDATE " + GPQuoteIdent(RTree + "_node") + " SET data = :d WHERE nodeno = :n", node);
    // The root's cells link to node 1, in the same way.
    for (const Cell& c : level) {
        dac::ParamList& link = depth == 0 ? rowid : parent;
        link.Items(0).SetAsLargeInt(c.Id);
        link.Items(1).SetAsLargeInt(1);
        Connection.ExecSQL(depth == 0 ? insertRowid : insertParent, link);
    }
}

} // namespace

void GPWriteRTree(dac::SQLiteConnection& Connection, const std::string& RTree,
                  std::vector<GPRTreeEntry>& Entries) {
    // Nothing to write.
    if (Entries.empty()) return;
    // The last entry of an id counts.
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const GPRTreeEntry& a, const GPRTreeEntry& b) { return a.Id < b.Id; });
    std::vector<GPRTreeEntry> unique;
    unique.reserve(Entries.size());
    for (std::size_t i = 0; i < Entries.size(); ++i)
        if (i + 1 == Entries.size() || Entries[i + 1].Id != Entries[i].Id) unique.push_back(Entries[i]);
    Entries.swap(unique);

    // A single entry, or a tree that is not empty and plain, leaves nodeSize at 0 and takes the
    // row-by-row path below.
    if (const std::size_t nodeSize = Entries.size() > 1 ? EmptyTreeNodeSize(Connection, RTree) : 0) {
        const char* const savepoint = "qz_rtree_load";
        // If the load fails, rolling back to this savepoint leaves the shadow tables as they were.
        Connection.Savepoint(savepoint);
        try {
            // The shadow tables take what the rtree module itself would write into them.
            const TGPShadowTableWrites shadowWrites(Connection.Handle());
            Load(Connection, RTree, Entries, nodeSize);
        } catch (...) {
            try {
                // A failing rollback is ignored, so the load's own exception is what gets
                // rethrown.
                Connection.RollbackToSavepoint(savepoint);
            } catch (...) {
                // The load's own failure is what the caller hears.
            }
            throw;
        }
        Connection.ReleaseSavepoint(savepoint);
        return;
    }
    // Row by row through the virtual table: INSERT OR REPLACE replaces a box already stored under
    // the same id.
    dac::ParamList params;
    for (const char* name : {"id", "x0", "x1", "y0", "y1"}) params.CreateParam(name);
    const std::string insert =
        "INSERT OR REPLACE INTO " + GPQuoteIdent(RTree) + " VALUES (:id, :x0, :x1, :y0, :y1)";
    for (const GPRTreeEntry& e : Entries) {
        params.Items(0).SetAsLargeInt(e.Id);
        params.Items(1).SetAsFloat(e.Box.XMin);
        params.Items(2).SetAsFloat(e.Box.XMax);
        params.Items(3).SetAsFloat(e.Box.YMin);
        params.Items(4).SetAsFloat(e.Box.YMax);
        Connection.ExecSQL(insert, params);
    }
}

} // namespace qz
