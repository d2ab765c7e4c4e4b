// Stored GeoPackage geometries come from files of any origin: any bytes must either give
// a blob (or none) or raise one of the system's own errors, never read past their end;
// and a blob that came out must go back in as a stored geometry that reads again.
#include "backends/geopackage/geometry/GPGeometry.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    namespace T = qz::GDOGeometryType;
    static const int32_t typen[] = {T::Linear, T::Areal, T::AnySpatial, T::GraphicsText, T::Point};
    const uint8_t schalter = data[0];
    qz::TGPGeometry g;
    g.Spalte.GeomType = typen[schalter % 5];
    g.Spalte.WriteZ = schalter & 0x10;
    g.Spalte.WriteM = schalter & 0x20;
    const std::string_view gespeichert(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string blob;
    try {
        blob = g.GPZuBlob(gespeichert, nullptr);
    } catch (const qz::Exception&) {
        return 0;
    }
    if (blob.empty()) return 0;
    std::string wieder;
    try {
        wieder = g.BlobZuGP(blob, nullptr);
    } catch (const qz::Exception&) {
        return 0; // a blob this column cannot store (a mixed collection) is refused
    }
    try {
        g.GPZuBlob(wieder, nullptr);
    } catch (const qz::Exception&) {
        std::abort(); // we wrote a value we cannot read
    }
    return 0;
}
