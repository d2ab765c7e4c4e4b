/*
 * Keeps straight segments between points of a point store and builds new segments into them with
 * snapping, splitting and crossing. Each segment record carries the box of its two ends. Two
 * chains per point index, one for segments starting there and one for segments ending there, are
 * linked through the Naechster vectors, so lookups by point need no scan. With KannSchneiden, a
 * box raster indexes the segment boxes for area searches. VektorEinbauen passes a segment to
 * Einbauen, which searches around it, moves free ends onto segments and splits at points and
 * crossings; the pieces go back on a stack until each goes in whole. Arcs are entered in the arc
 * table and built in as chains of chords, and a last pass marks points that have no bend.
 */
#include "foundation/network/VektorArray.h"

#include "foundation/geom/WinkelDrehen.h"
#include "foundation/index/BoxRaster.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qz {

namespace {

TBox BoxVon(const TVektorArrayVektor& v) {
    return {v.RechtsMin, v.HochMin, v.RechtsMax, v.HochMax};
}

Punkt Ort(const TPunktArrayPunkt& p) {
    return {p.Rechts, p.Hoch};
}

// P lies between A and B when A and B are seen from P in directions that differ by
// more than a right angle either way.
bool Zwischen(Punkt p, Punkt a, Punkt b) {
    // Directions are in degrees. With A east and B west of P, they differ by 180, so P is between
    // them. With P beyond B, both are seen the same way and differ by about 0. Seen at 10 and 350,
    // they differ by 340, which is also outside the range.
    const double d = std::fabs(Richtungswinkel(p, a) - Richtungswinkel(p, b));
    return d > 90.0 && d < 270.0;
}

uint32_t ZaehlerPlus(uint32_t zaehler, uint32_t wert) {
    // The sum saturates instead of wrapping: a count of max - 1 plus 5 gives max.
    return zaehler > std::numeric_limits<uint32_t>::max() - wert ? std::numeric_limits<uint32_t>::max()
                                                                 : zaehler + wert;
}

void PruefeEndlich(std::initializer_list<double> werte) {
    // NaN and infinities are rejected before any point or arc entry is made from them.
    for (double w : werte)
        if (!std::isfinite(w)) throw Exception(cUngueltigeKoordinate);
}

// Restores a flag or a tolerance when the scope ends, also by an exception.
template <class T> class Wiederherstellen {
public:
    // The old value is taken before the new one is set, and the destructor puts it back.
    Wiederherstellen(T& ziel, T neu) : FZiel(ziel), FAlt(ziel) { FZiel = neu; }
    ~Wiederherstellen() { FZiel = FAlt; }
    Wiederherstellen(const Wiederherstellen&) = delete;
    Wiederherstellen& operator=(const Wiederherstellen&) = delete;

private:
    T& FZiel;
    T FAlt;
};

class SnapToleranzNull {
public:
    // While this lives, the point store's tolerance is 0, so an insert reuses a point only when
    // the coordinates match exactly.
    explicit SnapToleranzNull(TPunktArray& punkte) : FPunkte(punkte), FAlt(punkte.SnapToleranz()) {
        FPunkte.SetSnapToleranz(0.0);
    }
    ~SnapToleranzNull() { FPunkte.SetSnapToleranz(FAlt); }
    SnapToleranzNull(const SnapToleranzNull&) = delete;
    SnapToleranzNull& operator=(const SnapToleranzNull&) = delete;

private:
    TPunktArray& FPunkte;
    double FAlt;
};

} // namespace

int32_t AnzahlBogenZwischenpunkte(double Sweep, double Schritt) {
    // The negated test also sends a NaN sweep to 0.
    if (!(Sweep > 0.0)) return 0;
    const double n = Sweep / Schritt;
    // This caps the count when the quotient is huge, infinite (step 0) or NaN. Otherwise it
    // truncates: a sweep of 95 with a step of 10 gives 9 points between the ends, so 10 chords.
    if (!(n < double(cMaxBogenAbschnitte - 1))) return cMaxBogenAbschnitte - 1;
    return int32_t(n);
}

// The size passed in is ignored; records always have the size of a segment record. The tolerance
// starts at 0 and is then set through the check for a finite value.
TVektorArray::TVektorArray(int32_t /*ElementSize*/, int32_t BlockSize, double SnapToleranz,
                           bool KannSchneiden)
    : TStrukturArray(sizeof(TVektorArrayVektor), BlockSize), FBogenTab(sizeof(TBogenEintrag), 500),
      FSnapToleranz(0.0) {
    SetSnapToleranz(SnapToleranz);
    if (KannSchneiden) {
        // The raster exists only for a store that can cut; area searches and splitting depend on
        // it.
        FRaster = std::make_unique<TBoxRaster>();
        FKannSchneiden = true;
    }
}

TVektorArray::~TVektorArray() = default;

void TVektorArray::Clear() {
    TStrukturArray::Clear();
    FPkt1Array.clear();
    FPkt2Array.clear();
    FNaechster1.clear();
    FNaechster2.clear();
    FBogenTab.Clear();
    if (FRaster) FRaster->Leere();
    FBereichErgebnis.clear();
    // The search is closed so that later inserts aren't appended to a cleared result.
    FSuBereichOffen = false;
}

void TVektorArray::SetSnapToleranz(double Toleranz) {
    if (!std::isfinite(Toleranz)) throw Exception(cUngueltigeToleranz);
    FSnapToleranz = Toleranz;
}

void TVektorArray::SetPunktArray(TPunktArray* PunktArray) {
    FPunktArray = PunktArray;
    // The point store takes this store's tolerance now; a later SetSnapToleranz changes only this
    // store's value.
    if (FPunktArray) FPunktArray->SetSnapToleranz(FSnapToleranz);
}

void TVektorArray::SetKannSchneiden(bool KannSchneiden) {
    // Cutting can only be turned on. SetzeMBR runs while FKannSchneiden is still false, so
    // recomputing the boxes touches no raster, and ErzeugeMaxIndex then builds one from those
    // boxes.
    if (!KannSchneiden || FKannSchneiden) return;
    SetzeMBR();
    ErzeugeMaxIndex();
}

// --- points -----------------------------------------------------------------

TPunktArrayPunkt TVektorArray::PunktVon(int32_t Index) const {
    if (!FPunktArray) throw Exception(cKeinPunktArray);
    return FPunktArray->GetPunkt(Index);
}

void TVektorArray::PruefePunktIndex(int32_t Pkt) const {
    // Point indexes are 1-based. Without a point store, only the lower bound is checked.
    if (Pkt < 1 || (FPunktArray && Pkt > FPunktArray->ArrayGr())) throw Exception(cUngueltigerArrayIndex);
}

void TVektorArray::BerechneBox(TVektorArrayVektor& Vektor) const {
    const TPunktArrayPunkt a = PunktVon(Vektor.Pkt1);
    const TPunktArrayPunkt b = PunktVon(Vektor.Pkt2);
    Vektor.RechtsMin = std::min(a.Rechts, b.Rechts);
    Vektor.RechtsMax = std::max(a.Rechts, b.Rechts);
    Vektor.HochMin = std::min(a.Hoch, b.Hoch);
    Vektor.HochMax = std::max(a.Hoch, b.Hoch);
}

// A point built in by coordinates: the index the point store answers (positive for a
// stored point it snapped to, negative for a new one).
int32_t TVektorArray::NeuerPunkt(double Rechts, double Hoch) {
    if (!FPunktArray) throw Exception(cKeinPunktArray);
    TPunktArrayPunkt p;
    p.Rechts = Rechts;
    p.Hoch = Hoch;
    // A point built from coordinates starts with UserFlag -1, no structure bits and a count of 1.
    p.UserFlag = -1;
    p.StrukturBits = 0;
    p.Zaehler = 1;
    return FPunktArray->InsertItem(p);
}

// --- point indexes ------------------------------------------------------------

void TVektorArray::KetteAnhaengen(std::vector<Kette>& Ketten, std::vector<int32_t>& Naechster, int32_t Pkt,
                                  int32_t Index) {
    // Ketten is indexed by point and Naechster by segment, and 0 ends a chain; this works because
    // segment indexes start at 1. Both vectors grow on demand.
    if (std::size_t(Pkt) >= Ketten.size()) Ketten.resize(std::size_t(Pkt) + 1);
    if (std::size_t(Index) >= Naechster.size()) Naechster.resize(std::size_t(Index) + 1, 0);
    // The appended segment becomes the last of its chain, so any older link stored for this index
    // is cleared.
    Naechster[std::size_t(Index)] = 0;
    Kette& k = Ketten[std::size_t(Pkt)];
    // A chain whose end is 0 is empty. Otherwise the old last entry links to the new one, so a
    // chain lists its segments in the order they were appended.
    if (k.Ende == 0)
        k.Kopf = Index;
    else
        Naechster[std::size_t(k.Ende)] = Index;
    k.Ende = Index;
}

void TVektorArray::KetteEntfernen(std::vector<Kette>& Ketten, std::vector<int32_t>& Naechster, int32_t Pkt,
                                  int32_t Index) {
    // Pkt must have a chain. When Index isn't in that chain, the walk reaches 0 and nothing
    // changes.
    Kette& k = Ketten[std::size_t(Pkt)];
    int32_t vorher = 0;
    int32_t i = k.Kopf;
    while (i != Index) {
        if (i == 0) return;
        vorher = i;
        i = Naechster[std::size_t(i)];
    }
    const int32_t danach = Naechster[std::size_t(Index)];
    if (vorher == 0)
        k.Kopf = danach;
    else
        Naechster[std::size_t(vorher)] = danach;
    // Removing the last entry moves the chain's end back to its predecessor, or to 0 when the
    // chain held only that entry.
    if (k.Ende == Index) k.Ende = vorher;
}

// Calls f(index, segment) for the segments starting at Pkt, then those ending there.
template <class F> void TVektorArray::FuerVektorenAm(int32_t Pkt, F f) const {
    // A negative index, as answered for a point new to the store before its sign is dropped, has
    // no segments.
    if (Pkt < 0) return;
    const auto laufe = [&](const std::vector<Kette>& ketten, const std::vector<int32_t>& naechster) {
        // A point beyond the chain vector has had no segment appended to it.
        if (std::size_t(Pkt) >= ketten.size()) return;
        for (int32_t i = ketten[std::size_t(Pkt)].Kopf; i != 0; i = naechster[std::size_t(i)])
            f(i, GetVektor(i));
    };
    laufe(FPkt1Array, FNaechster1);
    laufe(FPkt2Array, FNaechster2);
}

bool TVektorArray::HatVektoren(int32_t Pkt) const {
    const auto belegt = [&](const std::vector<Kette>& ketten) {
        return Pkt >= 0 && std::size_t(Pkt) < ketten.size() && ketten[std::size_t(Pkt)].Kopf != 0;
    };
    return belegt(FPkt1Array) || belegt(FPkt2Array);
}

// --- storing ------------------------------------------------------------------

void TVektorArray::InsertItem(const TVektorArrayVektor& Vektor) {
    // Both ends must be valid point indexes. The new record's index is the new count, and the
    // store box is set from the first record and widened by every later one.
    PruefePunktIndex(Vektor.Pkt1);
    PruefePunktIndex(Vektor.Pkt2);
    FDatenArray.Insert(&Vektor);
    const int32_t index = ++FArrayGr;
    if (index == 1) {
        FRechtsMin = Vektor.RechtsMin;
        FHochMin = Vektor.HochMin;
        FRechtsMax = Vektor.RechtsMax;
        FHochMax = Vektor.HochMax;
    } else {
        FRechtsMin = std::min(FRechtsMin, Vektor.RechtsMin);
        FHochMin = std::min(FHochMin, Vektor.HochMin);
        FRechtsMax = std::max(FRechtsMax, Vektor.RechtsMax);
        FHochMax = std::max(FHochMax, Vektor.HochMax);
    }
    KetteAnhaengen(FPkt1Array, FNaechster1, Vektor.Pkt1, index);
    KetteAnhaengen(FPkt2Array, FNaechster2, Vektor.Pkt2, index);
    if (!FKannSchneiden) return;
    // The raster is keyed by segment index with the box kept in the record.
    FRaster->Hinzu(index, BoxVon(Vektor));
    // Sections made while a search is open are examined by the loop that runs over it.
    if (FSuBereichOffen && Trifft(BoxVon(Vektor), {FSuRechtsMin, FSuHochMin, FSuRechtsMax, FSuHochMax}))
        InsertBereichErgebnisItem(index);
}

void TVektorArray::SetItem(const TVektorArrayVektor& Vektor, int32_t Index) {
    // The old record is read before it is overwritten so that its chains can be moved. The store
    // box is only widened here, never shrunk.
    const TVektorArrayVektor alt = GetVektor(Index);
    PruefePunktIndex(Vektor.Pkt1);
    PruefePunktIndex(Vektor.Pkt2);
    FRechtsMin = std::min(FRechtsMin, Vektor.RechtsMin);
    FHochMin = std::min(FHochMin, Vektor.HochMin);
    FRechtsMax = std::max(FRechtsMax, Vektor.RechtsMax);
    FHochMax = std::max(FHochMax, Vektor.HochMax);
    FDatenArray.SetItem(&Vektor, Index);
    // A changed end moves the segment from the old point's chain to the end of the new point's
    // chain.
    if (alt.Pkt1 != Vektor.Pkt1) {
        KetteEntfernen(FPkt1Array, FNaechster1, alt.Pkt1, Index);
        KetteAnhaengen(FPkt1Array, FNaechster1, Vektor.Pkt1, Index);
    }
    if (alt.Pkt2 != Vektor.Pkt2) {
        KetteEntfernen(FPkt2Array, FNaechster2, alt.Pkt2, Index);
        KetteAnhaengen(FPkt2Array, FNaechster2, Vektor.Pkt2, Index);
    }
    // The raster entry is replaced only when the box changed. A replaced record is not added to an
    // open search result.
    if (FKannSchneiden && BoxVon(alt) != BoxVon(Vektor)) {
        FRaster->Entferne(Index);
        FRaster->Hinzu(Index, BoxVon(Vektor));
    }
}

void TVektorArray::InsertVektor(const TVektorArrayVektor& Vektor) {
    TVektorArrayVektor v = Vektor;
    // The box is derived from the two end points; InsertItem and SetItem take the box in the
    // record as given.
    BerechneBox(v);
    InsertItem(v);
}

void TVektorArray::SetVektor(const TVektorArrayVektor& Vektor, int32_t Index) {
    TVektorArrayVektor v = Vektor;
    BerechneBox(v);
    SetItem(v, Index);
}

void TVektorArray::ErhoeheVektorZaehler(int32_t Index) {
    TVektorArrayVektor v = GetVektor(Index);
    // The count stops at 255. The record is written to the data array directly, so the box, chains
    // and raster stay as they are.
    if (v.Zaehler < std::numeric_limits<uint8_t>::max()) ++v.Zaehler;
    FDatenArray.SetItem(&v, Index);
}

// --- searches -----------------------------------------------------------------

void TVektorArray::InsertBereichErgebnisItem(int32_t Index) {
    FBereichErgebnis.push_back(Index);
}

// Without a raster, the result is empty and the search is closed. Bounds may be infinite but not
// NaN. The order of the arguments differs from TBox, which is {RechtsMin, HochMin, RechtsMax,
// HochMax}.
void TVektorArray::SucheBereich(double RechtsMin, double RechtsMax, double HochMin, double HochMax) {
    FBereichErgebnis.clear();
    if (!FKannSchneiden) {
        FSuBereichOffen = false;
        return;
    }
    if (std::isnan(RechtsMin) || std::isnan(RechtsMax) || std::isnan(HochMin) || std::isnan(HochMax))
        throw Exception(cUngueltigeKoordinate);
    FSuRechtsMin = RechtsMin;
    FSuRechtsMax = RechtsMax;
    FSuHochMin = HochMin;
    FSuHochMax = HochMax;
    FSuBereichOffen = true;
    FRaster->Suche({RechtsMin, HochMin, RechtsMax, HochMax}, FBereichErgebnis);
    const TBoxRaster& raster = *FRaster;
    // Sorting by the smallest X of each box, then by index, makes the order of the hits
    // independent of how the raster lists them. The first hit found by the checks below is then
    // always the same.
    std::sort(FBereichErgebnis.begin(), FBereichErgebnis.end(), [&](int32_t a, int32_t b) {
        const double ra = raster.BoxVon(a).RechtsMin;
        const double rb = raster.BoxVon(b).RechtsMin;
        return ra < rb || (ra == rb && a < b);
    });
}

int32_t TVektorArray::GetErgebnisItemSucheBereich(int32_t pos) const {
    // Positions are 1-based, and any position outside the result answers 0, which is no segment.
    if (pos < 1 || pos > int32_t(FBereichErgebnis.size())) return 0;
    return FBereichErgebnis[std::size_t(pos - 1)];
}

void TVektorArray::SetzeMBR() {
    // Every record's box is recomputed from its points through SetVektor.
    for (int32_t i = 1; i <= FArrayGr; ++i) SetVektor(GetVektor(i), i);
}

void TVektorArray::ErzeugeMaxIndex() {
    // A store that already cuts keeps its raster. The new raster is complete before it replaces
    // the old, and any open search is closed because its hits came from the old index.
    if (FKannSchneiden) return;
    auto raster = std::make_unique<TBoxRaster>();
    for (int32_t i = 1; i <= FArrayGr; ++i) raster->Hinzu(i, BoxVon(GetVektor(i)));
    FRaster = std::move(raster);
    FBereichErgebnis.clear();
    FSuBereichOffen = false;
    FKannSchneiden = true;
}

void TVektorArray::SucheOder(int32_t PktIndex) {
    LoescheErgebnisArray();
    // The hits are the segments starting at the point, then those ending there; the result set is
    // emptied first.
    FuerVektorenAm(PktIndex, [&](int32_t i, const TVektorArrayVektor&) { InsertErgebnisItem(i); });
}

void TVektorArray::SucheOderStruktur(int32_t PktIndex) {
    LoescheErgebnisArray();
    FuerVektorenAm(PktIndex, [&](int32_t i, const TVektorArrayVektor& v) {
        // Segments with a negative StrukturFlag are left out.
        if (v.StrukturFlag >= 0) InsertErgebnisItem(i);
    });
}

// Only the direction as stored is checked: the first segment from PktIndex1 to PktIndex2 answers,
// and -1 means none.
int32_t TVektorArray::SucheUnd(int32_t PktIndex1, int32_t PktIndex2) const {
    if (PktIndex1 < 0 || std::size_t(PktIndex1) >= FPkt1Array.size()) return -1;
    for (int32_t i = FPkt1Array[std::size_t(PktIndex1)].Kopf; i != 0; i = FNaechster1[std::size_t(i)])
        if (GetVektor(i).Pkt2 == PktIndex2) return i;
    return -1;
}

int32_t TVektorArray::SucheUndBeide(int32_t PktA, int32_t PktB) const {
    const int32_t i = SucheUnd(PktA, PktB);
    // Segment indexes are positive, so -1 from the first lookup leads to the reverse lookup.
    return i > 0 ? i : SucheUnd(PktB, PktA);
}

void TVektorArray::SuchePolyVektoren(int32_t PolyIndex) {
    LoescheErgebnisArray();
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        const TVektorArrayVektor v = GetVektor(i);
        // This scans every record and keeps segments with the polygon on either side.
        if (v.StrukturFlag >= 0 && (v.Links == PolyIndex || v.Rechts == PolyIndex)) InsertErgebnisItem(i);
    }
}

void TVektorArray::FilterErgebnisMengeUserFlagGroesser(int32_t Wert) {
    // After a delete, pos is not advanced because the next item has moved into that position. The
    // counters are kept in step with the array.
    for (int32_t pos = 1; pos <= FErgebnisArrayGr;) {
        if (GetVektor(GetErgebnisItem(pos)).UserFlag > Wert) {
            ++pos;
            continue;
        }
        FErgebnisArray.DeleteItem(pos);
        --FErgebnisArrayGr;
        --FErgebnisArrayMax;
    }
}

void TVektorArray::FilterErgebnisMengeUserFlagKleiner(int32_t Wert) {
    for (int32_t pos = 1; pos <= FErgebnisArrayGr;) {
        // The mirror of the filter above: only items with a UserFlag below Wert stay.
        if (GetVektor(GetErgebnisItem(pos)).UserFlag < Wert) {
            ++pos;
            continue;
        }
        FErgebnisArray.DeleteItem(pos);
        --FErgebnisArrayGr;
        --FErgebnisArrayMax;
    }
}

double TVektorArray::Laenge(int32_t Index) const {
    const TVektorArrayVektor v = GetVektor(Index);
    // This is the straight distance between the ends, also for a chord of an arc.
    return Abstand(Ort(PunktVon(v.Pkt1)), Ort(PunktVon(v.Pkt2)));
}

// --- building segments in -------------------------------------------------------

void TVektorArray::VektorEinbauen(const TVektorArrayVektor& Vektor, int8_t cArt) {
    // Sections left by a split are built in depth first, the first section with all
    // of its own sections before the second, as a recursion would; the explicit
    // stack keeps a segment crossed thousands of times off the call stack.
    Wiederherstellen<bool> nurSchneiden(NurSchneiden, NurSchneiden);
    // The flag is saved as it stands and restored at the end. After the first split it is set, so
    // the pieces are tested only for further splits and their ends aren't moved again.
    std::vector<TVektorArrayVektor> offen{Vektor};
    while (!offen.empty()) {
        const TVektorArrayVektor v = offen.back();
        offen.pop_back();
        Teilung teile;
        if (Einbauen(v, cArt, teile) == Pruefung::Geteilt) {
            // Zweite is pushed before Erste, so Erste is taken next and all of its own pieces go
            // in before Zweite.
            offen.push_back(teile.Zweite);
            offen.push_back(teile.Erste);
            NurSchneiden = true;
        }
    }
}

TVektorArray::Pruefung TVektorArray::Einbauen(TVektorArrayVektor Vektor, int8_t cArt, Teilung& Teile) {
    // Without a raster, every kind falls back to merging: only zero-length segments and existing
    // segments are caught.
    if (!FKannSchneiden) cArt = cArtVerschmelzen;
    if (Vektor.Pkt1 == Vektor.Pkt2) return Pruefung::Fertig;
    // An existing segment between the same points, in either direction, only gets its count
    // raised.
    if (const int32_t gleich = SucheUndBeide(Vektor.Pkt1, Vektor.Pkt2); gleich > 0) {
        ErhoeheVektorZaehler(gleich);
        FDidSnap = true;
        return Pruefung::Fertig;
    }
    // The search box is the segment's box widened by the tolerance on each side. For ends (0,0)
    // and (10,5) with t = 0.1, X runs from -0.1 to 10.1 and Y from -0.1 to 5.1. The checks below
    // read their candidates from this result.
    if (cArt != cArtVerschmelzen) {
        const TPunktArrayPunkt a = PunktVon(Vektor.Pkt1);
        const TPunktArrayPunkt b = PunktVon(Vektor.Pkt2);
        const double t = FSnapToleranz;
        SucheBereich(std::min(a.Rechts, b.Rechts) - t, std::max(a.Rechts, b.Rechts) + t,
                     std::min(a.Hoch, b.Hoch) - t, std::max(a.Hoch, b.Hoch) + t);
    }
    bool nochmalsPruefen = false;
    // End snapping needs a kind of at least cArtPunktZuLinie and is skipped for pieces of a split.
    if (cArt >= cArtPunktZuLinie && !NurSchneiden) PunktZuLinie(Vektor, cArt, nochmalsPruefen);
    // On a split, the segment itself is not stored; the caller builds in Teile. Splitting at
    // points happens only for cArtLinieZuPunkt, and crossings are checked for every kind but
    // merging.
    if (cArt == cArtLinieZuPunkt && TeileAnPunkt(Vektor, Teile)) return Pruefung::Geteilt;
    if (cArt != cArtVerschmelzen && TeileAnKreuzung(Vektor, Teile)) return Pruefung::Geteilt;
    if (nochmalsPruefen) {
        // An end moved onto a segment may have made this segment one that exists.
        const TPunktArrayPunkt a = PunktVon(Vektor.Pkt1);
        const TPunktArrayPunkt b = PunktVon(Vektor.Pkt2);
        // Both ends may have moved onto the same place; the segment is then dropped.
        if (a.Rechts == b.Rechts && a.Hoch == b.Hoch) return Pruefung::Fertig;
        if (const int32_t gleich = SucheUndBeide(Vektor.Pkt1, Vektor.Pkt2); gleich > 0) {
            ErhoeheVektorZaehler(gleich);
            return Pruefung::Fertig;
        }
    }
    InsertVektor(Vektor);
    return Pruefung::Fertig;
}

void TVektorArray::BaueTeileEin(const Teilung& Teile, int8_t cArt) {
    // Both pieces are built in as pieces of a split, so their ends aren't snapped again.
    Wiederherstellen<bool> nurSchneiden(NurSchneiden, true);
    VektorEinbauen(Teile.Erste, cArt);
    VektorEinbauen(Teile.Zweite, cArt);
}

bool TVektorArray::PunktZuLinie(const TVektorArrayVektor& VektorNeu, int8_t /*cArt*/,
                                bool& bNochmalsPruefen) {
    // Both ends are tried in turn, and the answer is always true.
    DoPunktZuLinie(VektorNeu.Pkt1, bNochmalsPruefen);
    DoPunktZuLinie(VektorNeu.Pkt2, bNochmalsPruefen);
    return true;
}

bool TVektorArray::DoPunktZuLinie(int32_t Pkt, bool& bNochmalsPruefen) {
    // Only a free end moves: a point already used by segments stays where it is.
    if (HatVektoren(Pkt)) return true;
    TPunktArrayPunkt p = PunktVon(Pkt);
    // The first segment in the sorted hits within the tolerance, and with the point between its
    // ends, takes the point; the loop stops after it.
    for (std::size_t pos = 0; pos < FBereichErgebnis.size(); ++pos) {
        const int32_t index = FBereichErgebnis[pos];
        TVektorArrayVektor v = GetVektor(index);
        const Punkt a = Ort(PunktVon(v.Pkt1));
        const Punkt b = Ort(PunktVon(v.Pkt2));
        if (AbstandPunktLinie(Ort(p), a, b) > FSnapToleranz || !Zwischen(Ort(p), a, b)) continue;
        const Vektor d = b - a;
        // The foot of the perpendicular is where the segment's line crosses the line through P
        // along the segment's direction turned by a right angle.
        const Schnitt fuss = Schnittpunkt({a, d}, {Ort(p), {d.dY, -d.dX}});
        if (!fuss.Gefunden) continue;
        p.Rechts = fuss.Ort.Rechts;
        p.Hoch = fuss.Ort.Hoch;
        // The point is moved in place and keeps its index. It is marked as moved onto a line, and
        // its count adds the segment's count.
        p.StrukturBits = SetzeBit(p.StrukturBits, cBitAufLinieVerschoben);
        p.Zaehler = ZaehlerPlus(p.Zaehler, v.Zaehler);
        FPunktArray->SetItem(p, Pkt);
        // The segment hit is split at the point: the stored record keeps A to the point and a new
        // record takes the point to B. With the search open, the new record also joins the hits.
        TVektorArrayVektor rest = v;
        v.Pkt2 = Pkt;
        SetVektor(v, index);
        rest.Pkt1 = Pkt;
        InsertVektor(rest);
        // The caller then checks whether the segment built in now duplicates one that exists.
        bNochmalsPruefen = true;
        FDidSnap = true;
        break;
    }
    return true;
}

bool TVektorArray::TeileAnPunkt(const TVektorArrayVektor& VektorNeu, Teilung& Teile) {
    const Punkt a = Ort(PunktVon(VektorNeu.Pkt1));
    const Punkt b = Ort(PunktVon(VektorNeu.Pkt2));
    // Points split a segment only within half the tolerance, closer than ends are snapped.
    const double halbeToleranz = FSnapToleranz / 2.0;
    for (const int32_t index : FBereichErgebnis) {
        const TVektorArrayVektor v = GetVektor(index);
        for (const int32_t pkt : {v.Pkt1, v.Pkt2}) {
            // The segment's own ends are skipped, so a split never makes a piece of zero length.
            if (pkt == VektorNeu.Pkt1 || pkt == VektorNeu.Pkt2) continue;
            const Punkt p = Ort(PunktVon(pkt));
            if (AbstandPunktLinie(p, a, b) > halbeToleranz || !Zwischen(p, a, b)) continue;
            FDidSnap = true;
            // The point that splits gets its count raised by 1 and is marked as splitting a line.
            // The new segment becomes two pieces, from its start to the point and from the point
            // to its end.
            FPunktArray->ErhoeheZaehler(pkt, 1);
            FPunktArray->SetStrukturBit(pkt, cBitTeiltLinie);
            Teile.Erste = VektorNeu;
            Teile.Erste.Pkt2 = pkt;
            Teile.Zweite = VektorNeu;
            Teile.Zweite.Pkt1 = pkt;
            return true;
        }
    }
    return false;
}

bool TVektorArray::TeileAnKreuzung(const TVektorArrayVektor& VektorNeu, Teilung& Teile) {
    const TPunktArrayPunkt anfang = PunktVon(VektorNeu.Pkt1);
    const Punkt a = Ort(anfang);
    const Punkt b = Ort(PunktVon(VektorNeu.Pkt2));
    for (const int32_t index : FBereichErgebnis) {
        TVektorArrayVektor v = GetVektor(index);
        // Segments that share an end with the new one are skipped; they meet at that point and
        // don't cross.
        if (v.Pkt1 == VektorNeu.Pkt1 || v.Pkt1 == VektorNeu.Pkt2 || v.Pkt2 == VektorNeu.Pkt1 ||
            v.Pkt2 == VektorNeu.Pkt2)
            continue;
        const Punkt c = Ort(PunktVon(v.Pkt1));
        const Punkt d = Ort(PunktVon(v.Pkt2));
        // Only a proper crossing counts: each segment's ends lie strictly on opposite sides of the
        // other. For a(0,0), b(10,0), c(5,-1), d(5,1), both products are negative, and the
        // crossing is (5,0). Touching or collinear ends give a product of 0 and are left alone.
        if (!(Kreuzprodukt(a, b, c) * Kreuzprodukt(a, b, d) < 0.0) ||
            !(Kreuzprodukt(c, d, a) * Kreuzprodukt(c, d, b) < 0.0))
            continue;
        const Schnitt s = Schnittpunkt({a, b - a}, {c, d - c});
        if (!s.Gefunden) continue;
        // The crossing point copies the new segment's start record with the crossing's
        // coordinates. Its count adds the crossed segment's count.
        TPunktArrayPunkt neu = anfang;
        neu.Rechts = s.Ort.Rechts;
        neu.Hoch = s.Ort.Hoch;
        neu.Zaehler = ZaehlerPlus(neu.Zaehler, v.Zaehler);
        neu.StrukturBits = SetzeBit(neu.StrukturBits, cBitSchnittpunkt);
        int32_t schnitt = 0;
        {
            // With the tolerance at 0, only a point with exactly these coordinates is reused. The
            // absolute value gives the index for both a reused point and a new one.
            SnapToleranzNull exakt(*FPunktArray);
            schnitt = std::abs(FPunktArray->InsertItem(neu));
        }
        // Rounding may put the crossing onto an end of either segment; splitting there
        // would leave a section from a point to itself.
        if (schnitt == v.Pkt1 || schnitt == v.Pkt2 || schnitt == VektorNeu.Pkt1 || schnitt == VektorNeu.Pkt2)
            continue;
        FDidSnap = true;
        // The crossed segment is split at the crossing as in DoPunktZuLinie, and the new segment
        // is handed back as two pieces.
        TVektorArrayVektor rest = v;
        v.Pkt2 = schnitt;
        SetVektor(v, index);
        rest.Pkt1 = schnitt;
        InsertVektor(rest);
        Teile.Erste = VektorNeu;
        Teile.Erste.Pkt2 = schnitt;
        Teile.Zweite = VektorNeu;
        Teile.Zweite.Pkt1 = schnitt;
        return true;
    }
    return false;
}

bool TVektorArray::LinieZuPunkt(const TVektorArrayVektor& VektorNeu, int8_t cArt) {
    Teilung teile;
    // True means nothing was split and the segment is still to be built in; false means its pieces
    // are already built in.
    if (!TeileAnPunkt(VektorNeu, teile)) return true;
    BaueTeileEin(teile, cArt);
    return false;
}

bool TVektorArray::Verschneiden(const TVektorArrayVektor& VektorNeu, int8_t cArt) {
    Teilung teile;
    if (!TeileAnKreuzung(VektorNeu, teile)) return true;
    BaueTeileEin(teile, cArt);
    return false;
}

void TVektorArray::PunktEinbauen(int32_t Pkt, int8_t cArt) {
    // A single point can only be moved onto a segment; this needs a raster and a kind of at least
    // cArtPunktZuLinie.
    if (!FKannSchneiden) cArt = cArtVerschmelzen;
    if (cArt < cArtPunktZuLinie) return;
    const TPunktArrayPunkt p = PunktVon(Pkt);
    const double t = FSnapToleranz;
    SucheBereich(p.Rechts - t, p.Rechts + t, p.Hoch - t, p.Hoch + t);
    bool nochmalsPruefen = false;
    DoPunktZuLinie(Pkt, nochmalsPruefen);
}

void TVektorArray::VektorEinbauenRechtsHoch(double Rechts1, double Hoch1, double Rechts2, double Hoch2,
                                            int32_t BogenIndex, int8_t cArt) {
    PruefeEndlich({Rechts1, Hoch1, Rechts2, Hoch2});
    const int32_t p1 = NeuerPunkt(Rechts1, Hoch1);
    const int32_t p2 = NeuerPunkt(Rechts2, Hoch2);
    // A positive index means a coordinate snapped to a stored point.
    if (p1 > 0 || p2 > 0) FDidSnap = true;
    VektorEinbauenPkt(std::abs(p1), std::abs(p2), BogenIndex, cArt);
}

void TVektorArray::VektorEinbauenPkt(int32_t Pkt1, int32_t Pkt2, int32_t BogenIndex, int8_t cArt) {
    TVektorArrayVektor v;
    v.Pkt1 = Pkt1;
    v.Pkt2 = Pkt2;
    v.BogenIndex = BogenIndex;
    v.Links = 0;
    v.Rechts = 0;
    // The new segment is open on both sides, with a count of 1 and the store's current UserFlag.
    v.StrukturFlag = cBeideSeitenOffen;
    v.Zaehler = 1;
    v.UserFlag = FUserFlag;
    VektorEinbauen(v, cArt);
}

void TVektorArray::VektorEinbauenGMOracleBogen(double Rechts1, double Hoch1, double Rechts2, double Hoch2,
                                               double Radius, bool GreaterThanPi, int16_t Normal3,
                                               int8_t cArt) {
    PruefeEndlich({Rechts1, Hoch1, Rechts2, Hoch2, Radius});
    const double t = FSnapToleranz;
    const Punkt anfang{Rechts1, Hoch1};
    const Punkt ende{Rechts2, Hoch2};
    // A Normal3 of 0 or more turns one way and a negative one the other.
    const int richtung = Normal3 >= 0 ? 1 : -1;
    // A radius within half the tolerance is too small to bend, and a failed centre computation
    // (Ergebnis 0) likewise leaves a single straight segment.
    const BogenMittelpunkt mitte =
        t / 2.0 >= Radius ? BogenMittelpunkt{}
                          : BerechneBogenPunkt({anfang, ende, Radius, GreaterThanPi, richtung}, 5.0 * t);
    if (mitte.Ergebnis == 0) {
        VektorEinbauenRechtsHoch(Rechts1, Hoch1, Rechts2, Hoch2, 0, cArt);
        return;
    }

    TBogenEintrag bogen;
    bogen.Radius = Radius;
    bogen.Rechts = mitte.Mittelpunkt.Rechts;
    bogen.Hoch = mitte.Mittelpunkt.Hoch;
    bogen.GreaterThanPi = GreaterThanPi;
    bogen.Reserve = 0;
    // Richtung keeps the low byte of Normal3.
    bogen.Richtung = int8_t(Normal3 & 0xFF);
    FBogenTab.Insert(&bogen);
    // After the insert, the count is the 1-based index of the new entry. Every chord of the arc
    // carries this index.
    const int32_t bogenIndex = FBogenTab.NumItems();

    double alpha1 = Richtungswinkel(mitte.Mittelpunkt, anfang);
    double alpha2 = Richtungswinkel(mitte.Mittelpunkt, ende);
    double sweep = 0.0;
    // The sweep runs from alpha1 in the turning direction. Turning positively from 350 to 10
    // raises alpha2 to 370 and gives 20; turning negatively from 10 to 350 raises alpha1 to 370
    // and also gives 20.
    if (richtung > 0) {
        if (alpha1 > alpha2) alpha2 += 360.0;
        sweep = alpha2 - alpha1;
    } else {
        if (alpha1 < alpha2) alpha1 += 360.0;
        sweep = alpha1 - alpha2;
    }
    // The coarsest step whose chord stays within half the tolerance of the arc; a
    // tolerance of 0 or a huge radius asks for more points than any arc is given.
    const double schritt = 2.0 * ArcCosGrad(1.0 - (t / 2.0) / Radius);
    // With t = 0.02 and a radius of 100, the step is about 1.62 degrees, so a sweep of 20 gives 12
    // points between the ends and 13 chords of about 1.54 degrees each.
    const int32_t n = AnzahlBogenZwischenpunkte(sweep, schritt);
    const double delta = sweep / double(n + 1) * richtung;

    // The start is built in again; its index is positive whether it snapped or is new.
    int32_t vorher = std::abs(NeuerPunkt(Rechts1, Hoch1));
    double winkel = alpha1;
    for (int32_t k = 1; k <= n; ++k) {
        winkel += delta;
        const Punkt q = mitte.Mittelpunkt + PolarOffsetWinkel(Grad(winkel), Radius);
        const int32_t naechster = std::abs(NeuerPunkt(q.Rechts, q.Hoch));
        VektorEinbauenPkt(vorher, naechster, bogenIndex, cArt);
        vorher = naechster;
    }
    // The last chord ends at the given end point. With no points between, the arc is one chord
    // carrying the arc index.
    VektorEinbauenPkt(vorher, std::abs(NeuerPunkt(Rechts2, Hoch2)), bogenIndex, cArt);
}

// --- points without a bend ------------------------------------------------------

int32_t TVektorArray::SucheFestpunkt(int32_t Pkt, int32_t Vektor, bool CheckStrukturBit) {
    // The walk goes from Pkt along Vektor through marked points that have exactly two segments and
    // no arc. It stops at the first anchor: Pkt again, a point with a count of at least 3, or an
    // unmarked point. It is bounded by the number of segments, after which the last point reached
    // answers.
    int32_t von = Pkt;
    int32_t vektor = Vektor;
    // A closed chain of marked points leads back to Pkt; it is then its own anchor.
    for (int32_t schritte = 0; schritte <= FArrayGr; ++schritte) {
        const TVektorArrayVektor v = GetVektor(vektor);
        // The point at the far end of the segment arrived by.
        const int32_t q = v.Pkt1 == von ? v.Pkt2 : v.Pkt1;
        const TPunktArrayPunkt punkt = PunktVon(q);
        if (q == Pkt || punkt.Zaehler >= 3 || !IstBitGesetzt(punkt.StrukturBits, cBitOhneKnick)) return q;
        int32_t anzahl = 0;
        int32_t weiter = 0;
        // Segments at q are counted, with CheckStrukturBit only those with a StrukturFlag of 0 or
        // more. The way on is a segment other than the one arrived by.
        FuerVektorenAm(q, [&](int32_t i, const TVektorArrayVektor& w) {
            if (CheckStrukturBit && w.StrukturFlag < 0) return;
            ++anzahl;
            if (i != vektor) weiter = i;
        });
        // A branch, a dead end or an arc piece ends the walk at q.
        if (anzahl != 2 || weiter == 0 || GetVektor(weiter).BogenIndex != 0) return q;
        von = q;
        vektor = weiter;
    }
    return von;
}

void TVektorArray::SetzeStrukturBitFuerPunkteOhneKnick(double MaxKnick, bool CheckStrukturBit) {
    if (!FPunktArray) throw Exception(cKeinPunktArray);
    // Points are examined in index order, and a mark set on one point lets the walks from later
    // points pass through it.
    for (int32_t pkt = 1; pkt <= FPunktArray->ArrayGr(); ++pkt) {
        const TPunktArrayPunkt p = PunktVon(pkt);
        if (p.Zaehler >= 3) continue;
        int32_t anzahl = 0;
        int32_t vektoren[2] = {0, 0};
        bool gerade = true;
        FuerVektorenAm(pkt, [&](int32_t i, const TVektorArrayVektor& v) {
            if (CheckStrukturBit && v.StrukturFlag < 0) return;
            // Only the first two segments are kept, but every segment is counted, so a third one
            // excludes the point.
            if (anzahl < 2) vektoren[anzahl] = i;
            ++anzahl;
            // Any arc piece at the point leaves it unmarked.
            gerade = gerade && v.BogenIndex == 0;
        });
        if (anzahl != 2 || !gerade) continue;
        const int32_t p1 = SucheFestpunkt(pkt, vektoren[0], CheckStrukturBit);
        const int32_t p3 = SucheFestpunkt(pkt, vektoren[1], CheckStrukturBit);
        // The point is marked when it lies within MaxKnick of the line between the two anchors.
        // For anchors (0,0) and (10,0) and a point (5,0.3), the distance is 0.3, so a MaxKnick of
        // 0.5 marks it.
        if (AbstandPunktLinie(Ort(p), Ort(PunktVon(p1)), Ort(PunktVon(p3))) <= MaxKnick)
            FPunktArray->SetStrukturBit(pkt, cBitOhneKnick);
    }
}

} // namespace qz
