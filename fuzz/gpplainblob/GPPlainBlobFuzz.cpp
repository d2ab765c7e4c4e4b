// The one-pass road from a stored GeoPackage value to the blob against the road through the
// stores, on any bytes: both give the same blob, kind and Z flag, or refuse with the same
// message. The first byte picks the column (which decides how points are given and whether
// the one-pass road is tried at all), the rest is the stored value.
#include "backends/geopackage/geometry/GPGeometry.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

struct Outcome {
    std::string blob;
    std::string error;
    int32_t kind = 0;
    bool z = false;
    bool m = false;
    bool operator==(const Outcome&) const = default;
};

Outcome Read(qz::TGPGeometry& g, std::string_view stored, bool throughStores) {
    Outcome o;
    try {
        o.blob = throughStores ? g.GPToBlobThroughStores(stored, nullptr) : g.GPZuBlob(stored, nullptr);
        o.kind = g.GeleseneArt();
        o.z = g.GelesenMitZ();
        o.m = g.GelesenMitM();
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    namespace T = qz::GDOGeometryType;
    static const int32_t types[] = {T::Linear, T::Areal, T::AnySpatial, T::Point, T::GraphicsText};
    qz::TGPGeometry g;
    g.Spalte.GeomType = types[data[0] % 5];
    if (data[0] & 0x80) g.Spalte.GDO_Orientation = "orientation";
    const std::string_view stored(reinterpret_cast<const char*>(data + 1), size - 1);
    // The converter is used for the second road after the first, as a field uses it row by row.
    const Outcome stores = Read(g, stored, true);
    const Outcome onePass = Read(g, stored, false);
    if (!(stores == onePass)) std::abort();
    return 0;
}
