// What a layout's view hands its row actions: keys and the right click act
// on the selected rows, a double click opens one row. The table, the
// grouped layout and the gallery each hold these three hooks; they are made
// here once.
//
// Threading: main thread.
#pragma once

#include <QKeyEvent>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/table/RowActions.h"
#include "app/table/widgets/RowViewCallbacks.h"

namespace kel {

// `selected` hands the view's selected rows (asynchronously);
// `rowAt` names the row of a view row, or nothing when that row opens
// nothing (out of range, not read yet). The menu pops up over `view`. A
// hook does nothing once `actions` or `view` is gone; the menu opens only
// when the selection has targets.
RowViewHooks makeRowViewHooks(QPointer<RowActions> actions, QPointer<QWidget> view,
                              RowActions::SelectedRows selected,
                              std::function<std::optional<RowID>(int row)> rowAt);

}  // namespace kel
