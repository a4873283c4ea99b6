// The outline, kind counts and row removal on a stored list of 1M rows, of
// which 100,000 lie in one folder ("Inbox"): the children of that folder
// unsorted, by size and by name and under a filter, the children of the
// root, the largest folders, the folders holding matches, counts per kind,
// same-size candidates, and removing one row with undo (in an ordinary
// folder and in the wide one) and putting it back. Every one must stay interactive. The list is
// built once and kept in the temporary directory (kelvane-treebench/Library.sqlite).
//
// Each runs twice in one run: "/before" on a copy of the library as the
// build before the lists' view indexes left it, "/after" on the library as
// it is now.
#include <benchmark/benchmark.h>

#include <string>

#include "store/types/RemovedRows.h"
#include "store/views/ViewSpec.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

constexpr int64_t kRows = 1000000;
constexpr int64_t kWideFolderRows = 100000;
const char* const kRoot = "/home/me/Pictures";
const char* const kListName = "Tree bench 1M with a 100k folder v1";

bench::BenchList& afterList() {
    static bench::BenchList list =
        bench::cachedBenchList("kelvane-treebench", kListName, kRows, kRoot,
                               bench::RecordGenerator(kRoot, kWideFolderRows));
    return list;
}

bench::BenchList& beforeList() {
    static bench::BenchList list =
        bench::withoutViewIndexes(afterList(), "kelvane-treebench-before");
    return list;
}

// The library the running benchmark reads: before or after.
bench::BenchList* current = nullptr;

bench::BenchList& benchList() {
    return *current;
}

FileStore& store() {
    return *benchList().store;
}

ViewSpec baseView() {
    ViewSpec view;
    view.list = benchList().list;
    return view;
}

FolderID folderAt(const std::string& path) {
    return store().folders().folderAtPath(benchList().list, FilePath(path)).value().id;
}

void children(benchmark::State& state, const ViewSpec& view, const std::string& path) {
    const FolderID folder = folderAt(path);
    size_t entries = 0;
    for (auto _ : state) entries = store().views().treeChildren(view, folder).size();
    state.counters["entries"] = double(entries);
}

void BM_ChildrenOfWideFolder(benchmark::State& state) {
    children(state, baseView(), std::string(kRoot) + "/Inbox");
}

void BM_ChildrenOfWideFolderBySize(benchmark::State& state) {
    ViewSpec view = baseView();
    view.sort = {QuerySort{ColumnID::size, false}};
    view.foldersFirst = true;
    children(state, view, std::string(kRoot) + "/Inbox");
}

void BM_ChildrenOfWideFolderByName(benchmark::State& state) {
    ViewSpec view = baseView();
    view.sort = {QuerySort{ColumnID::name, true}};
    children(state, view, std::string(kRoot) + "/Inbox");
}

void BM_ChildrenOfWideFolderFiltered(benchmark::State& state) {
    ViewSpec view = baseView();
    view.filter = QueryFilter::kind({FileKind::image});
    view.sort = {QuerySort{ColumnID::date, false}};
    children(state, view, std::string(kRoot) + "/Inbox");
}

void BM_ChildrenOfRootFiltered(benchmark::State& state) {
    ViewSpec view = baseView();
    view.filter =
        QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text("4711"));
    children(state, view, kRoot);
}

void BM_TopFolders(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            store().views().topFolders(std::nullopt, benchList().list, 20, false));
}

void BM_TopFoldersOfRoot(benchmark::State& state) {
    const FolderID root = folderAt(kRoot);
    for (auto _ : state)
        benchmark::DoNotOptimize(store().views().topFolders(root, std::nullopt, 20, true));
}

void BM_FolderMatches(benchmark::State& state) {
    ViewSpec view = baseView();
    view.filter = QueryFilter::kind({FileKind::audio});
    size_t folders = 0;
    for (auto _ : state) folders = store().views().folderMatches(view).size();
    state.counters["folders"] = double(folders);
}

void BM_KindCounts(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(store().views().kindCounts(baseView()));
}

void BM_KindCountsInFolder(benchmark::State& state) {
    ViewSpec view = baseView();
    view.scope = folderAt(std::string(kRoot) + "/Year 2003");
    for (auto _ : state) benchmark::DoNotOptimize(store().views().kindCounts(view));
}

void BM_DuplicateSizeCandidates(benchmark::State& state) {
    ViewSpec view = baseView();
    view.scope = folderAt(std::string(kRoot) + "/Inbox");
    size_t candidates = 0;
    for (auto _ : state)
        candidates = store().views().duplicateSizeCandidates(view, {ColumnID::name}).records.size();
    state.counters["candidates"] = double(candidates);
}

// Removing one row with undo (the capture and the removal), then putting
// it back untimed, so every repetition starts from the whole list.
void removeOneRow(benchmark::State& state, uint32_t record) {
    const std::vector<RowID> one{RowID(benchList().list, record)};
    for (auto _ : state) {
        RemovedRows removed = store().lists().captureRemovedRows(one);
        state.PauseTiming();
        store().lists().restoreRemovedRows(removed);
        state.ResumeTiming();
    }
}

// A row of a folder of 40 files, three levels down.
void BM_RemoveOneRow(benchmark::State& state) {
    removeOneRow(state, 123457);
}

// A row of the folder of 100,000 files, whose totals are made again from
// all of them.
void BM_RemoveOneRowOfWideFolder(benchmark::State& state) {
    removeOneRow(state, 4711);
}

void BM_RestoreOneRow(benchmark::State& state) {
    const std::vector<RowID> one{RowID(benchList().list, 123457)};
    for (auto _ : state) {
        state.PauseTiming();
        RemovedRows removed = store().lists().captureRemovedRows(one);
        state.ResumeTiming();
        store().lists().restoreRemovedRows(removed);
    }
}

// Registers the benchmark twice, reading the library before and after.
void registerBeforeAndAfter(const char* name, void (*body)(benchmark::State&)) {
    for (bool after : {false, true}) {
        benchmark::RegisterBenchmark((std::string(name) + (after ? "/after" : "/before")).c_str(),
                                     [body, after](benchmark::State& state) {
                                         current = after ? &afterList() : &beforeList();
                                         body(state);
                                     })
            ->Repetitions(7)
            ->Iterations(1)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

#define TREE_BENCHMARK(name) registerBeforeAndAfter(#name, name)

[[maybe_unused]] const bool registered = [] {
    TREE_BENCHMARK(BM_ChildrenOfWideFolder);
    TREE_BENCHMARK(BM_ChildrenOfWideFolderBySize);
    TREE_BENCHMARK(BM_ChildrenOfWideFolderByName);
    TREE_BENCHMARK(BM_ChildrenOfWideFolderFiltered);
    TREE_BENCHMARK(BM_ChildrenOfRootFiltered);
    TREE_BENCHMARK(BM_TopFolders);
    TREE_BENCHMARK(BM_TopFoldersOfRoot);
    TREE_BENCHMARK(BM_FolderMatches);
    TREE_BENCHMARK(BM_KindCounts);
    TREE_BENCHMARK(BM_KindCountsInFolder);
    TREE_BENCHMARK(BM_DuplicateSizeCandidates);
    TREE_BENCHMARK(BM_RemoveOneRow);
    TREE_BENCHMARK(BM_RemoveOneRowOfWideFolder);
    TREE_BENCHMARK(BM_RestoreOneRow);
    return true;
}();

}  // namespace
}  // namespace kel
