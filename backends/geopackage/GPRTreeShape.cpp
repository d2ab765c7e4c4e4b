#include "backends/geopackage/GPRTreeShape.h"

#include "backends/geopackage/GPSchemaTemplates.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/dac/sqltext/SqlLexer.h"

#include <cstdint>
#include <unordered_set>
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

bool GPRTreeIsSound(dac::SQLiteConnection& Connection, const std::string& RTree) {
    try {
        if (!Connection.HasTable(RTree + "_node")) return false;
        dac::Query table(Connection);
        table.SQL().SetText("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = :n");
        table.ParamByName("n").SetAsString(RTree);
        table.Open();
        if (table.Eof() || !GPIsPlainRTree(table.Fields(0).AsString())) return false;

        dac::Query node(Connection);
        node.SQL().SetText("SELECT data FROM " + GPQuoteIdent(RTree + "_node") + " WHERE nodeno = :n");
        // The data of a node; false when the table has none of that number.
        const auto read = [&node](int64_t Number, std::string& Data) {
            node.Close();
            node.ParamByName("n").SetAsLargeInt(Number);
            node.Open();
            if (node.Eof()) return false;
            Data = node.Fields(0).AsBytes();
            return true;
        };
        std::string data;
        if (!read(1, data) || data.size() < 4) return false;
        const auto depth = static_cast<int>(BigEndian(data, 0, 2));
        if (depth > kMaxDepth) return false;
        // Each node is read once: the walk costs what the node table holds, whatever its cells say.
        std::unordered_set<int64_t> named{1};
        std::vector<int64_t> level{1};
        for (int d = depth; d > 0; --d) {
            std::vector<int64_t> below;
            for (const int64_t number : level) {
                if (!read(number, data) || data.size() < 4) return false;
                const auto cells = static_cast<std::size_t>(BigEndian(data, 2, 2));
                if (4 + cells * kCellBytes > data.size()) return false;
                for (std::size_t c = 0; c < cells; ++c) {
                    const auto child = static_cast<int64_t>(BigEndian(data, 4 + c * kCellBytes, 8));
                    if (!named.insert(child).second) return false;
                    below.push_back(child);
                }
            }
            level = std::move(below);
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A node table of another shape (a plain table of that name): no tree to narrow by.
        return false;
    }
}

} // namespace qz
