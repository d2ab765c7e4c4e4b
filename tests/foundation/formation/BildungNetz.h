#pragma once
// A point store, a segment network and an area store for the formation tests, with
// the reads they share.
#include "foundation/formation/Bildung.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qz::test {

struct BildungNetz {
    explicit BildungNetz(double toleranz = 0.001, bool kannSchneiden = true)
        : punkte(48, 100, toleranz), netz(64, 100, toleranz, kannSchneiden), polys(64, 100) {
        netz.SetPunktArray(&punkte);
    }

    // A chain of straight segments through the given points, cut against the network.
    void Linie(std::initializer_list<std::pair<double, double>> pkte, int8_t cArt = cArtVerschneiden) {
        const auto* vor = pkte.begin();
        for (const auto* p = vor + 1; p != pkte.end(); vor = p++)
            netz.VektorEinbauenRechtsHoch(vor->first, vor->second, p->first, p->second, 0, cArt);
    }

    void Polygon(bool OpenGIS = true, int8_t Fliegende = cFliegendeBehalten, bool Schnitt = false,
                 bool Kreuzung = false) {
        BildePolygon(netz, &polys,
                     {.ResetFlag = true,
                      .OpenGIS = OpenGIS,
                      .BereinigeFliegende = Fliegende,
                      .PruefeAufSchnittPunkt = Schnitt,
                      .BereinigeKreuzung = Kreuzung});
    }

    TPolyArrayPoly Poly(int32_t i) const { return polys.GetPoly(i); }

    // Outer rings (areas) of the store.
    std::vector<int32_t> Flaechen() const {
        std::vector<int32_t> r;
        for (int32_t i = 1; i <= polys.ArrayGr(); ++i)
            if (Poly(i).LochIndex >= 0) r.push_back(i);
        return r;
    }

    std::vector<int32_t> Codes() const {
        std::vector<int32_t> r;
        for (int32_t i = 1; i <= polys.ArrayGr(); ++i)
            if (Poly(i).LochIndex <= cRingOffen) r.push_back(Poly(i).LochIndex);
        std::sort(r.begin(), r.end());
        return r;
    }

    int32_t LoecherMitFlaeche() const {
        int32_t n = 0;
        for (int32_t i = 1; i <= polys.ArrayGr(); ++i)
            if (Poly(i).LochIndex < 0 && Poly(i).LochIndex >= cLetztesLoch && Poly(i).MutterIndex > 0) ++n;
        return n;
    }

    int32_t LoecherOhneFlaeche() const {
        int32_t n = 0;
        for (int32_t i = 1; i <= polys.ArrayGr(); ++i)
            if (Poly(i).LochIndex == cLetztesLoch && Poly(i).MutterIndex <= 0) ++n;
        return n;
    }

    double Gesamtflaeche() const {
        double summe = 0.0;
        for (const int32_t i : Flaechen()) summe += Poly(i).Flaeche;
        return summe;
    }

    // The holes chained to area m, in chain order.
    std::vector<int32_t> Loecher(int32_t m) const {
        std::vector<int32_t> r;
        for (int32_t l = Poly(m).LochIndex; l != 0 && l != cLetztesLoch && r.size() < 1000;
             l = Poly(std::abs(l)).LochIndex)
            r.push_back(std::abs(l));
        return r;
    }

    // The points of part i's vertices.
    std::vector<std::pair<double, double>> Ring(int32_t i) const {
        std::vector<std::pair<double, double>> r;
        for (int32_t k = Poly(i).Anfang; k <= Poly(i).Ende; ++k) {
            const TPunktArrayPunkt p = punkte.GetPunkt(polys.GetPunktTab(k).PunktIndex);
            r.emplace_back(p.Rechts, p.Hoch);
        }
        return r;
    }

    // The segment between the two positions (either direction), 0 when none.
    int32_t Segment(std::pair<double, double> a, std::pair<double, double> b) const {
        for (int32_t i = 1; i <= netz.ArrayGr(); ++i) {
            const TVektorArrayVektor v = netz.GetVektor(i);
            const TPunktArrayPunkt p = punkte.GetPunkt(v.Pkt1), q = punkte.GetPunkt(v.Pkt2);
            const std::pair<double, double> pp{p.Rechts, p.Hoch}, qq{q.Rechts, q.Hoch};
            if ((pp == a && qq == b) || (pp == b && qq == a)) return i;
        }
        return 0;
    }

    // The two sides of a segment as an ordered pair (smaller first).
    std::pair<int32_t, int32_t> Seiten(int32_t i) const {
        const TVektorArrayVektor v = netz.GetVektor(i);
        return {std::min(v.Links, v.Rechts), std::max(v.Links, v.Rechts)};
    }

    TPunktArray punkte;
    TVektorArray netz;
    TPolyArray polys;
};

} // namespace qz::test
