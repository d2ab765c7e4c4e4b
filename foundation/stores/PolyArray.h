#pragma once
// TPolyArray: the rings of area geometries (outer rings, holes chained to their
// outer ring, and the line members of a collection) over a shared point store and
// a shared arc table. Each ring is a run of vertex records in the store's own
// vertex table PunktTab; its last vertex repeats the first point.
#include "foundation/stores/LaufArray.h"

#include <cstdint>
#include <functional>

namespace qz {

// Values of TPolyArrayPoly::LochIndex below zero that are marks, not hole links.
inline constexpr int32_t cLetztesLoch = -999999990;       // hole, last of its chain
inline constexpr int32_t cRingOffen = -999999991;         // ring left open by the segment network
inline constexpr int32_t cRingSackgasse = -999999992;     // ring stopped at a dead end
inline constexpr int32_t cRingFehlerhaft = -999999993;    // ring crosses itself or runs along both sides
inline constexpr int32_t cLinieInCollection = -999999998; // collection member that is a line
inline constexpr int32_t cFlaecheInLoch = -999999999;     // area that fills a hole of another area

// Results of the point-in-ring test.
inline constexpr int32_t cInnerhalb = 1;
inline constexpr int32_t cAusserhalb = 2;
inline constexpr int32_t cAufRand = 3;

// One ring (or line member) of the area store.
struct TPolyArrayPoly {
    int32_t Anfang = 0; // PunktTab index of the first vertex
    int32_t Ende = 0;   // PunktTab index of the last vertex (repeats the first point)
    double RechtsMin = cLeerMin;
    double HochMin = cLeerMin;
    double RechtsMax = cLeerMax; // key of the X index
    double HochMax = cLeerMax;
    double Flaeche = 0.0;     // for an outer ring: its area less its holes' areas
    int32_t LochIndex = 0;    // 0 no holes, n > 0 first hole, -n next hole, or a mark above
    int32_t MutterIndex = -1; // for a hole: its outer ring; -1 while unassigned
    bool HatArc = false;
    bool GeomMod = false;
    int32_t UserFlag = -1; // the parts of one collection share it
};
static_assert(sizeof(TPolyArrayPoly) == 64);

// How FindeZentrum looks for an interior point: beside the ring's edges (the
// canonical search), or on ever finer grids over the ring's box (the search the
// topology commands rely on: its first hit lies away from the edges for convex and
// near-convex rings, so attribute points do not hug a border).
enum class TZentrumSuche : uint8_t { Kanten, Raster };

// Accepts or refuses a candidate label point; may be empty.
using TFuncCheckPoint = std::function<bool(double Rechts, double Hoch)>;

extern template class TLaufArray<TPolyArrayPoly>;

// The ring of a part leaves its closing vertex out of its box.
class TPolyArray : public TLaufArray<TPolyArrayPoly> {
public:
    TPolyArray(int32_t ElementSize, int32_t BlockSize);
    ~TPolyArray() override;

    bool IstBereinigt() const { return FIstBereinigt; }
    void SetIstBereinigt(bool v) { FIstBereinigt = v; }
    bool Fehler() const { return FFehler; }
    void SetFehler(bool v) { FFehler = v; }
    TZentrumSuche ZentrumSuche() const { return FZentrumSuche; }
    void SetZentrumSuche(TZentrumSuche v) { FZentrumSuche = v; }

    TPolyArrayPoly GetPoly(int32_t Index) const { return Eintrag(Index); }

    // Geometry of one ring given by its PunktTab range.
    // Signed area, negative for a clockwise ring; arcs counted when DoKreisbogen.
    double BerechneFlaecheDrehung(int32_t Anfang, int32_t Ende, bool DoKreisbogen) const;
    double BerechneFlaeche(int32_t Anfang, int32_t Ende, bool DoKreisbogen) const;
    void AendereDrehrichtung(int32_t Anfang, int32_t Ende, bool HatArc);
    void SetzePolyRechtsdrehend(int32_t Anfang, int32_t Ende, bool HatArc);
    void SetzePolyLinksdrehend(int32_t Anfang, int32_t Ende, bool HatArc);
    double Umfang(int32_t PolyIndex) const;
    void DrehePoly(int32_t Index, int32_t Anzahl);
    bool ReduziereBoegen(int32_t PolyIndex);
    void AnalysierePolyStruktur(int32_t Index, int32_t& AnzahlPkt, int32_t& AnzahlBogen) const {
        AnalysiereStruktur(Index, AnzahlPkt, AnzahlBogen);
    }

    // Whole parts.
    void SetzeFlaeche(bool DoKreisbogen);
    void SetzeFlaecheNurObjekt(int32_t PolyIndex);
    void BereinigeHoles();
    void BereinigeCollection();
    void SortiereNachUserFlag();
    void TauschePoly(int32_t a, int32_t b);
    int32_t Anzahl_Punkte(int32_t Index) const;
    int32_t Anzahl_PunkteUserFlag(int32_t Index) const;
    int32_t Anzahl_Elemente(int32_t Index) const;
    int32_t Anzahl_ElementeUserFlag(int32_t Index) const;

    // Vertex removal; results are counts.
    void PunktEntfernen(int32_t PolyIndex, int32_t PktIndex);
    int32_t EntfernePunkteOhneKnick(int32_t Index, double MaxKnick);
    int32_t EntfernePunkteMitStrukturBit(int32_t PolyIndex);
    int32_t EntfernePunkteOhneKnickStruktur();
    bool EntferneLeereBoegen(int32_t Anfang, int32_t Ende);

    // Point queries: cInnerhalb, cAusserhalb or cAufRand.
    int32_t Innerhalb(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex,
                      bool CanTouchHole) const;
    bool IstAufLinie(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex, int32_t& PartIndex,
                     int32_t& PktIndex) const;

    // Lazy window search over the X index.
    void SucheMinMax(double Rechts, double Hoch, double Toleranz);
    int32_t GetErgebnisItem(int32_t pos) const override;
    int32_t GetErgebnisItemNichtAussen(int32_t pos);

    // The area containing a point; -1 when none.
    int32_t Suche(double Rechts, double Hoch, bool CanTouchHole);
    int32_t SucheMitFehler(double Rechts, double Hoch, bool CanTouchHole);
    int32_t SucheNichtAussen(double Rechts, double Hoch);
    int32_t SucheToleranz(double Rechts, double Hoch, double Toleranz);

    // Interior (label) points. With TZentrumSuche::Raster FindeZentrum ignores
    // FuncCheckPoint and Offset.
    bool FindeZentrum(int32_t PolyIndex, double MinAbstand, double& ZentrumRechts, double& ZentrumHoch,
                      const TFuncCheckPoint& FuncCheckPoint = {}, double Offset = 0.0) const;
    bool FindeZentrumOptimal(int32_t PolyIndex, int32_t MaxTeiler, double MinAbstand, double& ZentrumRechts,
                             double& ZentrumHoch, const TFuncCheckPoint& FuncCheckPoint = {},
                             double Offset = 0.0) const;

    // Crossings.
    bool SucheSchnittpunkt(int32_t PolyIndex, double Rechts1, double Hoch1, double Rechts2, double Hoch2,
                           double& Rechts, double& Hoch) const;
    bool InnererSchnittpunkt(int32_t PolyIndex, double& Rechts, double& Hoch) const;

private:
    int32_t InnerhalbPruefen(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex,
                             bool CanTouchHole, int32_t& PartIndex, int32_t& PktIndex) const;
    int32_t PruefeRing(double Rechts, double Hoch, double MinAbstand, int32_t PolyIndex, int32_t& PartIndex,
                       int32_t& PktIndex) const;
    int32_t ScanneErgebnis(int32_t pos, bool NichtAussen);
    template <class Trifft> int32_t WaehleRing(bool NichtAussen, Trifft trifft);
    bool FindeZentrumRaster(int32_t PolyIndex, int32_t n, int32_t MaxTeiler, double MinAbstand,
                            double& ZentrumRechts, double& ZentrumHoch, const TFuncCheckPoint& FuncCheckPoint,
                            double Offset) const;
    bool FindeZentrumGitter(int32_t PolyIndex, double MinAbstand, double& ZentrumRechts,
                            double& ZentrumHoch) const;
    bool SucheRingSchnittpunkt(int32_t Anfang, int32_t Ende, double Rechts1, double Hoch1, double Rechts2,
                               double Hoch2, double& Rechts, double& Hoch, double& Beste) const;
    void SetzeGeomMod(int32_t PolyIndex);
    template <class F> void FuerLoecher(const TPolyArrayPoly& Poly, F f) const;
    bool TransformiereBoegen(int32_t Ursprung, int32_t Ziel, uint8_t Komma);

    bool FIstBereinigt = false;
    bool FFehler = false;
    double SuchRechts = 0.0;
    double SuchHoch = 0.0;
    double SuchToleranz = 0.0;
    TZentrumSuche FZentrumSuche = TZentrumSuche::Kanten;
};

} // namespace qz
