/*
 * Tests the VARIANT enumerator built over a vector of values: Next copies values out from the
 * current position, Skip moves it forward, Reset returns to the start, and Clone makes a second
 * cursor over the same values.
 */
#include "platform/ole/objects/EnumVariant.h"

#include <gtest/gtest.h>

using namespace qz::ole;

namespace {

// Wraps each number as an I4 and moves the vector into the enumerator.
ComPtr<IEnumVARIANT> Over(std::initializer_list<LONG> values) {
    std::vector<Variant> items;
    for (LONG v : values) items.push_back(Variant::FromI4(v));
    return MakeComObject<VariantEnumerator>(std::move(items));
}

TEST(EnumVariant, NextFillsWhatIsLeftAndAnswersFalseAtTheEnd) {
    ComPtr<IEnumVARIANT> e = Over({1, 2, 3});
    VARIANT one[1];
    ASSERT_EQ(e->Next(1, one, nullptr), S_OK);
    EXPECT_EQ(one[0].lVal, 1);

    VARIANT three[3];
    for (VARIANT& v : three) {
        v.vt = VT_I2;
        v.iVal = 99;
    } // stale contents are overwritten
    ULONG fetched = 77;
    // Only two values remain, so the call answers S_FALSE, fills two and sets the third to empty.
    EXPECT_EQ(e->Next(3, three, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(three[0].lVal, 2);
    EXPECT_EQ(three[1].lVal, 3);
    EXPECT_EQ(three[2].vt, VT_EMPTY);

    EXPECT_EQ(e->Next(1, one, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // Asking for zero succeeds and needs no array.
    EXPECT_EQ(e->Next(0, nullptr, &fetched), S_OK);
    // A request for any element with a null array is refused.
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
}

TEST(EnumVariant, SkipStopsAtTheEndAndResetStartsOver) {
    ComPtr<IEnumVARIANT> e = Over({1, 2, 3});
    EXPECT_EQ(e->Skip(3), S_OK); // exactly to the end is no overrun
    EXPECT_EQ(e->Reset(), S_OK);
    // The largest count runs past the end, so the answer is S_FALSE with the position left at the
    // end.
    EXPECT_EQ(e->Skip(0xFFFFFFFFu), S_FALSE);
    VARIANT v;
    ULONG fetched = 9;
    EXPECT_EQ(e->Next(1, &v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    e->Reset();
    ASSERT_EQ(e->Next(1, &v, nullptr), S_OK);
    EXPECT_EQ(v.lVal, 1);
}

TEST(EnumVariant, CloneContinuesFromTheSamePositionOnItsOwn) {
    ComPtr<IEnumVARIANT> e = Over({1, 2, 3});
    VARIANT v;
    e->Next(1, &v, nullptr);
    ComPtr<IEnumVARIANT> c;
    ASSERT_EQ(e->Clone(c.out()), S_OK);
    ASSERT_EQ(c->Next(1, &v, nullptr), S_OK);
    EXPECT_EQ(v.lVal, 2);
    // Moves the clone to its end.
    ASSERT_EQ(c->Next(1, &v, nullptr), S_OK);
    ASSERT_EQ(e->Next(1, &v, nullptr), S_OK);
    EXPECT_EQ(v.lVal, 2); // the original has not moved
    e.Reset();            // the clone keeps the shared values alive
    ASSERT_EQ(c->Next(1, &v, nullptr), S_FALSE);
    c->Reset();
    ASSERT_EQ(c->Next(1, &v, nullptr), S_OK);
    EXPECT_EQ(v.lVal, 1);
}

TEST(EnumVariant, ValuesAreCopiesTheCallerOwns) {
    std::vector<Variant> items;
    items.push_back(Variant::FromString("Grundstück"));
    ComPtr<IEnumVARIANT> e = MakeComObject<VariantEnumerator>(std::move(items));
    VARIANT a, b;
    ASSERT_EQ(e->Next(1, &a, nullptr), S_OK);
    e->Reset();
    ASSERT_EQ(e->Next(1, &b, nullptr), S_OK);
    // Each Next hands out a fresh string, so the two BSTR pointers differ and both must be
    // cleared.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(Utf8FromBstr(a.bstrVal), "Grundstück");
    VariantClear(&a);
    VariantClear(&b);
}

} // namespace
