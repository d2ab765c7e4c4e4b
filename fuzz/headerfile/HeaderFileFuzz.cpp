// The image form reads world files that lie beside images from anywhere: any bytes must give
// six numbers and finite corners or one of the system's own errors.
#include "commands/map/insertimage/HeaderDatei.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const qz::THeaderWerte w = qz::LeseHeaderText(text);
        (void)qz::BerechneBildEcken(w, 1 << 20, 1 << 20);
    } catch (const qz::Exception&) {
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t before = pos;
        qz::NaechstesHeaderToken(text, pos);
        if (pos == before) std::abort(); // every token moves on
    }
    return 0;
}
