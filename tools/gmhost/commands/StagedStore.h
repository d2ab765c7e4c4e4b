#pragma once
// A server database built aside and put in place whole, so that a copy that fails midway, or a
// run killed at any point, leaves the server's database either as it was or wholly new. The new
// database is built on a server of its own under the servers' root (a folder made exclusively,
// never found by an exists-test, named after the run's process). Commit gives that folder the
// server's other files too (hard links), then exchanges it with the server's folder in one
// rename (RENAME_EXCHANGE) and removes the old folder, now under the staging name. A staging
// folder whose process is gone is a leftover of a run that died; the next run removes it.
#include "platform/server/ServerDirectory.h"

#include <string>
#include <vector>

namespace qz::gmhost {

class StagedStore {
public:
    // Removes the leftovers of dead runs, then makes the staging server; raises when its
    // folder cannot be made.
    StagedStore(server::ServerDirectory servers, std::string server, std::string database);
    // Removes the staging server's folder with what it holds (after a commit: the old files).
    ~StagedStore();
    StagedStore(const StagedStore&) = delete;
    StagedStore& operator=(const StagedStore&) = delete;

    // The name of the server to build the new database on.
    const std::string& StagingServer() const { return staging_; }

    // Puts the staged database in place of the server's (the staging folder becomes the
    // server's when it has none). Every connection to either must be closed. A failure leaves
    // the server's folder as it was and the error says so.
    void Commit();
    bool Committed() const { return committed_; }

    // Removes every staging folder under Root whose process is no longer running.
    static void RemoveLeftovers(const std::string& root);

private:
    server::ServerDirectory servers_;
    std::string server_, database_;
    std::string staging_, stagingFolder_;
    bool committed_ = false;
};

} // namespace qz::gmhost
