#pragma once
// Whether a GeoPackage's R-tree may narrow a window: SQLite's rtree module of the plain layout,
// whose inner nodes form a tree. The module walks whatever its node table says: inner cells
// that name one child twice, or a node above it, make it visit that part of the tree again and
// again (a row given many times, or a walk of 40^12 steps in a file of a few kilobytes). A
// tree is only used once its inner nodes were read, each at most once: no child named twice,
// every child there, no deeper than the module allows. The leaves are not read (they hold the
// rows' boxes, most of the index); an id in two leaves is left to the query, which asks for
// each id once.
#include <string>

namespace qz {

namespace dac {
class SQLiteConnection;
}

// The statement made the tree: "CREATE VIRTUAL TABLE name USING rtree(a, b, c, d, e)", two
// dimensions of 32-bit floats without auxiliary columns.
bool GPIsPlainRTree(const std::string& CreateSql);

// The R-tree RTree (its virtual table's name) is of the plain layout and its inner nodes form a
// tree. Reads the inner nodes only; a file that cannot be read so gives false.
bool GPRTreeIsSound(dac::SQLiteConnection& Connection, const std::string& RTree);

} // namespace qz
