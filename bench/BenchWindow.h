// The opening the window's benchmarks share: the cached 1,000,000-row
// bench list open in a window of 1240 × 780 whose content view shows it,
// read and idle before anything is measured.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/model/AppModel.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"
#include "app/window/widgets/WindowViews.h"
#include "bench/BenchApp.h"
#include "testing/BenchLibrary.h"

namespace kel::bench {

// The cached bench list (written first when missing) open in a shown window
// of 1240 × 780 whose content view is made with `views`. Not movable: the
// content view holds the prompts and the desktop by reference.
struct BenchWindow {
    explicit BenchWindow(WindowViews views = {})
        : cached(viewBenchList()), app(openBenchApp(viewBenchLibrary())) {
        window.resize(1240, 780);
        content = new ContentView(*app, prompts, desktop, std::move(views), &window);
        content->resize(window.size());
        window.show();
        list = openBenchList(*app, cached.list);
    }
    // The content view goes first, while what it refers to still stands,
    // then the model; a bench may have deleted the view itself.
    ~BenchWindow() {
        delete content.data();
        app.reset();
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    // The cache's own store, open while the bench runs.
    BenchList cached;
    std::unique_ptr<AppModel> app;
    QWidget window;
    DialogPrompts prompts{&window};
    SystemDesktop desktop;
    QPointer<ContentView> content;
    ListViewModel* list = nullptr;
};

}  // namespace kel::bench
