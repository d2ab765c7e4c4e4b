// The core of an intersection of two area layers beside the same job done with GEOS.
//
// Ours: both layers read from WKB into one point store and one segment network (the
// first layer appended as it is, the second snapped, split and intersected against it),
// each segment marked with its layers' bits, the faces formed by BildePolygon, and per
// face an interior point and, per layer, the record of the input area containing it.
// GEOS: the same WKB read, the boundaries of both layers noded (GEOSNode) and
// polygonized (GEOSPolygonize), per face GEOSPointOnSurface, and per layer an STRtree
// of prepared input polygons asked for the one containing that point.
//
// Input: two parcel grids of n x n cells of 10 m, B shifted by half a cell in both
// directions, inner nodes jittered by up to a fifth of a cell; nothing comes within
// ten tolerances of anything else, so snapping changes nothing and GEOS's faces are
// the answer. Before timing, each n is checked: face count, total area (1e-9 relative)
// and, per pair of input records, the area of the faces carrying both.
//
// At the end the ratios of CPU time (medians) are printed, ours / GEOS per n and
// n = 300 / n = 100 per side; beside them, the whole command at n = 100 through the host
// (gmhost run over a GeoPackage of both grids), whose face count is checked against the core's.
#define GEOS_USE_ONLY_R_API
#include "bench/topology/GitterVergleich.h"
#include "commands/topology/intersection/SucheInnenpunkt.h"
#include "commands/topology/intersection/Verschneidung.h"
#include "tests/commands/topology/intersection/LayerLader.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using qz::bench::kSeiten;
using qz::bench::kZelle;

constexpr double kToleranz = 0.01;

using Satzpaar = std::pair<int32_t, int32_t>; // record of layer A, record of layer B (-1: none)

struct Ergebnis {
    int64_t flaechen = 0;
    double gesamt = 0.0;
    std::map<Satzpaar, double> proPaar;
};

GEOSContextHandle_t Geos() {
    static GEOSContextHandle_t h = qz::bench::NeuerGeosKontext();
    return h;
}

// The WKB of the n x n parcels of one grid, record k = parcel k (1-based).
std::vector<std::string> Gitter(int n, double versatz, unsigned saat) {
    GEOSContextHandle_t h = Geos();
    GEOSWKBWriter* schreiber = GEOSWKBWriter_create_r(h);
    std::vector<std::string> r;
    for (const qz::bench::Ring& ecken :
         qz::bench::Parzellen(n, versatz, saat + unsigned(n), qz::bench::Umlauf::MitUhrzeiger)) {
        GEOSCoordSequence* folge = GEOSCoordSeq_create_r(h, 5, 2);
        for (unsigned e = 0; e < 5; ++e) GEOSCoordSeq_setXY_r(h, folge, e, ecken[e].first, ecken[e].second);
        GEOSGeometry* poly = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, folge), nullptr, 0);
        std::size_t groesse = 0;
        unsigned char* wkb = GEOSWKBWriter_write_r(h, schreiber, poly, &groesse);
        r.emplace_back(reinterpret_cast<const char*>(wkb), groesse);
        GEOSFree_r(h, wkb);
        GEOSGeom_destroy_r(h, poly);
    }
    GEOSWKBWriter_destroy_r(h, schreiber);
    return r;
}

struct Eingabe {
    std::vector<std::string> a, b;
};

const Eingabe& Daten(int n) {
    static std::map<int, Eingabe> cache;
    Eingabe& e = cache[n];
    if (e.a.empty()) {
        e.a = Gitter(n, 0.0, 1214u);
        e.b = Gitter(n, kZelle / 2, 4121u);
    }
    return e;
}

// Ours, from the WKB to the records per face.
Ergebnis Unsere(const Eingabe& e, bool pruefen) {
    qz::TVerschneidung lauf;
    qz::TLayerliste layer(2);
    for (qz::TAusgangsLayer& l : layer) l.Toleranz = kToleranz;
    qz::test::LadeLayer(lauf, layer, {e.a, e.b});
    lauf.BildeFlaechen(true, {});
    const qz::TFlaechenStrukturen& s = lauf.Strukturen();
    Ergebnis r;
    for (int32_t i = 1; i <= s.Flaechen->ArrayGr(); ++i) {
        const qz::TPolyArrayPoly p = s.Flaechen->GetPoly(i);
        if (p.LochIndex < 0 && p.LochIndex >= qz::cLetztesLoch) continue;
        ++r.flaechen;
        double x = 0, y = 0;
        Satzpaar paar{-1, -1};
        if (qz::SucheAttributPunkt(s, i, x, y, lauf.ToleranzMax(), lauf.ToleranzMin())) {
            paar.first = qz::SucheQuellSatz(layer[0], x, y);
            paar.second = qz::SucheQuellSatz(layer[1], x, y);
        }
        if (pruefen) {
            if (p.LochIndex <= qz::cRingOffen)
                std::fprintf(stderr, "ours: ring %d marked %d\n", i, p.LochIndex);
            r.gesamt += p.Flaeche;
            r.proPaar[paar] += p.Flaeche;
        } else {
            benchmark::DoNotOptimize(paar);
        }
    }
    return r;
}

// GEOS, from the WKB to the records per face.
Ergebnis Geos(const Eingabe& e, bool pruefen) {
    GEOSContextHandle_t h = Geos();
    GEOSWKBReader* leser = GEOSWKBReader_create_r(h);
    std::vector<std::vector<GEOSGeometry*>> layer(2);
    std::vector<GEOSGeometry*> grenzen;
    for (std::size_t l = 0; l < 2; ++l)
        for (const std::string& wkb : l == 0 ? e.a : e.b) {
            GEOSGeometry* g = GEOSWKBReader_read_r(
                h, leser, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
            layer[l].push_back(g);
            grenzen.push_back(GEOSBoundary_r(h, g));
        }
    GEOSWKBReader_destroy_r(h, leser);
    GEOSGeometry* alle =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, grenzen.data(), unsigned(grenzen.size()));
    GEOSGeometry* genodet = GEOSNode_r(h, alle);
    const GEOSGeometry* eingabe[] = {genodet};
    GEOSGeometry* flaechen = GEOSPolygonize_r(h, eingabe, 1);

    struct Baum {
        GEOSSTRtree* baum;
        std::vector<const GEOSPreparedGeometry*> prep;
    };
    std::vector<Baum> baeume;
    for (std::size_t l = 0; l < 2; ++l) {
        Baum b{GEOSSTRtree_create_r(h, 10), {}};
        for (std::size_t k = 0; k < layer[l].size(); ++k) {
            b.prep.push_back(GEOSPrepare_r(h, layer[l][k]));
            GEOSSTRtree_insert_r(h, b.baum, layer[l][k], reinterpret_cast<void*>(k + 1));
        }
        baeume.push_back(std::move(b));
    }
    Ergebnis r;
    const int anzahl = GEOSGetNumGeometries_r(h, flaechen);
    for (int i = 0; i < anzahl; ++i) {
        const GEOSGeometry* f = GEOSGetGeometryN_r(h, flaechen, i);
        ++r.flaechen;
        GEOSGeometry* punkt = GEOSPointOnSurface_r(h, f);
        Satzpaar paar{-1, -1};
        for (std::size_t l = 0; l < 2; ++l) {
            struct Suche {
                GEOSContextHandle_t h;
                const GEOSGeometry* punkt;
                const Baum* b;
                int32_t satz = -1;
            } suche{h, punkt, &baeume[l]};
            GEOSSTRtree_query_r(
                h, baeume[l].baum, punkt,
                [](void* item, void* daten) {
                    auto* s = static_cast<Suche*>(daten);
                    const std::size_t k = reinterpret_cast<std::size_t>(item);
                    if (s->satz < 0 && GEOSPreparedContains_r(s->h, s->b->prep[k - 1], s->punkt))
                        s->satz = int32_t(k);
                },
                &suche);
            (l == 0 ? paar.first : paar.second) = suche.satz;
        }
        GEOSGeom_destroy_r(h, punkt);
        if (pruefen) {
            double a = 0;
            GEOSArea_r(h, f, &a);
            r.gesamt += a;
            r.proPaar[paar] += a;
        } else {
            benchmark::DoNotOptimize(paar);
        }
    }
    for (Baum& b : baeume) {
        for (const GEOSPreparedGeometry* p : b.prep) GEOSPreparedGeom_destroy_r(h, p);
        GEOSSTRtree_destroy_r(h, b.baum);
    }
    for (auto& l : layer)
        for (GEOSGeometry* g : l) GEOSGeom_destroy_r(h, g);
    GEOSGeom_destroy_r(h, flaechen);
    GEOSGeom_destroy_r(h, genodet);
    GEOSGeom_destroy_r(h, alle);
    return r;
}

// Empty when both agree, else what differs.
std::string Vergleiche(int n) {
    const Ergebnis u = Unsere(Daten(n), true), g = Geos(Daten(n), true);
    char text[256];
    if (u.flaechen != g.flaechen) {
        std::snprintf(text, sizeof text, "faces: ours %lld, GEOS %lld", static_cast<long long>(u.flaechen),
                      static_cast<long long>(g.flaechen));
        return text;
    }
    if (std::abs(u.gesamt - g.gesamt) > 1e-9 * g.gesamt) {
        std::snprintf(text, sizeof text, "total area: ours %.12g, GEOS %.12g", u.gesamt, g.gesamt);
        return text;
    }
    if (u.proPaar.size() != g.proPaar.size()) return "the record pairs of the faces differ";
    for (const auto& [paar, flaeche] : g.proPaar) {
        const auto it = u.proPaar.find(paar);
        if (it == u.proPaar.end() || std::abs(it->second - flaeche) > 1e-9 * g.gesamt) {
            std::snprintf(text, sizeof text, "records (%d, %d): ours %.12g, GEOS %.12g", paar.first,
                          paar.second, it == u.proPaar.end() ? 0.0 : it->second, flaeche);
            return text;
        }
    }
    std::printf("n = %d: %lld faces, total area %.3f, attributes of every face agree with GEOS\n", n,
                static_cast<long long>(g.flaechen), g.gesamt);
    return {};
}

const std::string& Pruefung(int n) {
    static std::map<int, std::string> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, Vergleiche(n)).first;
    return it->second;
}

// False, the benchmark skipped with what differs, when ours and GEOS disagree at n.
bool Geprueft(benchmark::State& state, int n) {
    const std::string& fehler = Pruefung(n);
    if (!fehler.empty()) state.SkipWithError(fehler.c_str());
    return fehler.empty();
}

void BM_Verschneidung(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!Geprueft(state, n)) return;
    for (auto _ : state) benchmark::DoNotOptimize(Unsere(Daten(n), false).flaechen);
    state.counters["faces"] = double(Unsere(Daten(n), false).flaechen);
}

void BM_GEOS(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!Geprueft(state, n)) return;
    for (auto _ : state) benchmark::DoNotOptimize(Geos(Daten(n), false).flaechen);
}

// The forms filled in as a user would: both grids of connection "Daten" with all their fields,
// the faces into a new area class.
constexpr const char* kSkript =
    "form \"build intersections V 6.13.0\"\n"
    "  click btNeu\n  click btNeu\n"
    "  pick cbOutConnection Daten\n  text edOutAreaFC flaechen\n"
    "  focus cbOutConnection\n  click btStart\nend\n"
    "form \"Feature Select\"\n  pick cbConnection Daten\n  pick cbFeatureClass a\n"
    "  click btAlle\n  click btOK\nend\n"
    "form \"Feature Select\"\n  pick cbConnection Daten\n  pick cbFeatureClass b\n"
    "  click btAlle\n  click btOK\nend\n";

// A grid parcel's WKB as WKT.
std::string Wkt(const std::string& wkb) {
    GEOSContextHandle_t h = Geos();
    GEOSWKBReader* leser = GEOSWKBReader_create_r(h);
    GEOSGeometry* poly =
        GEOSWKBReader_read_r(h, leser, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
    const GEOSCoordSequence* folge = GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, poly));
    unsigned anzahl = 0;
    GEOSCoordSeq_getSize_r(h, folge, &anzahl);
    std::vector<std::pair<double, double>> ring(anzahl);
    for (unsigned k = 0; k < anzahl; ++k) GEOSCoordSeq_getXY_r(h, folge, k, &ring[k].first, &ring[k].second);
    GEOSGeom_destroy_r(h, poly);
    GEOSWKBReader_destroy_r(h, leser);
    return qz::bench::PolygonWkt(ring);
}

int64_t befehlsFlaechen = -1;

void BM_CommandThroughHost(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<std::string> a, b;
    for (const std::string& wkb : Daten(n).a) a.push_back(Wkt(wkb));
    for (const std::string& wkb : Daten(n).b) b.push_back(Wkt(wkb));
    if (const std::optional<int64_t> flaechen = qz::bench::BefehlDurchHost(
            state, a, b, "QZGMVevaDevev.QZGMBuildIntersections", kSkript, "flaechen")) {
        befehlsFlaechen = *flaechen;
        state.counters["faces"] = double(befehlsFlaechen);
    }
}

BENCHMARK(BM_Verschneidung)->Apply(qz::bench::Argumente);
BENCHMARK(BM_GEOS)->Apply(qz::bench::Argumente);
BENCHMARK(BM_CommandThroughHost)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

class Verhaeltnisse : public qz::bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%6s %12s %12s %8s\n", "n", "ours", "GEOS", "ratio");
        for (int n : kSeiten) {
            const double u = zeiten_["BM_Verschneidung"][n], g = zeiten_["BM_GEOS"][n];
            std::printf("%6d %10.1fms %10.1fms %7.2fx   (goal: within 3x)\n", n, u, g, u / g);
        }
        const auto wachstum = [&](const char* name) { return zeiten_[name][300] / zeiten_[name][100]; };
        std::printf("n = 300 / n = 100: ours %.2f, GEOS %.2f (goal: at most 12; 9 cells per cell)\n",
                    wachstum("BM_Verschneidung"), wachstum("BM_GEOS"));
        const int64_t kern = Unsere(Daten(100), false).flaechen;
        std::printf("whole command through the host at n=100 (gmhost run, wall): %.1fms, %lld faces (%s)\n",
                    befehl_, static_cast<long long>(befehlsFlaechen),
                    befehlsFlaechen == kern ? "as the core" : "DIFFER from the core");
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Verhaeltnisse reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
