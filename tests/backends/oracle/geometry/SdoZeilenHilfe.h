#pragma once
// _SDOGEOM rows for the tests: one row described by its columns, the rows a writer makes of
// a blob as plain rows, and reading plain rows into blobs by GID.
#include "backends/oracle/geometry/BlobWriterSDO.h"
#include "backends/oracle/geometry/SDOLoaderBlob.h"
#include "backends/oracle/geometry/SDOZeilen.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::test {

inline std::vector<std::string> SdoSpalten() {
    std::vector<std::string> s = {"SDO_GID",        "SDO_ESEQ",       "SDO_SEQ",     "SDO_ETYPE",
                                  "GDO_ATTRIBUTES", "GDO_NORMAL1",    "GDO_NORMAL2", "GDO_NORMAL3",
                                  "GDO_RADIUS",     "SDO_ORIENTATION"};
    for (int k = 1; k <= 8; ++k) {
        s.push_back("SDO_X" + std::to_string(k));
        s.push_back("SDO_Y" + std::to_string(k));
    }
    return s;
}

// One row; xy holds the pairs in order, the rest of the pairs stay NULL.
struct R {
    std::optional<double> gid{}, eseq{}, seq{}, etype{}, attr{}, n1{}, n2{}, n3{}, radius{}, orient{};
    std::vector<std::optional<double>> xy{};

    TSDOZeilenListe::Zeile Werte() const {
        TSDOZeilenListe::Zeile z = {gid, eseq, seq, etype, attr, n1, n2, n3, radius, orient};
        z.resize(26);
        for (std::size_t i = 0; i < xy.size() && i < 16; ++i) z[10 + i] = xy[i];
        return z;
    }
};

// Kind and parent as GDO_ATTRIBUTES.
inline double Attr(int32_t art, int32_t parent) {
    return double(art * 65536 + parent);
}

inline TSDOZeilenListe Liste(const std::vector<R>& rows) {
    std::vector<TSDOZeilenListe::Zeile> z;
    for (const R& r : rows) z.push_back(r.Werte());
    return TSDOZeilenListe(SdoSpalten(), std::move(z));
}

// The rows a writer makes of a blob, as plain rows of feature gid.
inline std::vector<R> ZeilenVon(const std::vector<TSDOZeile>& zeilen, double gid) {
    std::vector<R> rows;
    for (const TSDOZeile& z : zeilen) {
        R r{gid, double(z.ESEQ), double(z.SEQ), double(z.ETYPE)};
        if (z.Attributes) r.attr = double(*z.Attributes);
        r.n1 = z.Normal1;
        r.n2 = z.Normal2;
        r.n3 = z.Normal3;
        r.radius = z.Radius;
        r.orient = z.Orientation;
        r.xy.assign(z.XY.begin(), z.XY.end());
        rows.push_back(r);
    }
    return rows;
}

// The blob of every GID the loader indexed.
inline std::map<int64_t, std::string> Blobs(TSDOLoaderBlob& l) {
    std::map<int64_t, std::string> blobs;
    const std::string gids = l.GetGids(1, l.CountGids());
    std::size_t pos = 0;
    while (pos < gids.size()) {
        std::size_t ende = gids.find(',', pos);
        if (ende == std::string::npos) ende = gids.size();
        const int64_t gid = std::stoll(gids.substr(pos, ende - pos));
        std::string bytes;
        ole::VariantToBytes(l.GetItemAsVariant(gid), bytes);
        blobs[gid] = bytes;
        pos = ende + 1;
    }
    return blobs;
}

inline std::map<int64_t, std::string> Lies(const std::vector<R>& rows, int32_t spatialOp = -1,
                                           std::array<double, 4> fenster = {}) {
    TSDOLoaderBlob l;
    l.SetSpatialOp(spatialOp);
    l.SetSpatialFilter(fenster[0], fenster[1], fenster[2], fenster[3]);
    TSDOZeilenListe z = Liste(rows);
    l.FillCache(z);
    return Blobs(l);
}

} // namespace qz::test
