#pragma once
// TStrukturArray: the base of the geometry stores: a record array, a result list of
// 32-bit record numbers and a bounding box.
#include "foundation/arrays/TArray.h"

#include <cstdint>

namespace qz {

// Bounds of an empty box: minimum above maximum, so the first point sets both.
inline constexpr double cLeerMin = 999999999.0;
inline constexpr double cLeerMax = -999999999.0;

class TStrukturArray {
public:
    TStrukturArray(int32_t ElementSize, int32_t BlockSize);
    virtual ~TStrukturArray();
    TStrukturArray(const TStrukturArray&) = delete;
    TStrukturArray& operator=(const TStrukturArray&) = delete;

    // Empties records, result list and box; transformation codes back to 0.
    virtual void Clear();
    // Coordinate transformation of the store; nothing at this level.
    virtual void Transform(int32_t Ursprung, int32_t Ziel, uint8_t Komma, bool SpatialIndex);

    void GetItem(void* itemptr, int32_t Index) const { FDatenArray.GetItem(itemptr, Index); }
    // The records themselves, for reading many at once (TArray::Bereich).
    const TArray& DatenArray() const { return FDatenArray; }
    void DeleteItem(int32_t Index);
    int32_t ArrayGr() const { return FArrayGr; }

    // Result list.
    void LoescheErgebnisArray() { FErgebnisArrayGr = 0; }
    void InsertErgebnisItem(int32_t Item);
    // Result pos (1-based); -1 when pos exceeds the count.
    virtual int32_t GetErgebnisItem(int32_t pos) const;
    // True when Index is among the results.
    bool SucheErgebnisItem(int32_t Index) const;
    int32_t ErgebnisAnzahl() const { return FErgebnisArrayGr; }

    double RechtsMin() const { return FRechtsMin; }
    double HochMin() const { return FHochMin; }
    double RechtsMax() const { return FRechtsMax; }
    double HochMax() const { return FHochMax; }
    void SetRechtsMin(double v) { FRechtsMin = v; }
    void SetHochMin(double v) { FHochMin = v; }
    void SetRechtsMax(double v) { FRechtsMax = v; }
    void SetHochMax(double v) { FHochMax = v; }

    int32_t TransformationUrsprung() const { return FTransformationUrsprung; }
    int32_t TransformationZiel() const { return FTransformationZiel; }

protected:
    void LeereBoundingBox();

    TArray FDatenArray;
    int32_t FArrayGr = 0;
    TArray FErgebnisArray;
    int32_t FErgebnisArrayGr = 0;
    int32_t FErgebnisArrayMax = 0;
    double FRechtsMin = cLeerMin;
    double FHochMin = cLeerMin;
    double FRechtsMax = cLeerMax;
    double FHochMax = cLeerMax;
    int32_t FTransformationUrsprung = 0;
    int32_t FTransformationZiel = 0;
};

} // namespace qz
