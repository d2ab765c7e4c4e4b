// GeoMedia blobs come from the databases and from the host: any bytes must either be
// read into the stores or raise one of the system's own errors, and what the builders
// make of the stores must read back.
#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"
#include "foundation/stores/StrukturEintraege.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Stores {
    // Without the snapping index: arcs of absurd radii densify into thousands of
    // points spread over astronomic coordinates, where the index is slow enough to
    // time out without finding anything in this code.
    qz::TGeometrieSpeicher speicher;
    qz::TPunktArray& punkte = speicher.PunktArray;
    qz::TVektorArray vektoren{64, 100, 0.001, false};
    qz::TPolyArray& flaechen = speicher.PolyArray;
    qz::TPolylineArray& linien = speicher.PolylineArray;
    qz::TArray& orientedPoints = speicher.OrientedPointTab;
    qz::TArrayWithString& texte = speicher.TextTab;

    void Attach(qz::TBlobLoaderStruktur& l, uint8_t schalter) {
        vektoren.SetPunktArray(&punkte);
        l.Attach(speicher, schalter & 4 ? &vektoren : nullptr);
        l.SetCanLine(schalter & 1);
        l.SetCanHole(schalter & 2);
    }

    // What the builders make of everything stored.
    std::string Blob() const {
        std::string body;
        int32_t teile = 0;
        auto dazu = [&](const std::string& b) {
            qz::HaengeGeometrieAn(body, b);
            ++teile;
        };
        int32_t last = 0;
        for (int32_t i = 1; i <= orientedPoints.NumItems(); i = last + 1)
            dazu(qz::OrientedPointGruppeZuBlob(orientedPoints, punkte, i, last));
        for (int32_t i = 1; i <= linien.ArrayGr(); i = last + 1)
            dazu(qz::PolylineGruppeZuBlob(linien, i, last));
        for (int32_t i = 1; i <= flaechen.ArrayGr(); i = last + 1) {
            if (flaechen.GetPoly(i).LochIndex < 0) {
                last = i;
                continue;
            }
            dazu(qz::PolyGruppeZuBlob(flaechen, i, last));
        }
        for (int32_t i = 1; i <= texte.NumItems(); ++i) {
            qz::TTextEintrag t;
            std::string text;
            texte.GetItem(&t, text, i);
            dazu(qz::TextPointBlob(t.Format[0], t.Format[1], t.Format[2], text, t.Format[3], t.Rotation,
                                   t.Rechts, t.Hoch));
        }
        return qz::BildeCollectionBlob(body, teile);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t schalter = data[0];
    const std::string_view blob(reinterpret_cast<const char*>(data + 1), size - 1);
    Stores s;
    qz::TBlobLoaderStruktur loader;
    s.Attach(loader, schalter);
    try {
        loader.LoadPGeomBuffer(blob, 0, 1);
    } catch (const qz::Exception&) {
        return 0;
    }
    std::string gebaut;
    try {
        gebaut = s.Blob();
    } catch (const qz::Exception&) {
        return 0; // a hole chain broken by the input is refused, not followed
    }
    Stores zurueck;
    qz::TBlobLoaderStruktur wieder;
    zurueck.Attach(wieder, 3);
    try {
        wieder.LoadPGeomBuffer(gebaut, 0, 1);
    } catch (const qz::Exception&) {
        std::abort(); // the builders made a blob their own reader refuses
    }
    return 0;
}
