#pragma once
// What the Access tests share: a fresh registry for the process, a folder with the
// warehouse fixture, the database opened over it, and the file read back through SQLite.
#include "backends/access/Access.h"
#include "core/settings/ServerSettings.h"
#include "platform/ole/values/Variant.h"
#include "tests/fixtures/access/AccessWarehouse.h"
#include "tests/support/SQLiteTestDb.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace qz::test {

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The message of the error Body raises; empty when it raises none.
inline std::string ErrorOf(const std::function<void()>& Body) {
    try {
        Body();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class AccessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_access_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
        ::setenv("QZ_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
        path_ = dir_ + "/warehouse.mdb";
        BuildAccessWarehouse(path_);
    }
    void TearDown() override {
        db_.Reset();
        ServerSettings() = TServerSettings{};
        std::filesystem::remove_all(dir_);
    }
    TAccess& Open(bool readOnly = false, const std::string& path = {}) {
        db_ = ole::MakeComObject<TAccess>();
        ServerSettings().DoDummyCS = false;
        db_->OpenDatabase(path.empty() ? path_ : path, ole::Variant(), ole::Variant::FromBool(readOnly),
                          ole::Variant(), ole::Variant());
        return *db_;
    }
    // The first column of every row of a query on the file, read by SQLite itself.
    std::vector<std::string> Column(const char* sql) {
        SQLite file(path_, false);
        return file.Column(sql);
    }

    std::string dir_;
    std::string path_;
    ole::ComPtr<TAccess> db_;
};

} // namespace qz::test
