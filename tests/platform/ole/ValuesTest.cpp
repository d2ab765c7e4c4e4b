/*
 * Checks the OLE value helpers at the level of their stored layout. BSTRs keep a byte-length
 * prefix, and UTF-8 text turns into UTF-16 with malformed bytes replaced. SAFEARRAYs resize,
 * report their bounds, refuse changes while locked, and store multi-dimensional cells with the
 * leftmost index varying fastest. Variants copy deeply and follow references, a DECIMAL fills the
 * whole variant, and GUIDs convert to and from registry text.
 */
#include "platform/ole/Bstr.h"
#include "platform/ole/SafeArray.h"
#include "platform/ole/Variant.h"

#include <gtest/gtest.h>

#include <cstring>

using qz::ole::Bstr;
using qz::ole::Variant;

TEST(Bstr, KeepsLengthPrefixAndEmbeddedZeros) {
    const char16_t text[] = {u'a', 0, u'b'};
    // Three UTF-16 units with a zero in the middle; the explicit length keeps the zero from ending
    // the string.
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    uint32_t prefix;
    // The four bytes before the pointer hold the length in bytes, not in characters: 3 units times
    // 2 bytes gives 6.
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(b[3], 0); // terminated
    SysFreeString(b);
    // A null BSTR counts as empty, with length 0.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Bstr, Utf8RoundTripsAndReplacesMalformedBytes) {
    const std::string text = "Grundstück ÄÖÜß € 𝄞";
    EXPECT_EQ(Bstr(text).utf8(), text);
    // A lead byte with no continuation byte becomes one U+FFFD. In the next two cases every byte
    // of the overlong or surrogate form is replaced on its own, and the following 'x' is kept.
    EXPECT_EQ(qz::ole::Utf8ToUtf16("a\xC3"), u"a\uFFFD");                     // truncated sequence
    EXPECT_EQ(qz::ole::Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");             // overlong form
    EXPECT_EQ(qz::ole::Utf8ToUtf16("\xED\xA0\x80x"), u"\uFFFD\uFFFD\uFFFDx"); // encoded surrogate
}

TEST(SafeArray, ByteVectorRedimKeepsDataAndLocksBlockDestroy) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
    ASSERT_NE(psa, nullptr);
    std::memcpy(psa->pvData, "abcd", 4);
    // Eight elements starting at lower bound 0.
    SAFEARRAYBOUND nb{8, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &nb), S_OK);
    // The first four bytes survive the resize and the four new bytes are zero.
    EXPECT_EQ(std::memcmp(psa->pvData, "abcd\0\0\0\0", 8), 0);
    LONG lb = -1, ub = -1;
    SafeArrayGetLBound(psa, 1, &lb);
    SafeArrayGetUBound(psa, 1, &ub);
    EXPECT_EQ(lb, 0);
    // The upper bound is the lower bound plus the count minus 1: 0 + 8 - 1 = 7.
    EXPECT_EQ(ub, 7);
    void* data;
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    // While the data is accessed the array is locked, so destroying or resizing it is refused
    // until SafeArrayUnaccessData.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayRedim(psa, &nb), DISP_E_ARRAYISLOCKED);
    SafeArrayUnaccessData(psa);
    VARTYPE vt;
    SafeArrayGetVartype(psa, &vt);
    EXPECT_EQ(vt, VT_UI1);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, TwoDimensionalVariantsLeftmostIndexVariesFastest) {
    // The first bound is 3 elements from 0, the second is 2 elements from 1.
    SAFEARRAYBOUND b[2] = {{3, 0}, {2, 1}}; // 3 columns (0..2) by 2 rows (1..2)
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, b);
    ASSERT_NE(psa, nullptr);
    Variant v = Variant::FromString("x");
    LONG idx[2] = {1, 2};
    ASSERT_EQ(SafeArrayPutElement(psa, idx, &v), S_OK);
    auto* cells = static_cast<VARIANT*>(psa->pvData);
    // Index {1, 2} lands at (1 - 0) + 3 * (2 - 1) = 4 in the flat cell storage.
    EXPECT_EQ(cells[1 + 3 * 1].vt, VT_BSTR);
    // 3 is past the first dimension's range of 0 to 2.
    LONG bad[2] = {3, 1};
    Variant out;
    EXPECT_EQ(SafeArrayGetElement(psa, bad, &out), DISP_E_BADINDEX);
    VARIANT got;
    ASSERT_EQ(SafeArrayGetElement(psa, idx, &got), S_OK);
    EXPECT_EQ(qz::ole::Utf8FromBstr(got.bstrVal), "x");
    // got holds a copy that the test owns, so it must be cleared to free the string.
    VariantClear(&got);
    LONG ub;
    SafeArrayGetUBound(psa, 2, &ub);
    EXPECT_EQ(ub, 2);
    SafeArrayDestroy(psa);
}

TEST(Variant, CopyIsDeepAndCopyIndFollowsReferences) {
    Variant bytes = Variant::FromBytes("\x01\x02\x03", 3);
    Variant copy = bytes;
    // The copy has its own array, not a second pointer to the same one.
    ASSERT_NE(copy.parray, bytes.parray);
    std::string out;
    ASSERT_TRUE(qz::ole::VariantToBytes(copy, out));
    EXPECT_EQ(out, std::string("\x01\x02\x03", 3));

    LONG target = 42;
    VARIANT ref;
    VariantInit(&ref);
    // A by-reference long that points at target; VariantCopyInd must copy the value 42, not the
    // pointer.
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &target;
    Variant deref;
    ASSERT_EQ(VariantCopyInd(&deref, &ref), S_OK);
    EXPECT_EQ(deref.vt, VT_I4);
    EXPECT_EQ(deref.lVal, 42);
}

TEST(Variant, DecimalOverlaysTheWholeValue) {
    // Zero-initialised first, then set to -123.45: 12345 with scale 2 and the negative sign.
    DECIMAL d{};
    d.scale = 2;
    d.sign = DECIMAL_NEG;
    d.Lo64 = 12345;
    Variant v;
    // In OLE a DECIMAL overlays the whole VARIANT, with its reserved first field in the same place
    // as vt, so vt and every field must come back intact together.
    VariantSetDecimal(v, d);
    EXPECT_EQ(v.vt, VT_DECIMAL);
    const DECIMAL back = VariantGetDecimal(v);
    EXPECT_EQ(back.scale, 2);
    EXPECT_EQ(back.sign, DECIMAL_NEG);
    EXPECT_EQ(back.Lo64, 12345u);
}

TEST(Guid, TextRoundTripInRegistryForm) {
    constexpr GUID g = MakeGuid("{5148afb9-f910-48e3-a142-5c259290fde2}");
    // Printed form has braces and uppercase hex; the parser also takes the form without braces,
    // and a last group one digit short is rejected.
    EXPECT_EQ(qz::ole::GuidToString(g), "{5148AFB9-F910-48E3-A142-5C259290FDE2}");
    GUID parsed;
    ASSERT_TRUE(qz::ole::GuidFromString("5148AFB9-F910-48E3-A142-5C259290FDE2", parsed));
    EXPECT_EQ(parsed, g);
    EXPECT_FALSE(qz::ole::GuidFromString("{5148AFB9-F910-48E3-A142-5C259290FDE}", parsed));
}
