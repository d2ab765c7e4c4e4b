#pragma once
// The stand-in for a database server (the SQL Server and Oracle roles): a SQLite database
// with attached schemas (so "dbo.T" and "OV_System.T" name tables), a log of every
// statement with its parameter values, and scripted answers for what SQLite cannot run
// (catalogue views, @@SPID, sequences, stored procedures with output parameters, spatial
// methods, object-typed values). A statement that is neither scripted nor valid SQLite
// fails with an error naming the statement.
//
// Opened by server and database name (a ServerLogin), it finds its file through the
// ServerDirectory, checks the login against the accounts kept in that file and records
// how it connected there. What must reach a library in another process (accounts, scripted
// answers, procedures created by a client) lives in the database file itself.
#include "platform/dac/sqlite/SQLiteConnection.h"

#include <functional>
#include <map>
#include <optional>

namespace qz::server {

using dac::Cursor;
using dac::DbValue;
using dac::FieldKind;
using dac::Param;
using dac::ParamList;
using dac::SQLiteConnection;

struct ScriptColumn {
    std::string name;
    FieldKind kind = FieldKind::Unknown; // Unknown: from the first row's value
    int size = 0;
};

// What a scripted statement or procedure answers: rows, a count of changed rows, or an error.
struct ScriptedAnswer {
    std::vector<ScriptColumn> columns;
    std::vector<std::vector<DbValue>> rows;
    int64_t rowsAffected = 0;
    std::string error; // when set, running the statement fails with this text
};

enum class ServerAuthentication { Windows, Server };

// The connection options a client chooses (the data server takes them from its settings).
struct ServerOptions {
    bool encrypt = false;
    bool trustServerCertificate = false;
    int provider = 0; // 0 automatic, 1 SQL, 2 Native Client, 3 Compact, 4 Direct, 5 MS OLE DB
    friend bool operator==(const ServerOptions&, const ServerOptions&) = default;
};

// Who connects where. The password reaches the login check and nothing else: it is never
// logged, recorded or put into a message.
struct ServerLogin {
    std::string server;
    std::string database;
    ServerAuthentication authentication = ServerAuthentication::Windows;
    std::string user; // server authentication; Windows authentication logs in as WindowsLogin()
    std::string password;
    ServerOptions options;
};

// What the stand-in recorded of one connect.
struct ServerConnectRecord {
    ServerAuthentication authentication = ServerAuthentication::Windows;
    std::string login;
    std::string database;
    ServerOptions options;
};

using StatementScript = std::function<ScriptedAnswer(const ParamList& params)>;
using ProcedureScript = std::function<ScriptedAnswer(ParamList& params)>; // sets output parameters

class ServerConnection : public SQLiteConnection {
public:
    // `database`: the file that holds the server's tables (":memory:" for none); attached
    // schemas live beside it ("<file>.<schema>") or in memory.
    explicit ServerConnection(std::string database = ":memory:");
    // A connection to a server and database of the ServerDirectory (QZ_SERVER_DIR).
    explicit ServerConnection(ServerLogin login);

    // Connecting by name: the server is found (or the connect fails naming it), the database
    // file opened, the login checked ("Login failed for user 'x'."), the connect recorded,
    // and "dbo" and every schema that has a file attached.
    void Connect() override;
    void SetLogin(ServerLogin login);
    // The login that connected (the process's user for Windows authentication); empty
    // before a connect by name.
    const std::string& LoginName() const { return loginName_; }
    // The login of Windows authentication: the name of the process's user.
    static std::string WindowsLogin();
    // A schema for qualified names; attached at once when connected, else at Connect.
    void AttachSchema(const std::string& name);

    // Statements are matched after white space is collapsed, without regard to letter case.
    void Script(const std::string& statement, ScriptedAnswer answer);
    void Script(const std::string& statement, StatementScript script);
    void ScriptProcedure(const std::string& name, std::vector<Param> declared, ProcedureScript body);
    // Columns declared with `declaredType` hold values of the object type `typeName`.
    void MapObjectType(const std::string& declaredType, const std::string& typeName);
    void ClearScripts(); // the in-process scripts; those kept in the file stay

    // Kept in the database file (the connection must be open), so every process that opens
    // it sees them. Accounts: a server login with its password, or a Windows login.
    void StoreLogin(const std::string& name, ServerAuthentication kind, const std::string& password = {});
    // A statement answered by `answerSql`, a SQLite statement run in its place with the
    // statement's parameters (matched as Script matches). In-process scripts come first.
    void StoreScript(const std::string& statement, const std::string& answerSql);
    // A statement that fails with `message`.
    void StoreScriptError(const std::string& statement, const std::string& message);
    // A procedure kept in the file: its declared parameters (by position, with directions)
    // and SQLite statements run in order, in one unit, with the inputs as parameters named
    // without "@" (":BaseTable" or "@BaseTable" for "@BaseTable"); the first row a statement
    // answers sets the output parameters of its columns' names. A procedure of that name
    // kept before is replaced. In-process procedures (ScriptProcedure) come first.
    void StoreProcedure(const std::string& name, const std::vector<Param>& declared,
                        const std::vector<std::string>& statements);
    // Every connect made by name to this database, oldest first.
    std::vector<ServerConnectRecord> ConnectRecords();
    // The server process id of this connection (SQL Server's @@SPID): 50 + the number of its
    // connect record, so no two connects by name to one database share it; 1 for a
    // connection to the file. Scripts read it, and the login, as qz_spid() and qz_login().
    int64_t SessionId() const { return spid_; }
    // The text of a procedure a client created (CREATE PROCEDURE), empty when there is none.
    std::string ProcedureText(const std::string& name);

    // A server's rows are read whole, as the suite reads them: a statement narrowed to one
    // row would be one the client never sent.
    bool StreamsRows() const override { return false; }
    std::unique_ptr<Cursor> Execute(std::string_view sql, const ParamList& params) override;
    void Prepare(std::string_view sql) override;
    std::vector<Param> DescribeProcedure(std::string_view name) override;
    std::unique_ptr<Cursor> ExecuteProcedure(std::string_view name, ParamList& params) override;
    int64_t RowsAffected() const override;

protected:
    // The stand-in's own statements are none of the client's: not logged while one lives.
    class Quiet {
    public:
        explicit Quiet(ServerConnection& c) : c_(c), was_(c.Logging()) { c_.SetLogging(false); }
        ~Quiet() { c_.SetLogging(was_); }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        ServerConnection& c_;
        bool was_;
    };
    FieldKind MapDeclaredType(std::string_view declared, int& size) const override;
    // The SQLite text a client statement runs as (a dialect adds its own forms first).
    virtual std::string NativeText(std::string_view sql) const;
    // The schema a connect by name always attaches, first.
    virtual std::string DefaultSchema() const { return "dbo"; }
    // A client statement into the statement log; with QZ_SERVER_LOG naming a file, also
    // appended there, ended by a NUL byte, so that a test can read what a library in another
    // process sent.
    void Logged(std::string_view sql, const ParamList& params);
    static void LogToFile(std::string_view sql);

private:
    struct Procedure {
        std::vector<Param> declared;
        ProcedureScript body;
    };
    struct StoredSteps {
        std::vector<Param> declared;
        std::vector<std::string> statements;
    };
    void Attach(const std::string& name);
    std::unique_ptr<Cursor> Answer(ScriptedAnswer answer);
    void ConnectByName();
    void CheckLogin();
    void RecordConnect();
    std::unique_ptr<Cursor> RunInternal(const std::string& sql, const ParamList& params);
    bool HasTable(const std::string& table);
    std::unique_ptr<Cursor> StoredAnswer(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> ProcedureStatement(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> RunServerSql(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> AlterTableStatement(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> IndexStatement(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> DropTableStatement(std::string_view sql, const ParamList& params);
    std::string SpatialIndexOn(const std::string& schema, const std::string& table,
                               const std::string& column);
    bool HasColumn(const std::string& schema, const std::string& table, const std::string& column);
    std::optional<StoredSteps> StoredProcedure(const std::string& key);
    std::unique_ptr<Cursor> RunStoredProcedure(const StoredSteps& procedure, std::string_view name,
                                               ParamList& params);
    void RegisterFunctions();

    std::vector<std::string> schemas_;
    std::map<std::string, StatementScript> statements_; // by normalised, upper-cased text
    std::map<std::string, Procedure> procedures_;       // by upper-cased name
    std::map<std::string, std::string> objectTypes_;    // upper-cased declared type -> type name
    std::optional<int64_t> scriptedRows_;
    std::optional<ServerLogin> login_;
    std::string loginName_;
    bool storedScripts_ = false;
    int64_t spid_ = 1;
};

} // namespace qz::server
