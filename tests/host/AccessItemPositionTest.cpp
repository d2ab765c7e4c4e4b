// Which item an Item argument names in the Access data server's fields and table definitions:
// a text is always a name (also one that reads as a number), anything else a 0-based number as
// Automation converts it; a position outside the collection is refused with the error text.
#include "host/access/AccessItemPosition.h"

#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::host {
namespace {

using ole::Variant;

struct Case {
    const char* name;
    Variant index;
    HRESULT hr;
    std::size_t position; // when hr succeeds
    bool errorText;       // "Element nicht gefunden" set
};

Variant ByReference(VARIANT& inner) {
    Variant v;
    VARIANT& r = v;
    r.vt = VT_BYREF | VT_VARIANT;
    r.pvarVal = &inner;
    return v;
}

class AccessItemPositionCase : public testing::TestWithParam<Case> {};

TEST_P(AccessItemPositionCase, NamesTheItem) {
    const std::vector<std::string> names{"ID", "NAME", "12"};
    const auto positionOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return std::ptrdiff_t(i);
        return std::ptrdiff_t(-1);
    };
    SetErrorInfo(0, nullptr);
    std::size_t position = 99;
    const HRESULT hr = AccessItemPosition(GetParam().index, names.size(), positionOf, position);
    EXPECT_EQ(hr, GetParam().hr);
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(position, GetParam().position);
    }
    ole::ErrorText text;
    const bool taken = ole::TakeErrorText(text);
    EXPECT_EQ(taken, GetParam().errorText);
    if (taken) {
        EXPECT_EQ(text.description, "Element nicht gefunden");
        EXPECT_EQ(text.source, "Access.GDatabase");
    }
}

VARIANT& NameInside() {
    static Variant inner = Variant::FromString("NAME");
    return inner;
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, AccessItemPositionCase,
    testing::Values(Case{"Name", Variant::FromString("NAME"), S_OK, 1, false},
                    Case{"NameReadingAsANumber", Variant::FromString("12"), S_OK, 2, false},
                    Case{"UnknownName", Variant::FromString("Flaeche"), E_INVALIDARG, 0, true},
                    Case{"NameByReference", ByReference(NameInside()), S_OK, 1, false},
                    Case{"First", Variant::FromI4(0), S_OK, 0, false},
                    Case{"Last", Variant::FromI2(2), S_OK, 2, false},
                    Case{"HalfRoundsToEven", Variant::FromR8(1.5), S_OK, 2, false},
                    Case{"EmptyIsZero", Variant(), S_OK, 0, false},
                    Case{"PastTheEnd", Variant::FromI4(3), E_INVALIDARG, 0, true},
                    Case{"Negative", Variant::FromI4(-1), E_INVALIDARG, 0, true},
                    Case{"NoNumber", Variant::Missing(), E_INVALIDARG, 0, false},
                    Case{"BeyondLong", Variant::FromI8(LONGLONG(1) << 40), E_INVALIDARG, 0, false}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::host
