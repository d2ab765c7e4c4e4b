/*
 * Holds the record logic the area and polyline stores share. Inserting keeps the store box up to
 * date, and keeps the X index over RechtsMax when one is on. Transform moves the shared points and
 * arc centres, recomputes every record box from the moved points and rebuilds the index. The box,
 * Z/M and structure helpers read vertices through PunktTab into the shared point store. The
 * explicit instantiations at the end supply the two record kinds, since the member definitions
 * live only here.
 */
#include "foundation/stores/LaufArray.h"

#include "foundation/coords/Koordinatensystem.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/StrukturEintraege.h"

#include <algorithm>

namespace qz {

// Each arc is read by its 1-based index, its centre is converted with one Umrechnung, and it is
// written back at the same index.
void TransformiereBogenTab(TArray* BogenTab, int32_t Ursprung, int32_t Ziel, uint8_t Komma) {
    if (!BogenTab) return;
    for (int32_t i = 1; i <= BogenTab->NumItems(); ++i) {
        TBogenEintrag bogen = BogenTab->Item<TBogenEintrag>(i);
        TransformiereKoordinate(bogen.Rechts, bogen.Hoch, Umrechnung{Ursprung, Ziel, Komma});
        BogenTab->SetItem(&bogen, i);
    }
}

// The vertex table starts at six times the block size, because each record owns a run of several
// vertex records.
template <class TEintrag>
TLaufArray<TEintrag>::TLaufArray(int32_t BlockSize, bool Ringe)
    : TStrukturArray(sizeof(TEintrag), BlockSize), FPunktTab(sizeof(TPunktTabEintrag), BlockSize * 6),
      FRechtsIndexArray(BlockSize), FRinge(Ringe) {}

template <class TEintrag> TLaufArray<TEintrag>::~TLaufArray() = default;

template <class TEintrag> void TLaufArray<TEintrag>::Clear() {
    TStrukturArray::Clear();
    FPunktTab.Clear();
    // Both stores point at the same arc table and point store, so clearing either store empties
    // them for the other as well.
    if (FBogenTab) FBogenTab->Clear();
    if (FPunktArray) FPunktArray->Clear();
    FRechtsIndexArray.Clear();
}

template <class TEintrag> void TLaufArray<TEintrag>::InsertItem(const TEintrag& Item) {
    // The new record's 1-based position, taken before the insert because FArrayGr is only advanced
    // at the end.
    const int32_t index = FArrayGr + 1;
    FDatenArray.Insert(&Item);
    if (FSpatialIndex) FRechtsIndexArray.Einfuegen(index, Item.RechtsMax);
    // The first record seeds the store box, so the min/max steps below leave it unchanged; after
    // that they can only widen it.
    if (FArrayGr == 0) {
        FRechtsMin = Item.RechtsMin;
        FHochMin = Item.HochMin;
        FRechtsMax = Item.RechtsMax;
        FHochMax = Item.HochMax;
    }
    FRechtsMin = std::min(FRechtsMin, Item.RechtsMin);
    FHochMin = std::min(FHochMin, Item.HochMin);
    FRechtsMax = std::max(FRechtsMax, Item.RechtsMax);
    FHochMax = std::max(FHochMax, Item.HochMax);
    FArrayGr = index;
    // Setting the search position past the index end stops any lazy window search under way, since
    // the index has changed.
    SuchPos = FRechtsIndexArray.NumItems() + 1;
}

template <class TEintrag> void TLaufArray<TEintrag>::SetItem(const TEintrag& Item, int32_t Index) {
    if (Index < 1 || Index > FArrayGr) return;
    const TEintrag alt = Eintrag(Index);
    // The store box only grows here; a record that shrinks leaves the box as it was until
    // SetzeArrayMBR recomputes it.
    if (Item.RechtsMax != alt.RechtsMax && Item.RechtsMax > FRechtsMax) FRechtsMax = Item.RechtsMax;
    if (Item.HochMax != alt.HochMax && Item.HochMax > FHochMax) FHochMax = Item.HochMax;
    FRechtsMin = std::min(FRechtsMin, Item.RechtsMin);
    FHochMin = std::min(FHochMin, Item.HochMin);
    FDatenArray.SetItem(&Item, Index);
}

template <class TEintrag> void TLaufArray<TEintrag>::DeleteItem(int32_t Index) {
    Eintrag(Index); // raises for an index outside the store
    TStrukturArray::DeleteItem(Index);
    // Entferne also shifts the record numbers of later index entries, matching the shift in the
    // data array.
    FRechtsIndexArray.Entferne(Index);
    SuchPos = FRechtsIndexArray.NumItems() + 1;
}

template <class TEintrag> void TLaufArray<TEintrag>::BuildSpatialIndex() {
    // The index is built over all FArrayGr records, keyed by each record's current RechtsMax read
    // through the callback.
    FRechtsIndexArray.Baue(FArrayGr, [this](int32_t i) { return Eintrag(i).RechtsMax; });
    FSpatialIndex = true;
    SuchPos = FRechtsIndexArray.NumItems() + 1;
}

template <class TEintrag> std::vector<TDoubleIndexRecord> TLaufArray<TEintrag>::RechtsIndex() const {
    return FRechtsIndexArray.Kopie();
}

template <class TEintrag>
void TLaufArray<TEintrag>::Transform(int32_t Ursprung, int32_t Ziel, uint8_t Komma, bool SpatialIndex) {
    // Asking again for the pair already applied does nothing. Example: Transform(A, B) twice moves
    // the points only once.
    if (Ursprung == FTransformationUrsprung && Ziel == FTransformationZiel) return;
    if (FPunktArray) FPunktArray->Transform(Ursprung, Ziel, Komma, SpatialIndex);
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        TEintrag e = Eintrag(i);
        // The box comes from the moved points; for rings the closing vertex is not counted.
        BerechneMBR(e.Anfang, e.Ende, e.RechtsMin, e.HochMin, e.RechtsMax, e.HochMax);
        FDatenArray.SetItem(&e, i);
    }
    // The store box is recomputed only after every record's box is current.
    SetzeArrayMBR();
    TransformiereBogenTab(FBogenTab, Ursprung, Ziel, Komma);
    // The keys are the records' new RechtsMax: an index kept on insert would be stale.
    if (SpatialIndex || FSpatialIndex) BuildSpatialIndex();
    // The pair is stored only at the end, so the early return above matches only a completed
    // transformation.
    FTransformationUrsprung = Ursprung;
    FTransformationZiel = Ziel;
}

template <class TEintrag>
void TLaufArray<TEintrag>::BerechneMBR(int32_t Anfang, int32_t Ende, double& RechtsMin, double& HochMin,
                                       double& RechtsMax, double& HochMax) const {
    // The box starts at the empty-box values and is widened point by point; a run with no counted
    // vertex keeps those values.
    RechtsMin = HochMin = cLeerMin;
    RechtsMax = HochMax = cLeerMax;
    // Example: a ring with Anfang 10 and Ende 14 reads vertices 10 to 13, because 14 repeats 10.
    for (int32_t k = Anfang; k <= LetzterEigener(Ende); ++k) {
        const TPunktArrayPunkt p = PunktVon(k);
        RechtsMin = std::min(RechtsMin, p.Rechts);
        HochMin = std::min(HochMin, p.Hoch);
        RechtsMax = std::max(RechtsMax, p.Rechts);
        HochMax = std::max(HochMax, p.Hoch);
    }
}

template <class TEintrag>
void TLaufArray<TEintrag>::BerechneZMBounds(int32_t Anfang, int32_t Ende, double& ZMin, double& ZMax,
                                            double& MMin, double& MMax) const {
    // All four bounds are 0 for a run with no counted vertex. Otherwise the first vertex seeds
    // them, so negative Z or M values are not clamped at 0. Z comes from the point store, M from
    // the vertex record.
    ZMin = ZMax = MMin = MMax = 0.0;
    for (int32_t k = Anfang; k <= LetzterEigener(Ende); ++k) {
        const TPunktTabEintrag v = GetPunktTab(k);
        const double z = FPunktArray->GetPunkt(v.PunktIndex).Z;
        if (k == Anfang) {
            ZMin = ZMax = z;
            MMin = MMax = v.M;
            continue;
        }
        ZMin = std::min(ZMin, z);
        ZMax = std::max(ZMax, z);
        MMin = std::min(MMin, v.M);
        MMax = std::max(MMax, v.M);
    }
}

template <class TEintrag> void TLaufArray<TEintrag>::SetzeArrayMBR() {
    // The box is reset, then widened over every record.
    LeereBoundingBox();
    for (int32_t i = 1; i <= FArrayGr; ++i) {
        const TEintrag e = Eintrag(i);
        FRechtsMin = std::min(FRechtsMin, e.RechtsMin);
        FHochMin = std::min(FHochMin, e.HochMin);
        FRechtsMax = std::max(FRechtsMax, e.RechtsMax);
        FHochMax = std::max(FHochMax, e.HochMax);
    }
}

template <class TEintrag>
void TLaufArray<TEintrag>::AnalysiereStruktur(int32_t Index, int32_t& AnzahlPkt, int32_t& AnzahlBogen) const {
    const TEintrag lauf = Eintrag(Index);
    AnzahlPkt = AnzahlBogen = 0;
    int32_t vorher = 0;
    // The closing vertex is counted as well. Example: marks 0,3,3,0,0 give five checks: 0 adds a
    // point; the first 3 adds a point and an arc; the second 3 adds nothing; each later 0 adds a
    // point. That is 4 points and 1 arc.
    for (int32_t k = lauf.Anfang; k <= lauf.Ende; ++k) {
        const int32_t b = GetPunktTab(k).BogenIndex;
        if (b == 0) {
            ++AnzahlPkt;
        } else if (b != vorher) {
            ++AnzahlPkt;
            ++AnzahlBogen;
        }
        vorher = b;
    }
}

template class TLaufArray<TPolyArrayPoly>;
template class TLaufArray<TPolylineArrayLinie>;

} // namespace qz
