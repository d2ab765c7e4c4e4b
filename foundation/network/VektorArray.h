#pragma once
// TVektorArray: a planar network of straight segments between the points of a
// shared point store. While a segment is built in, it is merged with an identical
// segment, its free ends are snapped onto nearby segments, it is split at existing
// points lying on it and at proper crossings. Areas and lines are later formed from
// the finished network; arcs enter it as runs of short sections sharing an arc record.
//
// Search structures (all kept current by InsertItem and SetItem):
// - per point, the segments starting there and the segments ending there, each in the
//   order they were entered;
// - while cutting is enabled, a grid over the segments' boxes for the range search.
//   A range search lists every segment whose box meets the window (closed bounds),
//   ordered by RechtsMin, equal RechtsMin by ascending segment index; segments added
//   while the search is open follow in the order they were added. Which segment wins
//   a snap or a split is decided by this order.
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TStrukturArray.h"
#include "foundation/stores/PunktArray.h"
#include "foundation/stores/StrukturEintraege.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

class TBoxRaster;
class TPolyArray;

// Raised when a segment's box is wanted but no point store is attached.
inline constexpr const char* cKeinPunktArray = "Dem Segmentnetz ist kein Punktarray zugeordnet!";
// Raised for a snap tolerance that is NaN or infinite.
inline constexpr const char* cUngueltigeToleranz = "Ungültige Toleranz!";

// Insert modes of VektorEinbauen.
inline constexpr int8_t cArtVerschmelzen = 0; // only the identical-segment merge
inline constexpr int8_t cArtVerschneiden = 1; // also split at proper crossings
inline constexpr int8_t cArtPunktZuLinie = 2; // also snap the new free ends onto segments
inline constexpr int8_t cArtLinieZuPunkt = 3; // also split at existing end points on the new segment

// Values of TVektorArrayVektor::StrukturFlag.
inline constexpr int8_t cBeideSeitenOffen = 3;
inline constexpr int8_t cRechteSeiteOffen = 2;
inline constexpr int8_t cLinkeSeiteOffen = 1;
inline constexpr int8_t cKeineSeiteOffen = 0;
inline constexpr int8_t cVektorEntfernt = -1;

// Bits of TPunktArrayPunkt::StrukturBits set by the network.
inline constexpr int cBitAufLinieVerschoben = 1; // moved onto a segment
inline constexpr int cBitTeiltLinie = 2;         // split a newly built-in segment
inline constexpr int cBitSchnittpunkt = 3;       // created at a crossing
inline constexpr int cBitOhneKnick = 4;          // no bend, may be removed

// An arc is approximated by at most this many sections; below it the chord stays
// within half the snap tolerance of the arc.
inline constexpr int32_t cMaxBogenAbschnitte = 16384;

// One segment, Pkt1 -> Pkt2. A default record is all zeros.
struct TVektorArrayVektor {
    int32_t Pkt1 = 0;
    int32_t Pkt2 = 0;
    int32_t BogenIndex = 0;  // 0 straight; else the arc record in BogenTab this section approximates
    int32_t Links = 0;       // area on the left of Pkt1 -> Pkt2 (ring number; 0 unassigned)
    int32_t Rechts = 0;      // area on the right
    int8_t StrukturFlag = 0; // cBeideSeitenOffen .. cVektorEntfernt
    uint8_t Zaehler = 0;     // how many times the segment was built in; stops at 255
    double RechtsMin = 0.0;
    double HochMin = 0.0;
    double RechtsMax = 0.0;
    double HochMax = 0.0;
    int32_t UserFlag = 0; // the inserting caller's tag; travels with every section split from it
};
static_assert(sizeof(TVektorArrayVektor) == 64);

// Number of intermediate points of an arc of the given sweep (degrees) when no step
// may exceed Schritt degrees: the integer part of Sweep / Schritt, never more than
// cMaxBogenAbschnitte - 1 (also for a step of 0 or NaN).
int32_t AnzahlBogenZwischenpunkte(double Sweep, double Schritt);

class TVektorArray : public TStrukturArray {
public:
    // ElementSize is kept for the callers' sake; the records always have the segment layout.
    TVektorArray(int32_t ElementSize, int32_t BlockSize, double SnapToleranz, bool KannSchneiden);
    ~TVektorArray() override;

    // Empties the segments, their indexes, the arc table and the range results.
    void Clear() override;
    // Segments are never removed: the indexes and the area numbering rely on it.
    void DeleteItem(int32_t Index) = delete;

    double SnapToleranz() const { return FSnapToleranz; }
    void SetSnapToleranz(double Toleranz);
    TPunktArray* PunktArray() const { return FPunktArray; }
    // Also hands the network's snap tolerance to the point store.
    void SetPunktArray(TPunktArray* PunktArray);
    TPolyArray* PolyArray() const { return FPolyArray; }
    // The area store that the formation of areas fills; not owned.
    void SetPolyArray(TPolyArray* PolyArray) { FPolyArray = PolyArray; }
    TArray& BogenTab() { return FBogenTab; }
    const TArray& BogenTab() const { return FBogenTab; }
    const TArray& DatenArray() const { return FDatenArray; }
    bool KannSchneiden() const { return FKannSchneiden; }
    // Only the change from false to true acts: boxes are recomputed and cutting starts.
    void SetKannSchneiden(bool KannSchneiden);
    int32_t UserFlag() const { return FUserFlag; }
    void SetUserFlag(int32_t UserFlag) { FUserFlag = UserFlag; }
    bool DidSnap() const { return FDidSnap; }
    void SetDidSnap(bool DidSnap) { FDidSnap = DidSnap; }

    TVektorArrayVektor GetVektor(int32_t Index) const {
        return FDatenArray.Bereich<TVektorArrayVektor>(Index, Index)[0];
    }
    // Store a record as it is and keep every index current. Pkt1 and Pkt2 must be
    // point indexes (1.., and within the point store when one is attached).
    void InsertItem(const TVektorArrayVektor& Vektor);
    void SetItem(const TVektorArrayVektor& Vektor, int32_t Index);
    // The same after computing the record's box from its two points.
    void InsertVektor(const TVektorArrayVektor& Vektor);
    void SetVektor(const TVektorArrayVektor& Vektor, int32_t Index);

    // Builds a segment in with merging, snapping, splitting and intersecting (cArt).
    void VektorEinbauen(const TVektorArrayVektor& Vektor, int8_t cArt);
    // Builds the two end points into the point store first. Raises cUngueltigeKoordinate
    // for NaN or infinite coordinates before anything is changed.
    void VektorEinbauenRechtsHoch(double Rechts1, double Hoch1, double Rechts2, double Hoch2,
                                  int32_t BogenIndex, int8_t cArt);
    void VektorEinbauenPkt(int32_t Pkt1, int32_t Pkt2, int32_t BogenIndex, int8_t cArt);
    // An arc given by its end points, radius, more-than-half-a-circle flag and the sign of
    // the arc plane's normal, built in as a run of sections sharing one arc record.
    void VektorEinbauenGMOracleBogen(double Rechts1, double Hoch1, double Rechts2, double Hoch2,
                                     double Radius, bool GreaterThanPi, int16_t Normal3, int8_t cArt);
    // Snaps an existing point onto the network (cArt 2 or 3).
    void PunktEinbauen(int32_t Pkt, int8_t cArt);

    // The steps of VektorEinbauen; they work on the open range search.
    bool PunktZuLinie(const TVektorArrayVektor& VektorNeu, int8_t cArt, bool& bNochmalsPruefen);
    bool DoPunktZuLinie(int32_t Pkt, bool& bNochmalsPruefen);
    // True when VektorNeu is still to be stored by the caller, false when it has been
    // built in as sections.
    bool LinieZuPunkt(const TVektorArrayVektor& VektorNeu, int8_t cArt);
    bool Verschneiden(const TVektorArrayVektor& VektorNeu, int8_t cArt);

    // Range search; the window stays open until the next search (see the top of this file).
    void SucheBereich(double RechtsMin, double RechtsMax, double HochMin, double HochMax);
    // Range result pos (1-based); 0 beyond the results.
    int32_t GetErgebnisItemSucheBereich(int32_t pos) const;
    int32_t BereichErgebnisAnzahl() const { return int32_t(FBereichErgebnis.size()); }

    // Recomputes every segment's box from its points.
    void SetzeMBR();
    // Builds the range-search index and turns cutting on (nothing when it is on).
    void ErzeugeMaxIndex();

    // Result list := the segments at the point, those starting there first.
    void SucheOder(int32_t PktIndex);
    // The same, only segments with StrukturFlag >= 0.
    void SucheOderStruktur(int32_t PktIndex);
    // The segment PktIndex1 -> PktIndex2 (this direction only), -1 when none.
    int32_t SucheUnd(int32_t PktIndex1, int32_t PktIndex2) const;
    // Result list := the segments with StrukturFlag >= 0 having PolyIndex on one side.
    void SuchePolyVektoren(int32_t PolyIndex);
    // Remove from the result list every segment whose UserFlag is not greater (not
    // smaller) than Wert.
    void FilterErgebnisMengeUserFlagGroesser(int32_t Wert);
    void FilterErgebnisMengeUserFlagKleiner(int32_t Wert);

    // Distance between the segment's two points.
    double Laenge(int32_t Index) const;
    // Marks with bit cBitOhneKnick every point used fewer than three times that joins
    // exactly two straight segments and lies within MaxKnick of the line through the
    // nearest unmarked points along them.
    void SetzeStrukturBitFuerPunkteOhneKnick(double MaxKnick, bool CheckStrukturBit);

protected:
    // The sections a split leaves to be built in, in this order.
    struct Teilung {
        TVektorArrayVektor Erste;
        TVektorArrayVektor Zweite;
    };

    void InsertBereichErgebnisItem(int32_t Index);
    void ErhoeheVektorZaehler(int32_t Index);
    // The walk of SetzeStrukturBitFuerPunkteOhneKnick from Pkt along segment Vektor.
    int32_t SucheFestpunkt(int32_t Pkt, int32_t Vektor, bool CheckStrukturBit);

    bool NurSchneiden = false;

private:
    struct Kette {
        int32_t Kopf = 0;
        int32_t Ende = 0;
    };
    enum class Pruefung { Fertig, Geteilt };

    // One pass of VektorEinbauen over one segment: stored, merged, dropped or split.
    Pruefung Einbauen(TVektorArrayVektor Vektor, int8_t cArt, Teilung& Teile);
    bool TeileAnPunkt(const TVektorArrayVektor& VektorNeu, Teilung& Teile);
    bool TeileAnKreuzung(const TVektorArrayVektor& VektorNeu, Teilung& Teile);
    void BaueTeileEin(const Teilung& Teile, int8_t cArt);
    int32_t SucheUndBeide(int32_t PktA, int32_t PktB) const;

    TPunktArrayPunkt PunktVon(int32_t Index) const;
    void PruefePunktIndex(int32_t Pkt) const;
    void BerechneBox(TVektorArrayVektor& Vektor) const;
    int32_t NeuerPunkt(double Rechts, double Hoch);

    // Point indexes: segments by Pkt1 and by Pkt2, as chains through FNaechster1/2.
    void KetteAnhaengen(std::vector<Kette>& Ketten, std::vector<int32_t>& Naechster, int32_t Pkt,
                        int32_t Index);
    void KetteEntfernen(std::vector<Kette>& Ketten, std::vector<int32_t>& Naechster, int32_t Pkt,
                        int32_t Index);
    template <class F> void FuerVektorenAm(int32_t Pkt, F f) const;
    bool HatVektoren(int32_t Pkt) const;

    std::vector<Kette> FPkt1Array;
    std::vector<Kette> FPkt2Array;
    std::vector<int32_t> FNaechster1;
    std::vector<int32_t> FNaechster2;
    TArray FBogenTab;
    std::unique_ptr<TBoxRaster> FRaster; // exists while cutting is enabled
    double FSnapToleranz;
    TPunktArray* FPunktArray = nullptr;
    TPolyArray* FPolyArray = nullptr;
    std::vector<int32_t> FBereichErgebnis;
    bool FKannSchneiden = false;
    int32_t FUserFlag = -1;
    bool FDidSnap = false;
    double FSuRechtsMin = 0.0;
    double FSuRechtsMax = 0.0;
    double FSuHochMin = 0.0;
    double FSuHochMax = 0.0;
    bool FSuBereichOffen = false;
};

} // namespace qz
