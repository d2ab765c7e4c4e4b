/*
 * Tests the value layer: BSTR allocation and its length prefix, a UTF-8 and UTF-16 conversion that
 * keeps bytes which are not UTF-8, SAFEARRAY creation, redimensioning, locking and indexing, deep
 * Variant copies, DECIMAL storage and GUID text. The UTF-8 cases run as a parameterised suite, and
 * each case's utf16 field is the expected decoding. The SafeArray tests build cells in place with
 * placement new, then check them after Redim, destroy and re-create. The cells of a freshly
 * created array must read as VT_EMPTY and as zero bytes.
 */
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>

using qz::ole::Bstr;
using qz::ole::Variant;

TEST(Bstr, KeepsLengthPrefixAndEmbeddedZeros) {
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    // The length prefix sits in the four bytes just before the pointer and counts bytes, not
    // units: 3 units give 6.
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(b[3], 0); // terminated
    SysFreeString(b);
    // A null BSTR reads as length zero rather than failing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

// A byte that is not read as UTF-8, as the conversion keeps it: the lone surrogate U+DC00 + byte.
std::u16string Esc(std::initializer_list<unsigned char> bytes) {
    std::u16string units;
    // Each byte b becomes the unit 0xDC00 + b, so 0xC3 gives U+DCC3, an unpaired low surrogate.
    for (const unsigned char b : bytes) units.push_back(static_cast<char16_t>(0xDC00 + b));
    return units;
}

// Every text round-trips, also one that is not UTF-8 (a name a file holds in Latin-1): each
// byte that begins no well-formed sequence is kept as its own unit and comes back as itself;
// a lone surrogate that stands for no byte becomes U+FFFD.
TEST(Bstr, Utf8RoundTripsAlsoBytesThatAreNotUtf8) {
    // Every case is checked both through Bstr and through the bare conversion functions, so both
    // paths must agree on escaping. The cases are valid text, Latin-1 bytes, a truncated sequence,
    // an overlong form, an encoded surrogate, and a valid four-byte character followed by a byte
    // that begins nothing.
    for (const std::string& text : {std::string("Grundstück ÄÖÜß € 𝄞"),
                                    std::string("Stra\xDF"
                                                "e caf\xE9"),
                                    std::string("a\xC3"), std::string("\xC0\x80"),
                                    std::string("\xED\xA0\x80x"), std::string("\xF0\x9F\x92\x80\xFF")}) {
        EXPECT_EQ(Bstr(text).utf8(), text);
        EXPECT_EQ(qz::ole::Utf16ToUtf8(qz::ole::Utf8ToUtf16(text)), text);
    }
    EXPECT_EQ(qz::ole::Utf8ToUtf16("a\xC3"), u"a" + Esc({0xC3}));                     // truncated sequence
    EXPECT_EQ(qz::ole::Utf8ToUtf16("\xC0\x80"), Esc({0xC0, 0x80}));                   // overlong form
    EXPECT_EQ(qz::ole::Utf8ToUtf16("\xED\xA0\x80x"), Esc({0xED, 0xA0, 0x80}) + u"x"); // encoded surrogate
    // A surrogate pair whose low half lies among the escapes is the character it pairs to.
    EXPECT_EQ(qz::ole::Utf16ToUtf8(u"\U0001F480"), "\xF0\x9F\x92\x80");
    // U+1F480 is the pair D83D DC80; DC80 lies in the escape range, yet it comes back as the
    // character. Here 0xD800 has no low half after it. 0xDC10 would stand for byte 0x10, which is
    // ASCII and so never escaped. Both therefore become U+FFFD (EF BF BD).
    EXPECT_EQ(qz::ole::Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC10)}),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

// UTF-8 into a BSTR, decoded in one pass into the string's own buffer: every case gives the
// same code units as Utf8ToUtf16, the length prefix counts exactly those units and a zero
// follows them. Cases with ASCII around them cross the eight-byte runs read at once.
struct Utf8Case {
    // Besides PrintTo, the name is used as the parameter suffix, so it must be unique and consist
    // only of letters, digits and underscores.
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Lets gtest print a failing case by its name instead of dumping its raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8ToBstrTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToBstrTest, GivesTheCodeUnitsWithTheirLength) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(qz::ole::Utf8ToUtf16(c.utf8), c.utf16);
    BSTR b = qz::ole::BstrFromUtf8(c.utf8);
    ASSERT_NE(b, nullptr) << "an empty text is an empty string, not a null one";
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), c.utf16);
    // The byte length must be exactly twice the decoded unit count. A buffer sized for the UTF-8
    // bytes must not leak into the prefix.
    EXPECT_EQ(SysStringByteLen(b), c.utf16.size() * 2);
    EXPECT_EQ(b[c.utf16.size()], 0) << "terminated after its last unit";
    SysFreeString(b);
    // The same text entering through Variant::FromString must give a VT_BSTR holding the same
    // units.
    const Variant v = Variant::FromString(c.utf8);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)), c.utf16);
}

// The lengths sit around 8 and 16 so that multi-byte sequences straddle the run boundaries. In
// UmlautInsideABlock the lead byte is at index 7, so the sequence spans bytes 7 and 8. EightAscii
// is exactly one run, and NineAscii is one run plus a single tail byte.
const Utf8Case kUtf8Cases[] = {
    {"Empty", "", u""},
    {"Ascii", "Grundstueck 17", u"Grundstueck 17"},
    {"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"AsciiBlockThenUmlaut", "12345678\xC3\xA4", u"12345678\u00E4"},
    {"UmlautInsideABlock",
     "1234567\xC3\xA4"
     "89",
     u"1234567\u00E489"},
    {"SixteenAsciiThenEuro", "abcdefghijklmnop\xE2\x82\xAC", u"abcdefghijklmnop\u20AC"},
    {"EightAscii", "Parcel 1", u"Parcel 1"},
    {"NineAscii", "Parcel 12", u"Parcel 12"},
    {"SixteenAscii", "abcdefghijklmnop", u"abcdefghijklmnop"},
    {"SixteenWithAnUmlautAtTheEnd", "abcdefghijklmn\xC3\xA4", u"abcdefghijklmn\u00E4"},
    {"UmlautThenNineAscii",
     "\xC3\xA4"
     "123456789",
     u"\u00E4"
     "123456789"},
    {"UmlautWithinTheLastEight",
     "\xC3\xA4"
     "1234567",
     u"\u00E4"
     "1234567"},
    {"EuroEndingAfterSevenAscii", "Parcel \xE2\x82\xAC", u"Parcel \u20AC"},
    {"NulWithinTheLastEight",
     std::string("Parcel\0"
                 "12",
                 9),
     std::u16string(u"Parcel\0"
                    "12",
                    9)},
    {"TwoByteBounds", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
    {"ThreeByteBounds", "\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},
    {"FourByteBoundsAsSurrogatePairs", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80", Esc({0xF4, 0x90, 0x80, 0x80})},
    {"EncodedSurrogate", "\xED\xA0\x80x", Esc({0xED, 0xA0, 0x80}) + u"x"},
    {"EncodedLowSurrogate", "\xED\xBF\xBF", Esc({0xED, 0xBF, 0xBF})},
    {"OverlongSlash", "\xC0\xAF", Esc({0xC0, 0xAF})},
    {"OverlongThreeByteNul", "\xE0\x80\x80", Esc({0xE0, 0x80, 0x80})},
    {"StrayContinuation",
     "a\x80"
     "b",
     u"a" + Esc({0x80}) + u"b"},
    {"LeadWithoutContinuation",
     "\xC3"
     "A",
     Esc({0xC3}) + u"A"},
    {"TruncatedAtTheEnd", "abc\xE2\x82", u"abc" + Esc({0xE2, 0x82})},
    {"TruncatedFourByte", "\xF0\x9D\x84", Esc({0xF0, 0x9D, 0x84})},
    {"BytesThatBeginNothing", "\xF8\xFF\xFE", Esc({0xF8, 0xFF, 0xFE})},
    {"MixedTextAfterABadByte",
     "\xFFGrundst\xC3\xBC"
     "ck",
     Esc({0xFF}) + u"Grundst\u00FCck"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToBstrTest, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST(SafeArray, ByteVectorRedimKeepsDataAndLocksBlockDestroy) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 4);
    ASSERT_NE(psa, nullptr);
    std::memcpy(psa->pvData, "abcd", 4);
    // The bound is {element count, lower bound}: 8 elements from 0, so the upper bound reads 7 and
    // the four added bytes come back zeroed.
    SAFEARRAYBOUND nb{8, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &nb), S_OK);
    EXPECT_EQ(std::memcmp(psa->pvData, "abcd\0\0\0\0", 8), 0);
    LONG lb = -1, ub = -1;
    SafeArrayGetLBound(psa, 1, &lb);
    SafeArrayGetUBound(psa, 1, &ub);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(ub, 7);
    void* data;
    // While the data is accessed the array is locked. Destroy and Redim refuse with
    // DISP_E_ARRAYISLOCKED until SafeArrayUnaccessData.
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayRedim(psa, &nb), DISP_E_ARRAYISLOCKED);
    SafeArrayUnaccessData(psa);
    VARTYPE vt;
    SafeArrayGetVartype(psa, &vt);
    EXPECT_EQ(vt, VT_UI1);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

// Where an array keeps its cells depends on their size (beside its descriptor, apart, or in
// pages of their own); redimensioning keeps the cells, whether it shrinks (the cells cut off
// freed) or grows across those sizes. Every 97th cell holds a text.
TEST(SafeArray, VariantVectorRedimKeepsCellsAcrossSizes) {
    struct Case {
        const char* name;
        ULONG first, then;
    };
    for (const Case c :
         {Case{"small shrinks", 4, 2}, Case{"small grows", 4, 6}, Case{"small grows apart", 4, 20000},
          Case{"small grows mapped", 4, 300000}, Case{"apart shrinks small", 20000, 3},
          Case{"apart grows mapped", 20000, 400000}, Case{"mapped grows", 300000, 700000},
          Case{"mapped shrinks", 700000, 300000}, Case{"mapped shrinks small", 300000, 5}}) {
        SCOPED_TRACE(c.name);
        SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, c.first);
        ASSERT_NE(psa, nullptr);
        auto text = [](ULONG i) { return i % 97 == 0 ? "cell " + std::to_string(i) : std::string(); };
        auto* cells = static_cast<VARIANT*>(psa->pvData);
        // Placement new constructs into a cell that is assumed empty. The other cells stay as
        // created and must read as VT_EMPTY.
        for (ULONG i = 0; i < c.first; i += 97) new (&cells[i]) Variant(Variant::FromString(text(i)));
        const SAFEARRAYBOUND nb{c.then, 0};
        ASSERT_EQ(SafeArrayRedim(psa, &nb), S_OK);
        // Redim may move the cells, so pvData is read again.
        cells = static_cast<VARIANT*>(psa->pvData);
        for (ULONG i = 0; i < c.then; ++i) {
            // A cell is filled only if it existed before and its index is a multiple of 97.
            // Shrinking 20000 to 3 keeps only cell 0.
            const bool filled = i < c.first && i % 97 == 0;
            ASSERT_EQ(cells[i].vt, filled ? VT_BSTR : VT_EMPTY) << i;
            if (filled) {
                ASSERT_EQ(qz::ole::Utf8FromBstr(cells[i].bstrVal), text(i));
            }
        }
        EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    }
}

// The pages of a large array of Variants are kept for the next large one when it is destroyed:
// whatever the cells held, a new array (of the same size, smaller, larger) and the rows it
// grows by are empty, and an array of bytes is not disturbed by them.
TEST(SafeArray, LargeArraysMadeAfterOthersStartEmpty) {
    // Every third cell gets a BSTR and the rest a double, so a destroyed array leaves behind both
    // pointers and nonzero bits.
    const auto fill = [](SAFEARRAY* psa, ULONG cells) {
        auto* v = static_cast<VARIANT*>(psa->pvData);
        for (ULONG i = 0; i < cells; ++i)
            new (&v[i]) Variant(i % 3 == 0 ? Variant::FromString("cell " + std::to_string(i))
                                           : Variant::FromR8(i + 0.5));
    };
    const auto allZero = [](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        return std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; });
    };
    struct Case {
        const char* name;
        ULONG first, then, grown;
    };
    for (const Case c : {Case{"same size", 400000, 400000, 500000}, Case{"smaller", 400000, 250000, 260000},
                         Case{"larger", 250000, 900000, 1000000}}) {
        SCOPED_TRACE(c.name);
        SAFEARRAY* old = SafeArrayCreateVector(VT_VARIANT, 0, c.first);
        ASSERT_NE(old, nullptr);
        fill(old, c.first);
        ASSERT_EQ(SafeArrayDestroy(old), S_OK);
        SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 8 * 1024 * 1024);
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes->pvData, 0xAB, 8 * 1024 * 1024);
        SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, c.then);
        ASSERT_NE(psa, nullptr);
        EXPECT_TRUE(allZero(psa->pvData, std::size_t(c.then) * sizeof(VARIANT)));
        fill(psa, c.then);
        const SAFEARRAYBOUND grown{c.grown, 0};
        ASSERT_EQ(SafeArrayRedim(psa, &grown), S_OK);
        auto* cells = static_cast<VARIANT*>(psa->pvData);
        // c.then - c.then % 3 - 3 is a multiple of three below c.then, hence a string cell. For
        // 250000, 250000 % 3 is 1, giving 249996.
        EXPECT_EQ(qz::ole::Utf8FromBstr(cells[c.then - c.then % 3 - 3].bstrVal),
                  "cell " + std::to_string(c.then - c.then % 3 - 3));
        EXPECT_TRUE(allZero(cells + c.then, std::size_t(c.grown - c.then) * sizeof(VARIANT)));
        EXPECT_EQ(static_cast<unsigned char*>(bytes->pvData)[8 * 1024 * 1024 - 1], 0xAB);
        EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
        EXPECT_EQ(SafeArrayDestroy(bytes), S_OK);
    }
}

TEST(SafeArray, TwoDimensionalVariantsLeftmostIndexVariesFastest) {
    SAFEARRAYBOUND b[2] = {{3, 0}, {2, 1}}; // 3 columns (0..2) by 2 rows (1..2)
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, b);
    ASSERT_NE(psa, nullptr);
    Variant v = Variant::FromString("x");
    // Column 1, row 2. Row 2 lies one past its lower bound 1, so the flat index is 1 + 3 * 1 = 4.
    LONG idx[2] = {1, 2};
    ASSERT_EQ(SafeArrayPutElement(psa, idx, &v), S_OK);
    auto* cells = static_cast<VARIANT*>(psa->pvData);
    EXPECT_EQ(cells[1 + 3 * 1].vt, VT_BSTR);
    // Column 3 lies past the column range 0..2, so the lookup fails with DISP_E_BADINDEX.
    LONG bad[2] = {3, 1};
    Variant out;
    EXPECT_EQ(SafeArrayGetElement(psa, bad, &out), DISP_E_BADINDEX);
    VARIANT got;
    ASSERT_EQ(SafeArrayGetElement(psa, idx, &got), S_OK);
    EXPECT_EQ(qz::ole::Utf8FromBstr(got.bstrVal), "x");
    // got is a plain VARIANT that received a copy of the string, so it has to be cleared by hand.
    VariantClear(&got);
    LONG ub;
    SafeArrayGetUBound(psa, 2, &ub);
    EXPECT_EQ(ub, 2);
    SafeArrayDestroy(psa);
}

TEST(Variant, CopyIsDeepAndCopyIndFollowsReferences) {
    Variant bytes = Variant::FromBytes("\x01\x02\x03", 3);
    Variant copy = bytes;
    // A deep copy gets its own SAFEARRAY, not the source's pointer.
    ASSERT_NE(copy.parray, bytes.parray);
    std::string out;
    ASSERT_TRUE(qz::ole::VariantToBytes(copy, out));
    EXPECT_EQ(out, std::string("\x01\x02\x03", 3));

    LONG target = 42;
    VARIANT ref;
    VariantInit(&ref);
    // With VT_BYREF the value lives at plVal. VariantCopyInd copies the pointed-to 42 and drops
    // the reference flag.
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &target;
    Variant deref;
    ASSERT_EQ(VariantCopyInd(&deref, &ref), S_OK);
    EXPECT_EQ(deref.vt, VT_I4);
    EXPECT_EQ(deref.lVal, 42);
}

TEST(Variant, DecimalOverlaysTheWholeValue) {
    DECIMAL d{};
    d.scale = 2;
    d.sign = DECIMAL_NEG;
    d.Lo64 = 12345;
    Variant v;
    VariantSetDecimal(v, d);
    EXPECT_EQ(v.vt, VT_DECIMAL);
    const DECIMAL back = VariantGetDecimal(v);
    EXPECT_EQ(back.scale, 2);
    EXPECT_EQ(back.sign, DECIMAL_NEG);
    EXPECT_EQ(back.Lo64, 12345u);
}

TEST(Guid, TextRoundTripInRegistryForm) {
    constexpr GUID g = MakeGuid("{5148afb9-f910-48e3-a142-5c259290fde2}");
    // Output is upper-case hex inside braces.
    EXPECT_EQ(qz::ole::GuidToString(g), "{5148AFB9-F910-48E3-A142-5C259290FDE2}");
    GUID parsed;
    // The parser also accepts the form without braces.
    ASSERT_TRUE(qz::ole::GuidFromString("5148AFB9-F910-48E3-A142-5C259290FDE2", parsed));
    EXPECT_EQ(parsed, g);
    // The last group has eleven hex digits instead of twelve, so parsing fails.
    EXPECT_FALSE(qz::ole::GuidFromString("{5148AFB9-F910-48E3-A142-5C259290FDE}", parsed));
}
