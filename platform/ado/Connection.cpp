/*
 * Opens the SQLite file named by the connection string's Data Source and runs statements,
 * transactions and schema queries on it through a single SqliteSession. The connection owns that
 * session and lends it to its recordsets and commands through Session(). Open refuses a file that
 * AccessFileRefusal names, then creates the session with the connection's errors_ list. Open,
 * Execute, the transaction calls and OpenSchema empty that list before they work. Transactions
 * nest: level 1 is a BEGIN, each deeper level is a savepoint named qz_level_N, and
 * transactionLevel_ counts them; Close rolls back whatever is still open.
 */
#include "platform/ado/Connection.h"

#include "platform/ado/AccessFile.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/JetTypes.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SchemaRowsets.h"
#include "platform/ado/SqliteSession.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Paths.h"

#include <sqlite3.h>

namespace qz::ado {

namespace {

// The file "Data Source" names, read as every path is (rtl::NormalizePath).
std::string DataSource(std::string_view connectionString) {
    return rtl::NormalizePath(
        ConnectionStringValue(ParseConnectionString(connectionString), "Data Source").value_or(""));
}

} // namespace

std::shared_ptr<Connection> Connection::Create() {
    // Connections exist only as shared_ptr, which Execute needs for shared_from_this when it hands
    // itself to a recordset.
    return std::shared_ptr<Connection>(new Connection());
}

Connection::~Connection() {
    // A destructor must not throw, so any failure while closing is swallowed.
    try {
        if (session_) Close();
    } catch (...) {
    }
}

void Connection::SetConnectionString(std::string_view s) {
    if (session_)
        RaiseAdo(errc::ObjectOpen, "The connection string cannot change while the connection is open");
    connectionString_ = std::string(s);
}

ObjectStateEnum Connection::State() const {
    return session_ ? adStateOpen : adStateClosed;
}

void Connection::Open(std::string_view connectionString, std::string_view, std::string_view, int32_t) {
    if (session_) RaiseAdo(errc::ObjectOpen, "The connection is already open");
    // An empty argument keeps the string set earlier through SetConnectionString; the user,
    // password and options are not used.
    if (!connectionString.empty()) connectionString_ = std::string(connectionString);
    errors_.clear();
    const std::string path = DataSource(connectionString_);
    // A connection string without a Data Source, or with an empty one, is refused here before any
    // file is touched.
    if (path.empty()) RaiseAdo(errc::InvalidArgument, "The connection string names no Data Source");
    // A file that is no SQLite file standing in for an Access database (a real one, a text, a
    // GeoPackage) is named for what it is, not left to fail deep in SQLite.
    if (const std::string refusal = AccessFileRefusal(path, KindOfAccessFile(path)); !refusal.empty())
        RaiseAdo(errc::Provider, refusal);
    // The session is given errors_, the same list that Errors() returns.
    session_ = std::make_unique<SqliteSession>(path, errors_);
    transactionLevel_ = 0;
}

void Connection::Close() {
    if (!session_) RaiseAdo(errc::ObjectClosed, "Operation is not allowed when the connection is closed");
    if (transactionLevel_ > 0) {
        try {
            // The rollback is attempted but may fail; a failure is ignored so that the session is
            // still released.
            session_->Exec("ROLLBACK");
        } catch (const EAdoError&) {
        }
    }
    transactionLevel_ = 0;
    session_.reset();
}

SqliteSession& Connection::Session() {
    // Recordsets and commands reach the database only through this call, so all of them raise
    // ObjectClosed once the connection is closed.
    if (!session_) RaiseAdo(errc::ObjectClosed, "Operation is not allowed when the connection is closed");
    return *session_;
}

std::shared_ptr<Recordset> Connection::Execute(std::string_view commandText, int32_t* recordsAffected,
                                               int32_t options) {
    SqliteSession& session = Session();
    errors_.clear();
    // Unlike Command, which falls back to its CommandType, the default kind here is always
    // adCmdText.
    const int32_t kind = options < 0 ? adCmdText : (options & ~adExecuteNoRecords);
    const bool noRecords = options >= 0 && (options & adExecuteNoRecords);
    if (kind == adCmdStoredProc) RaiseAdo(errc::FeatureNotAvailable, "Stored procedures are not supported");
    const std::string sql = (kind == adCmdTable || kind == adCmdTableDirect)
                                ? "SELECT * FROM " + QuoteIdentifier(commandText)
                                : TranslateJetDdl(commandText);
    auto stmt = session.Prepare(sql);
    if (sqlite3_column_count(stmt.get()) > 0 && !noRecords) {
        if (recordsAffected) *recordsAffected = -1;
        return Recordset::FromStatement(shared_from_this(), stmt.get(), adOpenForwardOnly, adLockReadOnly,
                                        std::string(commandText));
    }
    const int64_t before = session.TotalChanges();
    while (session.Step(stmt.get())) {
    }
    // The change count is the difference in the session's total changes before and after stepping.
    if (recordsAffected) *recordsAffected = static_cast<int32_t>(session.TotalChanges() - before);
    return nullptr;
}

int32_t Connection::BeginTrans() {
    SqliteSession& session = Session();
    errors_.clear();
    // At level 0 this issues BEGIN and returns 1; at level 1 it issues "SAVEPOINT qz_level_2" and
    // returns 2.
    session.ExecKept(transactionLevel_ == 0 ? std::string("BEGIN")
                                            : "SAVEPOINT qz_level_" + std::to_string(transactionLevel_ + 1));
    return ++transactionLevel_;
}

void Connection::CommitTrans() {
    SqliteSession& session = Session();
    errors_.clear();
    if (transactionLevel_ == 0) RaiseAdo(errc::IllegalOperation, "CommitTrans without an open transaction");
    // Level 1 commits everything; at level 3 it releases qz_level_3 and the level drops to 2. The
    // level drops only after the call returns.
    session.ExecKept(transactionLevel_ == 1 ? std::string("COMMIT")
                                            : "RELEASE qz_level_" + std::to_string(transactionLevel_));
    --transactionLevel_;
}

void Connection::RollbackTrans() {
    SqliteSession& session = Session();
    errors_.clear();
    if (transactionLevel_ == 0) RaiseAdo(errc::IllegalOperation, "RollbackTrans without an open transaction");
    if (transactionLevel_ == 1) {
        session.ExecKept("ROLLBACK");
    } else {
        const std::string name = "qz_level_" + std::to_string(transactionLevel_);
        session.ExecKept("ROLLBACK TO " + name);
        session.ExecKept("RELEASE " + name);
    }
    --transactionLevel_;
}

std::shared_ptr<Recordset> Connection::OpenSchema(SchemaEnum schema,
                                                  const std::vector<qz::ole::Variant>& restrictions) {
    SqliteSession& session = Session();
    errors_.clear();
    std::vector<std::string> r;
    for (const auto& v : restrictions) {
        qz::ole::Variant plain;
        // VariantCopyInd reads through a by-reference VARIANT. Only text restricts; Null and every
        // other type become an empty string, which does not restrict. Positions are kept, so the
        // table name stays third.
        VariantCopyInd(&plain, &v);
        r.push_back(plain.vt == VT_BSTR ? qz::ole::Utf8FromBstr(plain.bstrVal) : std::string());
    }
    return BuildSchemaRowset(session, schema, r);
}

std::shared_ptr<Recordset> Connection::OpenSchema(SchemaEnum schema, const VARIANT* restrictions) {
    std::vector<qz::ole::Variant> items;
    qz::ole::Variant plain;
    // With a null pointer, plain stays empty and no restriction applies.
    if (restrictions) VariantCopyInd(&plain, restrictions);
    if (plain.vt == (VT_ARRAY | VT_VARIANT) && plain.parray && SafeArrayGetDim(plain.parray) == 1) {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(plain.parray, 1, &lo);
        SafeArrayGetUBound(plain.parray, 1, &hi);
        for (LONG i = lo; i <= hi; ++i) {
            qz::ole::Variant item;
            SafeArrayGetElement(plain.parray, &i, &item);
            items.push_back(std::move(item));
        }
    } else if (!(plain.vt == VT_EMPTY || plain.vt == VT_NULL || plain.vt == VT_ERROR)) {
        RaiseAdo(errc::InvalidArgument, "OpenSchema: the restrictions must be an array of values");
    }
    return OpenSchema(schema, items);
}

} // namespace qz::ado
