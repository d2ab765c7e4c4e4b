// WKB comes from GeoPackage files of any origin: any bytes must either be read into
// the stores or raise one of the system's own errors, and what the writer makes of
// the stores must read back.
#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"
#include "foundation/stores/StrukturEintraege.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Stores {
    qz::TGeometrieSpeicher speicher{0.001};
    qz::TPunktArray& punkte = speicher.PunktArray;
    qz::TPolyArray& flaechen = speicher.PolyArray;
    qz::TPolylineArray& linien = speicher.PolylineArray;
    qz::TArray& orientedPoints = speicher.OrientedPointTab;

    explicit Stores(qz::TWKBLoaderStruktur& l, bool canHole) {
        l.Attach(speicher);
        l.SetCanHole(canHole);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t schalter = data[0];
    const std::string_view wkb(reinterpret_cast<const char*>(data + 1), size - 1);
    qz::TWKBLoaderStruktur loader;
    Stores s(loader, schalter & 1);
    try {
        loader.LoadPGeomBuffer(wkb, 0, 1);
    } catch (const qz::Exception&) {
        return 0;
    }
    qz::TStrukturToWKB writer;
    writer.Attach(s.speicher);
    writer.SetWriteZ(schalter & 2);
    writer.SetWriteM(schalter & 4);
    // Writing from each index writes the rest of its run: for a run of n points (an arc
    // densified into thousands) that is quadratic, so the read-backs of one input share a
    // budget of written bytes.
    std::size_t budget = 1 << 20;
    auto zurueck = [&](auto schreibe, int32_t anzahl) {
        for (int32_t i = 1; i <= anzahl && budget > 0; ++i) {
            schreibe(i);
            budget -= std::min(budget, writer.GetBuf().size());
            qz::TWKBLoaderStruktur wieder;
            Stores w(wieder, true);
            try {
                wieder.LoadPGeomBuffer(writer.GetBuf(), 0, 1);
            } catch (const qz::Exception&) {
                std::abort(); // the writer made WKB its own reader refuses
            }
        }
    };
    zurueck([&](int32_t i) { writer.WritePunktGeometrie(i); },
            s.orientedPoints.NumItems() > 0 ? s.punkte.ArrayGr() : 0);
    zurueck([&](int32_t i) { writer.WritePolylineGeometrie(i); }, s.linien.ArrayGr());
    zurueck([&](int32_t i) { writer.WritePolyGeometrie(i); }, s.flaechen.ArrayGr());
    return 0;
}
