// Evaluating a compiled filter over one million in-memory records: a text
// search, a size range and a regular expression. Reports records per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/CompiledQueryFilter.h"

namespace kel {
namespace {

// Times one compiled filter at a time over a million records held in memory. The records are built
// on the first call and shared by the three benchmarks, each of which hands its own filter to one
// common runner. The runner fetches the records and compiles the filter before its timed loop, so
// only matching is measured.
const std::vector<FileRecord>& records() {
    static const std::vector<FileRecord> all = [] {
        std::vector<FileRecord> out;
        const size_t count = 1000000;
        out.reserve(count);
        const char* words[] = {"holiday",     "invoice", "IMG",   "report",
                               "Caf\xC3\xA9", "scan",    "draft", "photo"};
        const char* extensions[] = {"jpg", "pdf", "txt", "mov", "heic", "docx"};
        for (size_t i = 0; i < count; ++i) {
            FileRecord r;
            r.id = static_cast<int64_t>(i);
            // Record 17 becomes invoice_17.docx, since 17 % 8 is 1 and 17 % 6 is 5.
            std::string name =
                std::string(words[i % 8]) + "_" + std::to_string(i) + "." + extensions[i % 6];
            r.url = FilePath("/data/folder" + std::to_string(i % 1000) + "/" + name);
            r.kind = FileKind::other;
            r.setValue(ColumnID::name, CellValue::text(name));
            // Sizes step by 7919 and wrap below 50000000: record 6313 has 49992647, record 6314
            // has 566.
            r.setValue(ColumnID::size,
                       CellValue::integer(static_cast<int64_t>((i * 7919) % 50000000)));
            out.push_back(std::move(r));
        }
        return out;
    }();
    return all;
}

void run(benchmark::State& state, const QueryFilter& filter) {
    const auto& all = records();
    CompiledQueryFilter compiled(filter, TimePoint::now(), Calendar::utc());
    for (auto _ : state) {
        size_t matched = 0;
        for (const FileRecord& r : all) matched += compiled.matches(r) ? 1 : 0;
        // Without a use of the count, the compiler could drop the matching loop.
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}

void BM_TextContains(benchmark::State& state) {
    run(state, QueryFilter::predicate(ColumnID::name, QueryOperator::contains,
                                      QueryValue::text("invoice_1")));
}

// The sizes are spread nearly evenly from 0 to 49999999, so about 18 percent of the records fall
// in this range.
void BM_SizeBetween(benchmark::State& state) {
    run(state, QueryFilter::predicate(ColumnID::size, QueryOperator::between,
                                      QueryValue::integer(1000000), QueryValue::integer(10000000)));
}

void BM_Regex(benchmark::State& state) {
    run(state, QueryFilter::predicate(ColumnID::name, QueryOperator::regex,
                                      QueryValue::text("^img_\\d+5\\.jpg$")));
}

// No iteration count is set here, so the library picks one for each benchmark.
BENCHMARK(BM_TextContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeBetween)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
