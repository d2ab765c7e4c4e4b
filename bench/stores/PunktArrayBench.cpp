// Snapping a point set: TPunktArray.InsertItem against the same job done with GEOS's
// C API (a static STRtree over the points, then one tolerance query per point that
// takes the nearest earlier kept point within the tolerance). Prints the time ratios
// at the end of the run (CPU time).
#define GEOS_USE_ONLY_R_API
#include "foundation/stores/PunktArray.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kToleranz = 0.01;

struct XY {
    double x, y;
};

enum Daten { Gleichmaessig = 0, Beinahe = 1, Meridiane = 2 };
const char* const kDatenName[] = {"uniform", "near-duplicates", "meridians"};

// uniform: 10 km square; near-duplicates: 30% of the points repeat an earlier one
// moved by less than half the tolerance; meridians: everything on five north-south lines.
const std::vector<XY>& Punkte(int daten, int n) {
    static std::map<std::pair<int, int>, std::vector<XY>> cache;
    auto& pts = cache[{daten, n}];
    if (!pts.empty()) return pts;
    std::mt19937_64 g(uint64_t(n) * 3 + uint64_t(daten));
    std::uniform_real_distribution<double> u(0, 10000), klein(-kToleranz / 3, kToleranz / 3), v(0, 1);
    std::uniform_int_distribution<int> linie(0, 4);
    pts.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        if (daten == Beinahe && i > 0 && v(g) < 0.3) {
            const XY& alt = pts[static_cast<std::size_t>(std::uniform_int_distribution<int>(0, i - 1)(g))];
            pts.push_back({alt.x + klein(g), alt.y + klein(g)});
        } else if (daten == Meridiane) {
            pts.push_back({1000.0 * linie(g), u(g) * 100});
        } else {
            pts.push_back({u(g), u(g)});
        }
    }
    return pts;
}

// With mitIndex, one search at the end asks for an insertion position, which needs the
// X index in order: the cost of sorting it is then part of the time.
int32_t Einfuegen(const std::vector<XY>& pts, bool mitIndex = false) {
    qz::TPunktArray store(48, 100000, kToleranz);
    for (const XY& p : pts) benchmark::DoNotOptimize(store.InsertRechtsHoch(p.x, p.y));
    if (mitIndex) benchmark::DoNotOptimize(store.Suche(-1.0, -1.0));
    return store.ArrayGr();
}

void BM_PunktArray(benchmark::State& state) {
    const auto& pts = Punkte(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) state.counters["kept"] = Einfuegen(pts);
    state.SetLabel(kDatenName[state.range(0)]);
}

void BM_PunktArrayMitIndex(benchmark::State& state) {
    const auto& pts = Punkte(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) state.counters["kept"] = Einfuegen(pts, true);
    state.SetLabel(kDatenName[state.range(0)]);
}

// The store without index only appends records: the part of the time that the record
// array itself takes, growth and first touch of its memory included.
void BM_PunktArrayOhneIndex(benchmark::State& state) {
    const auto& pts = Punkte(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        qz::TPunktArrayohneIndex store(48, 100000, kToleranz);
        for (const XY& p : pts) benchmark::DoNotOptimize(store.InsertItem(qz::TPunktArrayPunkt{p.x, p.y}));
        state.counters["kept"] = store.ArrayGr();
    }
    state.SetLabel(kDatenName[state.range(0)]);
}

struct Abfrage {
    const std::vector<XY>* pts;
    const std::vector<int>* vertreter;
    std::size_t i;
    double x, y;
    double best;
    long hit;
};

long Geos(GEOSContextHandle_t ctx, const std::vector<XY>& pts, const std::vector<GEOSGeometry*>& geoms) {
    GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
    for (std::size_t i = 0; i < pts.size(); ++i)
        GEOSSTRtree_insert_r(ctx, tree, geoms[i], reinterpret_cast<void*>(i));
    std::vector<int> vertreter(pts.size());
    long kept = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const XY& p = pts[i];
        GEOSGeometry* box = GEOSGeom_createRectangle_r(ctx, p.x - kToleranz, p.y - kToleranz, p.x + kToleranz,
                                                       p.y + kToleranz);
        Abfrage q{&pts, &vertreter, i, p.x, p.y, 2 * kToleranz, -1};
        GEOSSTRtree_query_r(
            ctx, tree, box,
            [](void* item, void* data) {
                auto& a = *static_cast<Abfrage*>(data);
                const std::size_t j = reinterpret_cast<std::size_t>(item);
                if (j >= a.i || (*a.vertreter)[j] != int(j)) return; // only points kept before this one
                const XY& o = (*a.pts)[j];
                const double d = std::hypot(o.x - a.x, o.y - a.y);
                if (d <= kToleranz && d < a.best) {
                    a.best = d;
                    a.hit = long(j);
                }
            },
            &q);
        GEOSGeom_destroy_r(ctx, box);
        vertreter[i] = q.hit >= 0 ? int(q.hit) : int(i);
        kept += q.hit < 0;
    }
    GEOSSTRtree_destroy_r(ctx, tree);
    return kept;
}

// Point geometries for the tree; made once per data set, outside the timing.
struct GeosPunkte {
    GEOSContextHandle_t ctx = GEOS_init_r();
    std::vector<GEOSGeometry*> geoms;
    explicit GeosPunkte(const std::vector<XY>& pts) {
        geoms.reserve(pts.size());
        for (const XY& p : pts) geoms.push_back(GEOSGeom_createPointFromXY_r(ctx, p.x, p.y));
    }
    ~GeosPunkte() {
        for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(ctx, g);
        GEOS_finish_r(ctx);
    }
};

void BM_Geos(benchmark::State& state) {
    const auto& pts = Punkte(int(state.range(0)), int(state.range(1)));
    const GeosPunkte g(pts);
    for (auto _ : state) state.counters["kept"] = double(Geos(g.ctx, pts, g.geoms));
    state.SetLabel(kDatenName[state.range(0)]);
}

void Argumente(benchmark::internal::Benchmark* b) {
    for (int daten : {Gleichmaessig, Beinahe, Meridiane})
        for (int n : {100000, 1000000}) b->Args({daten, n});
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_PunktArray)->Apply(Argumente);
BENCHMARK(BM_PunktArrayMitIndex)->Apply(Argumente);
BENCHMARK(BM_PunktArrayOhneIndex)->Apply(Argumente);
BENCHMARK(BM_Geos)->Apply(Argumente);

// Console output plus, at the end, our time over GEOS's for each data set and size,
// and the growth from 100,000 to 1,000,000 points; CPU times (medians), which a busy
// machine disturbs less than wall-clock times.
class Verhaeltnisse : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median")
                zeiten_[r.run_name.function_name][r.run_name.args] = r.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-16s %9s %12s %12s %10s\n", "data", "points", "TPunktArray", "GEOS", "ratio");
        for (int daten : {Gleichmaessig, Beinahe, Meridiane}) {
            for (int n : {100000, 1000000}) {
                const std::string args = std::to_string(daten) + "/" + std::to_string(n);
                const double wir = zeiten_["BM_PunktArray"][args], geos = zeiten_["BM_Geos"][args];
                std::printf("%-16s %9d %10.1fms %10.1fms %9.2fx\n", kDatenName[daten], n, wir, geos,
                            wir / geos);
            }
            const std::string d = std::to_string(daten);
            for (const char* name : {"BM_PunktArray", "BM_PunktArrayMitIndex", "BM_PunktArrayOhneIndex"})
                std::printf("%-16s growth 10x input: %.1fx time (%s)\n", kDatenName[daten],
                            zeiten_[name][d + "/1000000"] / zeiten_[name][d + "/100000"], name);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> zeiten_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // One untimed round of the largest case for both, so that neither pays for the
    // process's first use of that much memory.
    {
        const auto& pts = Punkte(Gleichmaessig, 1000000);
        Einfuegen(pts);
        const GeosPunkte g(pts);
        Geos(g.ctx, pts, g.geoms);
    }
    Verhaeltnisse reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
