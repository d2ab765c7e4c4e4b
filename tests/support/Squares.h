#pragma once
// The blob of an axis-parallel square, the shape tests write most often through a data server.
#include "tests/support/BlobBytes.h"

#include <string>

namespace qz::test::blob {

// Corner (x, y), counter-clockwise, closed.
inline std::string Square(double x, double y, double side) {
    return Polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
}

} // namespace qz::test::blob
