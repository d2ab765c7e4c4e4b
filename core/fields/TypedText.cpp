/*
 * Turns a failed write into a field into a German message naming the field, the text and the
 * number or date form the current format settings expect. Only a text value written into a numeric
 * or date type gets the new wording; every other case keeps the original reason.
 */
#include "core/fields/TypedText.h"

#include "platform/dac/Field.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

namespace qz {

namespace {

// Apostrophe and space are spelled out as words because in quotes they would be unreadable; any
// other separator is quoted, so ',' becomes "','".
std::string Quoted(char Separator) {
    switch (Separator) {
    case '\'': return "Apostroph";
    case ' ': return "Leerzeichen";
    default: return std::string("'") + Separator + "'";
    }
}

} // namespace

std::string TypedTextRefused(const std::string& Name, int32_t Type, const VARIANT& Value,
                             const std::string& Reason) {
    if (Value.vt != VT_BSTR) return Reason;
    const rtl::TFormatSettings& settings = rtl::FormatSettings();
    std::string expected;
    switch (Type) {
    case gdo::GdoType::Byte:
    case gdo::GdoType::Integer:
    case gdo::GdoType::Long:
    case gdo::GdoType::Currency:
    case gdo::GdoType::Single:
    case gdo::GdoType::Double:
        expected = "eine Zahl mit " + Quoted(settings.DecimalSeparator) + " als Dezimaltrennzeichen und " +
                   Quoted(settings.ThousandSeparator) + " zwischen den Tausendern";
        break;
    case gdo::GdoType::Date:
        // The date form appears twice: the short date format alone, then followed by the long time
        // format.
        expected = "ein Datum der Form " + settings.ShortDateFormat + " (mit Uhrzeit " +
                   settings.ShortDateFormat + " " + settings.LongTimeFormat + ")";
        break;
    default: return Reason;
    }
    return "Der Text '" + ole::Utf8FromBstr(Value.bstrVal) + "' ist kein Wert des Feldes " + Name +
           ": erwartet wird " + expected;
}

void SetTypedValue(dac::Field& Column, const VARIANT& Value, const std::string& Name, int32_t Type) {
    try {
        Column.SetValue(Value);
    } catch (const std::exception& e) {
        // Only std::exception is reworded; anything else passes through unchanged.
        throw Exception(TypedTextRefused(Name, Type, Value, e.what()));
    }
}

} // namespace qz
