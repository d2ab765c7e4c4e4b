#pragma once
// One operand of a filter comparison, read out of a VARIANT or a literal of the text:
// Null, a number (kept exact while it is an integer), a text, or something that does
// not compare (arrays, objects). Texts of a row are viewed, not copied.
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::dac {

class FilterValue {
public:
    enum class Kind { Null, Int, Double, Text, Other };

    FilterValue() = default;
    static FilterValue FromInt(int64_t v);
    static FilterValue FromDouble(double v);
    static FilterValue FromText(std::u16string text); // owns the text
    static FilterValue FromVariant(const VARIANT& v); // views a BSTR; v must outlive the value

    // A value that views this one's text instead of copying it.
    FilterValue Share() const;

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsText() const { return kind_ == Kind::Text; }
    std::u16string_view Text() const { return owned_ ? std::u16string_view(text_) : view_; }

    // Text for LIKE: a text as it is, a number written with '.' as decimal point;
    // nothing for Null and values that do not compare.
    std::optional<std::u16string> AsText() const;

    // <0, 0, >0; nothing when the two do not compare (Null, a text that is no number
    // against a number, arrays and objects).
    static std::optional<int> Compare(const FilterValue& a, const FilterValue& b, bool caseInsensitive);

    // SQL LIKE with % (any run, also empty) and _ (exactly one UTF-16 unit).
    static bool Like(std::u16string_view text, std::u16string_view pattern, bool caseInsensitive);

    // Upper case for ASCII and Latin-1 letters; other units unchanged.
    static char16_t Fold(char16_t c);

private:
    std::optional<double> AsNumber(bool& exactInt, int64_t& intValue) const;

    Kind kind_ = Kind::Null;
    int64_t int_ = 0;
    double double_ = 0;
    bool owned_ = false;
    std::u16string text_;
    std::u16string_view view_;
};

} // namespace qz::dac
