#pragma once
// A test that needs a write refused runs that part as an unprivileged user when it runs as root,
// since root writes into any folder. The user keeps one right of root's: to search folders and
// read files (CAP_DAC_READ_SEARCH), so that the test's files stay within reach where they lie
// below a private TMPDIR only root may enter (`mktemp -d` makes it 0700); every write is refused
// it as to any other user.
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qz::test {

// The words that run a program as that user (before the program's own), for a test running as
// root; none otherwise.
inline std::vector<std::string> AsUnprivilegedUser() {
    if (::geteuid() != 0) return {};
    return {"setpriv",
            "--reuid=nobody",
            "--regid=nogroup",
            "--clear-groups",
            "--inh-caps=+dac_read_search",
            "--ambient-caps=+dac_read_search"};
}

// Makes this process (a child forked for the purpose) that user when it is root; false when it
// cannot.
inline bool BecomeUnprivilegedUser() {
    if (::geteuid() != 0) return true;
    if (::prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setgid(65534) != 0 || ::setuid(65534) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    data[0].permitted = data[0].effective = 1u << CAP_DAC_READ_SEARCH;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace qz::test
