// Where the list's preview panel meets the views that serve it: each
// layout registers its live list view (the table, the grouped table, the
// tree's outline) while it exists, and the owner of the preview panel
// registers the toggle that shows or hides it. The inspector's "Preview"
// button (and anything else that previews the list's selection) runs
// togglePreviewPanel.
//
// Threading: main thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kel {

struct PreviewPanelHooks {
    QPointer<QWidget> table;
    QPointer<QWidget> grouped;
    QPointer<QWidget> tree;
    // Shows the panel when hidden, else hides it.
    std::function<void()> toggle;

    static PreviewPanelHooks& shared();
};

// The view that serves the list's preview: the table, else the grouped
// table, else the tree; null when none lives.
QWidget* livePreviewView(const PreviewPanelHooks& hooks);

// Gives that view the keyboard focus, so the panel previews its selection,
// then shows or hides the panel; with no live view it only toggles the
// panel, and without a panel nothing happens.
void togglePreviewPanel(PreviewPanelHooks& hooks = PreviewPanelHooks::shared());

}  // namespace kel
