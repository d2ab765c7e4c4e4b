#pragma once
// The server stand-in in the Oracle role. A host names a server folder of the
// ServerDirectory (the same mapping the SQL Server role uses); its database file
// "ORACLE" plays the instance, and each Oracle user is a schema of it (its own file).
// A session logs in as a user checked against the accounts kept in the file; a host with
// ":" (host:port:SID) asks for Direct mode, recorded with the connect (provider 4).
//
// What the stand-in answers itself, beside SQLite's SQL (see OracleDialect.h and
// OracleCatalog.h for the texts and the catalogue):
//   CREATE SEQUENCE [owner.]name [START WITH n] [INCREMENT BY n] [other options ignored],
//   DROP SEQUENCE [owner.]name (ORA-02289 for one that is not there);
//   CREATE [PUBLIC] SYNONYM [owner.]name FOR [owner.]object, DROP SYNONYM (catalogue only);
//   CREATE INDEX i ON t(c) INDEXTYPE IS MDSYS.SPATIAL_INDEX [PARAMETERS (...)] (the column
//   needs its USER_SDO_GEOM_METADATA row, ORA-13203 otherwise), DROP INDEX i;
//   ALTER TABLE t ADD (c type, ...) all or none; ALTER TABLE t DROP COLUMN c and DROP TABLE t
//   take the spatial indexes on them along;
//   any name over 30 characters is refused (ORA-00972) before the statement runs.
// Unqualified names are the session user's: CREATE TABLE, VIEW and INDEX make them in the
// user's schema, which is searched first. Left out: an Oracle client or network transport
// (this is a thin seam a real client could sit behind), PL/SQL, and Oracle's letter-case
// rules in lookups (SQLite finds a quoted name by any spelling; the catalogue shows it as stored).
#include "platform/server/OracleDialect.h"
#include "platform/server/ServerConnection.h"

#include <functional>

namespace qz::server {

// The database file of an Oracle server folder.
inline constexpr const char* kOracleDatabase = "ORACLE";

struct OracleLogin {
    std::string host; // server folder; "host:port:SID" asks for Direct mode
    std::string user;
    std::string password; // reaches the login check only
};

class OracleConnection : public ServerConnection {
public:
    // A session by host name, checked against the file's accounts at Connect.
    explicit OracleConnection(OracleLogin login);
    // A session to a stand-in file (":memory:" for none) as `user`, without a login check.
    OracleConnection(std::string database, std::string user);

    void Connect() override;
    // The session's user in upper case (Oracle's USER).
    const std::string& User() const { return session_.user; }
    // A host with ":" connects without the Oracle client (recorded as provider 4).
    bool Direct() const { return direct_; }
    static bool IsDirectHost(std::string_view host);

    // Kept in the file: an account, as for the SQL Server role (server authentication).
    void StoreUser(const std::string& name, const std::string& password);

    std::unique_ptr<Cursor> Execute(std::string_view sql, const ParamList& params) override;
    void Prepare(std::string_view sql) override;

protected:
    std::string NativeText(std::string_view sql) const override;
    std::string DefaultSchema() const override { return session_.user; }
    FieldKind MapDeclaredType(std::string_view declared, int& size) const override;

private:
    void Setup();
    std::unique_ptr<Cursor> Run(const std::string& native, const ParamList& params = {});
    void Do(const std::string& native, const ParamList& params = {}); // a statement that changes rows
    std::unique_ptr<Cursor> Done();
    std::unique_ptr<Cursor> OwnStatement(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> SequenceStatement(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> SynonymStatement(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> IndexStatement(std::string_view sql, const ParamList& params);
    std::unique_ptr<Cursor> AlterStatement(std::string_view sql, const ParamList& params);
    // Logs sql and runs work quietly under a savepoint: all of it or, when it fails, none,
    // the failure reported against sql.
    std::unique_ptr<Cursor> AllOrNone(std::string_view sql, const ParamList& params,
                                      const std::function<void()>& work);
    std::unique_ptr<Cursor> DropTableStatement(std::string_view sql, const ParamList& params);
    std::string OwnerOf(const std::vector<std::string>& name) const;
    bool TableHasColumn(const std::string& owner, const std::string& table, const std::string& column);

    OracleSessionInfo session_;
    bool direct_ = false;
};

} // namespace qz::server
