#pragma once
// TGPMeasureMemory keeps the M values of the GeoPackage values with M read last, by their
// shape: each part (point, text point, line, outer ring, hole) in the order the stores hold
// it, with the X, Y and Z of its vertices. A GeoMedia blob and the host's geometry objects
// carry no M, so a value that is read, carried through them (a client copying it, a command
// writing it into another class or file) and written again would lose its M; written with
// exactly a remembered shape, it gets the M of the value read back. A value that differs in
// any coordinate (a moved vertex, a point more or less) matches nothing and keeps the M it
// has. Only the points where a line's or ring's vertices run from one arc or straight piece
// to the next count: the vertices an arc is densified into between its ends are computed
// anew on each side, and take the M of the arc's start.
//
// Bounded: at most MaxValues values and MaxBytes of their shapes and measures; the one
// used longest ago makes room, and a value larger than the whole budget is not kept. The
// storage of a value given up serves the next, so reading values one after another
// allocates nothing once the memory is full. One memory serves the whole process (Process),
// across fields, classes and files; its operations are serialised.
#include "foundation/stores/GeometrieSpeicher.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qz {

class TGPMeasureMemory {
public:
    static constexpr std::size_t kMaxValues = 64;
    static constexpr std::size_t kMaxBytes = std::size_t(4) << 20;

    explicit TGPMeasureMemory(std::size_t MaxValues = kMaxValues, std::size_t MaxBytes = kMaxBytes);

    // The memory of this process.
    static TGPMeasureMemory& Process();

    // The value in Speicher was read with M (and HatZ: with Z): its shape and M are kept.
    void Remember(const TGeometrieSpeicher& Speicher, bool HatZ);
    // When the shape in Speicher is one kept, the M of each of its vertices is set to the M
    // remembered, HatZ to whether that value had Z, and the answer is true; else nothing
    // changes.
    bool GiveBack(TGeometrieSpeicher& Speicher, bool& HatZ);

    std::size_t Values() const;
    // The bytes the kept values hold, their reserved storage included.
    std::size_t Bytes() const;

private:
    struct Value {
        uint64_t Hash = 0;
        std::vector<double> Shape;
        std::vector<double> M;
        bool HatZ = false;
        uint64_t Used = 0; // when last remembered or given back
        bool Empty() const { return Used == 0; }
        std::size_t Bytes() const { return (Shape.capacity() + M.capacity()) * sizeof(double); }
    };
    // The shape of Speicher into FShape (and its M into FM with WithM), and its hash.
    uint64_t Describe(const TGeometrieSpeicher& Speicher, bool WithM);
    Value* Find(uint64_t Hash);
    std::size_t BytesLocked() const;
    // Frees the storage of the values used longest ago, but for Keep, while the kept
    // storage exceeds the budget.
    void Trim(const Value* Keep);

    mutable std::mutex FMutex;
    std::size_t FMaxValues;
    std::size_t FMaxBytes;
    std::vector<Value> FValues;
    uint64_t FClock = 0;
    // The shape and M being described, their storage reused.
    std::vector<double> FShape;
    std::vector<double> FM;
};

} // namespace qz
