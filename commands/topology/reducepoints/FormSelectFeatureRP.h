#pragma once
// TfrmSelectFeatureRP, the layer dialog of reduce points: a connection (or "Queries"), one of
// its classes of any kind whose points are to stay fixed, and the snap tolerance.
#include "commands/topology/buildlines/LayerDialog.h"

namespace qz {

class TfrmSelectFeatureRP : public TLayerDialog {
public:
    TfrmSelectFeatureRP();
};

} // namespace qz
