#pragma once
// The spatial predicates that SQL functions of SQLite connections answer with GEOS: the server
// stand-in's methods and a GeoPackage connection's relations. A geometry reaches GEOS only as
// well-known binary that one of our own writers made from a value our checked decoders read,
// never as bytes from a file or a statement.
//
// GEOS looks at the process's stop request (Ctrl-C, a time limit: platform/rtl/StopRequest.h)
// while it works: a relation of two large or self-crossing geometries ends when a stop is
// asked for, and Relate then answers Interrupted.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qz::dac {

enum class SpatialPredicate {
    Intersects,
    Within,
    Contains,
    Crosses,
    Disjoint,
    Equals,
    Overlaps,
    Touches,
    Envelopes
};

enum class SpatialAnswer { False, True, Failed, Interrupted };

// One geometry read by GEOS, with its prepared form made when a predicate first wants it.
class GeosGeometry {
public:
    // Raises std::runtime_error when GEOS cannot read the bytes.
    GeosGeometry(const uint8_t* Wkb, std::size_t Size);
    ~GeosGeometry();
    GeosGeometry(const GeosGeometry&) = delete;
    GeosGeometry& operator=(const GeosGeometry&) = delete;

private:
    friend SpatialAnswer Relate(SpatialPredicate, GeosGeometry&, GeosGeometry&);
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Whether A relates to B as the predicate says (Envelopes: the boxes of the two meet; an empty
// geometry lies in no box).
SpatialAnswer Relate(SpatialPredicate Predicate, GeosGeometry& A, GeosGeometry& B);

// The well-known binary (little-endian) of a geometry's well-known text; raises
// std::runtime_error for a text GEOS does not read.
std::string GeosWkbFromText(std::string_view Wkt);

} // namespace qz::dac
