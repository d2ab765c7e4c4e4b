/*
 * TEditVant restricts what can be typed according to its Kind, and checks the finished text when
 * focus leaves. KeyPress lets the base edit see the key first, passes control characters through,
 * and sends every other key through Filter, beeping when Filter drops it. DoExit parses non-empty
 * integer, real, date and time text. A parse exception shows a German error message and returns
 * focus to the edit. The decimal, date and time separators are read from the current format
 * settings on every key.
 */
#include "dialogs/EditVant.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/forms/Dialogs.h"

namespace qz {

namespace {

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool IsUpper(char32_t c) {
    return c >= U'A' && c <= U'Z';
}
// Only the 26 ASCII letters: other letters stay as they are (and are then refused).
char32_t UpperAscii(char32_t c) {
    // Subtracts 32 from a lowercase ASCII letter: 'q' (113) becomes 'Q' (81).
    return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
}

// The key after the kind's filter; 0 when the kind does not allow it.
char32_t Filter(TEditKind kind, char32_t c) {
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    // Going through unsigned char keeps a separator byte above 127 in the range 128–255 instead of
    // sign-extending it.
    const auto sep = [](char s) { return static_cast<char32_t>(static_cast<unsigned char>(s)); };
    switch (kind) {
    case TEditKind::edkDefault:
    case TEditKind::edkTableAccess: return c;
    // Signs are allowed at any position; only DoExit's parse rejects "1-2".
    case TEditKind::edkInteger: return IsDigit(c) || c == U'+' || c == U'-' ? c : 0;
    case TEditKind::edkReal:
        return IsDigit(c) || c == U'+' || c == U'-' || c == sep(fs.DecimalSeparator) ? c : 0;
    case TEditKind::edkTableOracle:
        c = UpperAscii(c);
        return IsDigit(c) || IsUpper(c) || c == U'.' || c == U'_' ? c : 0;
    case TEditKind::edkDate:
        // The decimal separator key is turned into the date separator: with ',' as decimal and '.'
        // as date separator, typing ',' yields '.'.
        if (c == sep(fs.DecimalSeparator)) c = sep(fs.DateSeparator);
        return IsDigit(c) || c == sep(fs.DateSeparator) ? c : 0;
    case TEditKind::edkTime:
        if (c == sep(fs.DecimalSeparator)) c = sep(fs.TimeSeparator);
        return IsDigit(c) || c == sep(fs.TimeSeparator) ? c : 0;
    case TEditKind::edkNoEdit: return 0;
    case TEditKind::edkHostOracle:
        // Not upper-cased first, so lowercase letters are refused for this kind.
        return IsDigit(c) || IsUpper(c) || c == U':' || c == U'-' || c == U'.' || c == U'/' || c == U'\\' ||
                       c == U'_'
                   ? c
                   : 0;
    case TEditKind::edkUserOracle:
        c = UpperAscii(c);
        return IsDigit(c) || IsUpper(c) || c == U':' || c == U'\\' || c == U'_' ? c : 0;
    }
    // Reached only for a Kind value outside the listed cases, which keeps the key unchanged.
    return c;
}

} // namespace

void TEditVant::KeyPress(char32_t& key) {
    vcl::TEdit::KeyPress(key);
    // Keys below 32, such as backspace (8) and enter (13), skip the filter, so even edkNoEdit
    // still lets them through.
    if (key < 32) return;
    key = Filter(Kind, key);
    // A key of 0 means the edit drops it.
    if (key == 0) vcl::MessageBeep(0);
}

void TEditVant::DoExit() {
    vcl::TEdit::DoExit();
    // An empty field is accepted for every kind.
    if (Text().empty()) return;
    // The message is chosen before the parse so the catch shows the one matching the kind. Kinds
    // not listed return without any check.
    const char* message = nullptr;
    try {
        switch (Kind) {
        case TEditKind::edkInteger:
            message = "Ungültiger Integer-Wert!";
            // The parsed value is discarded; only whether the parse throws matters.
            rtl::StrToInt(Text());
            break;
        case TEditKind::edkReal:
            message = "Ungültige Zahl!";
            rtl::StrToFloat(Text());
            break;
        case TEditKind::edkDate:
            message = "Ungültiger Datums-Wert!";
            rtl::StrToDate(Text());
            break;
        case TEditKind::edkTime:
            message = "Ungültiger Zeit-Wert!";
            rtl::StrToTime(Text());
            break;
        default: return;
        }
    } catch (const Exception&) {
        vcl::MessageDlgPos(message, vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK}, 0, -1, -1);
        // Focus returns to the edit so the user can correct the value.
        SetFocus();
    }
}

} // namespace qz
