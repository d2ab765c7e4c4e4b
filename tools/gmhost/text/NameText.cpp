#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (byte) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The length of the well-formed UTF-8 sequence at name[i] (a byte of 0x80 or more); 0 when
// none begins there.
std::size_t SequenceAt(std::string_view name, std::size_t i) {
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    const auto byte = static_cast<unsigned char>(name[i]);
    std::size_t need = 0;
    char32_t cp = 0;
    if ((byte & 0xE0) == 0xC0) {
        need = 1;
        cp = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
        need = 2;
        cp = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
        need = 3;
        cp = byte & 0x07;
    } else {
        return 0;
    }
    if (i + need >= name.size()) return 0;
    for (std::size_t k = 1; k <= need; ++k) {
        const auto next = static_cast<unsigned char>(name[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < kMin[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return need + 1;
}

} // namespace

std::string ShownName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscaped(out, byte);
        } else if (byte < 0x80) {
            out += name[i];
        } else if (const std::size_t length = SequenceAt(name, i); length == 0) {
            // Not UTF-8 (a name in Latin-1): a terminal of 8-bit characters would read 0x9B as CSI.
            AppendEscaped(out, byte);
        } else if (byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            // A C1 control character in UTF-8 (CSI is U+009B).
            AppendEscaped(out, byte);
            AppendEscaped(out, static_cast<unsigned char>(name[++i]));
        } else {
            out.append(name, i, length);
            i += length - 1;
        }
    }
    return out;
}

} // namespace qz::gmhost
