#pragma once
// A fresh registry folder per test, named by QZ_REGISTRY_DIR while the test runs; afterwards
// QZ_REGISTRY_DIR is again what it was before (or unset), so a suite run after another in one
// process finds the folder its own set-up named.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::registry::test {

class TempRegistry : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points QZ_REGISTRY_DIR at a new folder holding a copy of the current hives, so the
    // next access parses them from disk as a new process would.
    void ReopenFromCopy();

    std::string HiveFile(const char* hive) const { return dir_ + "/" + hive + ".reg"; }
    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& text);

    std::string dir_;

private:
    std::string MakeTempDir();
    std::vector<std::string> made_;
    std::optional<std::string> before_; // QZ_REGISTRY_DIR at SetUp
};

// Runs `body` in a child process and returns its exit status (0 when it returned true).
int RunInChild(const std::function<bool()>& body);

} // namespace qz::registry::test
