// The core of building lines beside GEOS: the boundaries of two parcel grids loaded into one
// segment network as the build-lines command loads its layers (the first plainly, the second
// with snapping and splitting), then chained into polylines with BildePolyline; against
// GEOSNode of the same boundaries followed by GEOSLineMerge.
//
// Grid A has n x n parcels of 10 m, grid B the same shifted by half a cell; inner nodes of both
// are jittered by up to a fifth of a cell, so no node comes within the snap tolerance of a line
// of the other grid and snapping changes nothing: both sides must give the same number of
// lines and the same total length (checked, 1e-9 relative). At the end the ratios of CPU
// time (medians) are printed, and the growth from n = 100 to n = 300. Beside them, the whole
// command at n = 100 through the host (gmhost run over a GeoPackage of both grids), whose
// lines are checked against the core's count.
#define GEOS_USE_ONLY_R_API
#include "bench/topology/GitterVergleich.h"
#include "foundation/formation/Bildung.h"
#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "foundation/stores/PolylineArray.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using qz::bench::kSeiten;
using qz::bench::kZelle;
using qz::bench::Ring;

constexpr double kToleranz = 0.01;

// The parcels of one grid, each as its closed boundary.
std::vector<Ring> Gitter(int n, double versatz, unsigned seed) {
    return qz::bench::Parzellen(n, versatz, seed, qz::bench::Umlauf::GegenUhrzeiger);
}

struct Eingabe {
    std::vector<Ring> a, b;
};

const Eingabe& Daten(int n) {
    static std::map<int, Eingabe> cache;
    Eingabe& e = cache[n];
    if (e.a.empty()) {
        e.a = Gitter(n, 0.0, 20261214u + unsigned(n));
        e.b = Gitter(n, kZelle / 2, 20261215u + unsigned(n));
    }
    return e;
}

void Haenge(std::string& s, const void* p, std::size_t n) {
    s.append(static_cast<const char*>(p), n);
}

// A polygon as little-endian WKB, as the data server hands a record's geometry over.
std::string PolygonWkb(const Ring& r) {
    std::string s;
    const uint8_t order = 1;
    const uint32_t typ = 3, ringe = 1, anzahl = uint32_t(r.size());
    Haenge(s, &order, 1);
    Haenge(s, &typ, 4);
    Haenge(s, &ringe, 4);
    Haenge(s, &anzahl, 4);
    for (const auto& [x, y] : r) {
        Haenge(s, &x, 8);
        Haenge(s, &y, 8);
    }
    return s;
}

struct Linien {
    int anzahl = 0;
    double laenge = 0.0;
};

// Our side, as one run of the command: stores, both layers loaded, polylines built.
Linien BaueLinien(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    qz::TGeometrieSpeicher speicher(kToleranz);
    // The command keeps no rings: nothing searches them, so they get no X index.
    speicher.PolyArray.SetSpatialIndex(false);
    qz::TVektorArray netz(64, 5000, kToleranz, false);
    netz.SetPunktArray(&speicher.PunktArray);
    qz::TWKBLoaderStruktur loader;
    loader.Attach(speicher, &netz);
    loader.SetCanHole(true);
    loader.SetCanLine(true);
    int32_t layer = 0;
    for (const std::vector<std::string>* wkbs : {&a, &b}) {
        ++layer;
        loader.SetVektorEinfuegeArt(layer == 1 ? 0 : qz::cArtLinieZuPunkt);
        for (const std::string& wkb : *wkbs) loader.LoadPGeomBuffer(wkb, 0, layer);
        netz.SetKannSchneiden(true);
    }
    // The command only writes the lines out and shortens them: it keeps no X index of them.
    qz::TPolylineArray linien(64, 4000);
    linien.SetSpatialIndex(false);
    qz::BildePolyline(netz, linien, true, true, true);
    Linien l;
    l.anzahl = linien.ArrayGr();
    for (int32_t i = 1; i <= linien.ArrayGr(); ++i) {
        const qz::TPolylineArrayLinie linie = linien.GetLinie(i);
        l.laenge += linien.BerechneSegmentLaenge(linie.Anfang, linie.Ende);
    }
    return l;
}

std::map<int, Linien> unsere, geos;

void BM_BuildLines(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<std::string> a, b;
    for (const Ring& r : Daten(n).a) a.push_back(PolygonWkb(r));
    for (const Ring& r : Daten(n).b) b.push_back(PolygonWkb(r));
    for (auto _ : state) unsere[n] = BaueLinien(a, b);
    state.counters["lines"] = unsere[n].anzahl;
}

struct Geos {
    GEOSContextHandle_t h = qz::bench::NeuerGeosKontext();
    GEOSGeometry* eingabe = nullptr;
    explicit Geos(const Eingabe& e) {
        std::vector<GEOSGeometry*> linien;
        for (const std::vector<Ring>* grid : {&e.a, &e.b})
            for (const Ring& r : *grid) {
                GEOSCoordSequence* folge = GEOSCoordSeq_create_r(h, unsigned(r.size()), 2);
                for (std::size_t k = 0; k < r.size(); ++k)
                    GEOSCoordSeq_setXY_r(h, folge, unsigned(k), r[k].first, r[k].second);
                linien.push_back(GEOSGeom_createLineString_r(h, folge));
            }
        eingabe =
            GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, linien.data(), unsigned(linien.size()));
    }
    ~Geos() {
        GEOSGeom_destroy_r(h, eingabe);
        GEOS_finish_r(h);
    }
};

void BM_GEOSNodeLineMerge(benchmark::State& state) {
    const int n = int(state.range(0));
    const Geos g(Daten(n));
    for (auto _ : state) {
        GEOSGeometry* genodet = GEOSNode_r(g.h, g.eingabe);
        GEOSGeometry* verbunden = genodet ? GEOSLineMerge_r(g.h, genodet) : nullptr;
        if (!verbunden) {
            state.SkipWithError("GEOS failed");
            if (genodet) GEOSGeom_destroy_r(g.h, genodet);
            break;
        }
        Linien l;
        l.anzahl = GEOSGetNumGeometries_r(g.h, verbunden);
        GEOSLength_r(g.h, verbunden, &l.laenge);
        geos[n] = l;
        GEOSGeom_destroy_r(g.h, verbunden);
        GEOSGeom_destroy_r(g.h, genodet);
    }
    state.counters["lines"] = geos[n].anzahl;
}

// The form filled in as a user would: both grids of connection "Daten" into a new class.
constexpr const char* kSkript = "form \"Linien erzeugen V 5.2\"\n"
                                "  click btNeu\n  click btNeu\n"
                                "  pick cbOutConnection Daten\n  type edOutFeature linien\n"
                                "  click btStart\nend\n"
                                "form frmSelectFeature\n  pick cbConnection Daten\n  pick cbFeature a\n"
                                "  click btOK\nend\n"
                                "form frmSelectFeature\n  pick cbConnection Daten\n  pick cbFeature b\n"
                                "  click btOK\nend\n";

int befehlsLinien = -1;

void BM_CommandThroughHost(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<std::string> a, b;
    for (const Ring& r : Daten(n).a) a.push_back(qz::bench::PolygonWkt(r));
    for (const Ring& r : Daten(n).b) b.push_back(qz::bench::PolygonWkt(r));
    if (const std::optional<int64_t> linien =
            qz::bench::BefehlDurchHost(state, a, b, "QZGMVevaDevev.QZGMBuildLines", kSkript, "linien")) {
        befehlsLinien = int(*linien);
        state.counters["lines"] = befehlsLinien;
    }
}

BENCHMARK(BM_BuildLines)->Apply(qz::bench::Argumente);
BENCHMARK(BM_GEOSNodeLineMerge)->Apply(qz::bench::Argumente);
BENCHMARK(BM_CommandThroughHost)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

class Verhaeltnisse : public qz::bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%6s %8s %8s %12s %12s %12s %7s\n", "n", "lines", "GEOS", "BuildLines", "GEOS", "ratio",
                    "check");
        for (int n : kSeiten) {
            const Linien& u = unsere[n];
            const Linien& g = geos[n];
            const bool gleich = u.anzahl == g.anzahl &&
                                std::fabs(u.laenge - g.laenge) <= 1e-9 * std::max(1.0, std::fabs(g.laenge));
            if (!gleich) fehler_ = true;
            const double tu = Zeit("BM_BuildLines", n), tg = Zeit("BM_GEOSNodeLineMerge", n);
            std::printf("%6d %8d %8d %10.1fms %10.1fms %11.2fx %7s\n", n, u.anzahl, g.anzahl, tu, tg, tu / tg,
                        gleich ? "same" : "DIFFER");
            if (!gleich) std::printf("       length %.6f against GEOS %.6f\n", u.laenge, g.laenge);
        }
        std::printf("growth n=300 / n=100: BuildLines %.2fx (goal at most 12x), GEOS %.2fx\n",
                    Zeit("BM_BuildLines", 300) / Zeit("BM_BuildLines", 100),
                    Zeit("BM_GEOSNodeLineMerge", 300) / Zeit("BM_GEOSNodeLineMerge", 100));
        const bool befehlGleich = befehlsLinien == unsere[100].anzahl;
        if (!befehlGleich) fehler_ = true;
        std::printf("whole command through the host at n=100 (gmhost run, wall): %.1fms, %d lines (%s)\n",
                    befehl_, befehlsLinien, befehlGleich ? "as the core" : "DIFFER from the core");
    }
    bool Fehler() const { return fehler_; }

private:
    double Zeit(const std::string& name, int n) {
        const auto it = zeiten_[name].find(n);
        return it == zeiten_[name].end() ? std::nan("") : it->second;
    }
    bool fehler_ = false;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Verhaeltnisse reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Fehler() ? 1 : 0;
}
