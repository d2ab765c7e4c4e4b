#include "platform/rtl/FormatSettings.h"

namespace qz::rtl {

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

} // namespace qz::rtl
