// 100,000 mixed stored GeoPackage geometries (points, 12-vertex lines, polygons of a
// 17-vertex ring with a 5-vertex hole, all with Z) converted by our converter to
// GeoMedia blobs, and to blobs and back, beside SpatiaLite's parse of the same values
// (gaiaFromGeoPackageGeometryBlob) and write as WKB (gaiaToWkb). Time per vertex; at
// the end the ratio of CPU time (medians of three runs) of our conversion to blobs over
// SpatiaLite's parse and write.
#include "backends/geopackage/geometry/GPGeometry.h"
#include "bench/support/GeometryMix.h"
#include "bench/support/MedianTimes.h"
#include "bench/support/PerVertex.h"
#include "foundation/stores/GeometrieSpeicher.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
// SpatiaLite's headers need SQLite's declared first.
#include <spatialite/gaiageo.h>
#include <spatialite/geopackage.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qz::bench::GPKonverter;

struct Daten {
    std::vector<std::string> werte;
    int64_t vertices = 0;

    Daten() {
        werte.reserve(100000);
        for (const qz::bench::Geometrie& g : qz::bench::Mischung()) {
            werte.push_back(qz::bench::GP(g));
            vertices += g.Vertices();
        }
    }
};

const Daten& DieDaten() {
    static const Daten d;
    return d;
}

void Pro(benchmark::State& state) {
    qz::bench::PerVertex(state, DieDaten().vertices);
}

void BM_OursToBlob(benchmark::State& state) {
    const Daten& d = DieDaten();
    qz::TGPGeometry g = GPKonverter();
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& w : d.werte) bytes += g.GPZuBlob(w, nullptr).size();
    benchmark::DoNotOptimize(bytes);
    Pro(state);
}

// The share of the stores: the same values read by our loader alone, no blob built.
void BM_OursIntoStoresOnly(benchmark::State& state) {
    const Daten& d = DieDaten();
    qz::TGeometrieSpeicher s;
    qz::TGPLoaderStruktur l;
    l.Attach(s);
    l.SetCanLine(true);
    for (auto _ : state)
        for (const std::string& w : d.werte) {
            s.Clear();
            l.LoadPGeomBuffer(w, 0, 1);
        }
    benchmark::DoNotOptimize(s.PunktArray.ArrayGr());
    Pro(state);
}

void BM_OursToBlobAndBack(benchmark::State& state) {
    const Daten& d = DieDaten();
    qz::TGPGeometry g = GPKonverter();
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& w : d.werte) {
            const std::string blob = g.GPZuBlob(w, nullptr);
            bytes += g.BlobZuGP(blob, nullptr).size();
        }
    benchmark::DoNotOptimize(bytes);
    Pro(state);
}

void BM_SpatiaLiteGeomFromGPBAsBinary(benchmark::State& state) {
    const Daten& d = DieDaten();
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& w : d.werte) {
            gaiaGeomCollPtr geom = gaiaFromGeoPackageGeometryBlob(
                reinterpret_cast<const unsigned char*>(w.data()), static_cast<unsigned>(w.size()));
            unsigned char* wkb = nullptr;
            int n = 0;
            gaiaToWkb(geom, &wkb, &n);
            bytes += std::size_t(n);
            std::free(wkb);
            gaiaFreeGeomColl(geom);
        }
    benchmark::DoNotOptimize(bytes);
    Pro(state);
}

BENCHMARK(BM_OursToBlob)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_OursIntoStoresOnly)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_OursToBlobAndBack)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_SpatiaLiteGeomFromGPBAsBinary)->Apply(qz::bench::ThreeRuns);

class Verhaeltnisse : public qz::bench::MedianTimes {
public:
    void Finalize() override {
        MedianTimes::Finalize();
        const double spatialite = cpu_["BM_SpatiaLiteGeomFromGPBAsBinary"];
        std::printf("\nCPU time over SpatiaLite's parse and write (medians):\n");
        for (const char* name : {"BM_OursToBlob", "BM_OursIntoStoresOnly", "BM_OursToBlobAndBack"})
            std::printf("%-24s %6.2fx\n", name, cpu_[name] / spatialite);
    }
};

} // namespace

int main(int argc, char** argv) {
    return qz::bench::RunWith<Verhaeltnisse>(argc, argv);
}
