// Where the list's preview panel meets the layouts that serve it: each
// layout registers, while it exists, its list view (the table, the grouped
// table, the tree's outline, the gallery's grid) with the toggle that shows
// or hides the one preview window for that view's selection. The
// inspector's "Preview" button (and anything else that previews the list's
// selection) runs togglePreviewPanel.
//
// A registration lasts as long as its view: a layout that goes away takes
// its part with it, so no toggle outlives the view it previews.
//
// Threading: main thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kel {

struct PreviewPanelHooks {
    struct Layout {
        QPointer<QWidget> view;
        // Shows the panel for the view's selection when hidden, else hides it.
        std::function<void()> toggle;

        bool live() const { return !view.isNull(); }
    };

    Layout table;
    Layout grouped;
    Layout tree;
    Layout gallery;

    static PreviewPanelHooks& shared();
};

// The view that serves the list's preview: the table, else the grouped
// table, else the tree; null when none lives.
QWidget* livePreviewView(const PreviewPanelHooks& hooks);

// Gives that view the keyboard focus, so the panel previews its selection,
// then shows or hides the panel through the first live layout's toggle
// (the table's, the grouped table's, the tree's, else the gallery's); with
// no live layout nothing happens.
void togglePreviewPanel(PreviewPanelHooks& hooks = PreviewPanelHooks::shared());

}  // namespace kel
