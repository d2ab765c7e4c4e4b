#pragma once
// A server directory of its own for one test: QZ_SERVER_DIR points at a fresh folder while
// the object lives, and databases are set up through a connection to their file (no login),
// as an administrator would before a client connects by name.
#include "platform/server/ServerConnection.h"
#include "platform/server/ServerDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::test {

class ServerStandIn {
public:
    ServerStandIn() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qz-servers-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        const char* old = std::getenv("QZ_SERVER_DIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("QZ_SERVER_DIR", root_.c_str(), 1);
    }
    ~ServerStandIn() {
        hadOld_ ? setenv("QZ_SERVER_DIR", old_.c_str(), 1) : unsetenv("QZ_SERVER_DIR");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ServerStandIn(const ServerStandIn&) = delete;
    ServerStandIn& operator=(const ServerStandIn&) = delete;

    const std::string& Root() const { return root_; }

    // A new database of `server` with the schemas given (each gets its file), opened for
    // setting it up: its statements are not logged.
    std::unique_ptr<server::ServerConnection>
    CreateDatabase(const std::string& server, const std::string& database,
                   const std::vector<std::string>& schemas = {"dbo"}) {
        auto admin = std::make_unique<server::ServerConnection>(
            server::ServerDirectory().CreateDatabase(server, database));
        for (const std::string& s : schemas) admin->AttachSchema(s);
        admin->Connect();
        admin->SetLogging(false);
        return admin;
    }

private:
    std::string root_;
    std::string old_;
    bool hadOld_ = false;
};

} // namespace qz::test
