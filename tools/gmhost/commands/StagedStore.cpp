#include "tools/gmhost/commands/StagedStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace qz::gmhost {

namespace {

namespace fs = std::filesystem;

// A new folder under Root for a server named Prefix and a number: made with mkdir, which
// fails for a name that is taken, so two runs never share one. Returns the server's name.
std::string MakeServerFolder(const std::string& root, const std::string& prefix, std::string& folder) {
    std::error_code ec;
    fs::create_directories(root, ec);
    for (unsigned n = 0; n < 1000; ++n) {
        const std::string name = prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(n);
        folder = root + "/" + server::EncodeServerName(name);
        if (::mkdir(folder.c_str(), 0700) == 0) return name;
        if (errno != EEXIST)
            throw std::runtime_error("cannot make the folder '" + folder + "': " + std::strerror(errno));
    }
    throw std::runtime_error("cannot make a new folder under '" + root + "'");
}

// The database's file in a server's folder with its schema files; none when it has no such database.
std::vector<std::string> StoreFiles(const server::ServerDirectory& servers, const std::string& server,
                                    const std::string& database) {
    std::string file;
    try {
        file = servers.DatabaseFile(server, database);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<std::string> files = {file};
    for (const std::string& schema : server::ServerDirectory::Schemas(file))
        files.push_back(server::ServerDirectory::SchemaFile(file, schema));
    return files;
}

std::string NameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// Moves each file into Folder under its own name; the moves made, in order. Raises after
// putting back what it moved when one fails.
std::vector<std::pair<std::string, std::string>> MoveInto(const std::vector<std::string>& files,
                                                          const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> moved;
    for (const std::string& file : files) {
        const std::string to = folder + "/" + NameOf(file);
        if (::rename(file.c_str(), to.c_str()) != 0) {
            const std::string why = "cannot move '" + file + "' to '" + to + "': " + std::strerror(errno);
            for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                ::rename(it->second.c_str(), it->first.c_str());
            throw std::runtime_error(why);
        }
        moved.emplace_back(file, to);
    }
    return moved;
}

// Moves back what MoveInto moved; false when a file stays where it was moved to.
bool MoveBack(const std::vector<std::pair<std::string, std::string>>& moved) {
    bool all = true;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        all = ::rename(it->second.c_str(), it->first.c_str()) == 0 && all;
    return all;
}

} // namespace

StagedStore::StagedStore(server::ServerDirectory servers, std::string server, std::string database)
    : servers_(std::move(servers)), server_(std::move(server)), database_(std::move(database)) {
    staging_ = MakeServerFolder(servers_.Root(), "gmhost_staging", stagingFolder_);
}

StagedStore::~StagedStore() {
    std::error_code ec;
    fs::remove_all(stagingFolder_, ec);
}

void StagedStore::Commit() {
    const std::vector<std::string> staged = StoreFiles(servers_, staging_, database_);
    if (staged.empty()) throw std::runtime_error("the staged store on '" + staging_ + "' has no database");
    std::string folder;
    try {
        folder = servers_.ServerFolder(server_);
    } catch (const std::exception&) {
        folder = servers_.Root() + "/" + server::EncodeServerName(server_);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot make the folder '" + folder + "': " + std::strerror(errno));
    }
    // The old store goes aside first, so that a failure can put it back whole.
    std::string aside;
    MakeServerFolder(servers_.Root(), "gmhost_replaced", aside);
    std::vector<std::pair<std::string, std::string>> old;
    try {
        old = MoveInto(StoreFiles(servers_, server_, database_), aside);
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove(aside, ec);
        throw std::runtime_error(std::string(e.what()) + "; the store on '" + server_ + "' is as it was");
    }
    try {
        MoveInto(staged, folder);
    } catch (const std::exception& e) {
        if (!MoveBack(old))
            throw std::runtime_error(std::string(e.what()) + "; the old store's files are left in '" + aside +
                                     "'");
        std::error_code ec;
        fs::remove(aside, ec);
        throw std::runtime_error(std::string(e.what()) + "; the store on '" + server_ + "' is as it was");
    }
    committed_ = true;
    std::error_code ec;
    fs::remove_all(aside, ec);
}

} // namespace qz::gmhost
