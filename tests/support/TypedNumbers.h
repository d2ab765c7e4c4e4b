#pragma once
// Numbers a user types as text into a number field, under the settings of each locale users
// set: what the field then holds, the number the text means under those settings, or the
// field's refusal when the text's separators do not fit them (a number typed with another
// locale's separators, or mistyped). Every road a typed number takes into a store is checked
// against this one table, so that no road reads a text as a number another road refuses or
// as another number: 0,001 typed under English settings is no number (a thousands separator
// after a lone 0), never 1; 0.005 under German ones is none either, never 5.
#include "tests/support/ScopedLocale.h"

#include <array>
#include <charconv>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qz::test {

struct TypedNumberLocale {
    const char* name;
    LocaleVariables variables;
    const char* expected; // what the field's refusal says the settings expect
};

inline constexpr const char* kPointThenComma =
    "eine Zahl mit '.' als Dezimaltrennzeichen und ',' zwischen den Tausendern";
inline constexpr const char* kCommaThenPoint =
    "eine Zahl mit ',' als Dezimaltrennzeichen und '.' zwischen den Tausendern";

inline void PrintTo(const TypedNumberLocale& locale, std::ostream* os) {
    *os << locale.name;
}

// C as a shell without a locale of the user's own sets it (LANG=C.UTF-8); the others by LANG
// too, QZ_LOCALE unset, as a user's session sets them.
inline const std::array<TypedNumberLocale, 5> kTypedNumberLocales{{
    {"C", {nullptr, nullptr, nullptr, nullptr, "C.UTF-8"}, kPointThenComma},
    {"en_US", {nullptr, nullptr, nullptr, nullptr, "en_US.UTF-8"}, kPointThenComma},
    {"de_DE", {nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8"}, kCommaThenPoint},
    {"de_AT", {nullptr, nullptr, nullptr, nullptr, "de_AT.UTF-8"}, kCommaThenPoint},
    {"de_CH",
     {nullptr, nullptr, nullptr, nullptr, "de_CH.UTF-8"},
     "eine Zahl mit '.' als Dezimaltrennzeichen und Apostroph zwischen den Tausendern"},
}};

// A text and what it means under each locale of kTypedNumberLocales, in that order: the number
// as C writes it, or nullptr where the field refuses the text.
struct TypedNumber {
    const char* text;
    std::array<const char*, 5> meaning;
};

inline constexpr const char* kRefused = nullptr;

// "’" is U+2019, the apostrophe a word processor types.
inline const TypedNumber kTypedNumbers[] = {
    // text, then C, en_US, de_DE, de_AT, de_CH
    {"0", {"0", "0", "0", "0", "0"}},
    {"0,001", {kRefused, kRefused, "0.001", "0.001", kRefused}},
    {"00,001", {kRefused, kRefused, "0.001", "0.001", kRefused}},
    {"-0,001", {kRefused, kRefused, "-0.001", "-0.001", kRefused}},
    {"0.005", {"0.005", "0.005", kRefused, kRefused, "0.005"}},
    {"0'001", {kRefused, kRefused, kRefused, kRefused, kRefused}},
    {"0’001", {kRefused, kRefused, kRefused, kRefused, kRefused}},
    {"-0,5", {kRefused, kRefused, "-0.5", "-0.5", kRefused}},
    {"-0.5", {"-0.5", "-0.5", kRefused, kRefused, "-0.5"}},
    {"1,23", {kRefused, kRefused, "1.23", "1.23", kRefused}},
    {"12,345", {"12345", "12345", "12.345", "12.345", kRefused}},
    {"012,345", {kRefused, kRefused, "12.345", "12.345", kRefused}},
    {"1.500", {"1.5", "1.5", "1500", "1500", "1.5"}},
    {"1.2.3.4", {kRefused, kRefused, kRefused, kRefused, kRefused}},
    {"1,000,000", {"1000000", "1000000", kRefused, kRefused, kRefused}},
    {"1.000.000", {kRefused, kRefused, "1000000", "1000000", kRefused}},
    {"1,000.5", {"1000.5", "1000.5", kRefused, kRefused, kRefused}},
    {"1.000,5", {kRefused, kRefused, "1000.5", "1000.5", kRefused}},
    {"1'000.5", {kRefused, kRefused, kRefused, kRefused, "1000.5"}},
    {"1’000.5", {kRefused, kRefused, kRefused, kRefused, "1000.5"}},
    {"1’000’000", {kRefused, kRefused, kRefused, kRefused, "1000000"}},
    {"1’000,5", {kRefused, kRefused, kRefused, kRefused, kRefused}},
    {"1'000,5", {kRefused, kRefused, kRefused, kRefused, kRefused}},
    {"10’00.5", {kRefused, kRefused, kRefused, kRefused, kRefused}},
};

// One text under one locale.
struct TypedNumberCase {
    std::string text;
    std::optional<double> stored; // none: refused
    std::string meant;            // the number as C writes it; empty when refused
    std::string name;             // "C: 0,001 refused", "de_AT: 0,001 is 0.001"
    std::string expected;         // what the refusal says the locale's settings expect

    // The message the field's refusal of the text gives, for the field Field.
    std::string Refusal(const std::string& Field) const {
        return "Der Text '" + text + "' ist kein Wert des Feldes " + Field + ": erwartet wird " + expected;
    }
};

// Every text of kTypedNumbers under the locale of kTypedNumberLocales named as Locale's.
inline std::vector<TypedNumberCase> TypedNumberCases(const TypedNumberLocale& Locale) {
    std::size_t column = 0;
    while (column + 1 < kTypedNumberLocales.size() &&
           std::string_view(kTypedNumberLocales[column].name) != Locale.name)
        ++column;
    std::vector<TypedNumberCase> cases;
    for (const TypedNumber& n : kTypedNumbers) {
        TypedNumberCase c{n.text, std::nullopt, "", std::string(Locale.name) + ": " + n.text,
                          Locale.expected};
        if (const char* meant = n.meaning[column]) {
            double value = 0;
            std::from_chars(meant, meant + std::string_view(meant).size(), value);
            c.stored = value;
            c.meant = meant;
            c.name += std::string(" is ") + meant;
        } else {
            c.name += " refused";
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

} // namespace qz::test
