/*
 * Refuses every create request: names the ProgID on standard error and returns exit code 1,
 * ignoring the other arguments.
 */
#include "tools/gmhost/CreateCommand.h"

#include <cstdio>

namespace qz::gmhost {

int RunCreate(const std::string& progId, const std::string&, const std::vector<std::string>&) {
    std::fprintf(stderr, "create %s: not available yet\n", progId.c_str());
    return 1;
}

} // namespace qz::gmhost
