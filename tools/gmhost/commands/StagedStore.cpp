#include "tools/gmhost/commands/StagedStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace qz::gmhost {

namespace {

namespace fs = std::filesystem;

// The staging folders' names: the prefix, the process id, a number. Older runs put the
// replaced store aside under the second prefix.
constexpr const char* kStagingPrefix = "gmhost_staging_";
constexpr const char* kLeftoverPrefixes[] = {kStagingPrefix, "gmhost_replaced_"};

std::string Errno() {
    return std::strerror(errno);
}

// A new folder under Root for a server named for this process and a number: made with mkdir,
// which fails for a name that is taken, so two runs never share one. Returns the server's name.
std::string MakeServerFolder(const std::string& root, std::string& folder) {
    std::error_code ec;
    fs::create_directories(root, ec);
    for (unsigned n = 0; n < 1000; ++n) {
        const std::string name = kStagingPrefix + std::to_string(::getpid()) + "_" + std::to_string(n);
        folder = root + "/" + server::EncodeServerName(name);
        if (::mkdir(folder.c_str(), 0700) == 0) return name;
        if (errno != EEXIST) throw std::runtime_error("cannot make the folder '" + folder + "': " + Errno());
    }
    throw std::runtime_error("cannot make a new folder under '" + root + "'");
}

// The process id in a staging folder's name; 0 for a name of another kind.
pid_t ProcessOf(const std::string& name) {
    for (const char* prefix : kLeftoverPrefixes) {
        if (!name.starts_with(prefix)) continue;
        const std::string rest = name.substr(std::strlen(prefix));
        const std::size_t cut = rest.find('_');
        if (cut == 0 || cut == std::string::npos || cut > 9) return 0;
        const std::string pid = rest.substr(0, cut), number = rest.substr(cut + 1);
        if (pid.find_first_not_of("0123456789") != std::string::npos || number.empty() ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return static_cast<pid_t>(std::stol(pid));
    }
    return 0;
}

bool Running(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::string NameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// The database's file in a server's folder; empty when it has no such database.
std::string DatabaseFile(const server::ServerDirectory& servers, const std::string& server,
                         const std::string& database) {
    try {
        return servers.DatabaseFile(server, database);
    } catch (const std::exception&) {
        return {};
    }
}

// True for a file of the database named File: the file itself, its schema files and the side
// files SQLite keeps beside each ("-journal", "-wal"): the layout's own "." and "-" follow it.
bool IsStoreFile(const std::string& name, const std::string& file) {
    return !file.empty() && name.starts_with(file) &&
           (name.size() == file.size() || name[file.size()] == '.' || name[file.size()] == '-');
}

// Every entry of a folder: a server's folder holds files only, and anything else is not
// passed over in silence.
std::vector<std::string> EntryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

} // namespace

void StagedStore::RemoveLeftovers(const std::string& root) {
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = ProcessOf(name);
        if (pid <= 0 || pid == ::getpid() || Running(pid)) continue;
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
        if (removeError)
            std::fprintf(stderr, "gmhost: cannot remove the leftover folder '%s': %s\n", it->path().c_str(),
                         removeError.message().c_str());
    }
}

StagedStore::StagedStore(server::ServerDirectory servers, std::string server, std::string database)
    : servers_(std::move(servers)), server_(std::move(server)), database_(std::move(database)) {
    RemoveLeftovers(servers_.Root());
    staging_ = MakeServerFolder(servers_.Root(), stagingFolder_);
}

StagedStore::~StagedStore() {
    std::error_code ec;
    fs::remove_all(stagingFolder_, ec);
}

void StagedStore::Commit() {
    const std::string asWas = "; the store on '" + server_ + "' is as it was";
    const std::string staged = NameOf(DatabaseFile(servers_, staging_, database_));
    if (staged.empty()) throw std::runtime_error("the staged store on '" + staging_ + "' has no database");
    std::string folder;
    try {
        folder = servers_.ServerFolder(server_);
    } catch (const std::exception&) {
        // No folder yet: the staging folder becomes the server's, unless one came meanwhile.
        folder = servers_.Root() + "/" + server::EncodeServerName(server_);
        if (::renameat2(AT_FDCWD, stagingFolder_.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0)
            throw std::runtime_error("cannot move '" + stagingFolder_ + "' to '" + folder + "': " + Errno() +
                                     asWas);
        committed_ = true;
        return;
    }
    const std::string old = NameOf(DatabaseFile(servers_, server_, database_));
    const auto isStore = [&](const std::string& name) {
        return IsStoreFile(name, old) || IsStoreFile(name, staged);
    };
    // The server's other databases stay where they are: the new folder gets them too.
    for (const std::string& name : EntryNames(folder)) {
        if (isStore(name)) continue;
        const std::string from = folder + "/" + name, to = stagingFolder_ + "/" + name;
        if (::link(from.c_str(), to.c_str()) != 0)
            throw std::runtime_error("cannot link '" + from + "' to '" + to + "': " + Errno() + asWas);
    }
    // One step: whenever the run dies, the server's folder is either the old one or the new.
    if (::renameat2(AT_FDCWD, stagingFolder_.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0)
        throw std::runtime_error("cannot exchange '" + stagingFolder_ + "' with '" + folder +
                                 "': " + Errno() + asWas);
    committed_ = true;
    // A database another program made in the server's folder since its files were linked.
    for (const std::string& name : EntryNames(stagingFolder_)) {
        if (isStore(name)) continue;
        const std::string from = stagingFolder_ + "/" + name, to = folder + "/" + name;
        std::error_code ec;
        if (!fs::exists(to, ec)) ::rename(from.c_str(), to.c_str());
    }
    std::error_code ec;
    fs::remove_all(stagingFolder_, ec);
}

} // namespace qz::gmhost
