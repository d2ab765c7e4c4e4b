// tnsnames.ora comes from the machine's Oracle client set-up: any text, nested as deep as
// it likes, gives a list of names without failing, and no name holds the syntax around it.
#include "dialogs/TnsNames.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& alias : qz::TnsNamesAliases(text))
        if (alias.empty() || alias.find_first_of("()=,# \t\r\n") != std::string::npos) std::abort();
    return 0;
}
