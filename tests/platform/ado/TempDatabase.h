#pragma once
// A fresh, empty SQLite file in its own temporary folder, and an open connection to it.
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ole/values/Bstr.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace qz::ado::test {

// A cell's text; empty when it holds no string, so that a wrong type fails the comparison.
inline std::string Text(const ole::Variant& v) {
    return v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : "";
}

class TempDatabase {
public:
    TempDatabase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qz_ado_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        path_ = dir_ + "/warehouse.mdb";
        sqlite3* db = nullptr;
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr); // writes the file header
        sqlite3_close(db);
        connection = Connection::Create();
        connection->Open("Provider=Microsoft.Jet.OLEDB.4.0; Persist Security Info=False; Data Source=" +
                             path_,
                         "Admin", "", 0);
    }
    ~TempDatabase() {
        connection.reset();
        std::filesystem::remove_all(dir_);
    }

    const std::string& Path() const { return path_; }
    const std::string& Dir() const { return dir_; }

    void Exec(const std::string& sql) { connection->Execute(sql, nullptr, adCmdText | adExecuteNoRecords); }

    std::shared_ptr<Recordset> Open(const std::string& sql, CursorTypeEnum cursor = adOpenStatic,
                                    LockTypeEnum lock = adLockOptimistic) {
        auto rs = Recordset::Create();
        rs->Open(sql, connection, cursor, lock, adCmdText);
        return rs;
    }

    std::shared_ptr<Connection> connection;

private:
    std::string dir_;
    std::string path_;
};

} // namespace qz::ado::test
