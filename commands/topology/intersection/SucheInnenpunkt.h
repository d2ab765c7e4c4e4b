#pragma once
// The point at which a result area of an intersection takes its attributes: an
// interior point found with ever smaller distances from the boundary, and, for an area
// that covers a merged-away sliver, a point inside the area that received the sliver.
#include "commands/topology/intersection/AusgangsLayer.h"
#include "commands/topology/intersection/BildeFlaechen.h"
#include "foundation/stores/PolyArray.h"

#include <cstdint>

namespace qz {

// TPolyArray::FindeZentrum with MinAbstand 3, 2, 1 x Grob, then with d = Fein / 10:
// 10 d .. 1 d, d / 10 .. d / 100 in steps of d / 10, and finally d / 1000.
bool SucheInnenpunkt(const TPolyArray& Polygons, int32_t Index, double& Rechts, double& Hoch, double Grob,
                     double Fein);

// The attribute point of area Index of Strukturen.Flaechen.
bool SucheAttributPunkt(const TFlaechenStrukturen& Strukturen, int32_t Index, double& Rechts, double& Hoch,
                        double ToleranzMax, double ToleranzMin);

// The record (UserFlag) of the ring of an area layer containing the point, -1 when
// none contains it or the layer has no areas. Makes the layer's search on first use.
int32_t SucheQuellSatz(TAusgangsLayer& Layer, double Rechts, double Hoch);

} // namespace qz
