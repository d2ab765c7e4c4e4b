#include "platform/rtl/AnsiStrings.h"

#include <gtest/gtest.h>

using namespace qz::rtl;

TEST(AnsiStrings, UpperAndLowerCaseOfTheCodePageLetters) {
    const struct {
        const char* lower;
        const char* upper;
    } pairs[] = {
        {"abc xyz 09", "ABC XYZ 09"},
        {"äöü", "ÄÖÜ"},
        {"éèêàçñøåæðþ", "ÉÈÊÀÇÑØÅÆÐÞ"},
        {"šœžÿ", "ŠŒŽŸ"},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(AnsiUpperCase(p.lower), p.upper);
        EXPECT_EQ(AnsiLowerCase(p.upper), p.lower);
    }
    // Letters without a capital in the code page, signs and other scripts stay.
    EXPECT_EQ(AnsiUpperCase("straße µ ÷ ×"), "STRAßE µ ÷ ×");
    EXPECT_EQ(AnsiLowerCase("STRAßE µ ÷ ×"), "straße µ ÷ ×");
    EXPECT_EQ(AnsiUpperCase("αβγ"), "αβγ");
    // Bytes that are not UTF-8 are kept as they are.
    EXPECT_EQ(AnsiUpperCase("a\xFF"
                            "b"),
              "A\xFF"
              "B");
}

TEST(AnsiStrings, Comparisons) {
    EXPECT_TRUE(AnsiSameText("Größe", "GRÖßE"));
    EXPECT_FALSE(AnsiSameText("Größe", "Grösse"));
    EXPECT_EQ(AnsiCompareText("äpfel", "ÄPFEL"), 0);
    EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
    EXPECT_GT(AnsiCompareText("Zaun", "apfel"), 0);
    // The plain forms know only a-z.
    EXPECT_TRUE(SameText("Order By", "ORDER BY"));
    EXPECT_FALSE(SameText("ä", "Ä"));
    EXPECT_FALSE(SameText("a[", "A{")); // only letters fold, not every byte 0x20 apart
    EXPECT_FALSE(SameText("ab", "abc"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_EQ(UpperCase("order by ä"), "ORDER BY ä");
    EXPECT_EQ(LowerCase("ÄB"), "Äb");
}

TEST(AnsiStrings, TrimRemovesBlanksAndControls) {
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim(" \t "), "");
}
