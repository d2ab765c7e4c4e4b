#pragma once
// TPolylineArray: line geometries over a shared point store and arc table. Each
// record is one open polyline, a run of vertex records in the store's own vertex
// table PunktTab (same vertex record and arc convention as the area store).
#include "foundation/stores/LaufArray.h"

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

extern template class TLaufArray<TPolylineArrayLinie>;

class TPolylineArray : public TLaufArray<TPolylineArrayLinie> {
public:
    TPolylineArray(int32_t ElementSize, int32_t BlockSize);
    ~TPolylineArray() override;

    TPolylineArrayLinie GetLinie(int32_t Index) const { return Eintrag(Index); }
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
    void AnalysierePolylineStruktur(int32_t Index, int32_t& AnzahlPkt, int32_t& AnzahlBogen) const {
        AnalysiereStruktur(Index, AnzahlPkt, AnzahlBogen);
    }

private:
    int32_t ScanneErgebnis(int32_t pos);

    double SuchRechts = 0.0;
    double SuchHoch = 0.0;
};

} // namespace qz
