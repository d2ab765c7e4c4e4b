#pragma once
// TLaufArray: what the area and line stores share. Each record (TEintrag: a ring or a
// polyline, with Anfang, Ende and its box) is a run of vertex records in the store's own
// vertex table PunktTab over a shared point store and arc table; an X index over the
// records' RechtsMax serves the window searches. The index, the boxes and the
// transformation are kept here once; the stores add what a ring or a line means.
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TStrukturArray.h"
#include "foundation/index/TeilRechtsIndex.h"
#include "foundation/stores/PunktArray.h"

#include <cstdint>
#include <vector>

namespace qz {

// One vertex of a ring or polyline. BogenIndex 0: the segment starting here is
// straight; otherwise +-index of the arc in BogenTab, the sign giving the direction
// in which the part runs along the arc. All vertices of one arc, from its start up
// to but not including its end vertex, carry the same value.
struct TPunktTabEintrag {
    int32_t PunktIndex = 0;
    int32_t BogenIndex = 0;
    double M = 0.0;
};
static_assert(sizeof(TPunktTabEintrag) == 16);

// Converts the centre of every arc of BogenTab (may be null); radii stay.
void TransformiereBogenTab(TArray* BogenTab, int32_t Ursprung, int32_t Ziel, uint8_t Komma);

template <class TEintrag> class TLaufArray : public TStrukturArray {
public:
    ~TLaufArray() override;

    // Also empties PunktTab, the X index, and the shared arc table and point store.
    void Clear() override;
    // Transforms the point store and arc centres, recomputes every box and keeps the
    // X index current when the store maintains one or SpatialIndex asks for it.
    void Transform(int32_t Ursprung, int32_t Ziel, uint8_t Komma, bool SpatialIndex) override;

    TArray& DatenArray() { return FDatenArray; }
    const TArray& DatenArray() const { return FDatenArray; }
    TArray& PunktTab() { return FPunktTab; }
    const TArray& PunktTab() const { return FPunktTab; }
    TArray* BogenTab() const { return FBogenTab; }
    void SetBogenTab(TArray* BogenTab) { FBogenTab = BogenTab; }
    TPunktArray* PunktArray() const { return FPunktArray; }
    void SetPunktArray(TPunktArray* PunktArray) { FPunktArray = PunktArray; }
    bool SpatialIndex() const { return FSpatialIndex; }
    void SetSpatialIndex(bool v) { FSpatialIndex = v; }

    TEintrag Eintrag(int32_t Index) const { return FDatenArray.Bereich<TEintrag>(Index, Index)[0]; }
    TPunktTabEintrag GetPunktTab(int32_t Index) const {
        return FPunktTab.Bereich<TPunktTabEintrag>(Index, Index)[0];
    }
    void InsertItem(const TEintrag& Item);
    // Ignored outside 1..ArrayGr; the X index is not touched (see BuildSpatialIndex).
    void SetItem(const TEintrag& Item, int32_t Index);
    // Removes record Index; later ones move down one index, and the X index with them.
    void DeleteItem(int32_t Index);
    void BuildSpatialIndex();
    // The X index in its order (record index, RechtsMax). A copy, for inspection.
    std::vector<TDoubleIndexRecord> RechtsIndex() const;

    // The box and the Z and M bounds of one run given by its PunktTab range; a ring's
    // closing vertex, which repeats its first, is left out.
    void BerechneMBR(int32_t Anfang, int32_t Ende, double& RechtsMin, double& HochMin, double& RechtsMax,
                     double& HochMax) const;
    void BerechneZMBounds(int32_t Anfang, int32_t Ende, double& ZMin, double& ZMax, double& MMin,
                          double& MMax) const;
    void SetzeArrayMBR();
    // The vertices and arcs of run Index as a writer counts them: each arc one vertex for its
    // start and one arc, however many vertices stand on it.
    void AnalysiereStruktur(int32_t Index, int32_t& AnzahlPkt, int32_t& AnzahlBogen) const;

protected:
    // Ringe: each run is a ring whose last vertex repeats its first.
    TLaufArray(int32_t BlockSize, bool Ringe);

    TPunktArrayPunkt PunktVon(int32_t PunktTabIndex) const {
        return FPunktArray->GetPunkt(GetPunktTab(PunktTabIndex).PunktIndex);
    }
    // The last vertex of a run that counts for its box.
    int32_t LetzterEigener(int32_t Ende) const { return FRinge ? Ende - 1 : Ende; }

    TArray FPunktTab;
    TArray* FBogenTab = nullptr;
    TPunktArray* FPunktArray = nullptr;
    TTeilRechtsIndex FRechtsIndexArray;
    // The next X index position the lazy window search reads; past the index when no
    // search is under way.
    int32_t SuchPos = 1;
    bool FSpatialIndex = true;

private:
    bool FRinge;
};

} // namespace qz
