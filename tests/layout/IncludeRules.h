#pragma once
// Which folder of the tree may include which: the one-way order of the layers, read from
// every quoted include of the sources.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qz::test {

// One include that goes against the order (or comes from a folder the order does not know).
struct IncludeViolation {
    std::string file;    // relative to the tree's root, with '/'
    int line = 0;        // 1-based
    std::string include; // as written
    std::string message; // "foundation/geom includes core"
};

// The folder a path of the tree belongs to for the order: "platform/ole", "foundation/util",
// "core/fields" or "host/geometry" (platform, foundation, core and host are ordered room by
// room), "platform/dac/sqltext" for a room of a folder split into rooms of its own (its own
// files count as the folder, "platform/dac"), else the top-level folder ("backends", "tests").
// Empty when the path lies outside the ordered folders.
std::string UnitOf(std::string_view relativePath);

// Whether code of one unit may include code of another (a unit may include itself).
bool MayInclude(std::string_view fromUnit, std::string_view toUnit);

// One include that goes against the order and stands for now, with its reason.
struct IncludeException {
    std::string_view file;    // the including file, relative to the root
    std::string_view include; // the included file, relative to the root
    std::string_view reason;
};

// The exceptions of the tree as it stands.
const std::vector<IncludeException>& KnownExceptions();

// Every include of the C and C++ sources under the ordered folders of the tree at root
// that goes against the order and is not an exception, sorted by file and line; and every
// exception that no include needs any more, so the list only shrinks.
std::vector<IncludeViolation> CheckIncludes(const std::filesystem::path& root,
                                            const std::vector<IncludeException>& exceptions = {});

} // namespace qz::test
