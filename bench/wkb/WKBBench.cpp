// WKB read into the stores and written back by our loader and writer, beside GEOS's WKB
// reader and writer (GEOSWKBReader_read, GEOSWKBWriter_write) on the same values; time
// per vertex.
//
// 100,000 little-endian ISO WKB values, half of them with Z: points, lines of 12
// vertices, polygons of a 17-vertex ring with a 5-vertex hole, and multi-points,
// multi-lines and multi-polygons of two or three such members. Both sides write back
// exactly the bytes they read (checked before timing).
// - ReadWrite: each value read and written back, as a converter does: our stores are
//   emptied for the next value, GEOS frees its geometry.
// - Read, Write: each half alone. Ours writes from one set of stores holding every
//   value, GEOS from every geometry it read.
// - FreshStores: every value read into one set of stores made for the run, as a layer
//   is loaded, and GEOS keeping every geometry it reads; the memory first touched by
//   the run is part of the time.
//
// At the end the ratios of CPU time (medians of three runs) are printed.
#define GEOS_USE_ONLY_R_API
#include "bench/support/GeosWkb.h"
#include "bench/support/MedianTimes.h"
#include "bench/support/PerVertex.h"
#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class Puffer {
public:
    void Kopf(uint32_t art, bool z) {
        s.push_back(1);
        I(art + (z ? 1000u : 0u));
    }
    void I(uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
    void D(double v) { s.append(reinterpret_cast<const char*>(&v), 8); }
    void Punkt(double x, double y, bool z, double h) {
        D(x);
        D(y);
        if (z) D(h);
    }
    std::string s;
};

struct Daten {
    std::vector<std::string> werte;
    int64_t vertices = 0;

    void Linie(Puffer& p, double x, double y, bool z) {
        p.Kopf(2, z);
        p.I(12);
        for (int i = 0; i < 12; ++i) p.Punkt(x + i, y + (i % 4), z, 100.0 + i);
        vertices += 12;
    }
    // Exterior ring counter-clockwise, hole clockwise, as ISO WKB has them.
    void Ring(Puffer& p, double cx, double cy, double r, int n, bool ccw, bool z) {
        p.I(uint32_t(n + 1));
        for (int i = 0; i <= n; ++i) {
            const double a = 2 * M_PI * (i % n) / n * (ccw ? 1 : -1);
            p.Punkt(cx + r * std::cos(a), cy + r * std::sin(a), z, 100.0 + i);
        }
        vertices += n + 1;
    }
    void Polygon(Puffer& p, double x, double y, bool z) {
        p.Kopf(3, z);
        p.I(2);
        Ring(p, x, y, 4.0, 16, true, z);
        Ring(p, x, y, 1.0, 4, false, z);
    }

    Daten() {
        werte.reserve(100000);
        for (int k = 0; k < 100000; ++k) {
            const double x = 1000.0 + (k % 317) * 10.0;
            const double y = 5000.0 + (k / 317) * 10.0;
            const bool z = k % 2 == 1;
            Puffer p;
            switch (k / 2 % 6) {
            case 0:
                p.Kopf(1, z);
                p.Punkt(x, y, z, 100.0);
                vertices += 1;
                break;
            case 1: Linie(p, x, y, z); break;
            case 2: Polygon(p, x, y, z); break;
            case 3:
                p.Kopf(4, z);
                p.I(3);
                for (int i = 0; i < 3; ++i) {
                    p.Kopf(1, z);
                    p.Punkt(x + i, y, z, 100.0 + i);
                }
                vertices += 3;
                break;
            case 4:
                p.Kopf(5, z);
                p.I(2);
                Linie(p, x, y, z);
                Linie(p, x, y + 5, z);
                break;
            default:
                p.Kopf(6, z);
                p.I(2);
                Polygon(p, x, y, z);
                Polygon(p, x + 5000, y, z);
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

void ProVertex(benchmark::State& state) {
    qz::bench::PerVertex(state, DieDaten().vertices);
}

// Our loader and writer over one set of converter stores.
struct Wir {
    qz::TGeometrieSpeicher s;
    qz::TWKBLoaderStruktur loader;
    qz::TStrukturToWKB writer;
    Wir() {
        loader.Attach(s);
        loader.SetCanLine(true);
        writer.Attach(s);
    }
    void Lies(const std::string& w, int32_t userFlag) { loader.LoadPGeomBuffer(w, 0, userFlag); }
    // The value whose records start at the given indexes of the stores.
    std::string_view Schreibe(bool z, int32_t poly, int32_t linie, int32_t punkt) {
        writer.SetWriteZ(z);
        if (poly <= s.PolyArray.ArrayGr())
            writer.WritePolyGeometrie(poly);
        else if (linie <= s.PolylineArray.ArrayGr())
            writer.WritePolylineGeometrie(linie);
        else
            writer.WritePunktGeometrie(punkt);
        return writer.GetBuf();
    }
    std::string_view LiesUndSchreibe(const std::string& w) {
        s.Clear();
        Lies(w, 1);
        return Schreibe(loader.HasZ(), 1, 1, 1);
    }
};

// GEOS writing back what it reads: ISO WKB, little-endian.
struct Geos : qz::bench::GeosWkb {
    Geos() {
        GEOSWKBWriter_setFlavor_r(h, schreiber, GEOS_WKB_ISO);
        GEOSWKBWriter_setByteOrder_r(h, schreiber, GEOS_WKB_NDR);
    }
};

void BM_Wir_ReadWrite(benchmark::State& state) {
    const Daten& d = DieDaten();
    Wir wir;
    for (const std::string& w : d.werte)
        if (wir.LiesUndSchreibe(w) != w) {
            state.SkipWithError("our loader and writer change a value");
            return;
        }
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& w : d.werte) bytes += wir.LiesUndSchreibe(w).size();
    benchmark::DoNotOptimize(bytes);
    ProVertex(state);
}

void BM_Geos_ReadWrite(benchmark::State& state) {
    const Daten& d = DieDaten();
    Geos g;
    for (const std::string& w : d.werte)
        if (g.Zurueck(w) != w) {
            state.SkipWithError("GEOS changes a value");
            return;
        }
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& w : d.werte) {
            GEOSGeometry* geom = g.Lies(w);
            bytes += g.Schreibe(geom);
            GEOSGeom_destroy_r(g.h, geom);
        }
    benchmark::DoNotOptimize(bytes);
    ProVertex(state);
}

void BM_Wir_Read(benchmark::State& state) {
    const Daten& d = DieDaten();
    Wir wir;
    for (auto _ : state)
        for (const std::string& w : d.werte) {
            wir.s.Clear();
            wir.Lies(w, 1);
        }
    benchmark::DoNotOptimize(wir.s.PunktArray.ArrayGr());
    ProVertex(state);
}

void BM_Geos_Read(benchmark::State& state) {
    const Daten& d = DieDaten();
    Geos g;
    for (auto _ : state)
        for (const std::string& w : d.werte) GEOSGeom_destroy_r(g.h, g.Lies(w));
    ProVertex(state);
}

// Where each value starts in stores that hold every value: its first area, polyline and point.
struct Anfang {
    bool z;
    int32_t poly, linie, punkt;
};

void BM_Wir_Write(benchmark::State& state) {
    const Daten& d = DieDaten();
    Wir wir;
    std::vector<Anfang> anfaenge;
    for (std::size_t k = 0; k < d.werte.size(); ++k) {
        const Anfang a{false, wir.s.PolyArray.ArrayGr() + 1, wir.s.PolylineArray.ArrayGr() + 1,
                       wir.s.PunktArray.ArrayGr() + 1};
        wir.Lies(d.werte[k], int32_t(k + 1));
        anfaenge.push_back({wir.loader.HasZ(), a.poly, a.linie, a.punkt});
    }
    // Records of one value never reach beyond the next value's start.
    for (std::size_t k = 0; k < d.werte.size(); ++k) {
        const Anfang& a = anfaenge[k];
        const bool poly =
            k + 1 < anfaenge.size() ? anfaenge[k + 1].poly > a.poly : wir.s.PolyArray.ArrayGr() >= a.poly;
        const bool linie = k + 1 < anfaenge.size() ? anfaenge[k + 1].linie > a.linie
                                                   : wir.s.PolylineArray.ArrayGr() >= a.linie;
        anfaenge[k].poly = poly ? a.poly : wir.s.PolyArray.ArrayGr() + 1;
        anfaenge[k].linie = linie ? a.linie : wir.s.PolylineArray.ArrayGr() + 1;
        if (wir.Schreibe(a.z, anfaenge[k].poly, anfaenge[k].linie, a.punkt) != d.werte[k]) {
            state.SkipWithError("our writer changes a value");
            return;
        }
    }
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const Anfang& a : anfaenge) bytes += wir.Schreibe(a.z, a.poly, a.linie, a.punkt).size();
    benchmark::DoNotOptimize(bytes);
    ProVertex(state);
}

void BM_Geos_Write(benchmark::State& state) {
    const Daten& d = DieDaten();
    Geos g;
    std::vector<GEOSGeometry*> geometrien;
    for (const std::string& w : d.werte) geometrien.push_back(g.Lies(w));
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const GEOSGeometry* geom : geometrien) bytes += g.Schreibe(geom);
    benchmark::DoNotOptimize(bytes);
    for (GEOSGeometry* geom : geometrien) GEOSGeom_destroy_r(g.h, geom);
    ProVertex(state);
}

void BM_Wir_FreshStores(benchmark::State& state) {
    const Daten& d = DieDaten();
    for (auto _ : state) {
        auto wir = std::make_unique<Wir>();
        for (std::size_t k = 0; k < d.werte.size(); ++k) wir->Lies(d.werte[k], int32_t(k + 1));
        benchmark::DoNotOptimize(wir->s.PunktArray.ArrayGr());
    }
    ProVertex(state);
}

void BM_Geos_FreshStores(benchmark::State& state) {
    const Daten& d = DieDaten();
    Geos g;
    std::vector<GEOSGeometry*> geometrien;
    geometrien.reserve(d.werte.size());
    for (auto _ : state) {
        for (const std::string& w : d.werte) geometrien.push_back(g.Lies(w));
        for (GEOSGeometry* geom : geometrien) GEOSGeom_destroy_r(g.h, geom);
        geometrien.clear();
    }
    ProVertex(state);
}

BENCHMARK(BM_Wir_ReadWrite)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_Geos_ReadWrite)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_Wir_Read)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_Geos_Read)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_Wir_Write)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_Geos_Write)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_Wir_FreshStores)->Apply(qz::bench::ThreeRuns);
BENCHMARK(BM_Geos_FreshStores)->Apply(qz::bench::ThreeRuns);

class Verhaeltnisse : public qz::bench::MedianTimes {
public:
    void Finalize() override {
        MedianTimes::Finalize();
        const double n = double(DieDaten().vertices);
        std::printf("\n%-12s %14s %14s %8s   (CPU time, medians; %.0f vertices)\n", "job", "ours ns/vtx",
                    "GEOS ns/vtx", "ratio", n);
        for (const char* job : {"ReadWrite", "Read", "Write", "FreshStores"}) {
            const double wir = Zeit(std::string("BM_Wir_") + job), geos = Zeit(std::string("BM_Geos_") + job);
            std::printf("%-12s %14.2f %14.2f %7.2fx\n", job, wir * 1e6 / n, geos * 1e6 / n, wir / geos);
        }
    }

private:
    double Zeit(const std::string& name) const {
        const auto it = cpu_.find(name);
        return it == cpu_.end() ? std::nan("") : it->second; // milliseconds
    }
};

} // namespace

int main(int argc, char** argv) {
    return qz::bench::RunWith<Verhaeltnisse>(argc, argv);
}
