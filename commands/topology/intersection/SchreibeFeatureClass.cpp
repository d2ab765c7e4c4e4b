/*
 * Works out which input records each output area and each line part carries.
 * ErmittleFlaechenSaetze makes a record for every ring that is not a hole. Each record gets its
 * measures or an error code, and per layer the input record found at an attribute point inside the
 * ring; each point layer then gives a ring the smallest record number among its points there.
 * ErmittleLinienSaetze first gives sideless network segments the ring at their midpoint. It then
 * walks each polyline, cuts it where the input line beneath changes, and sets each part's sides
 * and nearby point records.
 */
#include "commands/topology/intersection/SchreibeFeatureClass.h"

#include "commands/topology/intersection/LinienSuche.h"
#include "commands/topology/intersection/Struktur_Utilities.h"
#include "commands/topology/intersection/SucheInnenpunkt.h"
#include "foundation/stores/StrukturEintraege.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace qz {

namespace {

// Hole indices run from cLetztesLoch up to -1. Values below cLetztesLoch are not holes, so those
// rings get a record.
bool IstLoch(int32_t LochIndex) {
    return LochIndex < 0 && LochIndex >= cLetztesLoch;
}

// Keeps the smallest positive record number, and Ziel < 1 means none yet. Example: Ziel -1, then
// records 7 and 3, leaves 3. A Satz below 1 is ignored.
void NimmKleinsten(int32_t& Ziel, int32_t Satz) {
    if (Satz >= 1 && (Ziel < 1 || Satz < Ziel)) Ziel = Satz;
}

TPunktArrayPunkt Punkt(const TPunktArray& Punkte, int32_t Index) {
    return Punkte.GetPunkt(Index);
}

} // namespace

std::vector<TFlaechenSatz> ErmittleFlaechenSaetze(const TFlaechenStrukturen& Strukturen,
                                                  TLayerliste& Layerliste, double ToleranzMax,
                                                  double ToleranzMin) {
    TPolyArray& flaechen = *Strukturen.Flaechen;
    std::vector<TFlaechenSatz> saetze;
    // Maps each 1-based ring number to its index in saetze, or -1 for a hole.
    std::vector<int32_t> satzVonRing(std::size_t(flaechen.ArrayGr()) + 1, -1);
    for (int32_t i = 1; i <= flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = flaechen.GetPoly(i);
        if (IstLoch(p.LochIndex)) continue;
        TFlaechenSatz s;
        s.Ring = i;
        s.Quelle.assign(Layerliste.size(), -1);
        if (p.LochIndex > cRingOffen) {
            s.MitMassen = true;
            s.Area = p.Flaeche;
            s.Perimeter = flaechen.Umfang(i);
            s.Ratio = FlaecheUmfangVerhaeltnis(p.Flaeche, s.Perimeter);
        } else {
            s.ErrorCode = p.LochIndex;
        }
        double x = 0, y = 0;
        // Without an attribute point the error code overrides any earlier one from LochIndex, and
        // every Quelle stays -1.
        if (SucheAttributPunkt(Strukturen, i, x, y, ToleranzMax, ToleranzMin)) {
            for (std::size_t l = 0; l < Layerliste.size(); ++l)
                s.Quelle[l] = SucheQuellSatz(Layerliste[l], x, y);
        } else {
            s.ErrorCode = cKeinAttributPunkt;
        }
        satzVonRing[std::size_t(i)] = int32_t(saetze.size());
        saetze.push_back(std::move(s));
    }
    const TPunktArray* punkte = flaechen.PunktArray();
    const TFlaechenSuche suche(flaechen);
    for (std::size_t l = 0; l < Layerliste.size(); ++l) {
        const TArray* tab = Layerliste[l].Struktur.Punkte.get();
        if (!Layerliste[l].IstPunkt || !tab || !punkte) continue;
        for (int32_t k = 1; k <= tab->NumItems(); ++k) {
            const TOrientedPointEintrag e = tab->Bereich<TOrientedPointEintrag>(k, k)[0];
            const TPunktArrayPunkt p = Punkt(*punkte, e.PunktIndex);
            const int32_t ring = suche.Suche(p.Rechts, p.Hoch, false);
            // Points outside every ring, or inside a hole ring, add nothing.
            if (ring < 1 || satzVonRing[std::size_t(ring)] < 0) continue;
            NimmKleinsten(saetze[std::size_t(satzVonRing[std::size_t(ring)])].Quelle[l], e.UserFlag);
        }
    }
    return saetze;
}

// A segment whose two sides are both negative gets the ring that holds its midpoint on both sides,
// or 0 when no ring holds it.
void OrdneFreieSegmenteZu(TVektorArray& Netz, TPolyArray& Flaechen) {
    const TPunktArray* punkte = Netz.PunktArray();
    const TFlaechenSuche suche(Flaechen);
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor v = Netz.GetVektor(i);
        if (v.Links >= 0 || v.Rechts >= 0) continue;
        const TPunktArrayPunkt a = punkte->GetPunkt(v.Pkt1), b = punkte->GetPunkt(v.Pkt2);
        const int32_t ring = suche.Suche((a.Rechts + b.Rechts) / 2.0, (a.Hoch + b.Hoch) / 2.0, false);
        v.Links = v.Rechts = ring < 1 ? 0 : ring;
        Netz.SetItem(v, i);
    }
}

// Returns the midpoint moved to the left of the direction 1 to 2 by 1.05 times Distanz. Example:
// (0,0) to (10,0) with Distanz 1 gives f = 0.105 and the point (5, 1.05). A zero-length or NaN
// length gives the bare midpoint.
void SeitenPunkt(double Rechts1, double Hoch1, double Rechts2, double Hoch2, double Distanz, double& Rechts,
                 double& Hoch) {
    const double dx = Rechts2 - Rechts1, dy = Hoch2 - Hoch1;
    const double l = std::hypot(dx, dy);
    Rechts = (Rechts1 + Rechts2) / 2.0;
    Hoch = (Hoch1 + Hoch2) / 2.0;
    if (!(l > 0.0)) return;
    const double f = 1.05 * Distanz / l;
    Rechts -= dy * f;
    Hoch += dx * f;
}

namespace {

// The line writer's walk along the polylines.
class LinienLauf {
public:
    LinienLauf(TVektorArray& Netz, TPolyArray& Flaechen, TPolylineArray& Linien, TLayerliste& Layerliste,
               double ToleranzMax, double ToleranzMin)
        : FNetz(Netz), FFlaechen(Flaechen), FLinien(Linien), FLayer(Layerliste), FMax(ToleranzMax),
          FMin(ToleranzMin) {}

    std::vector<TLinienSatz> Lauf() {
        std::vector<TLinienSatz> saetze;
        for (int32_t i = 1; i <= FLinien.ArrayGr(); ++i) {
            const TPolylineArrayLinie linie = FLinien.GetLinie(i);
            // The first point tested for a part can never fail, because every layer starts at -2.
            // So each part covers at least one segment and a gets past it.
            for (int32_t a = linie.Anfang; a < linie.Ende;) {
                TLinienSatz s;
                s.Linie = i;
                s.Anfang = a;
                s.Quelle.assign(FLayer.size(), -1);
                // The network segment is matched in either direction.
                const int32_t segment = SucheSegment(a);
                if (segment >= 1) {
                    const TVektorArrayVektor v = FNetz.GetVektor(segment);
                    // The right side passes the segment reversed, so the left-hand side point of
                    // that reversed direction lies on the segment's right.
                    s.Links = Seite(v.Links, v.Pkt1, v.Pkt2);
                    s.Rechts = Seite(v.Rechts, v.Pkt2, v.Pkt1);
                }
                s.Ende = SucheLinienEnde(a, linie.Ende, s.Quelle);
                s.Laenge = FLinien.BerechneSegmentLaenge(a, s.Ende);
                a = s.Ende;
                saetze.push_back(std::move(s));
            }
        }
        OrdnePunkteZu(saetze);
        return saetze;
    }

private:
    int32_t PunktIndex(int32_t Eintrag) const {
        return FLinien.PunktTab().Bereich<TPunktTabEintrag>(Eintrag, Eintrag)[0].PunktIndex;
    }

    int32_t SucheSegment(int32_t Eintrag) const {
        const int32_t p1 = PunktIndex(Eintrag), p2 = PunktIndex(Eintrag + 1);
        const int32_t s = FNetz.SucheUnd(p1, p2);
        return s >= 1 ? s : FNetz.SucheUnd(p2, p1);
    }

    TLinienSeite Seite(int32_t Ring, int32_t Von, int32_t Nach) {
        TLinienSeite seite;
        if (Ring > 0 && Ring <= FFlaechen.ArrayGr()) {
            TPolyArrayPoly p = FFlaechen.GetPoly(Ring);
            // Every hole of a chain stands for the area it belongs to, not only the last.
            if (IstLoch(p.LochIndex) && p.MutterIndex > 0) {
                Ring = p.MutterIndex;
                p = FFlaechen.GetPoly(Ring);
            }
            if (!IstLoch(p.LochIndex))
                seite.Ring = Ring;
            else
                seite.Quelle.assign(FLayer.size(), -1);
            return seite;
        }
        // A ring of 0 or one out of range makes the side look up the input records at a side point
        // moved FMin off the segment.
        seite.Quelle.assign(FLayer.size(), -1);
        const TPunktArrayPunkt a = FNetz.PunktArray()->GetPunkt(Von), b = FNetz.PunktArray()->GetPunkt(Nach);
        double x = 0, y = 0;
        SeitenPunkt(a.Rechts, a.Hoch, b.Rechts, b.Hoch, FMin, x, y);
        for (std::size_t l = 0; l < FLayer.size(); ++l) seite.Quelle[l] = SucheQuellSatz(FLayer[l], x, y);
        return seite;
    }

    // The last entry of the part starting at a: where an input line under it changes.
    int32_t SucheLinienEnde(int32_t a, int32_t Ende, std::vector<int32_t>& Quelle) {
        // -2 means a layer has not been met yet in this part; -1 means its line was missing at the
        // start. A line that appears later, or a change of record, ends the part.
        for (TAusgangsLayer& l : FLayer) l.LinienSatz = -2;
        for (int32_t j = a; j < Ende; ++j) {
            double x = 0, y = 0;
            FLinien.PunktAufFolgeLinie(j, x, y);
            if (!UebertrageLinienAttribute(x, y, Quelle)) return j;
        }
        return Ende;
    }

    bool UebertrageLinienAttribute(double x, double y, std::vector<int32_t>& Quelle) {
        for (std::size_t l = 0; l < FLayer.size(); ++l) {
            TAusgangsLayer& layer = FLayer[l];
            if (!layer.IstLinie || !layer.Struktur.Linien) continue;
            if (!layer.Struktur.LinienIndex)
                layer.Struktur.LinienIndex = std::make_unique<TLinienSuche>(*layer.Struktur.Linien);
            const int32_t q = layer.Struktur.LinienIndex->Suche(x, y, FMax);
            if (q < 1) {
                if (layer.LinienSatz < 1) {
                    layer.LinienSatz = -1;
                    continue;
                }
                return false;
            }
            // The input line's UserFlag is its record number.
            const int32_t satz = layer.Struktur.Linien->GetLinie(q).UserFlag;
            if (layer.LinienSatz == -2) {
                layer.LinienSatz = satz;
                Quelle[l] = satz;
            } else if (layer.LinienSatz != satz) {
                return false;
            }
        }
        return true;
    }

    // Each point record goes to every part that passes within FMax of it, and each part keeps the
    // smallest record number.
    void OrdnePunkteZu(std::vector<TLinienSatz>& Saetze) const {
        const TPunktArray* punkte = FLinien.PunktArray();
        for (std::size_t l = 0; l < FLayer.size(); ++l) {
            const TArray* tab = FLayer[l].Struktur.Punkte.get();
            if (!FLayer[l].IstPunkt || !tab || !punkte) continue;
            for (int32_t k = 1; k <= tab->NumItems(); ++k) {
                const TOrientedPointEintrag e = tab->Bereich<TOrientedPointEintrag>(k, k)[0];
                const TPunktArrayPunkt p = punkte->GetPunkt(e.PunktIndex);
                for (TLinienSatz& s : Saetze)
                    if (Nah(s, p.Rechts, p.Hoch)) NimmKleinsten(s.Quelle[l], e.UserFlag);
            }
        }
    }

    bool Nah(const TLinienSatz& s, double x, double y) const {
        const TPunktArray* punkte = FLinien.PunktArray();
        for (int32_t j = s.Anfang; j < s.Ende; ++j) {
            const TPunktArrayPunkt a = punkte->GetPunkt(PunktIndex(j)),
                                   b = punkte->GetPunkt(PunktIndex(j + 1));
            // Squared distances are compared, so no square root is needed.
            if (AbstandZumSegment2(x, y, a.Rechts, a.Hoch, b.Rechts, b.Hoch) <= FMax * FMax) return true;
        }
        return false;
    }

    TVektorArray& FNetz;
    TPolyArray& FFlaechen;
    TPolylineArray& FLinien;
    TLayerliste& FLayer;
    double FMax;
    double FMin;
};

} // namespace

std::vector<TLinienSatz> ErmittleLinienSaetze(TVektorArray& Netz, TPolyArray& Flaechen,
                                              TPolylineArray& Linien, TLayerliste& Layerliste,
                                              double ToleranzMax, double ToleranzMin) {
    // This runs first so that Seite finds a ring, or 0, for segments that had no side.
    OrdneFreieSegmenteZu(Netz, Flaechen);
    return LinienLauf(Netz, Flaechen, Linien, Layerliste, ToleranzMax, ToleranzMin).Lauf();
}

} // namespace qz
