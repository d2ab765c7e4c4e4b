// The server stand-in keeps its servers, databases and schemas as folders and files named
// after them, and finds them again by reading the folders, where anyone may have put files
// of any name. Whatever the names, each is encoded to a file name that holds none of the
// layout's separators and decodes back to itself; a database made is found again by its
// name, in any letter case, in its server's folder; every database listed is found by the
// name listed; and a connect by name reads only what that folder holds, attaching the schema
// files beside the database by the names they decode to.
//
// The input is one step a line: its first byte is the step, the rest a name.
//   S name   the server the following steps work on
//   d name   a database of the server made (CreateDatabase), its file created
//   s name   a schema file beside the last database made
//   f name   a file of that name put into the server's folder by someone else
//   l name   the database of that name looked up (DatabaseFile)
//   a        an account "fuzz" with a password kept in the last database made
//   c name   a connect by name to that database of the server, as the account
#include "platform/rtl/Exception.h"
#include "platform/server/ServerConnection.h"
#include "platform/server/ServerDirectory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qz::server::ServerDirectory;

// A fuzzed script may ask for many files; a few steps suffice to reach the code.
constexpr int kSteps = 24;

std::string g_base;

void Check(bool condition) {
    if (!condition) std::abort();
}

// A name too long for the file system is no file, not an error.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void Touch(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f) std::fclose(f);
}

// The folder a path lies in, as the layout has it.
std::string Parent(const std::string& path) {
    return fs::path(path).parent_path().string();
}

void CheckName(std::string_view name) {
    const std::string encoded = qz::server::EncodeServerName(name);
    Check(qz::server::DecodeServerName(encoded) == name);
    for (char c : encoded) {
        const auto byte = static_cast<unsigned char>(c);
        Check(byte >= 0x20 && byte != 0x7F && std::string_view("/.-\\").find(c) == std::string_view::npos);
    }
}

class Run {
public:
    explicit Run(const std::string& root) : servers_(root), root_(root) {}

    void Step(char step, const std::string& name) {
        CheckName(name);
        switch (step) {
        // A server or database is made under a name (an empty one names nothing to connect to).
        case 'S':
            if (!name.empty()) server_ = name;
            break;
        case 'd':
            if (!name.empty()) MakeDatabase(name);
            break;
        case 's':
            if (!database_.empty()) {
                const std::string file = ServerDirectory::SchemaFile(database_, name);
                Check(Parent(file) == Parent(database_));
                Touch(file);
            }
            break;
        case 'f': PutFile(name); break;
        case 'l': LookUp(name); break;
        case 'a':
            if (!database_.empty()) {
                try {
                    qz::server::ServerConnection admin(database_);
                    admin.Connect();
                    admin.StoreLogin("fuzz", qz::server::ServerAuthentication::Server, "secret");
                } catch (const qz::Exception&) {
                    // a disk that takes no more is no fault of the folders' readers
                }
            }
            break;
        case 'c': ConnectByName(name); break;
        default: break;
        }
    }

    // Every database of every server made is found by the name it is listed under.
    void Finish() {
        for (const std::string& server : made_) {
            std::vector<std::string> names;
            try {
                names = servers_.Databases(server);
            } catch (const qz::Exception&) {
                std::abort(); // a server that was made is not found
            }
            for (const std::string& name : names) LookUp(name, server);
        }
    }

private:
    void MakeDatabase(const std::string& name) {
        std::string file;
        try {
            file = servers_.CreateDatabase(server_, name);
        } catch (const qz::EInOutError&) {
            return; // a name the file system takes for no folder (too long)
        }
        Check(Parent(Parent(file)) == root_ && file.ends_with(".sqlite"));
        Touch(file);
        if (!IsFile(file)) return; // a name too long for the file system
        database_ = file;
        made_.push_back(server_);
        Check(servers_.DatabaseFile(server_, name) == file);
    }

    void PutFile(const std::string& name) {
        if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
            name.find_first_of(std::string("/\0", 2)) != std::string::npos)
            return;
        std::string folder;
        try {
            folder = servers_.ServerFolder(server_);
        } catch (const qz::Exception&) {
            return;
        }
        Touch(folder + "/" + name);
    }

    void LookUp(const std::string& name, const std::string& server) {
        std::string file;
        try {
            file = servers_.DatabaseFile(server, name);
        } catch (const qz::Exception&) {
            return; // no such server or database: refused with the server's message
        }
        Check(IsFile(file) && Parent(file) == servers_.ServerFolder(server) && file.ends_with(".sqlite"));
        for (const std::string& schema : ServerDirectory::Schemas(file))
            Check(IsFile(ServerDirectory::SchemaFile(file, schema)));
    }
    void LookUp(const std::string& name) { LookUp(name, server_); }

    void ConnectByName(const std::string& database) {
        qz::server::ServerLogin login;
        login.server = server_;
        login.database = database;
        login.authentication = qz::server::ServerAuthentication::Server;
        login.user = "fuzz";
        login.password = "secret";
        qz::server::ServerConnection session(login);
        try {
            session.Connect();
        } catch (const qz::Exception&) {
            return; // no such database, no account, or a file SQLite does not take
        }
        Check(!session.ConnectRecords().empty());
        session.Disconnect();
    }

    ServerDirectory servers_;
    std::string root_;
    std::string server_ = "SRV";
    std::string database_;
    std::vector<std::string> made_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/qz_server_directory_fuzz_XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    g_base = dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string root = g_base + "/servers";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directory(root, ec);
    Run run(root);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (int steps = 0; start < text.size() && steps < kSteps; ++steps) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty()) run.Step(line[0], std::string(line.substr(1)));
    }
    run.Finish();
    return 0;
}
