/*
 * Splits the data server's connect strings into fields with HoleToken. The SQL Server form is
 * split by position. Both Oracle forms go through one reader that differs only in whether the
 * third '@' field is kept.
 */
#include "foundation/util/ConnectString.h"

#include "foundation/util/StringDatei.h"
#include "platform/ole/values/Bstr.h"

namespace qz {

SQLServerConnect ParseSQLServerConnect(std::string_view text) {
    // Each field is looked up again from the start of the text. A text with fewer '@' gives empty
    // trailing fields.
    auto field = [&](int i) { return HoleToken(text, '@', i); };
    return {field(0), field(1), field(2), field(3), field(4), field(5), field(6)};
}

namespace {

OracleConnect ParseOracle(std::string_view text, bool withSchema) {
    OracleConnect c;
    const std::size_t slash = text.find('/');
    // With no '/', substr(0, npos) takes the whole text, so the user and the rest are then the
    // same text.
    c.user = std::string(text.substr(0, slash));
    // The rest counts characters as the back end's strings do (UTF-16 units).
    std::u16string rest = ole::Utf8ToUtf16(slash == std::string_view::npos ? text : text.substr(slash + 1));
    // The cut comes before the split at '@', so a host or schema that lies past the limit comes
    // back shortened or empty.
    if (rest.size() > kOracleRestLength) rest.resize(kOracleRestLength);
    const std::string tail = ole::Utf16ToUtf8(rest);
    c.password = HoleToken(tail, '@', 0);
    c.host = HoleToken(tail, '@', 1);
    if (withSchema) c.schema = HoleToken(tail, '@', 2);
    return c;
}

} // namespace

OracleConnect ParseOracleObjectConnect(std::string_view text) {
    return ParseOracle(text, true);
}

OracleConnect ParseOracleRelationalConnect(std::string_view text) {
    return ParseOracle(text, false);
}

} // namespace qz
