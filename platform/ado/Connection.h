#pragma once
// ADO's Connection over a SQLite file that stands in for an Access (Jet) database.
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoTypes.h"
#include "platform/ole/values/Variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::ado {

class Recordset;
class SqliteSession;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    static std::shared_ptr<Connection> Create();
    ~Connection();

    // Connection string "key=value;..." with "Data Source" naming the file ('\' or '/');
    // the provider, user and password are accepted and not checked.
    void Open(std::string_view connectionString = {}, std::string_view user = {},
              std::string_view password = {}, int32_t options = -1);
    // Rolls back an open transaction. Recordsets keep the rows they hold.
    void Close();
    ObjectStateEnum State() const;

    const std::string& ConnectionString() const { return connectionString_; }
    void SetConnectionString(std::string_view s);
    CursorLocationEnum CursorLocation() const { return cursorLocation_; }
    void SetCursorLocation(CursorLocationEnum c) { cursorLocation_ = c; }
    IsolationLevelEnum IsolationLevel() const { return isolationLevel_; }
    void SetIsolationLevel(IsolationLevelEnum l) { isolationLevel_ = l; }

    // Runs one statement. Jet's column types in CREATE TABLE / ALTER TABLE ADD are
    // translated. Options: adCmdText (default), adCmdTable, adExecuteNoRecords.
    // Returns a forward-only, read-only recordset for a statement that gives rows,
    // and null otherwise or with adExecuteNoRecords.
    std::shared_ptr<Recordset> Execute(std::string_view commandText, int32_t* recordsAffected = nullptr,
                                       int32_t options = -1);

    // Nested transactions are numbered from 1; BeginTrans returns the new level.
    int32_t BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // adSchemaColumns, adSchemaTables and adSchemaPrimaryKeys with their OLE DB
    // restrictions (catalog, schema, table[, column or type]); empty or Null
    // restrictions do not restrict; names compare without regard to case.
    std::shared_ptr<Recordset> OpenSchema(SchemaEnum schema,
                                          const std::vector<qz::ole::Variant>& restrictions = {});
    // The same with the restrictions as ADO passes them: a VARIANT array; null, empty or
    // a missing argument for none.
    std::shared_ptr<Recordset> OpenSchema(SchemaEnum schema, const VARIANT* restrictions);

    // The provider errors of the last operation that reached the database.
    const std::vector<AdoErrorRecord>& Errors() const { return errors_; }

    // For the recordsets and commands of this connection.
    SqliteSession& Session();
    void ClearErrors() { errors_.clear(); }

private:
    Connection() = default;

    std::string connectionString_;
    CursorLocationEnum cursorLocation_ = adUseServer;
    IsolationLevelEnum isolationLevel_ = adXactReadCommitted;
    std::vector<AdoErrorRecord> errors_;
    std::unique_ptr<SqliteSession> session_;
    int32_t transactionLevel_ = 0;
};

} // namespace qz::ado
