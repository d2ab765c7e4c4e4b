// The standard output of a program run as a child, into a file, for a bench to compare what
// two tools write before it times them.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::bench {

// Runs argv[0] (a path) with the arguments after it, its standard output into Path (made
// anew); the exit code, -1 for a child a signal ended.
inline int RunChildInto(const std::vector<std::string>& argv, const std::string& path) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot write " + path);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(out, 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "" when the two files hold the same bytes; else where they first differ (line and the two
// lines, cut short).
inline std::string FirstDifference(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return "cannot read " + std::string(!fa ? a : b);
    std::string la, lb;
    for (long line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(fa, la));
        const bool moreB = static_cast<bool>(std::getline(fb, lb));
        if (!moreA && !moreB) break;
        if (moreA != moreB || la != lb)
            return "line " + std::to_string(line) + ": '" + la.substr(0, 200) + "' / '" + lb.substr(0, 200) +
                   "'";
    }
    // getline does not tell a last line with a line break from one without.
    fa.clear();
    fb.clear();
    fa.seekg(0, std::ios::end);
    fb.seekg(0, std::ios::end);
    if (fa.tellg() != fb.tellg()) return "the files differ in length at the end";
    return {};
}

} // namespace qz::bench
