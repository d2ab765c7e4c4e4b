#include "platform/ole/values/Bstr.h"

#include "platform/ole/values/BstrMemory.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

// Layout: [uint32 home][uint32 byte length][UTF-16 code units][uint16 0]; the BSTR points at
// the code units. The home word says where the memory came from (BstrMemory.h).
using qz::ole::detail::kBstrHome;
constexpr std::size_t kPrefix = sizeof(uint32_t);

// Room for a string of `bytes` bytes of text, its terminator rounded up to a whole code
// unit so an odd byte length stays terminated; 0 when no length prefix can hold it.
std::size_t PieceBytes(std::size_t bytes) {
    if (bytes > std::numeric_limits<uint32_t>::max() - kBstrHome - 4) return 0;
    return kBstrHome + bytes + 2 + (bytes & 1);
}

BSTR AllocBytes(const void* data, std::size_t bytes) {
    const std::size_t size = PieceBytes(bytes);
    unsigned char* raw = size ? qz::ole::detail::AllocBstrPiece(size) : nullptr;
    if (!raw) return nullptr;
    unsigned char* text = raw + kBstrHome;
    const uint32_t len = static_cast<uint32_t>(bytes);
    std::memcpy(text - kPrefix, &len, kPrefix);
    if (data)
        std::memcpy(text, data, bytes);
    else
        std::memset(text, 0, bytes);
    std::memset(text + bytes, 0, 2 + (bytes & 1));
    return reinterpret_cast<BSTR>(text);
}

unsigned char* Base(BSTR b) {
    return reinterpret_cast<unsigned char*>(b) - kBstrHome;
}

} // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    std::size_t n = 0;
    while (psz[n]) ++n;
    return AllocBytes(psz, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
    return AllocBytes(pch, std::size_t(cch) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* psz, UINT len) {
    return AllocBytes(psz, len);
}

int SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) return 0;
    BSTR n = SysAllocString(psz);
    if (psz && !n) return 0;
    SysFreeString(*pbstr);
    *pbstr = n;
    return 1;
}

int SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch) {
    if (!pbstr) return 0;
    BSTR n = SysAllocStringLen(psz, cch);
    if (!n) return 0;
    SysFreeString(*pbstr);
    *pbstr = n;
    return 1;
}

void SysFreeString(BSTR bstr) {
    if (bstr) qz::ole::detail::FreeBstrPiece(Base(bstr));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    uint32_t len;
    std::memcpy(&len, reinterpret_cast<unsigned char*>(bstr) - kPrefix, kPrefix);
    return len;
}

UINT SysStringLen(BSTR bstr) {
    return SysStringByteLen(bstr) / static_cast<UINT>(sizeof(OLECHAR));
}

namespace qz::ole {

namespace {

// Eight ASCII bytes (`word`, read from `p`) as eight code units: on a little-endian machine
// two stores of four units each, the bytes spread apart in the word.
inline void WidenAscii(const unsigned char* p, uint64_t word, char16_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        const auto spread = [](uint64_t half) {
            half = (half | (half << 16)) & 0x0000FFFF0000FFFFull;
            return (half | (half << 8)) & 0x00FF00FF00FF00FFull;
        };
        const uint64_t low = spread(word & 0xFFFFFFFFull), high = spread(word >> 32);
        std::memcpy(out, &low, sizeof low);
        std::memcpy(out + 4, &high, sizeof high);
    } else {
        for (std::size_t k = 0; k < 8; ++k) out[k] = static_cast<char16_t>(p[k]);
    }
}

// UTF-8 into UTF-16 at `out`, which has room for s.size() code units (never fewer are
// needed: each sequence of n bytes gives at most n units); answers the units written.
// A byte that begins no well-formed sequence (a stray continuation byte, a lead byte
// without its continuation, an overlong form, a surrogate, a code point above U+10FFFF)
// gives the lone low surrogate U+DC00 + the byte (U+DC80 to U+DCFF), which well-formed
// UTF-8 never gives, and the next byte is read afresh: Utf16ToUtf8 gives the byte back, so
// a name from a file that is not UTF-8 comes back through a BSTR as the bytes it was. NUL is
// a character like any other.
constexpr char16_t EscapedByte(unsigned char Byte) {
    return static_cast<char16_t>(0xDC00 + Byte);
}

std::size_t DecodeUtf8(std::string_view s, char16_t* out) {
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t size = s.size();
    // The usual short text (a name, a number as text) of 8 to 16 plain ASCII bytes: two words,
    // overlapping where it is shorter than 16.
    if (size >= 8 && size <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, p, sizeof head);
        std::memcpy(&tail, p + size - 8, sizeof tail);
        if (!((head | tail) & 0x8080808080808080ull)) {
            WidenAscii(p, head, out);
            WidenAscii(p + size - 8, tail, out + size - 8);
            return size;
        }
    }
    std::size_t i = 0, n = 0;
    while (i < size) {
        // Plain ASCII eight bytes at a time: the usual text of names and attributes.
        while (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if (word & 0x8080808080808080ull) break;
            WidenAscii(p + i, word, out + n);
            i += 8;
            n += 8;
        }
        if (i >= size) break;
        // Fewer than eight bytes left: when the string's last eight are plain ASCII, they are
        // written whole, the ones before the rest again (each such byte gave one unit, so they
        // land where they stand).
        if (size >= 8 && i + 8 > size) {
            uint64_t word;
            std::memcpy(&word, p + size - 8, sizeof word);
            if (!(word & 0x8080808080808080ull)) {
                WidenAscii(p + size - 8, word, out + n - (i - (size - 8)));
                n += size - i;
                break;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            out[n++] = static_cast<char16_t>(c);
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t need;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            need = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            need = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            need = 3;
        } else {
            out[n++] = EscapedByte(c);
            ++i;
            continue;
        }
        bool ok = i + need < size;
        for (std::size_t k = 1; ok && k <= need; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!ok || cp < kMin[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out[n++] = EscapedByte(c); // one per bad lead byte, then resynchronise
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out[n++] = static_cast<char16_t>(cp);
        }
        i += need + 1;
    }
    return n;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out(s.size(), u'\0');
    out.resize(DecodeUtf8(s, out.data()));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= EscapedByte(0x80) && cp <= EscapedByte(0xFF)) {
            out.push_back(static_cast<char>(cp - 0xDC00)); // a byte DecodeUtf8 did not read as UTF-8
            continue;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // any other lone surrogate
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

BSTR BstrFromUtf8(std::string_view s) {
    // Decoded straight into the string's own memory, made as large as the text could need
    // (a code unit per byte); its length is then what was written, and the room not needed
    // goes back where it can.
    if (s.size() > (std::numeric_limits<uint32_t>::max() - kBstrHome - 4) / sizeof(OLECHAR)) return nullptr;
    const std::size_t room = kBstrHome + (s.size() + 1) * sizeof(OLECHAR);
    unsigned char* raw = qz::ole::detail::AllocBstrPiece(room);
    if (!raw) return nullptr;
    auto* text = reinterpret_cast<OLECHAR*>(raw + kBstrHome);
    const std::size_t units = DecodeUtf8(s, text);
    text[units] = 0;
    const auto bytes = static_cast<uint32_t>(units * sizeof(OLECHAR));
    std::memcpy(raw + kBstrHome - kPrefix, &bytes, kPrefix);
    if (units < s.size()) qz::ole::detail::ShrinkBstrPiece(raw, room, kBstrHome + bytes + sizeof(OLECHAR));
    return text;
}

std::u16string_view BstrView(BSTR b) {
    return b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view();
}

std::string Utf8FromBstr(BSTR b) {
    return Utf16ToUtf8(BstrView(b));
}

} // namespace qz::ole
