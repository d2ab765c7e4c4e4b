#pragma once
// The format settings a fuzz input chooses with its first byte: the system's users' own
// and the others the settings know, each with its own separators and date order.
#include "platform/rtl/FormatSettings.h"

#include <cstdint>

namespace qz::fuzz {

inline void ChooseLocale(uint8_t choice) {
    static const char* const kLocales[] = {"de_AT", "en_US", "de_CH", "en_GB"};
    rtl::FormatSettings() = rtl::FormatSettingsForLocale(kLocales[choice % 4]);
}

} // namespace qz::fuzz
