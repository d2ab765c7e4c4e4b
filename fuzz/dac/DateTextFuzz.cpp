// Date texts are read from GeoPackage files written by anyone.
#include "platform/dac/DateText.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double date = 0;
    (void)qz::dac::ParseDateText(std::string_view(reinterpret_cast<const char*>(data), size), date);
    return 0;
}
