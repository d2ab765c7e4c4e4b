#pragma once
// Where the server stand-in keeps its servers: under one root folder, a folder per server
// and in it a SQLite file per database, with a file per schema beside it. The SQL Server
// and Oracle stand-ins and the connection pages all find a server and its databases here,
// so a library loaded into another process reaches the same data as the test that set it up.
//
//   <root>/<server>/<database>.sqlite            the database (the stand-in's own tables)
//   <root>/<server>/<database>.sqlite.<schema>   each schema of it ("dbo", ...)
//
// Every name in a file name is encoded by EncodeServerName, so a name may hold any
// character; names are found again without regard to letter case.
#include <string>
#include <string_view>
#include <vector>

namespace qz::server {

// A name as it stands in a file name: "%", ".", "-", the characters no Windows file name
// may hold (\ / : * ? " < > |) and the control characters become "%" and two upper-case
// hex digits ("SRV\INST" gives "SRV%5CINST"); every other byte, UTF-8 included, stays.
// So the only "." and "-" in a file name are the layout's own, and SQLite's side files
// ("-journal", "-wal") are never taken for a database or schema.
std::string EncodeServerName(std::string_view name);
// The name back from its encoded form ("%" with two hex digits; anything else as it is).
std::string DecodeServerName(std::string_view fileName);

class ServerDirectory {
public:
    // The root from QZ_SERVER_DIR, else $XDG_DATA_HOME/qz/servers, else
    // ~/.local/share/qz/servers.
    ServerDirectory();
    explicit ServerDirectory(std::string root) : root_(std::move(root)) {}

    const std::string& Root() const { return root_; }

    // The folder of a server (matched without regard to letter case; an exact match first).
    // Fails at once, naming the server, when there is none.
    std::string ServerFolder(std::string_view server) const;
    // The file of a database of that server (matched without regard to letter case). Fails
    // with the server's message for a database it does not have.
    std::string DatabaseFile(std::string_view server, std::string_view database) const;
    // The server's databases, sorted by name.
    std::vector<std::string> Databases(std::string_view server) const;
    // The file for a new database, making the server's folder when it is missing; an
    // existing database of that name (in any letter case) keeps its file.
    std::string CreateDatabase(std::string_view server, std::string_view database) const;

    // The file of a schema beside a database file (an existing one that spells the name with
    // other escapes, else the name's encoding), and the schemas that have one.
    static std::string SchemaFile(std::string_view databaseFile, std::string_view schema);
    static std::vector<std::string> Schemas(std::string_view databaseFile);

private:
    std::string root_;
};

} // namespace qz::server
