// Object values (an SDO geometry kept in a blob column) come back from files: any bytes
// must decode to an object whose encoding decodes and encodes again to the same bytes
// (bytes, not values: a NaN never equals itself), or fail with the system's own error.
#include "platform/dac/values/DbValue.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<qz::dac::ObjectValue> object;
    try {
        object = qz::dac::ObjectValue::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const qz::Exception&) {
        return 0;
    }
    if (!object) return 0;
    const std::string encoded = object->Encode();
    const auto again = qz::dac::ObjectValue::Decode(encoded);
    if (!again || again->Encode() != encoded) std::abort();
    return 0;
}
