#include "commands/topology/reducepoints/FormSelectFeatureRP.h"

namespace qz {

// Point, line, area and any-kind classes.
TfrmSelectFeatureRP::TfrmSelectFeatureRP() : TLayerDialog("frmSelectFeatureRP", "wähle...", 0x000F) {}

} // namespace qz
