#include "backends/geopackage/GPRTreeShape.h"

#include "backends/geopackage/GPSchemaTemplates.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/dac/sqltext/SqlLexer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qz {

namespace {

// SQLite's rtree module refuses a deeper tree as corrupt.
constexpr int kMaxDepth = 40;
constexpr std::size_t kCellBytes = 8 + 4 * 4;

uint64_t BigEndian(const std::string& Data, std::size_t At, int Bytes) {
    uint64_t v = 0;
    for (int i = 0; i < Bytes; ++i) v = v << 8 | static_cast<uint8_t>(Data[At + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

bool GPIsPlainRTree(const std::string& CreateSql) {
    const dac::SqlTokens tokens(CreateSql);
    if (tokens.FirstUnterminated()) return false;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < tokens.Count(); ++i)
        if (!tokens.IsSpace(i)) at.push_back(i);
    std::size_t k = 0;
    while (k < at.size() && !tokens.IsWord(at[k], "USING")) ++k;
    if (k + 1 >= at.size() || !tokens.IsWord(at[k + 1], "rtree")) return false;
    k += 2;
    if (k >= at.size() || !tokens.IsOperator(at[k], "(")) return false;
    ++k;
    for (int column = 0; column < 5; ++column) {
        if (k >= at.size()) return false;
        const dac::SqlTokenKind kind = tokens[at[k]].kind;
        if (kind != dac::SqlTokenKind::Word && kind != dac::SqlTokenKind::QuotedName) return false;
        ++k;
        if (k >= at.size() || !tokens.IsOperator(at[k], column < 4 ? "," : ")")) return false;
        ++k;
    }
    return k == at.size();
}

namespace {

// One statement reading a node's data by number, prepared once for the walk.
class NodeReader {
public:
    NodeReader(sqlite3* Db, const std::string& NodeTable) {
        const std::string sql = "SELECT data FROM " + GPQuoteIdent(NodeTable) + " WHERE nodeno = ?1";
        if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &FStatement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(FStatement);
            FStatement = nullptr;
        }
    }
    ~NodeReader() { sqlite3_finalize(FStatement); }
    NodeReader(const NodeReader&) = delete;
    NodeReader& operator=(const NodeReader&) = delete;

    // The node's data; false when there is no such node or it cannot be read.
    bool Read(int64_t Number, std::string& Data) {
        if (!FStatement) return false;
        sqlite3_reset(FStatement);
        sqlite3_bind_int64(FStatement, 1, Number);
        if (sqlite3_step(FStatement) != SQLITE_ROW) return false;
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(FStatement, 0));
        Data.assign(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(FStatement, 0)));
        return true;
    }

private:
    sqlite3_stmt* FStatement = nullptr;
};

} // namespace

bool GPRTreeIsSound(dac::SQLiteConnection& Connection, const std::string& RTree) {
    try {
        // The index and its node table as SQLite's rtree module makes them: the node table a
        // table, so that reading it runs no view of the file's.
        dac::Query tables(Connection);
        tables.SQL().SetText(
            "SELECT (SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = :n), "
            "EXISTS (SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = :n || "
            "'_node' AND sql NOT LIKE 'CREATE VIRTUAL%')");
        tables.ParamByName("n").SetAsString(RTree);
        tables.Open();
        if (tables.Fields(0).IsNull() || !GPIsPlainRTree(tables.Fields(0).AsString()) ||
            tables.Fields(1).AsLargeInt() != 1)
            return false;

        NodeReader node(Connection.Handle(), RTree + "_node");
        std::string data;
        if (!node.Read(1, data) || data.size() < 4) return false;
        const auto depth = static_cast<int>(BigEndian(data, 0, 2));
        if (depth > kMaxDepth) return false;
        // Each node is read once: the walk costs what the node table holds, whatever its cells say.
        // The numbers named so far are kept sorted; a level's are sorted and merged in.
        std::vector<int64_t> named{1};
        std::vector<int64_t> level{1};
        for (int d = depth; d > 0; --d) {
            std::vector<int64_t> below;
            for (const int64_t number : level) {
                if (!node.Read(number, data) || data.size() < 4) return false;
                const auto cells = static_cast<std::size_t>(BigEndian(data, 2, 2));
                if (4 + cells * kCellBytes > data.size()) return false;
                for (std::size_t c = 0; c < cells; ++c)
                    below.push_back(static_cast<int64_t>(BigEndian(data, 4 + c * kCellBytes, 8)));
            }
            std::sort(below.begin(), below.end());
            if (std::adjacent_find(below.begin(), below.end()) != below.end()) return false;
            for (const int64_t child : below)
                if (std::binary_search(named.begin(), named.end(), child)) return false;
            const auto middle = static_cast<std::ptrdiff_t>(named.size());
            named.insert(named.end(), below.begin(), below.end());
            std::inplace_merge(named.begin(), named.begin() + middle, named.end());
            level = std::move(below);
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qz
