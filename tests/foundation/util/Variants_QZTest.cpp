/*
 * Checks the Variant helpers: sorting VARTYPE codes into ordinal, floating, numeric and string,
 * what counts as empty, following chains of VT_BYREF|VT_VARIANT, turning values into numbers with
 * rounding, overflow and locale, packing integers into small types, and converting between strings
 * and one-dimensional byte SAFEARRAYs.
 */
#include "foundation/util/Variants_QZ.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/Exception.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

using namespace qz;
using qz::ole::Variant;

// VT_UI8, VT_DATE and VT_DECIMAL fall in no group, VT_CY counts as floating, and a by-reference
// VT_I4 is numeric but not ordinal.
TEST(Variants_QZ, TypeTests) {
    const struct {
        VARTYPE vt;
        bool ordinal, floating, numeric, string;
    } cases[] = {
        {VT_I2, true, false, true, false},
        {VT_I4, true, false, true, false},
        {VT_BOOL, true, false, true, false},
        {VT_I1, true, false, true, false},
        {VT_UI1, true, false, true, false},
        {VT_I8, true, false, true, false},
        {VT_UI8, false, false, false, false},
        {VT_R4, false, true, true, false},
        {VT_R8, false, true, true, false},
        {VT_CY, false, true, true, false},
        {VT_DATE, false, false, false, false},
        {VT_DECIMAL, false, false, false, false},
        {VT_BSTR, false, false, false, true},
        {varString, false, false, false, true},
        {0x0102, false, false, false, false}, // the Unicode-string code is not counted
        {VT_BYREF | VT_I4, false, false, true, false},
        {VT_BYREF | VT_BSTR, false, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VarTypeIstOrdinal(c.vt), c.ordinal) << c.vt;
        EXPECT_EQ(VarTypeIstFloat(c.vt), c.floating) << c.vt;
        EXPECT_EQ(VarTypeIstNumerisch(c.vt), c.numeric) << c.vt;
        EXPECT_EQ(VarTypeIstString(c.vt), c.string) << c.vt;
    }
    // Empty, Null and Missing all count as empty; a zero integer does not.
    EXPECT_TRUE(VarIstLeer(Variant()));
    EXPECT_TRUE(VarIstLeer(Variant::Null()));
    EXPECT_TRUE(VarIstLeer(Variant::Missing()));
    EXPECT_FALSE(VarIstLeer(Variant::FromI4(0)));
}

TEST(Variants_QZ, ReferencesAreFollowed) {
    Variant inner = Variant::FromString("x");
    VARIANT ref1{}, ref2{};
    ref1.vt = VT_BYREF | VT_VARIANT;
    ref1.pvarVal = &inner;
    ref2.vt = VT_BYREF | VT_VARIANT;
    ref2.pvarVal = &ref1;
    // HoleVarDaten follows both reference levels to the innermost value, while HoleVarType still
    // reports the outer VT_BYREF|VT_VARIANT.
    EXPECT_EQ(&HoleVarDaten(ref2), static_cast<const VARIANT*>(&inner));
    EXPECT_EQ(HoleVarType(ref2), VT_BYREF | VT_VARIANT);
    // The type checks look at the value at the end of the chain, which is a string here.
    EXPECT_TRUE(VarIstString(ref2));
    EXPECT_FALSE(VarIstNumerisch(ref2));
    LONG n = 3;
    VARIANT byrefInt{};
    byrefInt.vt = VT_BYREF | VT_I4;
    byrefInt.plVal = &n;
    EXPECT_TRUE(VarIstNumerisch(byrefInt));
    // The integer is read through plLVal's pointer, giving n.
    EXPECT_EQ(VarAlsInteger(byrefInt), 3);
}

TEST(Variants_QZ, NumbersOutOfVariants) {
    SettingsGuard guard;
    qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale("de_AT");
    Variant dec;
    DECIMAL d{};
    d.scale = 1;
    d.Lo64 = 25; // 2.5
    VariantSetDecimal(dec, d);
    EXPECT_DOUBLE_EQ(VarAlsDouble(dec), 2.5);
    // Decimal 25 with scale 1 is 2.5, and 2.5 rounds to even, 2.
    EXPECT_EQ(VarAlsInteger(dec), 2); // half to even
    // 3.5 rounds to the even 4, so a half rounds up or down to whichever neighbour is even.
    EXPECT_EQ(VarAlsInteger(Variant::FromR8(3.5)), 4);
    // Under de_AT the comma is the decimal separator, so "1,5" reads as 1.5.
    EXPECT_DOUBLE_EQ(VarAlsDouble(Variant::FromString("1,5")), 1.5);
    // Empty turns into 0, but Null and text that is no number throw.
    EXPECT_DOUBLE_EQ(VarAlsDouble(Variant()), 0.0);
    EXPECT_THROW(VarAlsDouble(Variant::Null()), EVariantError);
    EXPECT_THROW(VarAlsDouble(Variant::FromString("abc")), EVariantError);
    try {
        // 3e9 is above the 32-bit range, and the error carries DISP_E_OVERFLOW.
        VarAlsInteger(Variant::FromR8(3e9));
        FAIL();
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.ErrorCode(), DISP_E_OVERFLOW);
    }
    d.scale = 0;
    d.Lo64 = 3'000'000'000ULL;
    VariantSetDecimal(dec, d);
    // The same limit holds for a DECIMAL of 3,000,000,000.
    EXPECT_THROW(VarAlsInteger(dec), EVariantError);

    const Variant small = IntAlsVarSmallInt(-5);
    EXPECT_EQ(small.vt, VT_I2);
    EXPECT_EQ(small.iVal, -5);
    const Variant byte = IntAlsVarByte(255);
    EXPECT_EQ(byte.vt, VT_UI1);
    EXPECT_EQ(byte.bVal, 255);
    // 40000 is above 32767 and does not fit VT_I2; 256 and -1 are outside the 0..255 of VT_UI1.
    EXPECT_THROW(IntAlsVarSmallInt(40000), EVariantError);
    EXPECT_THROW(IntAlsVarByte(256), EVariantError);
    EXPECT_THROW(IntAlsVarByte(-1), EVariantError);
}

TEST(Variants_QZ, ByteArrays) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    // All 256 byte values, an empty string, and embedded zero bytes, which must not cut the string
    // short.
    for (const std::string& bytes : {all, std::string(), std::string("\0\0x", 3)}) {
        const Variant v = StringAlsVarByteArray(bytes);
        ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
        // Set to values the bound calls must overwrite; the empty string must give lower 0 and
        // upper -1.
        LONG lo = -1, hi = -2;
        SafeArrayGetLBound(v.parray, 1, &lo);
        SafeArrayGetUBound(v.parray, 1, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, LONG(bytes.size()) - 1);
        EXPECT_EQ(VarByteArrayAlsString(v), bytes);
    }
    // Bounds other than 0 keep their byte count.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 5, 3);
    // A vector of 3 elements with lower bound 5; only element 2 is set, and the expected "\0\0z"
    // has zeros in the other two.
    static_cast<char*>(psa->pvData)[2] = 'z';
    VARIANT raw{};
    raw.vt = VT_ARRAY | VT_UI1;
    raw.parray = psa;
    const Variant shifted = Variant::Attach(raw);
    EXPECT_EQ(VarByteArrayAlsString(shifted), std::string("\0\0z", 3));
    // A string and Null are not byte arrays and throw EVariantError.
    EXPECT_THROW(VarByteArrayAlsString(Variant::FromString("abc")), EVariantError);
    EXPECT_THROW(VarByteArrayAlsString(Variant::Null()), EVariantError);
}
