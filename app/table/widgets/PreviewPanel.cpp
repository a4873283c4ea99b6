/*
 * Holds the process-wide preview registrations and picks, in a fixed order, which live layout gets
 * the focus and which one runs its toggle.
 */
#include "app/table/widgets/PreviewPanel.h"

namespace kel {

PreviewPanelHooks& PreviewPanelHooks::shared() {
    static PreviewPanelHooks hooks;
    return hooks;
}

QWidget* livePreviewView(const PreviewPanelHooks& hooks) {
    for (const PreviewPanelHooks::Layout* layout : {&hooks.table, &hooks.grouped, &hooks.tree})
        if (layout->live()) return layout->view;
    return nullptr;
}

void togglePreviewPanel(PreviewPanelHooks& hooks) {
    if (QWidget* view = livePreviewView(hooks); view && view->window())
        view->setFocus(Qt::OtherFocusReason);
    for (PreviewPanelHooks::Layout* layout :
         {&hooks.table, &hooks.grouped, &hooks.tree, &hooks.gallery}) {
        // The gallery comes last, and is not focused above because livePreviewView() does not look
        // at it.
        if (!layout->live() || !layout->toggle) continue;
        // A copy: the toggle may replace the registration it runs from.
        const std::function<void()> toggle = layout->toggle;
        toggle();
        return;
    }
}

}  // namespace kel
