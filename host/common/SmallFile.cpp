#include "host/common/SmallFile.h"

#include "platform/rtl/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::host {

std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    // Non-blocking, so that a pipe of that name cannot hold the caller; only plain files are read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EInOutError("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        throw EInOutError(path + " is no file");
    }
    std::string bytes;
    char block[8192];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            throw EInOutError("cannot read " + path + ": " + std::strerror(err));
        }
        if (n == 0) break;
        // Read against the limit rather than trusting the size fstat reported: the file
        // may grow while it is read.
        if (bytes.size() + std::size_t(n) > maxBytes) {
            close(fd);
            throw EInOutError(path + " is larger than " + std::to_string(maxBytes) + " bytes");
        }
        bytes.append(block, std::size_t(n));
    }
    close(fd);
    return bytes;
}

} // namespace qz::host
