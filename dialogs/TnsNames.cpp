/*
 * Reads tnsnames.ora text in one pass. Characters outside parentheses build a name, which "," or a
 * blank ends, and "=" marks that a description may follow. A parenthesised description is skipped
 * by counting its depth; when an "=" came before it, the collected names are published as aliases.
 * A stray ")" or a bare value after "=" drops the pending names. TnsNamesAliasesFromEnvironment
 * reads at most cTnsNamesMaxBytes of $TNS_ADMIN/tnsnames.ora and passes the text to the same
 * reader.
 */
#include "dialogs/TnsNames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace qz {

namespace {

bool Blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Letter case is ignored byte by byte, and strings of different lengths never match.
bool SameAscii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

// Reads the text entry by entry at the outermost level; what stands inside parentheses
// is counted, never interpreted, so nesting costs no stack.
class Reader {
public:
    explicit Reader(std::string_view text) : FText(text) {}

    // FAliases is moved out, so a Reader yields its aliases once. Example "A, B = (X)": "," ends
    // A, the blank ends B, "=" sets FAssigned, and Description emits A and B when the depth
    // returns to 0.
    std::vector<std::string> Aliases() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '#') {
                SkipComment();
            } else if (c == '(') {
                Description();
            } else if (c == '=') {
                // The name is ended before the flag is set, so "A=(" with no blank still keeps A.
                EndName();
                FAssigned = true;
                ++FPos;
            } else if (c == ',' || Blank(c)) {
                EndName();
                ++FPos;
            } else if (c == ')') {
                Reset(); // stray: whatever came before is no entry
                ++FPos;
            } else if (FAssigned) {
                BareValue();
            } else {
                FName += c;
                ++FPos;
            }
        }
        return std::move(FAliases);
    }

private:
    void SkipComment() {
        while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
    }
    // The moved-from string is cleared because its contents after the move are unspecified.
    void EndName() {
        if (!FName.empty()) FNames.push_back(std::move(FName));
        FName.clear();
    }
    void Reset() {
        FName.clear();
        FNames.clear();
        FAssigned = false;
    }
    // A value without parentheses (IFILE = path): it ends the entry and names nothing.
    void BareValue() {
        while (FPos < FText.size() && !Blank(FText[FPos]) && FText[FPos] != '#') ++FPos;
        Reset();
    }
    // From "(" to its closing ")", comments skipped; the names before "=" become aliases.
    void Description() {
        // Names given without "=" are collected here but dropped, because FAssigned is false; "A
        // (X)" lists nothing.
        EndName();
        // The opening "(" is counted by the loop itself; "(A(B))" goes to depth 1, 2, 1, 0 and
        // returns at the last ")".
        std::size_t depth = 0;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            // A ")" inside a comment is never counted, because the comment is skipped before the
            // depth is checked.
            if (c == '#') {
                SkipComment();
                continue;
            }
            ++FPos;
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                if (FAssigned) Emit();
                Reset();
                return;
            }
        }
        Reset(); // the description does not close
    }
    void Emit() {
        for (std::string& n : FNames) {
            // IFILE is skipped in any letter case, but duplicates are found by exact comparison,
            // so "orcl" and "ORCL" are both listed.
            if (SameAscii(n, "IFILE")) continue;
            if (std::find(FAliases.begin(), FAliases.end(), n) == FAliases.end())
                FAliases.push_back(std::move(n));
        }
    }

    // A view only: the text must outlive the Reader, which holds for the temporary in
    // TnsNamesAliases.
    std::string_view FText;
    std::size_t FPos = 0;
    std::string FName;
    std::vector<std::string> FNames;
    bool FAssigned = false;
    std::vector<std::string> FAliases;
};

} // namespace

std::vector<std::string> TnsNamesAliases(std::string_view text) {
    return Reader(text).Aliases();
}

std::vector<std::string> TnsNamesAliasesFromEnvironment() {
    const char* folder = std::getenv("TNS_ADMIN");
    if (folder == nullptr || *folder == '\0') return {};
    std::string path(folder);
    // back() is only reached with a non-empty value, because of the check above; a separator is
    // added only when one is missing.
    if (path.back() != '/' && path.back() != '\\') path += '/';
    std::ifstream in(path + "tnsnames.ora", std::ios::binary);
    if (!in) return {};
    // The buffer is sized to the limit and then shrunk to the bytes actually read, so a longer
    // file is cut at cTnsNamesMaxBytes.
    std::string text(cTnsNamesMaxBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return TnsNamesAliases(text);
}

} // namespace qz
