/*
 * Result areas get their attribute points here. SucheInnenpunkt retries TPolyArray::FindeZentrum
 * with shrinking minimum distances until one succeeds. SucheAttributPunkt uses it and, when merge
 * stores exist, moves the point into the receiving area if it lies in a merged ring.
 * SucheQuellSatz maps a point to the record of the source ring containing it.
 */
#include "commands/topology/intersection/SucheInnenpunkt.h"

namespace qz {

bool SucheInnenpunkt(const TPolyArray& Polygons, int32_t Index, double& Rechts, double& Hoch, double Grob,
                     double Fein) {
    // For example, Grob 0.5 and Fein 0.02 try 1.5, 1.0 and 0.5. Then d = 0.002 gives 0.02 down to
    // 0.002, then 0.0002 down to 0.00002, and finally 0.000002.
    for (const double f : {3.0, 2.0, 1.0})
        if (Polygons.FindeZentrum(Index, f * Grob, Rechts, Hoch)) return true;
    const double d = Fein / 10.0;
    for (int k = 10; k >= 1; --k)
        if (Polygons.FindeZentrum(Index, k * d, Rechts, Hoch)) return true;
    for (int k = 10; k <= 100; k += 10)
        if (Polygons.FindeZentrum(Index, d / k, Rechts, Hoch)) return true;
    return Polygons.FindeZentrum(Index, d / 1000.0, Rechts, Hoch);
}

bool SucheAttributPunkt(const TFlaechenStrukturen& Strukturen, int32_t Index, double& Rechts, double& Hoch,
                        double ToleranzMax, double ToleranzMin) {
    if (!SucheInnenpunkt(*Strukturen.Flaechen, Index, Rechts, Hoch, ToleranzMax, ToleranzMin)) return false;
    if (!Strukturen.Vorflaechen || !Strukturen.Verschmolzen) return true;
    const TPolyArray& vor = *Strukturen.Vorflaechen;
    const TPolyArray& versch = *Strukturen.Verschmolzen;
    // The first merged ring whose bounding box and ring both hold the point decides. When no
    // merged ring holds it, the interior point already found is kept.
    for (int32_t k = 1; k <= versch.ArrayGr(); ++k) {
        const TPolyArrayPoly p = versch.GetPoly(k);
        if (Rechts < p.RechtsMin || Rechts > p.RechtsMax || Hoch < p.HochMin || Hoch > p.HochMax) continue;
        // The merged ring is tested where it was built: its hole chain names rings of
        // Vorflaechen, not of Verschmolzen.
        if (p.UserFlag < 1 || p.UserFlag > vor.ArrayGr()) continue;
        // Any result other than cAusserhalb counts as inside.
        if (vor.Innerhalb(Rechts, Hoch, 0.0, p.UserFlag, false) == cAusserhalb) continue;
        if (p.MutterIndex > 0 && p.MutterIndex <= vor.ArrayGr())
            return SucheInnenpunkt(vor, p.MutterIndex, Rechts, Hoch, ToleranzMax, ToleranzMin);
        return true;
    }
    return true;
}

int32_t SucheQuellSatz(TAusgangsLayer& Layer, double Rechts, double Hoch) {
    TLayerStruktur& s = Layer.Struktur;
    if (!Layer.IstFlaeche() || !s.Flaechen) return -1;
    // The search is built on first use and kept in the layer's structure for later calls.
    if (!s.FlaechenIndex) s.FlaechenIndex = std::make_unique<TFlaechenSuche>(*s.Flaechen);
    const int32_t ring = s.FlaechenIndex->Suche(Rechts, Hoch, false);
    // A ring number below 1 means that no ring contains the point.
    return ring < 1 ? -1 : s.Flaechen->GetPoly(ring).UserFlag;
}

} // namespace qz
