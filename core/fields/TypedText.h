#pragma once
// What a field says of a text a client wrote into it that is no value of its type under the
// user's format settings (a number typed with the other locale's separators, a date of another
// form): the field, the text and what the settings expect, so that the user can type it again.
// The write is refused as before; only the message is the field's own.
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <string>

namespace qz::dac {
class Field;
}

namespace qz {

// The message of a failed write of Value into the field Name of GDO type Type: for a text
// written into a number or date field, "Der Text '1.2.3.4' ist kein Wert des Feldes area:
// erwartet wird eine Zahl mit ',' als Dezimaltrennzeichen und '.' zwischen den Tausendern";
// for every other failure Reason as it stands.
std::string TypedTextRefused(const std::string& Name, int32_t Type, const VARIANT& Value,
                             const std::string& Reason);

// Writes Value into Column; a failure is thrown again with the message above. Only the value's
// own conversion is worded so: a refusal of the edit itself (read-only, no row) keeps its words.
void SetTypedValue(dac::Field& Column, const VARIANT& Value, const std::string& Name, int32_t Type);

} // namespace qz
