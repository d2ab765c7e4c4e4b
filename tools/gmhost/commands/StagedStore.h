#pragma once
// A server database built aside and put in place whole, so that a copy that fails midway
// leaves the server's database as it was. The new database is built on a server of its own
// under the servers' root (a folder made exclusively, never found by an exists-test); once
// it is complete, Commit moves its files (the database and its schema files) into the
// server's folder in place of the old database's, which are removed. The files of the
// server's other databases are not touched.
#include "platform/server/ServerDirectory.h"

#include <string>
#include <vector>

namespace qz::gmhost {

class StagedStore {
public:
    // Makes the staging server; raises when its folder cannot be made.
    StagedStore(server::ServerDirectory servers, std::string server, std::string database);
    // Removes the staging server's folder with what it holds, unless the store was committed.
    ~StagedStore();
    StagedStore(const StagedStore&) = delete;
    StagedStore& operator=(const StagedStore&) = delete;

    // The name of the server to build the new database on.
    const std::string& StagingServer() const { return staging_; }

    // Puts the staged database in place of the server's (making the server's folder when it
    // has none). Every connection to either must be closed. On a failure the server's files
    // are put back as they were and the error says so; should that fail too, the error names
    // the folder that holds the old files.
    void Commit();
    bool Committed() const { return committed_; }

private:
    server::ServerDirectory servers_;
    std::string server_, database_;
    std::string staging_, stagingFolder_;
    bool committed_ = false;
};

} // namespace qz::gmhost
