/*
 * Formats in fixed notation with precision 15 and the given decimals, using the runtime's float
 * formatter.
 */
#include "commands/support/FormNumber.h"

#include "platform/rtl/Numbers.h"

namespace qz {

std::string FormNumber(double value, int decimals) {
    return rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 15, decimals);
}

} // namespace qz
