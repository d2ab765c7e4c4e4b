#pragma once
// TPunktArray: the shared point store of a loaded geometry. Every vertex is stored
// once; a new point within the snap tolerance of a stored one is answered with the
// stored point's index, so neighbouring geometries share identical vertices.
// TPunktArrayohneIndex: the same store without snapping, for writers.
//
// Snap rule: of the stored points within the tolerance box (|dRechts| <= t and
// |dHoch| <= t), a point at exactly the position wins; otherwise the nearest one at a
// distance of at most t. Equal distances go to the point met first when the X index,
// sorted by Rechts and then point index, is walked down from the position its
// tolerance bisection hits and then up from the next one. The search itself goes
// through a hash grid, so points sharing one Rechts cost nothing extra.
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TStrukturArray.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

// Raised when a point with a NaN or infinite Rechts or Hoch is inserted or set.
inline constexpr const char* cUngueltigeKoordinate = "Ungültige Koordinate!";

struct TPunktArrayPunkt {
    double Rechts = 0.0;
    double Hoch = 0.0;
    int32_t UserFlag = -1;     // points of one multi-point geometry share a positive value
    int32_t StrukturBits = -1; // bit 0: snapped on loading; bits 1..4 set by the segment network
    // Use counter: how many segments or parts use the point. 32 bits wide so that a
    // junction of hundreds of lines never wraps round to "unused"; ErhoeheZaehler
    // keeps it within 0 .. UINT32_MAX.
    uint32_t Zaehler = 0;
    double Z = 0.0;
    double M = 0.0;
};
static_assert(sizeof(TPunktArrayPunkt) == 48);

class TPunktArray : public TStrukturArray {
public:
    // ElementSize is kept for the callers' sake; the records always have the point layout.
    TPunktArray(int32_t ElementSize, int32_t BlockSize, double Toleranz);
    ~TPunktArray() override;

    void Clear() override;
    // Converts every point between coordinate codes (nothing when both codes are the
    // store's current ones). The X index and the bounding box always follow the new
    // coordinates; SpatialIndex is accepted for the callers' sake.
    void Transform(int32_t Ursprung, int32_t Ziel, uint8_t Komma, bool SpatialIndex) override;

    // The index of the stored point that Punkt snaps to, or minus the index of the
    // newly appended point. Raises cUngueltigeKoordinate for NaN or infinite coordinates.
    virtual int32_t InsertItem(const TPunktArrayPunkt& Punkt);
    // InsertItem of a point with UserFlag -1, StrukturBits -1, Zaehler 0, Z and M 0.
    int32_t InsertRechtsHoch(double Rechts, double Hoch);
    // Room for Weitere more points, made in one step before they are inserted.
    void Reserviere(int32_t Weitere);

    // The index of the stored point the position snaps to, or minus the position at
    // which it would enter the X index. Sets DidSnap on a snap at a distance above 0.
    int32_t Suche(double Rechts, double Hoch);
    // Result list := the points inside the window widened by the snap tolerance, in
    // X-index order.
    void SucheBereich(double RechtsMin, double HochMin, double RechtsMax, double HochMax);

    TPunktArrayPunkt GetPunkt(int32_t Index) const {
        return FDatenArray.Bereich<TPunktArrayPunkt>(Index, Index)[0];
    }
    // Replaces point Index; the X index follows, the bounding box is extended.
    void SetItem(const TPunktArrayPunkt& Punkt, int32_t Index);
    // Removes point Index; later points move down one index, and the X index with them.
    void DeleteItem(int32_t Index);

    void SetStrukturBit(int32_t Index, int Bit);
    // Adds Wert (which may be negative) to the use counter, clamped to 0 .. UINT32_MAX.
    void ErhoeheZaehler(int32_t Index, int32_t Wert);
    int32_t Anzahl_Elemente(int32_t) const { return 1; }
    // 1 for a point with UserFlag <= 0; else 1 + the directly following points with
    // the same UserFlag.
    int32_t Anzahl_ElementeUserFlag(int32_t Index) const;
    // Range of Z and M over the store; all four 0.0 for an empty store.
    void BerechneZMBounds(double& ZMin, double& ZMax, double& MMin, double& MMax) const;

    double SnapToleranz() const { return FSnapToleranz; }
    void SetSnapToleranz(double Toleranz);
    bool DidSnap() const { return FDidSnap; }
    void SetDidSnap(bool DidSnap) { FDidSnap = DidSnap; }
    bool CheckZ() const { return FCheckZ; }
    void SetCheckZ(bool CheckZ) { FCheckZ = CheckZ; }

    // The X index in its order: (point index, Rechts) ascending by Rechts, then by
    // point index. A copy, for inspection.
    std::vector<TDoubleIndexRecord> RechtsIndex() const;

protected:
    struct OhneIndex {};
    TPunktArray(int32_t BlockSize, double Toleranz, OhneIndex);

    static void PruefeKoordinaten(const TPunktArrayPunkt& Punkt);
    void ErweitereBoundingBox(double Rechts, double Hoch);
    int32_t HaengeAn(const TPunktArrayPunkt& Punkt);

private:
    class Suchindex;

    void BaueIndexNeu();
    int32_t SucheTreffer(double Rechts, double Hoch);
    void NimmInIndexAuf(int32_t Index, double Rechts, double Hoch);

    double FSnapToleranz;
    bool FDidSnap = false;
    bool FCheckZ = false;
    std::unique_ptr<Suchindex> FRechtsIndexArray; // null in the store without index
};

// Appends every point; no snapping, no index.
class TPunktArrayohneIndex final : public TPunktArray {
public:
    TPunktArrayohneIndex(int32_t ElementSize, int32_t BlockSize, double Toleranz);
    int32_t InsertItem(const TPunktArrayPunkt& Punkt) override { return Anhaengen(Punkt); }
    // InsertItem without the virtual call, for a loader that knows the store's kind:
    // it runs once per vertex loaded.
    int32_t Anhaengen(const TPunktArrayPunkt& Punkt) {
        // The test inline, the raise out of line.
        if (!std::isfinite(Punkt.Rechts) || !std::isfinite(Punkt.Hoch)) [[unlikely]]
            PruefeKoordinaten(Punkt);
        if (FArrayGr == 0) LeereBoundingBox();
        FRechtsMin = std::min(FRechtsMin, Punkt.Rechts);
        FHochMin = std::min(FHochMin, Punkt.Hoch);
        FRechtsMax = std::max(FRechtsMax, Punkt.Rechts);
        FHochMax = std::max(FHochMax, Punkt.Hoch);
        FDatenArray.Anhaengen(Punkt);
        return -++FArrayGr;
    }
};

} // namespace qz
