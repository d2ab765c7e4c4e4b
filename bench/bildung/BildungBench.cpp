// Forming the areas of a parcel grid: BildePolygon beside GEOS's GEOSPolygonize_full,
// and the network fill that comes before it beside GEOSNode, each timed on its own.
//
// Parcels are the cells of an n x n grid of 10 m whose inner nodes are jittered by up
// to 2.5 m; neighbouring parcels share their nodes' coordinates exactly. Two inputs:
// every edge once (a line of two points), and every parcel as its own closed ring of
// four edges, so that each inner edge comes twice. GEOS nodes the same lines, and
// polygonizes what its noding gave.
//
// At the end of the run the ratios of CPU time (medians of three runs) are printed per
// size, and the growth exponent of each side fitted over all sizes (time ~ faces^k).
#define GEOS_USE_ONLY_R_API
#include "foundation/formation/Bildung.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PunktArray.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The same tolerance is given to the point store and to the network.
constexpr double kToleranz = 0.001;

struct Segment {
    // Start (r1, h1) and end (r2, h2) of one edge; the GEOS side uses r as x and h as y.
    double r1, h1, r2, h2;
};

enum Eingabe { JedeKanteEinmal = 0, JedeParzelleEinRing = 1 };
const char* const kEingabeName[] = {"edges", "rings"};

// The segments of the grid with n x n parcels, in the order of the input.
const std::vector<Segment>& Gitter(int eingabe, int n) {
    // Grids are built once per (input, n) pair and kept, so the timed code never pays for
    // generating them.
    static std::map<std::pair<int, int>, std::vector<Segment>> cache;
    std::vector<Segment>& s = cache[{eingabe, n}];
    if (!s.empty()) return s;
    // The seed depends only on n, so both inputs of one size are drawn from the same jitter
    // stream.
    std::mt19937 rng(20261214u + unsigned(n));
    std::uniform_real_distribution<double> zitter(-2.5, 2.5);
    std::vector<std::pair<double, double>> knoten;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // Border nodes are not jittered, so the outline stays an exact square of 10 n metres.
            const bool rand = i == 0 || j == 0 || i == n || j == n;
            knoten.emplace_back(10.0 * i + (rand ? 0.0 : zitter(rng)), 10.0 * j + (rand ? 0.0 : zitter(rng)));
        }
    // Nodes are stored row by row, so node (i, j) sits at j*(n+1)+i; for n = 2, node (1, 1) is at
    // index 4.
    const auto k = [&](int i, int j) { return knoten[std::size_t(j * (n + 1) + i)]; };
    const auto kante = [&](std::pair<double, double> a, std::pair<double, double> b) {
        s.push_back({a.first, a.second, b.first, b.second});
    };
    if (eingabe == JedeKanteEinmal) {
        // Each node adds its edge to the right and its edge upwards, giving 2n(n+1) edges; for n =
        // 32 that is 2,112.
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                if (i < n) kante(k(i, j), k(i + 1, j));
                if (j < n) kante(k(i, j), k(i, j + 1));
            }
    } else {
        // Four edges per parcel, each starting where the one before ended, so the Geos constructor
        // can read every four segments as one closed ring; this gives 4n² segments.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                kante(k(i, j), k(i, j + 1));
                kante(k(i, j + 1), k(i + 1, j + 1));
                kante(k(i + 1, j + 1), k(i + 1, j));
                kante(k(i + 1, j), k(i, j));
            }
    }
    return s;
}

// Our side: the point store and the network filled with cutting, as the topology
// commands fill them.
struct Netz {
    qz::TPunktArray punkte{48, 1000, kToleranz};
    qz::TVektorArray netz{64, 1000, kToleranz, true};
    explicit Netz(const std::vector<Segment>& segmente) {
        netz.SetPunktArray(&punkte);
        for (const Segment& s : segmente)
            netz.VektorEinbauenRechtsHoch(s.r1, s.h1, s.r2, s.h2, 0, qz::cArtLinieZuPunkt);
    }
};

const qz::TPolygonOptionen kOptionen{
    .ResetFlag = true, .OpenGIS = true, .BereinigeFliegende = qz::cFliegendeKetten};

// The expected number of areas is one per parcel, so 448 gives 200,704.
int64_t Flaechen(int n) {
    return int64_t(n) * n;
}

void BM_Netzfuellung(benchmark::State& state) {
    const std::vector<Segment>& segmente = Gitter(int(state.range(0)), int(state.range(1)));
    int32_t anzahl = 0;
    for (auto _ : state) {
        // The network is built inside the loop, so filling it is the timed work; anzahl keeps the
        // edge count of the last fill.
        const Netz n(segmente);
        anzahl = n.netz.ArrayGr();
    }
    const int64_t g = state.range(1);
    // Both inputs must give exactly 2g(g+1) network edges, so the doubled inner edges of the ring
    // input have to end up as one edge each.
    if (anzahl != 2 * g * (g + 1)) state.SkipWithError("the network is not the grid");
    state.counters["faces"] = double(Flaechen(int(g)));
}

void BM_BildePolygon(benchmark::State& state) {
    const Netz n(Gitter(int(state.range(0)), int(state.range(1))));
    int32_t flaechen = 0;
    for (auto _ : state) {
        // A fresh polygon array in each iteration keeps results of earlier iterations out of the
        // count.
        qz::TPolyArray polys(int32_t(sizeof(qz::TPolyArrayPoly)), 1000);
        // The network is built once outside the loop and is const here, while BildePolygon takes a
        // mutable reference.
        qz::BildePolygon(const_cast<qz::TVektorArray&>(n.netz), &polys, kOptionen);
        flaechen = 0;
        // Polygon indices run from 1 to ArrayGr; only entries whose LochIndex is non-negative are
        // counted.
        for (int32_t i = 1; i <= polys.ArrayGr(); ++i) flaechen += polys.GetPoly(i).LochIndex >= 0;
        // Unhooks the polygon array from the network before polys is destroyed at the end of the
        // iteration.
        const_cast<qz::TVektorArray&>(n.netz).SetPolyArray(nullptr);
    }
    if (flaechen != Flaechen(int(state.range(1)))) state.SkipWithError("not every parcel became an area");
    state.counters["faces"] = double(Flaechen(int(state.range(1))));
}

struct Geos {
    // Each Geos object owns its own context, which the destructor finishes after destroying the
    // input.
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* eingabe = nullptr;
    explicit Geos(const std::vector<Segment>& segmente, int eingabeArt) {
        GEOSContext_setErrorMessageHandler_r(
            h, [](const char* text, void*) { std::fprintf(stderr, "GEOS: %s\n", text); }, nullptr);
        std::vector<GEOSGeometry*> linien;
        // Rings go in as closed lines of five points, edges as lines of two.
        const std::size_t schritt = eingabeArt == JedeParzelleEinRing ? 4 : 1;
        for (std::size_t i = 0; i < segmente.size(); i += schritt) {
            // A line has schritt + 1 points: the start of each segment, then the end of the last;
            // for a ring that end is the first point again, so the line is closed.
            GEOSCoordSequence* folge = GEOSCoordSeq_create_r(h, unsigned(schritt + 1), 2);
            for (std::size_t k = 0; k < schritt; ++k)
                GEOSCoordSeq_setXY_r(h, folge, unsigned(k), segmente[i + k].r1, segmente[i + k].h1);
            GEOSCoordSeq_setXY_r(h, folge, unsigned(schritt), segmente[i + schritt - 1].r2,
                                 segmente[i + schritt - 1].h2);
            linien.push_back(GEOSGeom_createLineString_r(h, folge));
        }
        // The collection takes over the lines, so destroying eingabe frees them as well.
        eingabe =
            GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, linien.data(), unsigned(linien.size()));
    }
    ~Geos() {
        GEOSGeom_destroy_r(h, eingabe);
        GEOS_finish_r(h);
    }
};

void BM_GEOSNode(benchmark::State& state) {
    const int art = int(state.range(0));
    const Geos g(Gitter(art, int(state.range(1))), art);
    for (auto _ : state) {
        // Only noding is timed here; each result is freed at once, and a null result stops the run
        // with an error.
        GEOSGeometry* genodet = GEOSNode_r(g.h, g.eingabe);
        if (!genodet) {
            state.SkipWithError("GEOSNode failed");
            break;
        }
        GEOSGeom_destroy_r(g.h, genodet);
    }
    state.counters["faces"] = double(Flaechen(int(state.range(1))));
}

void BM_GEOSPolygonize_full(benchmark::State& state) {
    const int art = int(state.range(0));
    const Geos g(Gitter(art, int(state.range(1))), art);
    // Noding happens once, outside the timed loop, so only polygonizing is measured, always on the
    // same noded input.
    GEOSGeometry* genodet = GEOSNode_r(g.h, g.eingabe);
    int polygone = 0;
    for (auto _ : state) {
        GEOSGeometry *schnitt = nullptr, *fliegend = nullptr, *ungueltig = nullptr;
        GEOSGeometry* polys = GEOSPolygonize_full_r(g.h, genodet, &schnitt, &fliegend, &ungueltig);
        if (!polys) {
            state.SkipWithError("GEOSPolygonize_full failed");
            break;
        }
        polygone = GEOSGetNumGeometries_r(g.h, polys);
        for (GEOSGeometry* x : {polys, schnitt, fliegend, ungueltig}) GEOSGeom_destroy_r(g.h, x);
    }
    GEOSGeom_destroy_r(g.h, genodet);
    // Checks the polygon count of the last iteration against one polygon per parcel.
    if (polygone != Flaechen(int(state.range(1)))) state.SkipWithError("not every parcel became a polygon");
    state.counters["faces"] = double(Flaechen(int(state.range(1))));
}

// n for 1,000 to 200,000 parcels.
const int kSeiten[] = {32, 71, 100, 224, 316, 448};

// 2 inputs times 6 sizes give 12 argument pairs; with three repetitions only the aggregates are
// reported, and the reporter reads the median among them.
void Argumente(benchmark::internal::Benchmark* b) {
    for (int eingabe : {JedeKanteEinmal, JedeParzelleEinRing})
        for (int n : kSeiten) b->Args({eingabe, n});
    b->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Netzfuellung)->Apply(Argumente);
BENCHMARK(BM_GEOSNode)->Apply(Argumente);
BENCHMARK(BM_BildePolygon)->Apply(Argumente);
BENCHMARK(BM_GEOSPolygonize_full)->Apply(Argumente);

// Least-squares slope of log(time) over log(faces).
double Exponent(const std::map<int, double>& zeiten) {
    // Sums for an ordinary least-squares line through the points (log faces, log time).
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int k = 0;
    for (const auto& [n, t] : zeiten) {
        // Non-positive and NaN times are skipped and do not count towards k.
        if (!(t > 0)) continue;
        const double x = std::log(double(Flaechen(n))), y = std::log(t);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++k;
    }
    // A slope needs at least two points; with fewer the exponent is NaN.
    if (k < 2) return std::nan("");
    return (k * sxy - sx * sy) / (k * sxx - sx * sx);
}

class Verhaeltnisse : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Only error-free medians are kept; args reads as "input/n", so "1/224" is stored
            // under zeiten_[name][1][224].
            if (r.aggregate_name != "median" || r.error_occurred) continue;
            const std::string& args = r.run_name.args;
            const auto strich = args.find('/');
            zeiten_[r.run_name.function_name][std::stoi(args.substr(0, strich))]
                   [std::stoi(args.substr(strich + 1))] = r.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (int eingabe : {JedeKanteEinmal, JedeParzelleEinRing}) {
            std::printf("\ninput: %s (CPU time, medians)\n", kEingabeName[eingabe]);
            // Each ratio is our time over GEOS's time, so values above 1 mean our side is slower;
            // total compares fill plus BildePolygon with GEOSNode plus polygonizing.
            std::printf("%8s %10s %10s %7s %12s %12s %7s %7s\n", "faces", "fill", "GEOSNode", "ratio",
                        "BildePolygon", "Polygonize", "ratio", "total");
            for (int n : kSeiten) {
                const double f = Zeit("BM_Netzfuellung", eingabe, n), gn = Zeit("BM_GEOSNode", eingabe, n);
                const double b = Zeit("BM_BildePolygon", eingabe, n),
                             gp = Zeit("BM_GEOSPolygonize_full", eingabe, n);
                std::printf("%8lld %8.1fms %8.1fms %6.2fx %10.1fms %10.1fms %6.2fx %6.2fx\n",
                            static_cast<long long>(Flaechen(n)), f, gn, f / gn, b, gp, b / gp,
                            (f + b) / (gn + gp));
            }
            const double kb = Exponent(zeiten_["BM_BildePolygon"][eingabe]);
            const double kp = Exponent(zeiten_["BM_GEOSPolygonize_full"][eingabe]);
            std::printf(
                "growth exponent: fill %.3f, GEOSNode %.3f; BildePolygon %.3f, GEOSPolygonize_full %.3f "
                "(difference %+.3f)\n",
                Exponent(zeiten_["BM_Netzfuellung"][eingabe]), Exponent(zeiten_["BM_GEOSNode"][eingabe]), kb,
                kp, kb - kp);
        }
    }

private:
    // A size with no recorded median gives NaN, which carries through to the printed ratios.
    double Zeit(const std::string& name, int eingabe, int n) {
        const auto& z = zeiten_[name][eingabe];
        const auto it = z.find(n);
        return it == z.end() ? std::nan("") : it->second;
    }
    // function -> input -> n -> CPU time
    std::map<std::string, std::map<int, std::map<int, double>>> zeiten_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The reporter passed here prints the usual console output and then the summary tables in
    // Finalize.
    Verhaeltnisse reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
