// 100,000 mixed stored GeoPackage geometries (points, 12-vertex lines, polygons of a
// 17-vertex ring with a 5-vertex hole, all with Z) converted by our converter to
// GeoMedia blobs, and to blobs and back, beside SpatiaLite's parse of the same values
// (gaiaFromGeoPackageGeometryBlob) and write as WKB (gaiaToWkb). Time per vertex; at
// the end the ratio of CPU time (medians of three runs) of our conversion to blobs over
// SpatiaLite's parse and write.
#include "backends/geopackage/geometry/GPGeometry.h"
#include "foundation/stores/GeometrieSpeicher.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
// SpatiaLite's headers need SQLite's declared first.
#include <spatialite/gaiageo.h>
#include <spatialite/geopackage.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

class Puffer {
public:
    void B(uint8_t v) { s.push_back(char(v)); }
    void I(uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
    void D(double v) { s.append(reinterpret_cast<const char*>(&v), 8); }
    std::string s;
};

void Kopf(Puffer& p, double x0, double y0, double x1, double y1) {
    p.s = "GP";
    p.B(0);
    p.B(0x03); // little-endian, XY envelope
    p.I(31256);
    for (double v : {x0, x1, y0, y1}) p.D(v);
}

void Ring(Puffer& p, double cx, double cy, double r, int n, bool ccw) {
    p.I(uint32_t(n + 1));
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n * (ccw ? 1 : -1);
        p.D(cx + r * std::cos(a));
        p.D(cy + r * std::sin(a));
        p.D(100.0 + i);
    }
}

struct Daten {
    std::vector<std::string> werte;
    int64_t vertices = 0;

    Daten() {
        werte.reserve(100000);
        for (int k = 0; k < 100000; ++k) {
            const double x = 1000.0 + (k % 317) * 10.0;
            const double y = 5000.0 + (k / 317) * 10.0;
            Puffer p;
            switch (k % 3) {
            case 0:
                Kopf(p, x, y, x, y);
                p.B(1);
                p.I(1001);
                p.D(x);
                p.D(y);
                p.D(100.0);
                vertices += 1;
                break;
            case 1:
                Kopf(p, x, y, x + 11, y + 3);
                p.B(1);
                p.I(1002);
                p.I(12);
                for (int i = 0; i < 12; ++i) {
                    p.D(x + i);
                    p.D(y + (i % 4));
                    p.D(100.0 + i);
                }
                vertices += 12;
                break;
            default:
                Kopf(p, x - 4, y - 4, x + 4, y + 4);
                p.B(1);
                p.I(1003);
                p.I(2);
                Ring(p, x, y, 4.0, 16, true);
                Ring(p, x, y, 1.0, 4, false);
                vertices += 17 + 5;
                break;
            }
            werte.push_back(std::move(p.s));
        }
    }
};

const Daten& DieDaten() {
    static const Daten d;
    return d;
}

void Pro(benchmark::State& state) {
    // Seconds per vertex, shown in ns by the rate's inverse.
    state.counters["per_vertex"] =
        benchmark::Counter(double(DieDaten().vertices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

qz::TGPGeometry Konverter() {
    qz::TGPGeometry g;
    g.Spalte.GeomType = qz::GDOGeometryType::AnySpatial;
    g.Spalte.WriteZ = true;
    g.Spalte.SRID = 31256;
    return g;
}

void BM_OursToBlob(benchmark::State& state) {
    const Daten& d = DieDaten();
    qz::TGPGeometry g = Konverter();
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
    qz::TGPGeometry g = Konverter();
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

void DreiLaeufe(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_OursToBlob)->Apply(DreiLaeufe);
BENCHMARK(BM_OursIntoStoresOnly)->Apply(DreiLaeufe);
BENCHMARK(BM_OursToBlobAndBack)->Apply(DreiLaeufe);
BENCHMARK(BM_SpatiaLiteGeomFromGPBAsBinary)->Apply(DreiLaeufe);

class Verhaeltnisse : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred)
                zeiten_[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double spatialite = zeiten_["BM_SpatiaLiteGeomFromGPBAsBinary"];
        std::printf("\nCPU time over SpatiaLite's parse and write (medians):\n");
        for (const char* name : {"BM_OursToBlob", "BM_OursIntoStoresOnly", "BM_OursToBlobAndBack"})
            std::printf("%-24s %6.2fx\n", name, zeiten_[name] / spatialite);
    }

private:
    std::map<std::string, double> zeiten_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Verhaeltnisse reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
