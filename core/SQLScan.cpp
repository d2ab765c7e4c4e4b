/*
 * Rewrites SQL text by word without touching quoted content. MaskSQL overwrites quoted runs with
 * '\0' in a same-length copy. FindWord searches that copy for a word with no name character on
 * either side. ReplaceWord takes the positions found in the masked copy and splices the unmasked
 * text, which works only because masking never changes the length.
 */
#include "core/SQLScan.h"

namespace qz {

namespace {

bool NameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as name characters, so a word is never found inside a multi-byte
    // UTF-8 name.
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           c == '_' || c == '$' || c == '#';
}

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Callers keep at + word.size() within text; nothing here checks the bounds.
bool SameAt(std::string_view text, std::size_t at, std::string_view word, bool ignoreCase) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char a = text[at + i];
        const char b = word[i];
        if (ignoreCase ? UpperAscii(a) != UpperAscii(b) : a != b) return false;
    }
    return true;
}

} // namespace

std::string MaskSQL(std::string_view sql, SQLMask mask) {
    std::string out(sql);
    std::size_t i = 0;
    while (i < out.size()) {
        const char c = out[i];
        char close = 0;
        if (c == '\'')
            close = '\'';
        else if (mask == SQLMask::LiteralsAndQuoted && c == '"')
            close = '"';
        else if (mask == SQLMask::LiteralsAndQuoted && c == '[')
            close = ']';
        if (!close) {
            ++i;
            continue;
        }
        // A doubled closing character inside the run stands for itself.
        std::size_t j = i + 1;
        // Example: in 'a''b' the quote at 2 is followed by another, so j jumps to 4; the quote at
        // 5 ends the run, and positions 0 to 5 become '\0'.
        while (j < out.size()) {
            if (out[j] == close) {
                if (j + 1 < out.size() && out[j + 1] == close) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        const std::size_t end = j < out.size() ? j + 1 : out.size();
        for (std::size_t k = i; k < end; ++k) out[k] = '\0';
        i = end;
    }
    return out;
}

std::size_t FindWord(std::string_view masked, std::string_view word, std::size_t from, bool ignoreCase) {
    // An empty word is refused; it would match at every position, and ReplaceWord's loop would
    // never advance.
    if (word.empty() || word.size() > masked.size()) return std::string_view::npos;
    for (std::size_t at = from; at + word.size() <= masked.size(); ++at) {
        if (!SameAt(masked, at, word, ignoreCase)) continue;
        // A word that starts or ends with a separator character (" FROM ") bounds itself.
        const bool startFree = at == 0 || !NameChar(masked[at - 1]) || !NameChar(word.front());
        const std::size_t end = at + word.size();
        const bool endFree = end == masked.size() || !NameChar(masked[end]) || !NameChar(word.back());
        if (startFree && endFree) return at;
    }
    return std::string_view::npos;
}

std::string ReplaceWord(std::string_view sql, std::string_view word, std::string_view replacement) {
    const std::string masked = MaskSQL(sql, SQLMask::Literals);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = FindWord(masked, word, 0, false); at != std::string_view::npos;
         at = FindWord(masked, word, at + word.size(), false)) {
        out.append(sql.substr(copied, at - copied));
        out.append(replacement);
        copied = at + word.size();
    }
    out.append(sql.substr(copied));
    return out;
}

} // namespace qz
