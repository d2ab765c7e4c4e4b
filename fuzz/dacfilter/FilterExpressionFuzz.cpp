// Parses arbitrary bytes as a filter text; what parses is evaluated against a row
// holding one value of each kind, in both case modes.
#include "platform/dac/filter/FilterExpression.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qz::ole::Variant;
    static const Variant values[] = {Variant::Null(),           Variant::FromI4(-1),
                                     Variant::FromR8(2.5),      Variant::FromString("ab%c"),
                                     Variant::FromBool(true),   Variant::FromBytes("x", 1),
                                     Variant::FromI8(INT64_MIN)};
    try {
        auto e =
            qz::dac::FilterExpression::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
        auto row = [](std::string_view column) -> const VARIANT* {
            if (column.empty() || column[0] == 'z') return nullptr;
            return &values[static_cast<unsigned char>(column[0]) % std::size(values)];
        };
        e.Matches(row);
        e.Matches(row, qz::dac::FilterOptions{true});
    } catch (const qz::dac::EFilterError&) {
    }
    return 0;
}
