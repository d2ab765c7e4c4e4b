#pragma once
// A case's locale environment: the variables the format settings are taken from, set or unset
// for the case's scope and loaded into the process settings; afterwards the variables and the
// settings are as they were.
#include "platform/rtl/FormatSettings.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>

namespace qz::test {

// Each variable's value; nullptr leaves it unset.
struct LocaleVariables {
    const char* qzLocale = nullptr;
    const char* lcAll = nullptr;
    const char* lcNumeric = nullptr;
    const char* lcTime = nullptr;
    const char* lang = nullptr;
};

class ScopedLocale {
public:
    explicit ScopedLocale(const LocaleVariables& v) : settings_(rtl::FormatSettings()) {
        const std::array<const char*, kCount> values{v.qzLocale, v.lcAll, v.lcNumeric, v.lcTime, v.lang};
        for (std::size_t i = 0; i < kCount; ++i) {
            if (const char* old = std::getenv(kNames[i])) saved_[i] = old;
            Put(kNames[i], values[i]);
        }
        rtl::LoadFormatSettings();
    }
    ~ScopedLocale() {
        for (std::size_t i = 0; i < kCount; ++i) Put(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        rtl::FormatSettings() = settings_;
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    static constexpr std::size_t kCount = 5;
    static constexpr std::array<const char*, kCount> kNames{"QZ_LOCALE", "LC_ALL", "LC_NUMERIC", "LC_TIME",
                                                            "LANG"};

    static void Put(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    std::array<std::optional<std::string>, kCount> saved_;
    rtl::TFormatSettings settings_;
};

} // namespace qz::test
