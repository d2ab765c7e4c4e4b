#include "tools/gmhost/HostError.h"

#include <cstdio>

namespace qz::gmhost {

std::string HResultText(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
    return buf;
}

void ClearErrorInfo() {}

bool ReportFailure(std::string_view what, HRESULT hr) {
    std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(what.size()), what.data(), HResultText(hr).c_str());
    return false;
}

void ReportWarning(std::string_view) {}

} // namespace qz::gmhost
