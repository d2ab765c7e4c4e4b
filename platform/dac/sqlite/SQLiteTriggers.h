#pragma once
// What SQLite does beside a write of one row, read from the texts in its schema through the
// lexer: the event a trigger fires on and the tables its body writes, the conflict clauses
// and kind of a table, and the conversions a column's type makes of the values stored in it.
// Every reading is conservative: a text that is not understood is reported as such.
#include "platform/dac/Connection.h"
#include "platform/dac/values/DbValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace qz::dac {

struct TriggerWrite {
    std::string table; // as the trigger names it, without quotes; schema left off
    WriteKind kind = WriteKind::Insert;
};

struct TriggerText {
    bool understood = false; // its head and body were read
    WriteKind event = WriteKind::Insert;
    std::string table;                // the table (or view) it is on
    std::vector<TriggerWrite> writes; // what its body writes, in order
    bool mayIgnoreRow = false;        // RAISE(IGNORE): the row written may be skipped
    bool writesOtherSchema = false;   // a write names a schema other than main
};

// A CREATE TRIGGER statement as sqlite_master holds it.
TriggerText ReadTrigger(std::string_view createTrigger);

struct TableText {
    bool understood = false;
    bool virtualTable = false;     // CREATE VIRTUAL TABLE: the module decides what it keeps
    bool conflictRewrites = false; // an ON CONFLICT REPLACE or IGNORE clause
    bool withoutRowid = false;
    bool strict = false;
};

// A CREATE TABLE statement as sqlite_master holds it.
TableText ReadTable(std::string_view createTable);

// SQLite's affinity of a declared column type: 'I' integer, 'R' real, 'N' numeric, 'T' text,
// 'B' blob (none: values are stored as given). A STRICT table's ANY converts nothing.
char ColumnAffinity(std::string_view declared, bool strict);

// Whether SQLite stores `value`, bound for a column of that affinity, unchanged (the same
// storage class and value): a number-like text in a numeric column, a number in a text
// column, an integral real in an integer column, NaN (stored as NULL) are changed.
bool KeptByAffinity(char affinity, const DbValue& value);

} // namespace qz::dac
