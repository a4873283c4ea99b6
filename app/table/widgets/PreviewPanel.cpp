#include "app/table/widgets/PreviewPanel.h"

namespace kel {

PreviewPanelHooks& PreviewPanelHooks::shared() {
    static PreviewPanelHooks hooks;
    return hooks;
}

QWidget* livePreviewView(const PreviewPanelHooks& hooks) {
    if (hooks.table) return hooks.table;
    if (hooks.grouped) return hooks.grouped;
    return hooks.tree;
}

void togglePreviewPanel(PreviewPanelHooks& hooks) {
    if (QWidget* view = livePreviewView(hooks); view && view->window())
        view->setFocus(Qt::OtherFocusReason);
    if (hooks.toggle) hooks.toggle();
}

}  // namespace kel
