#pragma once
// A point store and a segment network over it, and the reads the tests share.
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PunktArray.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace qz::test {

struct VektorNetz {
    explicit VektorNetz(double toleranz, bool kannSchneiden = true)
        : punkte(48, 100, toleranz), netz(64, 100, toleranz, kannSchneiden) {
        netz.SetPunktArray(&punkte);
    }

    TPunktArrayPunkt P(int32_t index) const { return punkte.GetPunkt(index); }
    TVektorArrayVektor V(int32_t index) const { return netz.GetVektor(index); }

    // The index of the stored point at exactly (r, h), 0 when there is none.
    int32_t PunktBei(double r, double h) const {
        for (int32_t i = 1; i <= punkte.ArrayGr(); ++i)
            if (P(i).Rechts == r && P(i).Hoch == h) return i;
        return 0;
    }

    // The segments as unordered pairs of point indexes, sorted.
    std::vector<std::pair<int32_t, int32_t>> Kanten() const {
        std::vector<std::pair<int32_t, int32_t>> kanten;
        for (int32_t i = 1; i <= netz.ArrayGr(); ++i) kanten.emplace_back(std::minmax(V(i).Pkt1, V(i).Pkt2));
        std::sort(kanten.begin(), kanten.end());
        return kanten;
    }

    // The result list of the last SucheOder-like search.
    std::vector<int32_t> Ergebnis() const {
        std::vector<int32_t> r;
        for (int32_t pos = 1; pos <= netz.ErgebnisAnzahl(); ++pos) r.push_back(netz.GetErgebnisItem(pos));
        return r;
    }

    std::vector<int32_t> Bereich() const {
        std::vector<int32_t> r;
        for (int32_t pos = 1; pos <= netz.BereichErgebnisAnzahl(); ++pos)
            r.push_back(netz.GetErgebnisItemSucheBereich(pos));
        return r;
    }

    TPunktArray punkte;
    TVektorArray netz;
};

} // namespace qz::test
