// Lookups in the data server's caches: 100,000 "schema.table/field" keys asked for in
// mixed letter case (one in ten missing), through the attribute- and geometry-property
// caches and the primary-key cache, beside std::unordered_map doing the same job: keyed by
// the upper-cased key, each probe upper-cased first, since every cache lookup ignores case
// (the geometry cache answers with a copy of its record, and so does the map beside it).
// An unordered_map asked in the exact case the keys were stored in is shown as the floor.
// Prints our time over the map's at the end of the run (CPU time, medians).
#include "core/metadata/PropertyCaches.h"

#include "platform/rtl/AnsiStrings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The key count and lookup count shared by every benchmark below. They are also printed in the
// closing summary, so the summary always names the sizes that were actually run.
constexpr int kKeys = 20000;
constexpr int kLookups = 100000;

// One key in both of its forms. The caches are asked with table and field as two separate
// arguments, while the unordered_maps are keyed by the joined key.
struct Probe {
    std::string table, field, key; // key: table + "/" + field
};

// The two lookup lists run in parallel: entry i of mixedCase is entry i of exactCase with its
// letters randomly lowered. The mixed-case benchmarks and the floor therefore ask for the same
// keys in the same order.
struct Workload {
    std::vector<Probe> stored;
    std::vector<Probe> mixedCase; // the lookups, in mixed case
    std::vector<Probe> exactCase; // the same lookups in the case stored
};

std::string Word(std::mt19937& rng, int minLength, int maxLength) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    std::uniform_int_distribution<int> length(minLength, maxLength);
    // sizeof counts the terminating NUL, so 38 bytes less 2 gives 36. That is the last index of
    // the 37 characters in the alphabet above.
    std::uniform_int_distribution<int> letter(0, int(sizeof letters) - 2);
    std::string word(std::size_t(length(rng)), ' ');
    for (char& c : word) c = letters[letter(rng)];
    return word;
}

// Lowers each upper-case letter with even odds; digits and '_' stay as they are. Every generated
// name is upper case, so this is the only source of lower case in the workload.
std::string MixCase(std::mt19937& rng, std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z' && rng() % 2) c = char(c + ('a' - 'A'));
    return text;
}

Probe MakeProbe(std::string table, std::string field) {
    std::string key = table + "/" + field;
    return {std::move(table), std::move(field), std::move(key)};
}

// Built once, on the first call, from the fixed seed 2024. Every benchmark and every run therefore
// sees the same keys and the same probes.
const Workload& TheWorkload() {
    static const Workload workload = [] {
        Workload w;
        std::mt19937 rng(2024);
        const std::string schemas[] = {"DBO", "GIS", "KATASTER", "FLAEWI", "LEITUNGEN"};
        while (int(w.stored.size()) < kKeys) {
            const std::string table = schemas[rng() % 5] + ".T_" + Word(rng, 4, 14);
            // Each table gets 2 to 13 fields (2 + 0..11). The last table is cut short once kKeys
            // is reached. Field names drawn at random can repeat within a table.
            for (int fields = 2 + int(rng() % 12); fields > 0 && int(w.stored.size()) < kKeys; --fields)
                w.stored.push_back(MakeProbe(table, Word(rng, 2, 12)));
        }
        for (int i = 0; i < kLookups; ++i) {
            const Probe& p = w.stored[rng() % w.stored.size()];
            // One lookup in ten asks for the field with "X" appended (i = 9, 19, 29, …). These are
            // the misses, and the table part of the lookup is left unchanged.
            const std::string field = i % 10 == 9 ? p.field + "X" : p.field;
            w.exactCase.push_back(MakeProbe(p.table, field));
            // MixCase draws from the same generator, so the order of these calls is part of the
            // fixed sequence. Moving them would change every later key.
            w.mixedCase.push_back(MakeProbe(MixCase(rng, p.table), MixCase(rng, field)));
        }
        return w;
    }();
    return workload;
}

// Attributes alternates between 34 for odd n and 33 for even n, so every hit adds a non-zero value
// to the sum. The cache and map versions number their records alike and so produce equal sums.
qz::TAttProp Att(const std::string& key, int32_t n) {
    qz::TAttProp r;
    r.ID = key;
    r.Typ = 4;
    r.Attributes = 33 + n % 2;
    return r;
}

void BM_AttPropCache(benchmark::State& state) {
    const Workload& w = TheWorkload();
    qz::TPropertyCaches caches;
    int32_t n = 0;
    // n is pre-incremented, so the first record gets n = 1 and Attributes = 34.
    // BM_UnorderedMapAttProp counts the same way.
    for (const Probe& p : w.stored) caches.InsertAttProp(Att(p.key, ++n));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const Probe& p : w.mixedCase) {
            int32_t attributes = 0;
            if (caches.GetAttributes(p.table, p.field, attributes)) sum += attributes;
        }
        // Keeping the sum alive stops the compiler from dropping the lookups as unused work.
        benchmark::DoNotOptimize(sum);
    }
}

void BM_GeomPropCache(benchmark::State& state) {
    const Workload& w = TheWorkload();
    qz::TPropertyCaches caches;
    for (const Probe& p : w.stored) {
        qz::TGeomProp r;
        r.ID = p.key;
        r.SRID = 31256;
        caches.InsertGeomProp(r);
    }
    for (auto _ : state) {
        int64_t sum = 0;
        // A single record is reused for every probe, so each lookup costs only the copy into it
        // and no construction.
        qz::TGeomProp r;
        for (const Probe& p : w.mixedCase)
            if (caches.GetGeomProp(p.table, p.field, r)) sum += r.SRID;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PrimKeyCache(benchmark::State& state) {
    const Workload& w = TheWorkload();
    qz::TKeyCaches keys;
    for (const Probe& p : w.stored) keys.SetPrimKey(p.table, p.field);
    for (auto _ : state) {
        std::size_t chars = 0;
        // The "X" misses alter only the field, so every one of these table lookups names a stored
        // table.
        for (const Probe& p : w.mixedCase) chars += keys.GetPrimKey(p.table).size();
        benchmark::DoNotOptimize(chars);
    }
}

// The same jobs with std::unordered_map, keyed by the upper-cased key. Each probe is
// upper-cased into a buffer kept across lookups (letters a to z in place, the general
// routine only for text beyond ASCII), so the map pays no allocation either.
void UpperInto(std::string& buffer, std::initializer_list<std::string_view> parts) {
    // The parts are joined into a buffer that keeps its capacity between calls. After the first
    // call, no lookup allocates.
    buffer.clear();
    for (std::string_view part : parts) buffer += part;
    unsigned beyondAscii = 0;
    for (char& c : buffer) {
        const auto u = static_cast<unsigned char>(c);
        beyondAscii |= u;
        // The subtraction u - 'a', taken as unsigned char, is below 26 only for 'a' to 'z', and
        // the comparison shifted by 5 gives 32. Example: 'q' (113) gives 16 < 26 and becomes 81,
        // 'Q'. 'Q' itself gives 240 and is left unchanged.
        c = char(u - ((static_cast<unsigned char>(u - 'a') < 26u) << 5));
    }
    // Every byte is OR-ed into beyondAscii, so bit 0x80 is set when any byte is 128 or above. Only
    // in that case is the whole buffer upper-cased again by the general routine.
    if (beyondAscii & 0x80u) buffer = qz::rtl::AnsiUpperCase(buffer);
}

void BM_UnorderedMapAttProp(benchmark::State& state) {
    const Workload& w = TheWorkload();
    std::unordered_map<std::string, qz::TAttProp> map;
    int32_t n = 0;
    // The map key is upper-cased once when inserted. The stored record keeps the key in its
    // original case.
    for (const Probe& p : w.stored) map.try_emplace(qz::rtl::AnsiUpperCase(p.key), Att(p.key, ++n));
    std::string buffer;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const Probe& p : w.mixedCase) {
            UpperInto(buffer, {p.table, "/", p.field});
            const auto it = map.find(buffer);
            // Att always sets 33 or 34, so this test never turns away a hit.
            if (it != map.end() && it->second.Attributes > 0) sum += it->second.Attributes;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_UnorderedMapGeomProp(benchmark::State& state) {
    const Workload& w = TheWorkload();
    std::unordered_map<std::string, qz::TGeomProp> map;
    for (const Probe& p : w.stored) {
        qz::TGeomProp r;
        r.ID = p.key;
        r.SRID = 31256;
        map.try_emplace(qz::rtl::AnsiUpperCase(p.key), r);
    }
    std::string buffer;
    for (auto _ : state) {
        int64_t sum = 0;
        qz::TGeomProp r;
        for (const Probe& p : w.mixedCase) {
            UpperInto(buffer, {p.table, "/", p.field});
            const auto it = map.find(buffer);
            if (it != map.end()) {
                // The record is copied out, so the map pays the same copy that GetGeomProp's
                // answer costs.
                r = it->second;
                sum += r.SRID;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_UnorderedMapPrimKey(benchmark::State& state) {
    const Workload& w = TheWorkload();
    std::unordered_map<std::string, std::string> map;
    for (const Probe& p : w.stored)
        map.try_emplace(qz::rtl::AnsiUpperCase(p.table), qz::rtl::AnsiUpperCase(p.field));
    std::string buffer;
    for (auto _ : state) {
        std::size_t chars = 0;
        for (const Probe& p : w.mixedCase) {
            UpperInto(buffer, {p.table});
            const auto it = map.find(buffer);
            // Each hit copies the stored field into a new string before its length is taken.
            chars += it == map.end() ? 0 : std::string(it->second).size();
        }
        benchmark::DoNotOptimize(chars);
    }
}

// The floor: probes in the stored case, no upper-casing.
void BM_UnorderedMapExactCase(benchmark::State& state) {
    const Workload& w = TheWorkload();
    std::unordered_map<std::string, qz::TAttProp> map;
    int32_t n = 0;
    // Keyed in the stored case. Only the "X" lookups of exactCase miss.
    for (const Probe& p : w.stored) map.try_emplace(p.key, Att(p.key, ++n));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const Probe& p : w.exactCase) {
            const auto it = map.find(p.key);
            if (it != map.end() && it->second.Attributes > 0) sum += it->second.Attributes;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void Options(benchmark::internal::Benchmark* b) {
    // Times are in milliseconds over five repetitions. Only the aggregates are reported, and
    // Ratios reads the median among them.
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_AttPropCache)->Apply(Options);
BENCHMARK(BM_GeomPropCache)->Apply(Options);
BENCHMARK(BM_PrimKeyCache)->Apply(Options);
BENCHMARK(BM_UnorderedMapAttProp)->Apply(Options);
BENCHMARK(BM_UnorderedMapGeomProp)->Apply(Options);
BENCHMARK(BM_UnorderedMapPrimKey)->Apply(Options);
BENCHMARK(BM_UnorderedMapExactCase)->Apply(Options);

class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median") times_[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%d lookups among %d keys (goal: within 2x of std::unordered_map)\n", kLookups, kKeys);
        Line("attribute properties", "BM_AttPropCache", "BM_UnorderedMapAttProp");
        Line("geometry properties", "BM_GeomPropCache", "BM_UnorderedMapGeomProp");
        Line("primary keys", "BM_PrimKeyCache", "BM_UnorderedMapPrimKey");
        // Our mixed-case time divided by the map's exact-case time gives the gap left even after
        // all of the upper-casing is paid for.
        Line("attribute properties, floor", "BM_AttPropCache", "BM_UnorderedMapExactCase");
    }

private:
    // operator[] gives 0 for a benchmark that did not run, for example one excluded by a filter.
    // Its line then prints 0 ms and a ratio of inf or nan.
    void Line(const char* what, const char* ours, const char* map) {
        std::printf("%-30s %8.2fms %8.2fms %7.2fx\n", what, times_[ours], times_[map],
                    times_[ours] / times_[map]);
    }
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Ratios reporter;
    // Our reporter stands in for the default console output: it prints the same table and then the
    // ratio lines.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
