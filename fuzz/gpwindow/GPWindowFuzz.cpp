// The window filter reads the box of a plain stored value from its bytes without the loader:
// for any bytes, a box may come out only where the loader reads the value whole into the same
// box, and the reading never goes past the bytes' end.
#include "backends/geopackage/GPWindow.h"
#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const std::optional<qz::GPBox> plain = qz::GPPlainValueBox(value);
    if (!plain) return 0;
    // The loader as the window function has it, made once.
    struct Loader {
        Loader() {
            loader.Attach(stores);
            loader.SetCheckDrehung(false);
        }
        qz::TGeometrieSpeicher stores;
        qz::TGPLoaderStruktur loader;
    };
    static Loader l;
    qz::TGeometrieSpeicher& stores = l.stores;
    qz::TGPLoaderStruktur& loader = l.loader;
    stores.Clear();
    try {
        loader.LoadPGeomBuffer(value, 0, 1);
    } catch (const std::exception&) {
        std::abort(); // a box for a value the loader refuses
    }
    if (loader.IstLeer()) std::abort();
    const qz::TGPWindowGeometry geometry(stores);
    const std::optional<qz::GPBox>& box = geometry.Box();
    if (!box || box->XMin != plain->XMin || box->YMin != plain->YMin || box->XMax != plain->XMax ||
        box->YMax != plain->YMax)
        std::abort(); // another box than the loader's
    return 0;
}
