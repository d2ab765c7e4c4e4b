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

bool SameAscii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

// Reads the text entry by entry at the outermost level; what stands inside parentheses
// is counted, never interpreted, so nesting costs no stack.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::vector<std::string> Aliases() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '#') {
                SkipComment();
            } else if (c == '(') {
                Description();
            } else if (c == '=') {
                EndName();
                assigned_ = true;
                ++pos_;
            } else if (c == ',' || Blank(c)) {
                EndName();
                ++pos_;
            } else if (c == ')') {
                Reset(); // stray: whatever came before is no entry
                ++pos_;
            } else if (assigned_) {
                BareValue();
            } else {
                name_ += c;
                ++pos_;
            }
        }
        return std::move(aliases_);
    }

private:
    void SkipComment() {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }
    void EndName() {
        if (!name_.empty()) names_.push_back(std::move(name_));
        name_.clear();
    }
    void Reset() {
        name_.clear();
        names_.clear();
        assigned_ = false;
    }
    // A value without parentheses (IFILE = path): it ends the entry and names nothing.
    void BareValue() {
        while (pos_ < text_.size() && !Blank(text_[pos_]) && text_[pos_] != '#') ++pos_;
        Reset();
    }
    // From "(" to its closing ")", comments skipped; the names before "=" become aliases.
    void Description() {
        EndName();
        std::size_t depth = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '#') {
                SkipComment();
                continue;
            }
            ++pos_;
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                if (assigned_) Emit();
                Reset();
                return;
            }
        }
        Reset(); // the description does not close
    }
    void Emit() {
        for (std::string& n : names_) {
            if (SameAscii(n, "IFILE")) continue;
            if (std::find(aliases_.begin(), aliases_.end(), n) == aliases_.end())
                aliases_.push_back(std::move(n));
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string name_;
    std::vector<std::string> names_;
    bool assigned_ = false;
    std::vector<std::string> aliases_;
};

} // namespace

std::vector<std::string> TnsNamesAliases(std::string_view text) {
    return Reader(text).Aliases();
}

std::vector<std::string> TnsNamesAliasesFromEnvironment() {
    const char* folder = std::getenv("TNS_ADMIN");
    if (folder == nullptr || *folder == '\0') return {};
    std::string path(folder);
    if (path.back() != '/' && path.back() != '\\') path += '/';
    std::ifstream in(path + "tnsnames.ora", std::ios::binary);
    if (!in) return {};
    std::string text(cTnsNamesMaxBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return TnsNamesAliases(text);
}

} // namespace qz
