#pragma once
// The function-table entry of a virtual member function, read from its member pointer as
// the Itanium C++ ABI (x86-64) and the ARM C++ ABI (AArch64) encode it. Entries count from
// 0: an interface derived from IDispatch has IUnknown's three, IDispatch's four, then its own
// members from entry 7, the numbering the host and the outside application are called by.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz::test {

template <class M> std::ptrdiff_t VtableEntry(M member) {
    static_assert(sizeof(M) == 2 * sizeof(std::ptrdiff_t), "a member-function pointer of this ABI");
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof words);
#if defined(__aarch64__) || defined(__arm__)
    if ((words[1] & 1) == 0) return -1; // not virtual
    return words[0] / static_cast<std::ptrdiff_t>(sizeof(void*));
#else
    if ((words[0] & 1) == 0) return -1; // not virtual
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
#endif
}

} // namespace qz::test
