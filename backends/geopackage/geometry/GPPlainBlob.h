#pragma once
// TGPPlainBlob: the GeoMedia blob of a stored GeoPackage value of the plain kinds, written
// straight from the value's bytes, without the geometry stores.
//
// For points, lines and polygons without curves and their multi kinds, the road through the
// stores (TGPLoaderStruktur into an appending point store, the blob builders out of it) only
// copies: every vertex becomes its own point, in the order given, with its Z (0 without), and
// the one thing the stores decide is the orientation of each ring (outer rings clockwise,
// holes counter-clockwise, by the sign of the area the area store computes). This unit reads
// such a value once, with every check the loader makes, decides each ring's orientation by
// the same sum in the same order, and writes the blob the builders would write, byte for
// byte, into storage the caller makes at the blob's final size.
//
// Whatever else a value is, or might be, it is not read here and Read answers false: curves,
// collections, M values (the stores remember them for a write of the same shape,
// TGPMeasureMemory), a coordinate that is no finite number (the stores refuse it), and every
// value the loader would refuse (truncated, a count beyond the bytes, an unknown kind, a
// box flag). The caller then takes the road through the stores, which reads it or refuses it
// with its own message; so the two roads cannot differ in what they refuse.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qz {

class TGPPlainBlob {
public:
    // Reads the stored value (GeoPackage header and WKB). Points become OrientedPointGeometry
    // of rotation 0 with OrientedPoints (an any-spatial column), else PointGeometry. False:
    // the value is not one of the plain kinds, or not one this reader vouches for.
    bool Read(std::string_view Stored, bool OrientedPoints);

    // After a Read that answered true: the blob's size in bytes, 0 where the value gives no
    // blob (an empty value, or one without a point, line or ring);
    std::size_t Size() const { return FSize; }
    // the blob, exactly Size() bytes written from Out on;
    void Write(uint8_t* Out) const;
    // the kind of the value (a GliedArt; 0 where it gives no blob), and whether any of its
    // headers gave it Z.
    int32_t Kind() const { return FKind; }
    bool HasZ() const { return FHasZ; }

private:
    // A part of the value, in the order the blob takes them: a point, a line, or the head of
    // a polygon followed by its rings.
    enum class Role : uint8_t { Point, Line, Polygon, Ring };
    struct Part {
        Role Is;
        bool Swap;     // big-endian
        bool Z;        // the vertices carry Z
        bool Reverse;  // a ring written last vertex first
        int32_t Count; // vertices; rings of a polygon
        const uint8_t* Vertices;
        std::size_t Bytes; // of its blob (a polygon's whole blob, holes included)
    };

    // One geometry of a kind in Allowed (bits 1 << kind); false where the value is left to
    // the stores.
    bool Geometry(uint32_t Allowed);
    template <class Vertex>
    bool Vertices(bool Swap, bool Z, int32_t& Count, const uint8_t*& At, Vertex&& vertex);
    bool Ring(bool Swap, bool Z, bool Hole);
    const uint8_t* Take(std::size_t n);
    bool Count(std::size_t Least, bool Swap, int32_t& n);
    uint8_t* WritePart(uint8_t* Out, std::size_t& Index) const;
    uint8_t* WriteVertices(uint8_t* Out, const Part& p) const;

    const uint8_t* FAt = nullptr;
    const uint8_t* FEnd = nullptr;
    std::vector<Part> FParts; // kept from value to value, so reading allocates nothing
    std::size_t FSize = 0;
    int32_t FKind = 0;
    bool FHasZ = false;
    bool FOriented = false;
    bool FMulti = false;
    int32_t FMembers = 0; // of a multi kind, those with a part
};

} // namespace qz
