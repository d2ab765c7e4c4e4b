#pragma once
// A geometry column whose side columns are all named, as the test rows of both back-end
// converters name them (field names are found case-blind).
#include "foundation/blob/GeometrieSpalte.h"

namespace qz::test {

inline void BenenneSeitenspalten(GeometrieSpalte& s) {
    s.GEOM_Area = "AREA";
    s.GEOM_Length = "LEN";
    s.GEOM_XMin = "XMIN";
    s.GEOM_YMin = "YMIN";
    s.GEOM_XMax = "XMAX";
    s.GEOM_YMax = "YMAX";
    s.GDO_Orientation = "ORIENT";
    s.GDO_Rotation = "ROT";
    s.GDO_Text = "TXT";
    s.GDO_Text_Format = "FMT";
}

} // namespace qz::test
