#pragma once
// An exact decimal number: ±magnitude / 10^scale. Every integer type, currency and
// DECIMAL fit into it without loss, so conversions between them round only once.
#include "platform/ole/types/OleTypes.h"

#include <string>

namespace qz::ole::detail {

__extension__ using UInt128 = unsigned __int128;
__extension__ using Int128 = __int128;

struct ScaledNumber {
    bool negative = false;
    UInt128 magnitude = 0;
    int scale = 0; // 0 .. kMaxScale while the value is in use; parsing may leave it outside

    static constexpr int kMaxScale = 28;
    static constexpr UInt128 kDecimalLimit = UInt128(1) << 96; // DECIMAL magnitudes lie below

    static ScaledNumber FromInt(int64_t v);
    static ScaledNumber FromUInt(uint64_t v);
    static ScaledNumber FromDecimal(const DECIMAL& d);
    static ScaledNumber FromCurrency(CY cy) {
        ScaledNumber n = FromInt(cy.int64);
        n.scale = 4;
        return n;
    }
    // Fifteen significant digits of a finite double (seven for a float), as Automation
    // takes a binary floating value into a decimal one. False for NaN or infinity.
    static bool FromDouble(double v, int significantDigits, ScaledNumber& out);

    bool IsZero() const { return magnitude == 0; }
    // Lowers the scale to `target`, rounding half to even.
    void RoundToScale(int target);
    // Raises the scale to `target` exactly; false when the magnitude would overflow.
    bool RaiseScale(int target);
    // Drops trailing fractional zeros.
    void Normalize();

    // The value rounded half to even to an integer; false when outside [lo, hi].
    bool ToInteger(Int128 lo, Int128 hi, Int128& out) const;
    double ToDouble() const;
    bool ToDecimal(DECIMAL& out) const;
    bool ToCurrency(CY& out) const;
    // Plain digits with '.' as decimal point, no exponent, trailing fractional zeros dropped.
    std::string ToText() const;
};

UInt128 PowerOfTen(int n); // n in 0..38

} // namespace qz::ole::detail
