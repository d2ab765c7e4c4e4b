/*
 * Gives each test its own temporary registry folder through QZ_REGISTRY_DIR, saving the earlier
 * setting in SetUp and restoring or unsetting it in TearDown. ReopenFromCopy points the variable
 * at a fresh folder holding copies of the .reg files, so later reads come from disk. RunInChild
 * reports a forked body's result by exit status.
 */
#include "tests/platform/registry/RegistryTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qz::registry::test {

std::string TempRegistry::MakeTempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "qzreg.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. The path is recorded even when it fails.
    if (!::mkdtemp(templ.data())) ADD_FAILURE() << "mkdtemp failed";
    made_.push_back(templ);
    return templ;
}

void TempRegistry::SetUp() {
    if (const char* before = std::getenv("QZ_REGISTRY_DIR"))
        before_ = before;
    else
        before_.reset();
    dir_ = MakeTempDir();
    ::setenv("QZ_REGISTRY_DIR", dir_.c_str(), 1);
}

void TempRegistry::TearDown() {
    if (before_)
        ::setenv("QZ_REGISTRY_DIR", before_->c_str(), 1);
    else
        ::unsetenv("QZ_REGISTRY_DIR");
    // Removes the first folder and every copy made by ReopenFromCopy.
    for (const auto& d : made_) std::filesystem::remove_all(d);
}

void TempRegistry::ReopenFromCopy() {
    std::string copy = MakeTempDir();
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().extension() == ".reg")
            std::filesystem::copy_file(entry.path(), std::filesystem::path(copy) / entry.path().filename());
    dir_ = copy;
    ::setenv("QZ_REGISTRY_DIR", dir_.c_str(), 1);
}

std::string TempRegistry::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void TempRegistry::WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

int RunInChild(const std::function<bool()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 128 marks a child that did not exit normally, for example one killed by a signal, and
    // differs from 0 and 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

} // namespace qz::registry::test
