/*
 * One overlay run's stores live here. Every layer's own structure and the common network share the
 * point store FPunkte and the network's arc table. Each layer is prepared by BereiteLayerVor,
 * loaded by other code, and closed by SchliesseLayerAb in index order. Only after that do
 * BildeFlaechen and BildeLinien read the network.
 */
#include "commands/topology/intersection/Verschneidung.h"

#include "commands/topology/intersection/SetzeLayerBits.h"
#include "foundation/stores/StrukturEintraege.h"

#include <algorithm>

namespace qz {

TVerschneidung::TVerschneidung() : FPunkte(48, 100000, 0.01), FNetz(64, 50000, 0.01, false) {
    // The network is bound to the point store before any layer is loaded.
    FNetz.SetPunktArray(&FPunkte);
}

int32_t TVerschneidung::BereiteLayerVor(TAusgangsLayer& Layer, int32_t Index, bool ErsteFehlerfrei) {
    // The call is made only for its range check: an index outside 1..cMaxAusgangsLayer throws
    // before any store changes.
    LayerBit(Index);
    FPunkte.SetSnapToleranz(Layer.Toleranz);
    FNetz.SetSnapToleranz(Layer.Toleranz);
    if (ErsteFehlerfrei) FNetz.SetKannSchneiden(true);
    if (FErster) {
        // The first layer sets both ends of the tolerance range. Each later layer only widens it.
        FToleranzMin = FToleranzMax = Layer.Toleranz;
        FErster = false;
    } else {
        FToleranzMin = std::min(FToleranzMin, Layer.Toleranz);
        FToleranzMax = std::max(FToleranzMax, Layer.Toleranz);
    }
    // Any structure left from earlier is dropped before the one for this layer's kind is made.
    Layer.Struktur = {};
    if (Layer.IstPunkt) {
        Layer.Struktur.Punkte = std::make_unique<TArray>(int32_t(sizeof(TOrientedPointEintrag)), 2000);
    } else if (Layer.IstLinie) {
        Layer.Struktur.Linien = std::make_unique<TPolylineArray>(64, 2000);
        Layer.Struktur.Linien->SetPunktArray(&FPunkte);
        Layer.Struktur.Linien->SetBogenTab(&FNetz.BogenTab());
        Layer.Struktur.Linien->SetSpatialIndex(false);
    } else {
        Layer.Struktur.Flaechen = std::make_unique<TPolyArray>(64, 2000);
        Layer.Struktur.Flaechen->SetSpatialIndex(false);
        Layer.Struktur.Flaechen->SetPunktArray(&FPunkte);
        Layer.Struktur.Flaechen->SetBogenTab(&FNetz.BogenTab());
    }
    // Layer 1 goes in unchanged, while every later layer is snapped and cut against what is
    // already there.
    return Index == 1 ? 0 : cArtLinieZuPunkt;
}

void TVerschneidung::SchliesseLayerAb(TAusgangsLayer& Layer, int32_t Index) {
    if (Layer.IstPunkt) return;
    if (Layer.IstLinie) {
        Layer.Struktur.Linien->BuildSpatialIndex();
        Layer.Struktur.LinienIndex = std::make_unique<TLinienSuche>(*Layer.Struktur.Linien);
    } else {
        TPolyArray& f = *Layer.Struktur.Flaechen;
        f.BuildSpatialIndex();
        if (Layer.Bereinigen) f.SetzeFlaeche(true);
        // A cleaned layer's holes are rings of their own: the smallest ring around a
        // point is the one it lies in.
        f.SetIstBereinigt(!Layer.Bereinigen);
        Layer.Struktur.FlaechenIndex = std::make_unique<TFlaechenSuche>(f);
    }
    // Bits can only be set once the layer's segments are in, because they mark the counters raised
    // during its load.
    SetzeLayerBits(FNetz, Index);
    FNetz.SetKannSchneiden(true);
}

void TVerschneidung::BildeFlaechen(bool FliegendeIgnorieren, const TVerschmelzOptionen& Verschmelzen) {
    qz::BildeFlaechen(FNetz, FliegendeIgnorieren, Verschmelzen, FStrukturen);
}

void TVerschneidung::BildeLinien(bool NurAusLinien, const TLayerliste& Layerliste) {
    // The mask holds only line and point layers. For example, line layers 2 and 3 give 4 | 8 = 12.
    int32_t bits = 0;
    for (std::size_t l = 0; l < Layerliste.size(); ++l)
        if (Layerliste[l].IstLinie || Layerliste[l].IstPunkt) bits |= LayerBit(int32_t(l) + 1);
    FLinien = qz::BildeLinien(FNetz, NurAusLinien, bits);
}

} // namespace qz
