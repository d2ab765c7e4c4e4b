#pragma once
// The window an operator's condition draws around its rows, where the R-tree can narrow them
// as it narrows a window filter: a conjunct of the condition that relates the geometry column
// to a constant value and holds only where the two boxes meet,
//   ST_Intersects(geom, x'…') = 1      MbrIntersects(GeomFromGPB(geom), GeomFromGPB(x'…')) = 1
// (either order; also ST_Within, ST_Contains, ST_Crosses, ST_Overlaps, ST_Touches,
// ST_Equals). A row this conjunct keeps has a box that meets the constant's, so the rows the
// R-tree gives for the constant's box hold every row the condition keeps: narrowing changes
// no answer. Only a condition whose top level is a chain of AND is read; an OR, a CASE or a
// BETWEEN there, a constant that is no plain geometry (GPPlainValueBox), or anything else
// leaves the condition to be decided row by row.
#include "backends/geopackage/GPWindow.h"

#include <optional>
#include <string_view>

namespace qz {

std::optional<GPBox> GPConditionWindow(std::string_view Condition, std::string_view GeometryColumn);

} // namespace qz
