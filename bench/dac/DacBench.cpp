// Reading every field of every row of a 1,000,000-row, five-column table: through a
// dataset (open the query, then First/Next and the typed getters) beside the same loop
// on raw sqlite3_step, in one run over the same file. DataSetQuery/0 keeps all rows (the
// default: exact RecordCount, bookmarks, any direction); DataSetQuery/1 is unidirectional.
#include "bench/support/RowsFile.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

constexpr int kRows = 1000000;

const std::string& BenchFile() {
    return qz::bench::RowsFile("qz-dac-bench", "TEXT(40)", kRows);
}

void RawSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(BenchFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &stmt, nullptr);
        int64_t sum = 0;
        std::size_t chars = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 0);
            std::string name(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
            double area = sqlite3_column_double(stmt, 2);
            sum += sqlite3_column_int64(stmt, 3);
            const unsigned char* p = sqlite3_column_text(stmt, 4);
            std::string note = p ? std::string(reinterpret_cast<const char*>(p),
                                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, 4)))
                                 : std::string();
            chars += name.size() + note.size();
            benchmark::DoNotOptimize(area);
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// state.range(0): 1 reads unidirectionally (one row held at a time), 0 keeps every row.
void DataSetQuery(benchmark::State& state) {
    qz::dac::SQLiteConnection conn(BenchFile());
    conn.SetOpenReadOnly(true);
    conn.Connect();
    for (auto _ : state) {
        qz::dac::Query q(conn);
        q.Options().uniDirectional = state.range(0) != 0;
        q.SQL().Add("SELECT * FROM t");
        q.Open();
        qz::dac::Field& id = q.Fields(0);
        qz::dac::Field& name = q.Fields(1);
        qz::dac::Field& area = q.Fields(2);
        qz::dac::Field& code = q.Fields(3);
        qz::dac::Field& note = q.Fields(4);
        int64_t sum = 0;
        std::size_t chars = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            sum += id.AsLargeInt();
            std::string n = name.AsString();
            double a = area.AsFloat();
            sum += code.AsLargeInt();
            std::string t = note.AsString();
            chars += n.size() + t.size();
            benchmark::DoNotOptimize(a);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(RawSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DataSetQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
