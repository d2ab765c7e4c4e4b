// Building a parcel grid into the segment network, side by side with GEOS doing the
// same job; and the two layouts that make an X-sorted segment index quadratic.
//
// Parcels are n x n squares of 10 m, each drawn on its own as four segments. Two inputs:
// - jittered: every corner of every parcel moved by less than a quarter of the 0.01 m
//   tolerance, so neighbouring parcels share boundaries that differ within the
//   tolerance. The network snaps them together; the peer rounds the lines to a 0.01 m
//   grid (GEOSGeom_setPrecision), which brings them together as well, and nodes them
//   (GEOSNode). GEOS's snap-rounding union would instead keep the crossings of the
//   nearly coinciding edges as extra nodes.
// - shared: the corners exactly on the grid, so neighbouring parcels share their
//   coordinates. The peer is GEOSNode.
// Both sides end with the same 2n(n + 1) segments.
//
// After the run, the ratios of CPU time the benchmarks are judged by are printed.
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PunktArray.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kToleranz = 0.01;

struct Segment {
    double r1, h1, r2, h2;
};

// Each parcel clockwise as four segments; corners jittered when asked.
std::vector<Segment> ParzellenGitter(int n, bool gezittert) {
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> jitter(-kToleranz / 4, kToleranz / 4);
    const double ecken[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}}; // clockwise
    std::vector<Segment> s;
    s.reserve(std::size_t(4 * n * n));
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            double r[4], h[4];
            for (int k = 0; k < 4; ++k) {
                r[k] = 10.0 * (x + ecken[k][0]) + (gezittert ? jitter(rng) : 0.0);
                h[k] = 10.0 * (y + ecken[k][1]) + (gezittert ? jitter(rng) : 0.0);
            }
            for (int k = 0; k < 4; ++k) s.push_back({r[k], h[k], r[(k + 1) % 4], h[(k + 1) % 4]});
        }
    return s;
}

// Builds the segments in with snapping and splitting; returns the segment count.
int32_t BaueEin(const std::vector<Segment>& segmente, int8_t cArt) {
    qz::TPunktArray punkte(48, 1000, kToleranz);
    qz::TVektorArray netz(64, 1000, kToleranz, true);
    netz.SetPunktArray(&punkte);
    for (const Segment& s : segmente) netz.VektorEinbauenRechtsHoch(s.r1, s.h1, s.r2, s.h2, 0, cArt);
    return netz.ArrayGr();
}

// Three runs each; the medians are reported and judged.
void DreiLaeufe(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3)->ReportAggregatesOnly(true);
}

void Parzellen(benchmark::State& state, bool gezittert) {
    const std::vector<Segment> segmente = ParzellenGitter(int(state.range(0)), gezittert);
    int32_t anzahl = 0;
    for (auto _ : state) benchmark::DoNotOptimize(anzahl = BaueEin(segmente, qz::cArtLinieZuPunkt));
    const int64_t n = state.range(0);
    if (anzahl != 2 * n * (n + 1)) state.SkipWithError("the network is not the parcel grid");
    state.counters["segments"] = double(anzahl);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segmente.size()));
}

void BM_VektorEinbauen_Parzellen(benchmark::State& state) {
    Parzellen(state, true);
}
BENCHMARK(BM_VektorEinbauen_Parzellen)->Arg(100)->Arg(300)->Apply(DreiLaeufe);

void BM_VektorEinbauen_ParzellenGemeinsam(benchmark::State& state) {
    Parzellen(state, false);
}
BENCHMARK(BM_VektorEinbauen_ParzellenGemeinsam)->Arg(100)->Arg(300)->Apply(DreiLaeufe);

// The parcels' segments as one multi-line of two-point lines.
struct GeosLinien {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* eingabe = nullptr;
    explicit GeosLinien(const std::vector<Segment>& segmente) {
        GEOSContext_setErrorMessageHandler_r(
            h, [](const char* text, void*) { std::fprintf(stderr, "GEOS: %s\n", text); }, nullptr);
        std::vector<GEOSGeometry*> linien;
        linien.reserve(segmente.size());
        for (const Segment& s : segmente) {
            GEOSCoordSequence* folge = GEOSCoordSeq_create_r(h, 2, 2);
            GEOSCoordSeq_setXY_r(h, folge, 0, s.r1, s.h1);
            GEOSCoordSeq_setXY_r(h, folge, 1, s.r2, s.h2);
            linien.push_back(GEOSGeom_createLineString_r(h, folge));
        }
        eingabe =
            GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, linien.data(), unsigned(linien.size()));
    }
    ~GeosLinien() {
        GEOSGeom_destroy_r(h, eingabe);
        GEOS_finish_r(h);
    }
};

// Runs the GEOS operation on the parcels and counts the segments of its result.
template <class Operation> void Geos(benchmark::State& state, bool gezittert, Operation operation) {
    const std::vector<Segment> segmente = ParzellenGitter(int(state.range(0)), gezittert);
    const GeosLinien g(segmente);
    int64_t teile = 0;
    for (auto _ : state) {
        GEOSGeometry* ergebnis = operation(g.h, g.eingabe);
        if (!ergebnis) {
            state.SkipWithError("GEOS failed");
            break;
        }
        teile = 0;
        for (int i = 0; i < GEOSGetNumGeometries_r(g.h, ergebnis); ++i)
            teile += GEOSGeomGetNumPoints_r(g.h, GEOSGetGeometryN_r(g.h, ergebnis, i)) - 1;
        GEOSGeom_destroy_r(g.h, ergebnis);
    }
    const int64_t n = state.range(0);
    if (teile != 2 * n * (n + 1)) state.SkipWithError("GEOS's result is not the parcel grid");
    state.counters["segments"] = double(teile);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segmente.size()));
}

void BM_GEOSPrecisionNode_Parzellen(benchmark::State& state) {
    Geos(state, true, [](GEOSContextHandle_t h, const GEOSGeometry* g) {
        GEOSGeometry* gerundet = GEOSGeom_setPrecision_r(h, g, kToleranz, 0);
        if (!gerundet) return gerundet;
        GEOSGeometry* genodet = GEOSNode_r(h, gerundet);
        GEOSGeom_destroy_r(h, gerundet);
        return genodet;
    });
}
BENCHMARK(BM_GEOSPrecisionNode_Parzellen)->Arg(100)->Arg(300)->Apply(DreiLaeufe);

void BM_GEOSNode_ParzellenGemeinsam(benchmark::State& state) {
    Geos(state, false, [](GEOSContextHandle_t h, const GEOSGeometry* g) { return GEOSNode_r(h, g); });
}
BENCHMARK(BM_GEOSNode_ParzellenGemeinsam)->Arg(100)->Arg(300)->Apply(DreiLaeufe);

// n north-south segments in one column, and n short segments under one long one:
// both put every segment into the scan of an X-sorted index.
void BM_VektorEinbauen_NordSued(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<Segment> segmente;
    for (int k = 0; k < n; ++k) segmente.push_back({0.0, double(k), 0.0, k + 1.0});
    for (auto _ : state) benchmark::DoNotOptimize(BaueEin(segmente, qz::cArtLinieZuPunkt));
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_VektorEinbauen_NordSued)->Arg(10000)->Arg(100000)->Apply(DreiLaeufe);

void BM_VektorEinbauen_EinLangesSegment(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<Segment> segmente{{-1.0, -5.0, 2.0 * n + 1.0, -5.0}};
    for (int k = 0; k < n; ++k) segmente.push_back({2.0 * k, 0.0, 2.0 * k + 1.0, 1.0});
    for (auto _ : state) benchmark::DoNotOptimize(BaueEin(segmente, qz::cArtLinieZuPunkt));
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_VektorEinbauen_EinLangesSegment)->Arg(10000)->Arg(100000)->Apply(DreiLaeufe);

// Remembers the median CPU time of each benchmark so that the ratios can be printed at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median" && !run.error_occurred)
                zeiten[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Verhaeltnis(const std::string& text, const std::string& a, const std::string& b) const {
        const auto x = zeiten.find(a), y = zeiten.find(b);
        if (x != zeiten.end() && y != zeiten.end() && y->second > 0)
            std::printf("%-72s %8.3f\n", text.c_str(), x->second / y->second);
    }

    std::map<std::string, double> zeiten;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios of CPU time:\n");
    for (const char* n : {"100", "300"}) {
        reporter.Verhaeltnis(
            std::string("VektorEinbauen / GEOS setPrecision + GEOSNode, jittered parcels n = ") + n,
            std::string("BM_VektorEinbauen_Parzellen/") + n,
            std::string("BM_GEOSPrecisionNode_Parzellen/") + n);
        reporter.Verhaeltnis(std::string("VektorEinbauen / GEOSNode, shared coordinates n = ") + n,
                             std::string("BM_VektorEinbauen_ParzellenGemeinsam/") + n,
                             std::string("BM_GEOSNode_ParzellenGemeinsam/") + n);
    }
    for (const char* name : {"BM_VektorEinbauen_Parzellen", "BM_GEOSPrecisionNode_Parzellen",
                             "BM_VektorEinbauen_ParzellenGemeinsam", "BM_GEOSNode_ParzellenGemeinsam"})
        reporter.Verhaeltnis(std::string(name) + " n = 300 / n = 100 (9x the input)",
                             std::string(name) + "/300", std::string(name) + "/100");
    reporter.Verhaeltnis("north-south column, 10x the input", "BM_VektorEinbauen_NordSued/100000",
                         "BM_VektorEinbauen_NordSued/10000");
    reporter.Verhaeltnis("under one long segment, 10x the input", "BM_VektorEinbauen_EinLangesSegment/100000",
                         "BM_VektorEinbauen_EinLangesSegment/10000");
    benchmark::Shutdown();
    return 0;
}
