// Any bytes as _SDOGEOM rows (see SdoFuzzEingabe.h), read with a window filter: the reader
// either refuses the table or reads what it can, never reads outside the rows it is given,
// and every blob it yields is one the blob reader accepts. With the first byte odd, the rest
// is a blob for the row writer's walk, whose rows, when it writes any, read back as one
// feature.
#include "backends/oracle/geometry/BlobWriterSDO.h"
#include "backends/oracle/geometry/SDOLoaderBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "fuzz/oracle/SdoFuzzEingabe.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void PruefeBlobs(qz::TSDOLoaderBlob& l) {
    const std::string gids = l.GetGids(1, l.CountGids());
    std::size_t pos = 0;
    while (pos < gids.size()) {
        std::size_t ende = gids.find(',', pos);
        if (ende == std::string::npos) ende = gids.size();
        std::string blob;
        qz::ole::VariantToBytes(l.GetItemAsVariant(std::stoll(gids.substr(pos, ende - pos))), blob);
        try {
            qz::DecodeGeometryBlob(blob);
        } catch (const qz::EGeometryBlob&) {
            std::abort();
        }
        pos = ende + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::fuzz::SdoLeser leser(data, size);
    const uint8_t art = leser.Byte();
    qz::TSDOLoaderBlob l;
    if (art % 2 == 0) {
        const auto f = leser.Filter();
        l.SetSpatialOp(f.SpatialOp);
        l.SetSpatialFilter(f.RMin, f.HMin, f.RMax, f.HMax);
        qz::TSDOZeilenListe zeilen(qz::fuzz::SdoLeser::SdoZeilenSpalten(), leser.Zeilen());
        l.FillCache(zeilen);
        PruefeBlobs(l);
        return 0;
    }
    std::vector<qz::TSDOZeile> geschrieben;
    try {
        geschrieben = qz::SDOZeilenAusBlob(leser.Rest());
    } catch (const qz::Exception&) {
        return 0;
    }
    std::vector<qz::TSDOZeilenListe::Zeile> zeilen;
    for (const qz::TSDOZeile& z : geschrieben) {
        qz::TSDOZeilenListe::Zeile w = {1.0, double(z.ESEQ), double(z.SEQ), double(z.ETYPE)};
        w.push_back(z.Attributes ? std::optional<double>(*z.Attributes) : std::nullopt);
        w.insert(w.end(), {z.Normal1, z.Normal2, z.Normal3, z.Radius, z.Orientation});
        w.insert(w.end(), z.XY.begin(), z.XY.end());
        zeilen.push_back(std::move(w));
    }
    const bool mitZeilen = !zeilen.empty();
    qz::TSDOZeilenListe liste(qz::fuzz::SdoLeser::SdoZeilenSpalten(), std::move(zeilen));
    l.FillCache(liste);
    // What the writer writes, the reader reads.
    if (mitZeilen != (l.CountGids() == 1)) std::abort();
    PruefeBlobs(l);
    return 0;
}
