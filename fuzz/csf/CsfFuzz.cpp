// Coordinate-system files come from any folder the settings name: any text must parse
// to values that format and parse back to the same text, or raise the system's own error.
#include "host/geometry/CsfFile.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto values = qz::host::ParseCsf(text, "fuzz");
        const std::string formatted = qz::host::FormatCsf(values);
        if (qz::host::FormatCsf(qz::host::ParseCsf(formatted, "fuzz")) != formatted) std::abort();
    } catch (const qz::Exception&) {
    }
    return 0;
}
