#pragma once
// BSTR: UTF-16 text preceded by a 32-bit byte length and followed by a 16-bit zero,
// allocated and freed only by this library.
#include "platform/ole/types/OleTypes.h"

#include <string>
#include <string_view>
#include <utility>

BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
BSTR SysAllocStringByteLen(const char* psz, UINT len);
int SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
int SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

namespace qz::ole {

// UTF-8 <-> UTF-16 with exact round trips, also of bytes that are not UTF-8: each such byte
// becomes the lone surrogate U+DC00 + byte and back again (a lone surrogate of another value
// becomes U+FFFD).
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

BSTR BstrFromUtf8(std::string_view s);
std::string Utf8FromBstr(BSTR b); // a null BSTR is the empty string
std::u16string_view BstrView(BSTR b);

// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8) : b_(BstrFromUtf8(utf8)) {}
    explicit Bstr(std::u16string_view s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
    static Bstr Attach(BSTR b) {
        Bstr r;
        r.b_ = b;
        return r;
    }
    Bstr(const Bstr& o) : b_(o.b_ ? SysAllocStringLen(o.b_, SysStringLen(o.b_)) : nullptr) {}
    Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
    Bstr& operator=(Bstr o) noexcept {
        std::swap(b_, o.b_);
        return *this;
    }
    ~Bstr() { SysFreeString(b_); }

    BSTR get() const { return b_; }
    BSTR* out() {
        SysFreeString(b_);
        b_ = nullptr;
        return &b_;
    } // for [out] arguments
    BSTR Detach() { return std::exchange(b_, nullptr); }
    UINT length() const { return SysStringLen(b_); }
    std::string utf8() const { return Utf8FromBstr(b_); }
    std::u16string_view view() const { return BstrView(b_); }

private:
    BSTR b_ = nullptr;
};

} // namespace qz::ole
