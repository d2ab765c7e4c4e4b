/*
 * Converts `HRESULT` values and Variants into the texts and positions the host's COM members work
 * with, throwing `Exception` whenever a value cannot be read.
 */
#include "host/common/ComOut.h"

#include <cstdint>
#include <cstdio>

namespace qz::host {

std::string HResultHex(HRESULT hr) {
    char buf[16];
    // The cast to `unsigned` makes failure codes print as their bit pattern; for example, an `hr`
    // of -1 prints as 0xFFFFFFFF.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

std::string VariantText(const VARIANT& v) {
    const VARIANT* p = &v;
    // A Variant passed by reference is unwrapped one level, so a ByRef argument is read the same
    // way as a direct one.
    if (p->vt == (VT_VARIANT | VT_BYREF) && p->pvarVal) p = p->pvarVal;
    if (p->vt == VT_EMPTY || p->vt == VT_NULL) return {};
    ole::Variant text;
    const HRESULT hr = VariantChangeType(&text, p, 0, VT_BSTR);
    if (FAILED(hr)) throw Exception("value without a text form");
    return ole::Utf8FromBstr(text.bstrVal);
}

namespace {

int64_t IndexValue(const VARIANT& index) {
    ole::Variant n;
    const VARIANT* p = &index;
    if (p->vt == (VT_VARIANT | VT_BYREF) && p->pvarVal) p = p->pvarVal;
    if (FAILED(VariantChangeType(&n, p, 0, VT_I8))) throw Exception("the index is not a number");
    return n.llVal;
}

} // namespace

std::size_t ItemPosition(const VARIANT& index, std::size_t count) {
    const int64_t i = IndexValue(index);
    // The `i < 1` test runs first, so the unsigned cast only ever sees positive values. With a
    // count of 2, an index of 3 throws "index 3 out of range 1..2", and with a count of 0 every
    // index throws.
    if (i < 1 || static_cast<uint64_t>(i) > count)
        throw Exception("index " + std::to_string(i) + " out of range 1.." + std::to_string(count));
    // Index 1 becomes position 0.
    return static_cast<std::size_t>(i - 1);
}

std::size_t ZeroBasedPosition(const VARIANT& index, std::size_t count) {
    const int64_t i = IndexValue(index);
    // The 0-based form rejects `i == count`: with a count of 2, index 2 throws and index 1 gives
    // position 1.
    if (i < 0 || static_cast<uint64_t>(i) >= count)
        throw Exception("index " + std::to_string(i) + " out of range 0.." + std::to_string(count) +
                        " (excluded)");
    return static_cast<std::size_t>(i);
}

} // namespace qz::host
