// Building a parcel grid into the segment network, side by side with GEOS noding
// the same lines; and the two layouts that make an X-sorted segment index quadratic.
//
// Parcels are n x n squares of 10 m, each drawn on its own as four segments with every
// corner jittered by less than a quarter of the 0.01 m tolerance, so neighbouring
// parcels share boundaries that differ within the tolerance. The network snaps them
// together; GEOSNode gets exactly the same segments as two-point lines.
//
// After the run, the ratios the benchmarks are judged by are printed.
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

std::vector<Segment> ParzellenGitter(int n) {
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> jitter(-kToleranz / 4, kToleranz / 4);
    const double ecken[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}}; // clockwise
    std::vector<Segment> s;
    s.reserve(std::size_t(4 * n * n));
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            double r[4], h[4];
            for (int k = 0; k < 4; ++k) {
                r[k] = 10.0 * (x + ecken[k][0]) + jitter(rng);
                h[k] = 10.0 * (y + ecken[k][1]) + jitter(rng);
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

void BM_VektorEinbauen_Parzellen(benchmark::State& state) {
    const std::vector<Segment> segmente = ParzellenGitter(int(state.range(0)));
    int32_t anzahl = 0;
    for (auto _ : state) benchmark::DoNotOptimize(anzahl = BaueEin(segmente, qz::cArtLinieZuPunkt));
    const int64_t n = state.range(0);
    if (anzahl != 2 * n * (n + 1)) state.SkipWithError("the network is not the parcel grid");
    state.counters["segments"] = double(anzahl);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segmente.size()));
}
BENCHMARK(BM_VektorEinbauen_Parzellen)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_GEOSNode_Parzellen(benchmark::State& state) {
    const std::vector<Segment> segmente = ParzellenGitter(int(state.range(0)));
    GEOSContextHandle_t h = GEOS_init_r();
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
    GEOSGeometry* eingabe =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, linien.data(), unsigned(linien.size()));
    int teile = 0;
    for (auto _ : state) {
        GEOSGeometry* ergebnis = GEOSNode_r(h, eingabe);
        if (!ergebnis) {
            state.SkipWithError("GEOSNode failed");
            break;
        }
        teile = GEOSGetNumGeometries_r(h, ergebnis);
        GEOSGeom_destroy_r(h, ergebnis);
    }
    state.counters["segments"] = double(teile);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(segmente.size()));
    GEOSGeom_destroy_r(h, eingabe);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GEOSNode_Parzellen)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// n north-south segments in one column, and n short segments under one long one:
// both put every segment into the scan of an X-sorted index.
void BM_VektorEinbauen_NordSued(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<Segment> segmente;
    for (int k = 0; k < n; ++k) segmente.push_back({0.0, double(k), 0.0, k + 1.0});
    for (auto _ : state) benchmark::DoNotOptimize(BaueEin(segmente, qz::cArtLinieZuPunkt));
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_VektorEinbauen_NordSued)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_VektorEinbauen_EinLangesSegment(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<Segment> segmente{{-1.0, -5.0, 2.0 * n + 1.0, -5.0}};
    for (int k = 0; k < n; ++k) segmente.push_back({2.0 * k, 0.0, 2.0 * k + 1.0, 1.0});
    for (auto _ : state) benchmark::DoNotOptimize(BaueEin(segmente, qz::cArtLinieZuPunkt));
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_VektorEinbauen_EinLangesSegment)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Remembers each run's time so that the ratios can be printed at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                zeiten[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Verhaeltnis(const std::string& text, const std::string& a, const std::string& b) const {
        const auto x = zeiten.find(a), y = zeiten.find(b);
        if (x != zeiten.end() && y != zeiten.end() && y->second > 0)
            std::printf("%-58s %8.3f\n", text.c_str(), x->second / y->second);
    }

    std::map<std::string, double> zeiten;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios of real time:\n");
    for (const char* n : {"100", "300"})
        reporter.Verhaeltnis(std::string("VektorEinbauen / GEOSNode, parcel grid n = ") + n,
                             std::string("BM_VektorEinbauen_Parzellen/") + n,
                             std::string("BM_GEOSNode_Parzellen/") + n);
    reporter.Verhaeltnis("VektorEinbauen n = 300 / n = 100 (9x the input)", "BM_VektorEinbauen_Parzellen/300",
                         "BM_VektorEinbauen_Parzellen/100");
    reporter.Verhaeltnis("GEOSNode n = 300 / n = 100 (9x the input)", "BM_GEOSNode_Parzellen/300",
                         "BM_GEOSNode_Parzellen/100");
    reporter.Verhaeltnis("north-south column, 10x the input", "BM_VektorEinbauen_NordSued/100000",
                         "BM_VektorEinbauen_NordSued/10000");
    reporter.Verhaeltnis("under one long segment, 10x the input", "BM_VektorEinbauen_EinLangesSegment/100000",
                         "BM_VektorEinbauen_EinLangesSegment/10000");
    benchmark::Shutdown();
    return 0;
}
