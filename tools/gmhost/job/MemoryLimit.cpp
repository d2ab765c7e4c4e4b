#include "tools/gmhost/job/MemoryLimit.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

namespace {

// The most MiB whose bytes a signed 64-bit count holds, as SQLite counts its heap.
constexpr long long kMostMiB = std::numeric_limits<int64_t>::max() >> 20;

bool ParseMiB(const std::string& text, long long& value) {
    // Digits only: no sign, no blank, no unit, no fraction a reader might take for another number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 1 && value <= kMostMiB;
}

} // namespace

std::optional<long long> TakeMemoryLimit(std::vector<std::string>& args, std::string& why) {
    std::optional<long long> mib;
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] != "--memory-limit") {
            ++i;
            continue;
        }
        if (mib || i + 1 >= args.size()) {
            why = "--memory-limit takes one number of MiB";
            return std::nullopt;
        }
        long long value = 0;
        if (!ParseMiB(args[i + 1], value)) {
            why = "--memory-limit takes a positive whole number of MiB, not '" + ShownName(args[i + 1]) + "'";
            return std::nullopt;
        }
        mib = value;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    return mib;
}

void SetMemoryLimit(long long mib) {
    ::setenv(kMemoryLimitVariable, std::to_string(mib).c_str(), 1);
}

} // namespace qz::gmhost
