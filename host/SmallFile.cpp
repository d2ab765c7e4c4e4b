#include "host/SmallFile.h"

#include "platform/rtl/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qz::host {

std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError("cannot open " + path + ": " + std::strerror(errno));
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
        // Read in blocks against the limit rather than trusting the size a stat reports:
        // the file may be a pipe or grow while it is read.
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
