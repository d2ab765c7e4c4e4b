/*
 * Builds the WHERE text a relational server asks for when it queries a rectangular window. Init
 * keeps the four bounding-rectangle column names of the row and whether its tile grid has tiles;
 * WhereFor joins those names with the window's bounds into an overlap condition. Init must come
 * before WhereFor. Finish clears only the initialised flag, so WhereFor fails until Init runs
 * again. Checks inside each lambda throw Exception, and that failure becomes the method's result.
 */
#include "host/outside/QTComponent.h"

#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace qz::host {

namespace {

constexpr const char* kSource = "QT.cQT";

// A column name as SQL: a plain identifier as it is, any other double-quoted with inner
// quotes doubled, so a name from the store cannot change the condition.
std::string Column(const std::string& name) {
    // A name stays plain only when it starts with a letter and every character is a letter, digit,
    // '_', '$' or '#'. So MER_LLX stays as it is, ll x becomes "ll x", and a"b becomes "a""b".
    bool plain = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0]));
    for (const char c : name)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#');
    if (plain) return name;
    std::string quoted = "\"";
    for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Number(double value) {
    if (!std::isfinite(value)) throw Exception("QT: the window is no finite rectangle");
    char text[64];
    // to_chars with no format gives the shortest text that reads back to the same double, always
    // with '.', whatever the locale: 2.5 gives 2.5 and 1e21 gives 1e+21.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace

HRESULT TQTComponent::Init(LONG, LONG SINDEXTX, LONG SINDEXTY, LONG, BSTR SINDEXFN, BSTR SMERLLXFN,
                           BSTR SMERLLYFN, BSTR SMERURXFN, BSTR SMERURYFN) {
    return ole::ComBoundary(kSource, [&] {
        const std::array<std::string, 5> names{ole::Utf8FromBstr(SINDEXFN), ole::Utf8FromBstr(SMERLLXFN),
                                               ole::Utf8FromBstr(SMERLLYFN), ole::Utf8FromBstr(SMERURXFN),
                                               ole::Utf8FromBstr(SMERURYFN)};
        for (const std::string& name : names)
            if (name.empty()) throw Exception("QT: a column name of the MSGIS row is empty");
        // Entry 0 (the index name column) is checked for emptiness but not kept. mer_ takes the
        // other four in the order lower-left x, lower-left y, upper-right x, upper-right y.
        for (std::size_t i = 0; i < mer_.size(); ++i) mer_[i] = names[i + 1];
        hasTiles_ = SINDEXTX > 0 && SINDEXTY > 0;
        initialised_ = true;
    });
}

HRESULT TQTComponent::Finish() {
    initialised_ = false;
    return S_OK;
}

HRESULT TQTComponent::WhereFor(double RMin, double HMin, double RMax, double HMax, BSTR* Where) {
    if (!Where) return E_POINTER;
    *Where = nullptr;
    // Where is cleared before any check, so a failing call hands back no stale string.
    return ole::ComBoundary(kSource, [&] {
        if (!initialised_) throw Exception("QT: not initialised");
        if (!hasTiles_) throw Exception("QT: the tile index has no tiles");
        // mer_[2] is upper-right x and mer_[0] is lower-left x. For a window from 0 to 10 across,
        // a feature spanning x 5 to 15 passes (15 >= 0 and 5 <= 10), while one spanning 11 to 15
        // fails.
        const std::string text = Column(mer_[2]) + " >= " + Number(RMin) + " AND " + Column(mer_[0]) +
                                 " <= " + Number(RMax) + " AND " + Column(mer_[3]) + " >= " + Number(HMin) +
                                 " AND " + Column(mer_[1]) + " <= " + Number(HMax);
        *Where = ole::BstrFromUtf8(text);
    });
}

} // namespace qz::host
