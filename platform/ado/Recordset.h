#pragma once
// ADO's Recordset over a SQLite query. The rows are read when the recordset opens
// (a static cursor; keyset and dynamic cursors behave the same); changes are written
// through the connection at once with generated INSERT, UPDATE and DELETE statements
// whose values are bound, and a new row is read back so its auto-number is visible.
#include "platform/ado/AdoTypes.h"
#include "platform/ado/AdoValue.h"
#include "platform/ado/Field.h"
#include "platform/ole/values/Variant.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace qz::dac {
class FilterExpression;
}

namespace qz::ado {

class Connection;
class SqliteSession;

class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    static std::shared_ptr<Recordset> Create();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Source is SQL text (adCmdText) or a table name (adCmdTable, adCmdTableDirect).
    // A statement without result columns runs and leaves the recordset closed.
    void Open(std::string_view source, std::shared_ptr<Connection> connection,
              CursorTypeEnum cursorType = adOpenForwardOnly, LockTypeEnum lockType = adLockReadOnly,
              int32_t options = adCmdText);
    // Fails while an edit or insert is pending.
    void Close();
    ObjectStateEnum State() const { return open_ ? adStateOpen : adStateClosed; }
    const std::string& Source() const { return source_; }
    std::shared_ptr<Connection> ActiveConnection() const { return connection_; }
    CursorTypeEnum CursorType() const { return cursorType_; }
    LockTypeEnum LockType() const { return lockType_; }
    CursorLocationEnum CursorLocation() const { return cursorLocation_; }
    void SetCursorLocation(CursorLocationEnum c) { cursorLocation_ = c; }
    int32_t CacheSize() const { return cacheSize_; }
    void SetCacheSize(int32_t n);

    ado::Fields& Fields();

    bool Bof() const;
    bool Eof() const;
    // -1 for a forward-only cursor, else the rows that pass the filter.
    int32_t RecordCount() const;
    EditModeEnum EditMode() const { return editMode_; }

    // Moving away from a row with a pending edit or insert writes it first.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int32_t numRecords);

    // A Double naming the row for the life of the recordset (until Requery). While a
    // row is being added it names the row that Update will write.
    qz::ole::Variant Bookmark() const;
    void SetBookmark(const VARIANT& bookmark);

    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    // Reads the rows again; the filter stays.
    void Requery();

    // Fields x rows VARIANT array of the rows from the current one on; the
    // recordset moves past the last row read.
    qz::ole::Variant GetRows(int32_t rows = adGetRowsRest);

    // A criteria text in the in-memory filter syntax (comparisons, AND/OR/NOT, LIKE
    // with % and _, IN, IS NULL) over the field names, or adFilterNone / "" to show
    // every row.
    void SetFilter(const VARIANT& filter);
    qz::ole::Variant Filter() const;

    // Used by Connection and Command: the rows of a prepared statement, or of rows
    // built in memory (schema rowsets), as a read-only recordset.
    static std::shared_ptr<Recordset> FromStatement(std::shared_ptr<Connection> connection,
                                                    sqlite3_stmt* stmt, CursorTypeEnum cursorType,
                                                    LockTypeEnum lockType, std::string source);
    static std::shared_ptr<Recordset> FromRows(std::vector<FieldInfo> fields,
                                               std::vector<std::vector<SqlValue>> rows);

private:
    friend class Field;
    struct Row {
        std::vector<SqlValue> values;
        double bookmark = 0;
        bool deleted = false;
    };

    Recordset();
    void Load(sqlite3_stmt* stmt, bool requery);
    void Describe(sqlite3_stmt* stmt);
    void FindRowIdentity();
    void ResetRows(std::vector<Row> rows);
    void RebuildOrder();
    void ResetChunks();
    void RequireOpen() const;
    void RequireScrollable() const;
    void RequireUpdatable() const;
    void FinishPendingEdit();
    const Row& CurrentRow() const;
    std::size_t CurrentRowIndex() const;
    bool HasCurrent() const;
    void BeginEditIfNeeded();
    std::string IdentityWhere(const Row& row, std::vector<SqlValue>& binds) const;
    // Runs sql, an UPDATE or DELETE of the row IdentityWhere names, with its binds; an error
    // when it touched no row (changed or deleted by another since it was read).
    static void WriteIdentifiedRow(SqliteSession& session, const std::string& sql,
                                   const std::vector<SqlValue>& binds, const char* verb);
    void WriteInsert();
    void WriteUpdate();
    std::vector<SqlValue> ReadBack(int64_t rowid);

    // Field access for Field.
    const SqlValue& CurrentValue(int32_t index) const;
    const SqlValue& OriginalValue(int32_t index) const;
    void SetCurrentValue(int32_t index, SqlValue value);
    std::size_t& ChunkReadOffset(int32_t index);
    bool AppendingTo(int32_t index);

    std::shared_ptr<Connection> connection_;
    std::string source_;
    std::string sql_;
    CursorTypeEnum cursorType_ = adOpenForwardOnly;
    LockTypeEnum lockType_ = adLockReadOnly;
    CursorLocationEnum cursorLocation_ = adUseServer;
    int32_t cacheSize_ = 1;
    bool open_ = false;

    std::vector<FieldInfo> infos_;
    ado::Fields fields_;
    std::vector<Row> rows_;
    std::vector<std::size_t> order_; // rows shown (not deleted, passing the filter), ascending
    std::ptrdiff_t pos_ = 0;         // index into order_; -1 before the first, size() after the last
    bool currentDeleted_ = false;    // the current row was deleted and stays current until a move
    double nextBookmark_ = 1;

    EditModeEnum editMode_ = adEditNone;
    std::vector<SqlValue> buffer_;
    std::vector<bool> changed_;
    std::ptrdiff_t posBeforeAdd_ = 0;

    std::string table_;             // the one table the rows come from, when they can be written
    std::vector<int32_t> identity_; // fields that find a row again: its key, else all its columns
    bool identityIsKey_ = false;

    int32_t chunkField_ = -1; // GetChunk position
    std::size_t chunkOffset_ = 0;
    int32_t appendField_ = -1; // AppendChunk in progress

    std::unique_ptr<qz::dac::FilterExpression> filter_;
    std::string filterText_;
};

} // namespace qz::ado
