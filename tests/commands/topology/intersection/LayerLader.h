#pragma once
// Loads WKB into the stores of an intersection run as the run's loader does: each
// layer's rings, lines or points into its own structure over the shared point store
// and network, the record number as UserFlag.
#include "commands/topology/intersection/Verschneidung.h"
#include "foundation/io/WKBLoaderStruktur.h"

#include <string>
#include <vector>

namespace qz::test {

class LayerLader : public TWKBLoaderStruktur {
public:
    LayerLader(TVerschneidung& Lauf, TAusgangsLayer& Layer, int32_t Art) {
        FPunktArray = &Lauf.Punkte();
        FVektorArray = &Lauf.Netz();
        FBogenTab = &Lauf.Netz().BogenTab();
        FPolyArray = Layer.Struktur.Flaechen.get();
        FPolylineArray = Layer.Struktur.Linien.get();
        FOrientedPointTab = Layer.Struktur.Punkte.get();
        SetVektorEinfuegeArt(Art);
        SetCanHole(!Layer.Bereinigen);
        SetCanLine(Layer.IstLinie);
    }
};

// Loads every layer of the list, record k of layer l being Wkb[l][k - 1].
inline void LadeLayer(TVerschneidung& Lauf, TLayerliste& Liste,
                      const std::vector<std::vector<std::string>>& Wkb, bool ErsteFehlerfrei = false) {
    for (std::size_t l = 0; l < Liste.size(); ++l) {
        const int32_t index = int32_t(l) + 1;
        const int32_t art = Lauf.BereiteLayerVor(Liste[l], index, ErsteFehlerfrei);
        {
            LayerLader lader(Lauf, Liste[l], art);
            int32_t satz = 0;
            for (const std::string& g : Wkb[l]) lader.LoadPGeomBuffer(g, 0, ++satz);
        }
        Lauf.SchliesseLayerAb(Liste[l], index);
    }
}

} // namespace qz::test
