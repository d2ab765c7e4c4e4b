#pragma once
// Geometries of the kinds whose bodies take more than their points, shared by the host's
// geometry tests: a text point, an upright rectangle and a quarter arc.
#include "foundation/blob/GeometryBlob.h"

#include <string>

namespace qz::host {

// "Str" at (5 6), turned by 30 degrees.
inline TextPointBody SampleTextPoint() {
    TextPointBody text;
    text.Ursprung = {5, 6, 0};
    text.Drehung = 30;
    text.Format = {1, 0, 2, 4};
    text.TextBytes = std::string("S\0t\0r\0", 6); // UTF-16, as its third format byte says
    return text;
}

// 4 by 2 from (10 20).
inline RectangleBody SampleRectangle() {
    RectangleBody rect;
    rect.Ursprung = {10, 20, 0};
    rect.Breite = 4;
    rect.Hoehe = 2;
    rect.Rest = {0, 0, 1};
    return rect;
}

// From (1 0) to (0 1): at most half a circle, counter-clockwise, so the quarter round the
// origin.
inline ArcBody QuarterArc() {
    ArcBody arc;
    arc.Anfang = {1, 0, 0};
    arc.Ende = {0, 1, 0};
    arc.Radius = -1;
    return arc;
}

} // namespace qz::host
