// What the duplicates tests share: a folder of copies scanned by the real
// scanner into a window fixture's library and opened, and work whose
// search or read-back waits at a gate.
//
// The folder "Photos": three copies of one text (a/one.txt, b/one copy.txt
// and c/caf<e9>.txt, a Latin-1 byte in its name), two copies of a larger
// file (a/big.bin, b/big.bin), a hard link to a/big.bin (c/big link.bin)
// and one unique file.
#pragma once

#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/duplicates/DuplicatesCache.h"
#include "app/duplicates/DuplicatesModel.h"
#include "app/window/tests/support/WindowHarness.h"
#include "testing/TempTree.h"

namespace kel::testing {

// Waits at `gate` until it opens; ends with CancellationError when the
// token is cancelled first.
inline void waitAtGate(Gate& gate, const CancellationToken& token) {
    gate.reached = true;
    std::unique_lock lock(gate.lock);
    while (!gate.open) {
        if (token.isCancelled()) throw CancellationError();
        gate.changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}

struct DuplicatesFixture {
    WindowFixture fixture;
    TempTree tree;
    std::string big = std::string(70000, 'b');

    DuplicatesFixture() {
        tree.dir("a");
        tree.dir("b");
        tree.dir("c");
        tree.file("a/one.txt", "the same words");
        tree.file("b/one copy.txt", "the same words");
        tree.file("c/caf\xe9.txt", "the same words");
        tree.file("a/big.bin", big);
        tree.file("b/big.bin", big);
        tree.file("a/unique.txt", "nothing like it");
        ::link(tree.path("a/big.bin").c_str(), tree.path("c/big link.bin").c_str());
    }

    AppModel& app() { return *fixture.model; }

    // A model over the real scanner, the folder scanned and open; the
    // duplicates cache's work replaced by `work` when given.
    ListViewModel& scan(std::optional<DuplicatesWork> work = std::nullopt) {
        if (!fixture.model) fixture.makeWithScanner();
        if (work) DuplicatesCache::of(app()).setWork(std::move(*work));
        app().startScan({tree.root()});
        pumpUntil([&] {
            ListViewModel* list = app().openList();
            return !app().activeScan() && list && !list->isScanning() &&
                   list->totals().has_value() && !list->isRefreshing();
        });
        return *app().openList();
    }

    // The duplicate-group numbers of the list's rows by path, as stored.
    std::map<std::string, int64_t> storedNumbers(ListID list) {
        std::map<std::string, int64_t> numbers;
        ViewSpec view;
        view.list = list;
        app().store()->views().forEachRecord(view, {ColumnID::duplicateGroup}, [&](FileRecord&& r) {
            if (std::optional<CellValue> cell = r.value(ColumnID::duplicateGroup))
                if (std::optional<int64_t> n = cell->intValue())
                    numbers[std::string(r.url.relativeTo(tree.root()))] = *n;
            return true;
        });
        return numbers;
    }
};

// Runs the event loop until the model has no search and no read-back.
inline bool settled(DuplicatesModel& model) {
    return pumpUntil([&] { return !model.hasFindTask() && !model.loadingSaved(); });
}

}  // namespace kel::testing
