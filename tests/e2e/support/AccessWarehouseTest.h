#pragma once
// A test of the Access data server as a client meets it: the data server registered into the
// test's fresh registry and the small warehouse (tests/fixtures/access) written into a folder
// of the test's own, where the temporary metadata database goes too (TMPDIR, put back after).
#include "tests/e2e/support/HostProcess.h"
#include "tests/fixtures/access/AccessWarehouse.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace qz::test {

class AccessWarehouseTest : public registry::test::TempRegistry {
protected:
    // `prefix` names the test's folder.
    explicit AccessWarehouseTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        TempRegistry::SetUp();
        ASSERT_EQ(RegisterLibraries({QZGDO_LIBRARY}), "");
        std::string name = TempPattern(prefix_);
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder_ = name;
        if (const char* temp = std::getenv("TMPDIR")) oldTemp_ = temp;
        ::setenv("TMPDIR", folder_.c_str(), 1);
        path_ = folder_ + "/kataster.mdb";
        BuildAccessWarehouse(path_);
    }
    void TearDown() override {
        if (oldTemp_)
            ::setenv("TMPDIR", oldTemp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(folder_);
        TempRegistry::TearDown();
    }

    std::string folder_, path_;
    std::optional<std::string> oldTemp_;

private:
    std::string prefix_;
};

} // namespace qz::test
