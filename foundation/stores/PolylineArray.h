#pragma once
// TPolylineArray: line geometries over a shared point store and arc table. Each
// record is one open polyline, a run of vertex records in the store's own vertex
// table PunktTab (same vertex record and arc convention as the area store).
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TStrukturArray.h"
#include "foundation/index/TeilRechtsIndex.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PunktArray.h"

#include <cstdint>
#include <vector>

namespace qz {

struct TPolylineArrayLinie {
    int32_t Anfang = 0;  // PunktTab index of the first vertex
    int32_t Ende = 0;    // PunktTab index of the last vertex
    int32_t Links = -1;  // area on the left (set by the segment network when asked)
    int32_t Rechts = -1; // area on the right
    double RechtsMin = cLeerMin;
    double HochMin = cLeerMin;
    double RechtsMax = cLeerMax; // key of the X index
    double HochMax = cLeerMax;
    double Laenge = 0.0; // sum of the straight distances between consecutive vertices
    bool HatArc = false;
    bool GeomMod = false;  // a vertex was removed
    int32_t UserFlag = -1; // the polylines of one feature share it
};
static_assert(sizeof(TPolylineArrayLinie) == 64);

class TPolylineArray : public TStrukturArray {
public:
    TPolylineArray(int32_t ElementSize, int32_t BlockSize);
    ~TPolylineArray() override;

    // Also empties PunktTab, the X index, and the shared arc table and point store.
    void Clear() override;
    // As the area store: points and arc centres converted, boxes recomputed, and the
    // X index kept current when the store maintains one or SpatialIndex asks for it.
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

    TPolylineArrayLinie GetLinie(int32_t Index) const {
        return FDatenArray.Bereich<TPolylineArrayLinie>(Index, Index)[0];
    }
    TPunktTabEintrag GetPunktTab(int32_t Index) const {
        return FPunktTab.Bereich<TPunktTabEintrag>(Index, Index)[0];
    }
    void InsertItem(const TPolylineArrayLinie& Linie);
    // Ignored outside 1..ArrayGr; the X index is not touched (see BuildSpatialIndex).
    void SetItem(const TPolylineArrayLinie& Linie, int32_t Index);
    // Removes polyline Index; later ones move down one index, and the X index with them.
    void DeleteItem(int32_t Index);
    void BuildSpatialIndex();
    // The X index in its order (polyline index, RechtsMax). A copy, for inspection.
    std::vector<TDoubleIndexRecord> RechtsIndex() const;

    void BerechneMBR(int32_t Anfang, int32_t Ende, double& RechtsMin, double& HochMin, double& RechtsMax,
                     double& HochMax) const;
    void BerechneZMBounds(int32_t Anfang, int32_t Ende, double& ZMin, double& ZMax, double& MMin,
                          double& MMax) const;
    void SetzeArrayMBR();
    double BerechneSegmentLaenge(int32_t Anfang, int32_t Ende) const;

    // Shortens polyline Index at its start by Offset; false when a dropped first vertex
    // would leave fewer than MindestVertices (at least two) vertices (the record keeps the
    // last stored step). The moved first vertex keeps its arc index and M. The topology
    // commands ask for three, so that a copy never shrinks to its last segment.
    bool CutLine(int32_t Index, double Offset, int32_t MindestVertices = 2);
    void PunktAusbauen(int32_t PolyIndex, int32_t PunktIndex);
    int32_t DoReduzierePunkte(int32_t Index, double MaxKnick);
    int32_t ReduzierePunkte(double MaxKnick);

    // Lazy window search over the X index.
    void SucheMinMax(double Rechts, double Hoch);
    int32_t GetErgebnisItem(int32_t pos) const override;
    bool IstAufLinie(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex,
                     int32_t& PktIndex) const;
    // The Offset-th polyline (in index order) the point lies on; -1 when none.
    int32_t Suche(double Rechts, double Hoch, double MinAbstand, int32_t Offset);

    void PunktAufFolgeLinie(int32_t PunktIndex, double& Rechts, double& Hoch) const;
    void PunktAufLinie(int32_t PolyIndex, double& Rechts, double& Hoch) const;
    void BereinigeCollection();
    int32_t Anzahl_Elemente(int32_t) const { return 1; }
    int32_t Anzahl_ElementeUserFlag(int32_t Index) const;
    int32_t Anzahl_PunkteUserFlag(int32_t Index) const;
    void AnalysierePolylineStruktur(int32_t Index, int32_t& AnzahlPkt, int32_t& AnzahlBogen) const;

private:
    int32_t ScanneErgebnis(int32_t pos);
    TPunktArrayPunkt PunktVon(int32_t PunktTabIndex) const;

    TArray FPunktTab;
    TArray* FBogenTab = nullptr;
    TPunktArray* FPunktArray = nullptr;
    TTeilRechtsIndex FRechtsIndexArray;
    int32_t SuchPos = 1;
    double SuchRechts = 0.0;
    double SuchHoch = 0.0;
    bool FSpatialIndex = true;
};

} // namespace qz
