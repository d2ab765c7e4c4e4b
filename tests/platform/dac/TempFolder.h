#pragma once
// A fresh folder under TMPDIR for one test, removed with everything in it afterwards; and
// TMPDIR set for one test.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace qz::dac::test {

class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qz-dac-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// TMPDIR set to `dir` while it lives, as it was afterwards.
class TempDirSetting {
public:
    explicit TempDirSetting(const std::string& dir) {
        if (const char* was = std::getenv("TMPDIR")) was_ = was;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TempDirSetting() {
        if (was_)
            ::setenv("TMPDIR", was_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TempDirSetting(const TempDirSetting&) = delete;
    TempDirSetting& operator=(const TempDirSetting&) = delete;

private:
    std::optional<std::string> was_;
};

} // namespace qz::dac::test
