// The SQLite file the readers of plain rows are measured on: table t of id, name, area, code
// and note, in a temporary folder removed when the program ends.
#pragma once

#include "bench/support/TemporaryFolder.h"
#include "platform/dac/sqlite/SQLiteConnection.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qz::bench {

// The file, made on the first call: rows rows numbered from 1, names 'Parcel i' in a column
// of type nameType, areas i / 4, codes i % 977, and every third note NULL.
inline const std::string& RowsFile(const std::string& prefix, const std::string& nameType, int rows) {
    static const std::string folder = TemporaryFolder(prefix);
    static const std::string path = [&] {
        std::string file = folder + "/rows.sqlite";
        qz::dac::SQLiteConnection conn(file);
        conn.Connect();
        conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name " + nameType +
                     ", area REAL, code INTEGER, note TEXT)");
        conn.ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(rows) +
                     ") INSERT INTO t SELECT i, 'Parcel ' || i, i * 0.25, i % 977, CASE WHEN i % 3 = 0 THEN "
                     "NULL ELSE 'note number ' || (i % 1000) END FROM n");
        std::atexit([] { std::filesystem::remove_all(folder); });
        return file;
    }();
    return path;
}

} // namespace qz::bench
