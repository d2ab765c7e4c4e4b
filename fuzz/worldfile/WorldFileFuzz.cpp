// World files sit beside images that come from anywhere: any bytes must either read
// into a matrix or raise one of the system's own errors.
#include "foundation/util/StrukturHeader.h"
#include "platform/rtl/Exception.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/qz-worldfile-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::array<double, 16> m{};
    try {
        qz::LeseWorldFile(path, m);
    } catch (const qz::Exception&) {
    }
    return 0;
}
