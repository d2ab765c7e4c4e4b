// A data-server cache run: 50,000 "schema.table/field" keys inserted in random order,
// then 1,000,000 lookups, through TIDArray and through std::map with the same
// comparison (the key itself, or its upper-cased form when case is ignored).
#include "foundation/arrays/TIDArray.h"

#include "platform/rtl/AnsiStrings.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Key generation stops as soon as this count is reached, even partway through a table's fields.
constexpr int kKeys = 50000;
constexpr int kLookups = 1000000;

// The attribute-property record of the data server's cache.
struct AttProp {
    // Keys built here are at most 39 characters long (schema 9 + "." + table 16 + "/" + field 12),
    // so the 100 usable bytes never truncate them.
    char ID[101];
    int32_t IsKey;
    int32_t Typ;
    int32_t Attributes;
    char Sequence[61];
};

struct Workload {
    std::vector<std::string> keys;
    std::vector<std::string> probes;
};

std::string Word(std::mt19937& rng, int minLength, int maxLength) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
    std::uniform_int_distribution<int> length(minLength, maxLength);
    // sizeof letters is 38, which counts the terminating null, so the highest index drawn is 36,
    // the last digit.
    std::uniform_int_distribution<int> letter(0, int(sizeof letters) - 2);
    std::string word(std::size_t(length(rng)), ' ');
    for (char& c : word) c = letters[letter(rng)];
    return word;
}

const Workload& TheWorkload() {
    // Built once on first use with a fixed seed, so every iteration and both benchmarks see the
    // same keys and the same probes in the same order.
    static const Workload workload = [] {
        Workload w;
        std::mt19937 rng(2024);
        const std::string schemas[] = {"dbo", "gis", "kataster", "flaewi", "leitungen"};
        while (int(w.keys.size()) < kKeys) {
            const std::string& schema = schemas[rng() % 5];
            const std::string table = "t_" + Word(rng, 4, 14);
            // Each table gets 2 to 13 fields (2 + 0..11), which makes many keys share a
            // schema.table prefix.
            for (int fields = 2 + int(rng() % 12); fields > 0 && int(w.keys.size()) < kKeys; --fields)
                w.keys.push_back(schema + "." + table + "/" + Word(rng, 2, 12));
        }
        // The shuffle stops keys of one table from arriving together, so inserts do not come in
        // sorted runs.
        std::shuffle(w.keys.begin(), w.keys.end(), rng);
        // Nine lookups in ten hit a key, one in ten misses.
        for (int i = 0; i < kLookups; ++i) {
            const std::string& key = w.keys[rng() % w.keys.size()];
            w.probes.push_back(i % 10 == 9 ? key + "x" : key);
        }
        return w;
    }();
    return workload;
}

AttProp Record(const std::string& key, int32_t n) {
    AttProp r{};
    // The record was zero-initialised and at most sizeof ID - 1 bytes are copied, so ID always
    // ends in a null.
    std::strncpy(r.ID, key.c_str(), sizeof r.ID - 1);
    r.Typ = n;
    return r;
}

void TIDArrayRun(benchmark::State& state) {
    const bool caseSensitive = state.range(0) != 0;
    const Workload& w = TheWorkload();
    for (auto _ : state) {
        // The cache is rebuilt inside the timed loop, so each iteration measures 50,000 inserts
        // plus 1,000,000 lookups.
        qz::TIDArray cache(sizeof(AttProp), 500);
        cache.SetUnique(true);
        cache.SetCaseSensitive(caseSensitive);
        int32_t n = 0;
        for (const std::string& key : w.keys) {
            const AttProp r = Record(key, ++n);
            cache.Insert(key, &r);
        }
        int64_t found = 0;
        // A probe counts as found when SucheID returns a positive value.
        for (const std::string& probe : w.probes) found += cache.SucheID(probe) > 0;
        // Keeps the lookup results alive, so the lookups cannot be dropped as unused work.
        benchmark::DoNotOptimize(found);
    }
}

void MapRun(benchmark::State& state) {
    const bool caseSensitive = state.range(0) != 0;
    const Workload& w = TheWorkload();
    auto compareForm = [caseSensitive](const std::string& key) {
        // With case ignored, keys are stored upper-cased, so keys differing only in case collapse
        // and try_emplace keeps the first.
        return caseSensitive ? key : qz::rtl::AnsiUpperCase(key);
    };
    for (auto _ : state) {
        std::map<std::string, AttProp> cache;
        int32_t n = 0;
        for (const std::string& key : w.keys) cache.try_emplace(compareForm(key), Record(key, ++n));
        int64_t found = 0;
        for (const std::string& probe : w.probes) {
            // Case-sensitive probes are looked up as they are, so no copy of the probe is made.
            if (caseSensitive)
                found += cache.find(probe) != cache.end();
            else
                found += cache.find(compareForm(probe)) != cache.end();
        }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(TIDArrayRun)->ArgName("caseSensitive")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(MapRun)->ArgName("caseSensitive")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
