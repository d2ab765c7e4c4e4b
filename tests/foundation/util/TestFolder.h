#pragma once
// A fresh folder per test, removed afterwards, with helpers to put files in it.
#include "tests/platform/rtl/SettingsGuard.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_utilities_");
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = std::string(name) + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Writes `bytes` to dir_ + relative, creating the folders on the way.
    std::string Put(const std::string& relative, const std::string& bytes = {}) {
        for (std::size_t p = relative.find('/'); p != std::string::npos; p = relative.find('/', p + 1))
            mkdir((dir_ + relative.substr(0, p)).c_str(), 0700);
        std::ofstream(dir_ + relative, std::ios::binary) << bytes;
        return dir_ + relative;
    }

    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::string dir_;
};
