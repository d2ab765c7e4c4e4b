#pragma once
// The stores of one intersection run and the steps that need no host: the shared point
// store and segment network, each layer's own structure, the layer bits after a layer
// is loaded, and the formation of the result areas and lines.
#include "commands/topology/intersection/AusgangsLayer.h"
#include "commands/topology/intersection/BildeFlaechen.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"

#include <memory>

namespace qz {

class TVerschneidung {
public:
    // ErzeugeStrukturen: the point store (tolerance 0.01) and the network over it.
    TVerschneidung();

    TPunktArray& Punkte() { return FPunkte; }
    TVektorArray& Netz() { return FNetz; }
    TFlaechenStrukturen& Strukturen() { return FStrukturen; }
    TPolylineArray* Linien() const { return FLinien.get(); }

    // Before layer Index (1-based) loads: the snap tolerances become the layer's, cutting
    // is requested as ErsteFehlerfrei says (a request for false is ignored once cutting
    // is on), the tolerance range takes the layer in, and the layer's own structure is
    // made by its kind. Returns the insert mode of its segments: appended for layer 1,
    // snapped, split and intersected for every later one.
    int32_t BereiteLayerVor(TAusgangsLayer& Layer, int32_t Index, bool ErsteFehlerfrei);
    // After layer Index loaded: its search index, the cleaning of its holes, its bits on
    // the segments it touched; cutting on for every later layer.
    void SchliesseLayerAb(TAusgangsLayer& Layer, int32_t Index);

    double ToleranzMin() const { return FToleranzMin; }
    double ToleranzMax() const { return FToleranzMax; }

    void BildeFlaechen(bool FliegendeIgnorieren, const TVerschmelzOptionen& Verschmelzen);
    // NurAusLinien: only the edges from line and point layers of Layerliste.
    void BildeLinien(bool NurAusLinien, const TLayerliste& Layerliste);

private:
    TPunktArray FPunkte;
    TVektorArray FNetz;
    TFlaechenStrukturen FStrukturen;
    std::unique_ptr<TPolylineArray> FLinien;
    double FToleranzMin = 0.0;
    double FToleranzMax = 0.0;
    bool FErster = true;
};

} // namespace qz
