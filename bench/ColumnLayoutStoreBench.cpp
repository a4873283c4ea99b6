// One step of a column resize on the main thread: a current-layout write and
// the coalesced save it causes, with 1,000 own layouts and 50 saved sets in
// the preferences. The save encodes every map whole and rewrites the
// preferences file, so this time decides whether a drag stays smooth.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

#include "app/list/ColumnLayoutStore.h"

namespace kel {
namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "ColumnLayoutStoreBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

PreferenceValue::Dictionary manyLayouts() {
    ColumnLayout layout = ColumnLayout::presets()[1].second;  // 13 columns
    layout.titles["size"] = "Bytes";
    Json owners = Json::object();
    for (int i = 0; i < 1000; ++i) owners["l" + std::to_string(i)] = layout.toJson();
    Json sets = Json::object();
    for (int i = 0; i < 50; ++i) sets["Set " + std::to_string(i)] = layout.toJson();
    return {{"ColumnLayoutsByOwner", PreferenceValue::data(owners.dump())},
            {"ColumnSets4", PreferenceValue::data(sets.dump())}};
}

void resizeSteps(benchmark::State& state, std::shared_ptr<Preferences> prefs) {
    application();
    ColumnLayoutStore store(prefs);
    store.setActiveOwner(ColumnLayoutOwner::list(ListID(500)));
    double width = 100;
    for (auto _ : state) {
        ColumnLayout layout = store.currentLayout();
        layout.columns[0].width = (width += 1);
        store.setCurrentLayout(layout);
        QCoreApplication::processEvents();  // the queued save
    }
    state.counters["writes"] = static_cast<double>(prefs->writeCount());
}

void BM_ResizeStepInMemory(benchmark::State& state) {
    resizeSteps(state, Preferences::inMemory(manyLayouts()));
}
BENCHMARK(BM_ResizeStepInMemory)->Unit(benchmark::kMillisecond);

void BM_ResizeStepWithFile(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "kelbench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    FilePath file = Preferences::pathInFolder(FilePath(folder));
    {
        auto seed = Preferences::open(file);
        std::vector<Preferences::Change> changes;
        for (auto& [key, value] : manyLayouts()) changes.emplace_back(key, value);
        seed->apply(changes);
    }
    resizeSteps(state, Preferences::open(file));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ResizeStepWithFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
