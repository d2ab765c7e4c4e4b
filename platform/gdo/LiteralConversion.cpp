/*
 * Exposes the two conversions, value to literal text and back, to late-bound callers as kGdoBase +
 * 0 and + 1, in a table built once.
 */
#include "platform/gdo/LiteralConversion.h"

namespace qz::gdo {

const ole::DispatchTable<LiteralConversion>& LiteralConversion::Dispatch() {
    static const ole::DispatchTable<LiteralConversion> table{
        ole::Method("ValueToLiteral", kGdoBase + 0, &LiteralConversion::raw_ValueToLiteral),
        ole::Method("LiteralToValue", kGdoBase + 1, &LiteralConversion::raw_LiteralToValue)};
    return table;
}

} // namespace qz::gdo
