/*
 * Builds identifiers for Oracle statements by splitting a name at the dots outside quotes and
 * quoting each part unless it is already a plain or a correctly quoted identifier;
 * OracleOhneSchema undoes the quoting of the last part.
 */
#include "backends/oracle/geometry/OracleNamen.h"

#include "platform/rtl/Exception.h"

#include <vector>

namespace qz {

namespace {

bool IstBuchstabe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IstZiffer(char c) {
    return c >= '0' && c <= '9';
}

// "..." whose inner quotes all come in pairs.
bool IstGequotet(std::string_view Teil) {
    // At least three characters, so "" is not taken as quoted. Each inner quote needs a second one
    // right after it: "a""b" passes, "a"b" does not.
    if (Teil.size() < 3 || Teil.front() != '"' || Teil.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < Teil.size(); ++i) {
        if (Teil[i] != '"') continue;
        // With i + 2 at the end, the partner would be the closing quote, so the quote is unpaired.
        if (i + 2 >= Teil.size() || Teil[i + 1] != '"') return false;
        ++i;
    }
    return true;
}

// The parts of a name split at the dots outside "...".
std::vector<std::string_view> Teile(std::string_view Name) {
    std::vector<std::string_view> teile;
    std::size_t anfang = 0;
    bool inQuotes = false;
    for (std::size_t i = 0; i < Name.size(); ++i) {
        // A doubled quote toggles twice, so state stays right inside "a""b".
        if (Name[i] == '"') inQuotes = !inQuotes;
        if (Name[i] == '.' && !inQuotes) {
            teile.push_back(Name.substr(anfang, i - anfang));
            anfang = i + 1;
        }
    }
    // A trailing dot leaves an empty last part, which OracleNamensteil refuses.
    teile.push_back(Name.substr(anfang));
    return teile;
}

} // namespace

bool IstEinfacherOracleName(std::string_view Teil) {
    if (Teil.empty() || !IstBuchstabe(Teil.front())) return false;
    for (char c : Teil)
        if (!IstBuchstabe(c) && !IstZiffer(c) && c != '_' && c != '$' && c != '#') return false;
    return true;
}

std::string OracleNamensteil(std::string_view Teil) {
    if (Teil.empty() || Teil.find('\0') != std::string_view::npos) throw EConvertError(kOracleNameUngueltig);
    if (IstEinfacherOracleName(Teil) || IstGequotet(Teil)) return std::string(Teil);
    std::string s = "\"";
    for (char c : Teil) {
        // Example: ab"c becomes "ab""c".
        if (c == '"') s += '"';
        s += c;
    }
    return s + '"';
}

std::string OracleTabellenname(std::string_view Name) {
    std::string s;
    for (std::string_view teil : Teile(Name)) {
        if (!s.empty()) s += '.';
        s += OracleNamensteil(teil);
    }
    return s;
}

std::string OracleOhneSchema(std::string_view Name) {
    const std::string_view teil = Teile(Name).back();
    if (!IstGequotet(teil)) return std::string(teil);
    std::string s;
    for (std::size_t i = 1; i + 1 < teil.size(); ++i) {
        s += teil[i];
        // Skips the second quote of each pair: "a""b" gives a"b.
        if (teil[i] == '"') ++i;
    }
    return s;
}

} // namespace qz
