#pragma once
// Loading one input layer of an intersection through the host: its feature class (or
// query) opened as a recordset in the document's coordinate system, every record's
// geometry read through the host's geometry objects into the run's shared point store
// and network and into the layer's own structure, the record number as UserFlag. The
// recordset and its fields stay in the layer's slot for the writers.
#include "commands/topology/intersection/AusgangsLayer.h"
#include "commands/topology/intersection/Verschneidung.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Application.h"
#include "platform/ole/types/ComPtr.h"

#include <array>
#include <cstdint>

namespace qz {

// Slot of the area output while the writers run; layers take slots 1..cMaxAusgangsLayer.
inline constexpr int32_t cFlaechenSlot = cMaxAusgangsLayer + 1;

// LayerRecordsets and LayerFelder: slot k holds the recordset of layer k and its fields.
class TLayerTabellen {
public:
    TLayerTabellen() = default;
    ~TLayerTabellen();
    TLayerTabellen(const TLayerTabellen&) = delete;
    TLayerTabellen& operator=(const TLayerTabellen&) = delete;

    void Setze(int32_t Slot, ole::ComPtr<gdo::GRecordset> Recordset);
    gdo::GRecordset* Recordset(int32_t Slot) const;
    gdo::GFields* Felder(int32_t Slot) const;
    // Closes every recordset held and releases both tables; errors of Close are dropped,
    // as the run is over either way.
    void GibFrei();

private:
    std::array<ole::ComPtr<gdo::GRecordset>, cFlaechenSlot + 1> FRecordsets;
    std::array<ole::ComPtr<gdo::GFields>, cFlaechenSlot + 1> FFelder;
};

// What a layer load needs of the run besides the layer.
struct TLadeOptionen {
    bool BogenAufl = false;       // arcs enter as vertex sequences
    bool ErsteFehlerfrei = false; // cutting requested before the layer
    double ToleranzBogen = 0.001; // densifying step of arcs
};

// Loads layer Index (1-based) of Liste into Lauf. Raises on a failing host or GDO call,
// on a geometry with a coordinate that is no number, and on a layer that is not there.
void LadeAusgangsLayer(TLayerliste& Liste, int32_t Index, TVerschneidung& Lauf, const TLadeOptionen& Optionen,
                       gmapi::DGMApplication& App, TLayerTabellen& Tabellen);

} // namespace qz
