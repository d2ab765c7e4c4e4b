/*
 * Holds polylines as runs of vertex records in PunktTab that point into a shared point store. It
 * measures lengths, trims a line's start by a distance, removes flat inner vertices and merges
 * collection members. Collection members are consecutive entries with the same UserFlag. A point
 * search runs in two steps: SucheMinMax fixes the point and the start position in the X index,
 * then GetErgebnisItem scans forward only as far as the results asked for. Suche drives both steps
 * and tests each candidate with IstAufLinie.
 */
#include "foundation/stores/PolylineArray.h"

#include "foundation/geom/WinkelDrehen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qz {

namespace {

// Converts a store point to the geometry Punkt that Abstand, AbstandPunktLinie and SkaliereVektor
// take.
Punkt AlsPunkt(const TPunktArrayPunkt& p) {
    return {p.Rechts, p.Hoch};
}

} // namespace

// The element size is not used; only the block size reaches the base.
TPolylineArray::TPolylineArray(int32_t /*ElementSize*/, int32_t BlockSize)
    : TLaufArray(BlockSize, /*Ringe=*/false) {}

TPolylineArray::~TPolylineArray() = default;

// Sums the straight distances between consecutive vertices, ignoring arcs; for example
// (0,0),(3,4),(3,10) gives 5 + 6 = 11. A reversed or single-vertex range gives 0.
double TPolylineArray::BerechneSegmentLaenge(int32_t Anfang, int32_t Ende) const {
    if (Anfang >= Ende) return 0.0;
    const auto tab = FPunktTab.Bereich<TPunktTabEintrag>(Anfang, Ende);
    const auto punkte = FPunktArray->DatenArray().AlleSaetze<TPunktArrayPunkt>();
    double summe = 0.0;
    const TPunktArrayPunkt* vorher = &punkte[tab[0].PunktIndex];
    for (std::size_t k = 1; k < tab.size(); ++k) {
        const TPunktArrayPunkt* p = &punkte[tab[k].PunktIndex];
        summe += Abstand(AlsPunkt(*vorher), AlsPunkt(*p));
        vorher = p;
    }
    return summe;
}

// Drops first vertices while the first segment is not longer than what is left to
// cut, then moves the first vertex along the segment by the rest. The moved point
// goes through the point store, so a position within the snap tolerance of the
// second vertex drops the first vertex instead.
bool TPolylineArray::CutLine(int32_t Index, double Offset, int32_t MindestVertices) {
    TPolylineArrayLinie linie = GetLinie(Index);
    // At least two vertices always remain, whatever the caller asks for.
    MindestVertices = std::max<int32_t>(MindestVertices, 2);
    auto ersteWeg = [&] {
        // The vertices left after dropping the first: Ende - Anfang.
        if (linie.Ende - linie.Anfang < MindestVertices) return false;
        ++linie.Anfang;
        FDatenArray.SetItem(&linie, Index);
        return true;
    };
    // Example: segments of lengths 2 and 3 with Offset 4 drop the first vertex (Offset becomes 2),
    // then move the new first vertex 2 along the 3-long segment.
    for (;;) {
        if (linie.Anfang >= linie.Ende) return false;
        TPunktTabEintrag erster = GetPunktTab(linie.Anfang);
        const TPunktTabEintrag zweiter = GetPunktTab(linie.Anfang + 1);
        TPunktArrayPunkt a = FPunktArray->GetPunkt(erster.PunktIndex);
        const TPunktArrayPunkt b = FPunktArray->GetPunkt(zweiter.PunktIndex);
        const double d = Abstand(AlsPunkt(a), AlsPunkt(b));
        if (d > Offset) {
            const Vektor v = SkaliereVektor(AlsPunkt(b) - AlsPunkt(a), Offset);
            a.Rechts += v.dX;
            a.Hoch += v.dY;
            // The store's result is taken by its magnitude as the index of the moved point.
            const int32_t neu = std::abs(FPunktArray->InsertItem(a));
            if (neu == zweiter.PunktIndex) return ersteWeg();
            erster.PunktIndex = neu;
            FPunktTab.SetItem(&erster, linie.Anfang);
            return true;
        }
        // An exact match drops the vertex and stops, so the next vertex becomes the start unmoved.
        if (d == Offset) return ersteWeg();
        // Vertices dropped in earlier rounds stay dropped when this refusal returns false.
        if (!ersteWeg()) return false;
        Offset -= d;
    }
}

// Moves the PunktTab records after PunktIndex one slot down over it. The slot at the old Ende
// keeps its record but falls outside the line. Only GeomMod is set; the box and length are left as
// they were.
void TPolylineArray::PunktAusbauen(int32_t PolyIndex, int32_t PunktIndex) {
    TPolylineArrayLinie linie = GetLinie(PolyIndex);
    for (int32_t k = PunktIndex; k < linie.Ende; ++k) {
        const TPunktTabEintrag v = GetPunktTab(k + 1);
        FPunktTab.SetItem(&v, k);
    }
    --linie.Ende;
    linie.GeomMod = true;
    FDatenArray.SetItem(&linie, PolyIndex);
}

// An inner vertex goes when both segments at it are straight, no third line uses its
// point (use counter at most 2) and it lies within MaxKnick of the line through its
// neighbours. The end vertices stay.
int32_t TPolylineArray::DoReduzierePunkte(int32_t Index, double MaxKnick) {
    int32_t anzahl = 0;
    for (;;) {
        const TPolylineArrayLinie linie = GetLinie(Index);
        // A line with fewer than three vertices has no inner vertex to remove.
        if (linie.Ende - linie.Anfang < 2) return anzahl;
        TPunktTabEintrag v1 = GetPunktTab(linie.Anfang);
        TPunktTabEintrag v2 = GetPunktTab(linie.Anfang + 1);
        int32_t gefunden = 0;
        // The candidate is v2 at index j, between v1 at j - 1 and v3 at j + 1; the scan stops at
        // the first match.
        for (int32_t j = linie.Anfang + 1; j < linie.Ende && gefunden == 0; ++j) {
            const TPunktTabEintrag v3 = GetPunktTab(j + 1);
            if (v1.BogenIndex == 0 && v2.BogenIndex == 0) {
                const TPunktArrayPunkt p2 = FPunktArray->GetPunkt(v2.PunktIndex);
                if (p2.Zaehler <= 2 &&
                    AbstandPunktLinie(AlsPunkt(p2), AlsPunkt(FPunktArray->GetPunkt(v1.PunktIndex)),
                                      AlsPunkt(FPunktArray->GetPunkt(v3.PunktIndex))) <= MaxKnick)
                    gefunden = j;
            }
            v1 = v2;
            v2 = v3;
        }
        // Each removal shifts the indices, so the scan restarts from the start until a full pass
        // finds nothing.
        if (gefunden == 0) return anzahl;
        ++anzahl;
        PunktAusbauen(Index, gefunden);
    }
}

int32_t TPolylineArray::ReduzierePunkte(double MaxKnick) {
    int32_t summe = 0;
    // Entries are numbered from 1 to FArrayGr.
    for (int32_t i = 1; i <= FArrayGr; ++i) summe += DoReduzierePunkte(i, MaxKnick);
    return summe;
}

void TPolylineArray::SucheMinMax(double Rechts, double Hoch) {
    LoescheErgebnisArray();
    const int32_t r = FRechtsIndexArray.SucheDouble(Rechts, false, 0.0);
    // A result of zero or less is taken as the negated start position. A positive hit walks back
    // past entries with the same key so none of them is skipped, and the scan starts at the entry
    // before that run, or at 1.
    if (r <= 0) {
        SuchPos = -r;
    } else {
        int32_t p = r;
        while (p >= 1 && FRechtsIndexArray.Item<TDoubleIndexRecord>(p).Key == Rechts) --p;
        SuchPos = std::max(p, 1);
    }
    SuchRechts = Rechts;
    SuchHoch = Hoch;
}

int32_t TPolylineArray::ScanneErgebnis(int32_t pos) {
    // Results are only appended, so positions already handed out stay valid. The box test is
    // strict, so a point exactly on a box edge is no hit.
    while (ErgebnisAnzahl() < pos && SuchPos <= FRechtsIndexArray.NumItems()) {
        const int32_t index = FRechtsIndexArray.Item<TDoubleIndexRecord>(SuchPos).Index;
        ++SuchPos;
        const TPolylineArrayLinie l = GetLinie(index);
        if (l.RechtsMin < SuchRechts && SuchRechts < l.RechtsMax && l.HochMin < SuchHoch &&
            SuchHoch < l.HochMax)
            InsertErgebnisItem(index);
    }
    // 0 means the index ran out before the position was reached.
    return ErgebnisAnzahl() >= pos ? TStrukturArray::GetErgebnisItem(pos) : 0;
}

// The scan is lazy: it runs only as far as the results asked for.
int32_t TPolylineArray::GetErgebnisItem(int32_t pos) const {
    // The lazy scan changes SuchPos and the results, hence the const_cast.
    return const_cast<TPolylineArray*>(this)->ScanneErgebnis(pos);
}

// Distances to a segment are measured to the whole line through its two points.
bool TPolylineArray::IstAufLinie(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex,
                                 int32_t& PktIndex) const {
    const TPolylineArrayLinie linie = GetLinie(PolyIndex);
    const Punkt t{Rechts, Hoch};
    Punkt vorher{};
    // PktIndex is i when the point is near vertex i, and -i when it is near the segment ending at
    // vertex i. At each vertex the vertex test comes first.
    for (int32_t i = linie.Anfang; i <= linie.Ende; ++i) {
        const Punkt p = AlsPunkt(PunktVon(i));
        if (Abstand(p, t) <= MinAbstand) {
            PktIndex = i;
            return true;
        }
        if (i > linie.Anfang && AbstandPunktLinie(t, vorher, p) <= MinAbstand) {
            PktIndex = -i;
            return true;
        }
        vorher = p;
    }
    return false;
}

int32_t TPolylineArray::Suche(double Rechts, double Hoch, double MinAbstand, int32_t Offset) {
    SucheMinMax(Rechts, Hoch);
    int32_t treffer = 0;
    for (int32_t pos = 1;; ++pos) {
        const int32_t c = GetErgebnisItem(pos);
        // -1 when the candidates run out before enough hits.
        if (c == 0) return -1;
        int32_t pkt = 0;
        // Returns the Offset-th hit counted from 1, so Offset 0 and 1 both return the first hit.
        if (IstAufLinie(Rechts, Hoch, MinAbstand, c, pkt) && ++treffer >= Offset) return c;
    }
}

// Midpoint of the segment starting at PunktTab index PunktIndex; (0,0) to (4,2) gives (2,1).
void TPolylineArray::PunktAufFolgeLinie(int32_t PunktIndex, double& Rechts, double& Hoch) const {
    const TPunktArrayPunkt a = PunktVon(PunktIndex);
    const TPunktArrayPunkt b = PunktVon(PunktIndex + 1);
    Rechts = a.Rechts + (b.Rechts - a.Rechts) / 2.0;
    Hoch = a.Hoch + (b.Hoch - a.Hoch) / 2.0;
}

void TPolylineArray::PunktAufLinie(int32_t PolyIndex, double& Rechts, double& Hoch) const {
    PunktAufFolgeLinie(GetLinie(PolyIndex).Anfang, Rechts, Hoch);
}

void TPolylineArray::BereinigeCollection() {
    int32_t erster = 0;
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        TPolylineArrayLinie linie = GetLinie(i);
        // Each run of consecutive equal UserFlag values is a group whose first entry is its head.
        if (erster == 0 || linie.UserFlag != GetLinie(erster).UserFlag) {
            erster = i;
            continue;
        }
        // The head collects the summed length and the union of the boxes. A later member keeps its
        // box but has its length set to 0.
        TPolylineArrayLinie kopf = GetLinie(erster);
        kopf.Laenge += linie.Laenge;
        kopf.RechtsMin = std::min(kopf.RechtsMin, linie.RechtsMin);
        kopf.HochMin = std::min(kopf.HochMin, linie.HochMin);
        kopf.RechtsMax = std::max(kopf.RechtsMax, linie.RechtsMax);
        kopf.HochMax = std::max(kopf.HochMax, linie.HochMax);
        FDatenArray.SetItem(&kopf, erster);
        linie.Laenge = 0.0;
        FDatenArray.SetItem(&linie, i);
    }
}

int32_t TPolylineArray::Anzahl_ElementeUserFlag(int32_t Index) const {
    const int32_t flag = GetLinie(Index).UserFlag;
    // A flag of zero or less marks a lone line. Otherwise flags 5,5,5,7 starting at the first 5
    // count 3.
    if (flag <= 0) return 1;
    int32_t n = 1;
    while (Index + n <= FArrayGr && GetLinie(Index + n).UserFlag == flag) ++n;
    return n;
}

int32_t TPolylineArray::Anzahl_PunkteUserFlag(int32_t Index) const {
    const TPolylineArrayLinie linie = GetLinie(Index);
    int32_t n = linie.Ende - linie.Anfang;
    // Adds Ende - Anfang of each following entry with the same flag.
    if (linie.UserFlag <= 0) return n;
    for (int32_t j = Index + 1; j <= FArrayGr; ++j) {
        const TPolylineArrayLinie folgende = GetLinie(j);
        if (folgende.UserFlag != linie.UserFlag) break;
        n += folgende.Ende - folgende.Anfang;
    }
    return n;
}

} // namespace qz
