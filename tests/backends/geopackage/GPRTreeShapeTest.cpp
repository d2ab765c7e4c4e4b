// Which R-trees narrow a window: trees SQLite's rtree module and our packed load made, of one
// level and of several, are used; a tree whose inner nodes name a child twice (on one level or
// on two), name a missing inner node, claim more levels than the module allows, or that is no rtree
// of the plain layout, is passed over.
#include "backends/geopackage/GPRTreeShape.h"
#include "backends/geopackage/GPRTreeLoad.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/backends/geopackage/SqliteRows.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

struct Shape {
    const char* name;
    int rows; // boxes in the tree, inserted one by one or packed
    bool packed;
    std::string spoil; // run on the file before the tree is judged
    bool sound;
};

std::ostream& operator<<(std::ostream& os, const Shape& s) {
    return os << s.name;
}

// The first cell's child of the root (8 bytes after the root's 4-byte head) copied over the
// second's: one child named twice on the root's level.
const std::string kTwiceOnOneLevel =
    "UPDATE t_node SET data = substr(data, 1, 4) || substr(data, 5, 8) || substr(data, 13, 16) || "
    "substr(data, 5, 8) || substr(data, 37) WHERE nodeno = 1";
// The root's first child names the root: a node above it.
const std::string kNamesTheRoot =
    "UPDATE t_node SET data = substr(data, 1, 4) || x'0000000000000001' || substr(data, 13) WHERE nodeno = "
    "(SELECT nodeno FROM t_parent WHERE parentnode = 1 ORDER BY nodeno LIMIT 1)";

class GPRTreeShapeTest : public ::testing::TestWithParam<Shape> {};

TEST_P(GPRTreeShapeTest, IsUsedOnlyWhenItsInnerNodesFormATree) {
    const Shape& s = GetParam();
    test::GPFolder folder;
    const std::string file = folder.Dir() + "tree.sqlite";
    {
        dac::SQLiteConnection c(file);
        c.Connect();
        c.ExecSQL("CREATE VIRTUAL TABLE t USING rtree(id, minx, maxx, miny, maxy)");
        if (s.packed) {
            std::vector<GPRTreeEntry> entries;
            for (int i = 1; i <= s.rows; ++i)
                entries.push_back({i, GPBox{i * 1.0, (i % 97) * 1.0, i + 0.5, (i % 97) + 0.5}});
            GPWriteRTree(c, "t", entries);
        } else {
            c.ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(s.rows) +
                      ") INSERT INTO t SELECT i, i, i + 0.5, i % 97, i % 97 + 0.5 FROM n");
        }
    }
    if (!s.spoil.empty()) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(test::SqliteRows(db, s.spoil), "");
        sqlite3_close(db);
    }
    dac::SQLiteConnection c(file);
    c.Connect();
    EXPECT_EQ(GPRTreeIsSound(c, "t"), s.sound);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, GPRTreeShapeTest,
    ::testing::Values(
        Shape{"one_leaf", 10, false, "", true}, Shape{"levels_filled_one_by_one", 20000, false, "", true},
        Shape{"levels_packed", 20000, true, "", true},
        Shape{"child_twice_on_one_level", 20000, false, kTwiceOnOneLevel, false},
        Shape{"child_names_the_root", 20000, false, kNamesTheRoot, false},
        Shape{"missing_inner_node", 20000, false,
              "DELETE FROM t_node WHERE nodeno = (SELECT parentnode FROM t_parent WHERE parentnode "
              "<> 1 LIMIT 1)",
              false},
        Shape{"deeper_than_the_module_allows", 10, false,
              "UPDATE t_node SET data = x'0029' || substr(data, 3) WHERE nodeno = 1", false},
        Shape{"no_root", 10, false, "DELETE FROM t_node WHERE nodeno = 1", false},
        Shape{"a_plain_table_of_that_name", 10, false,
              "DROP TABLE t; CREATE TABLE t (id, minx, maxx, miny, maxy); CREATE TABLE t_node "
              "(nodeno, data)",
              false}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace qz
