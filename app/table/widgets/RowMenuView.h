// The row menu as a QMenu: the shown rows of a RowMenu model in order,
// each with its key shown beside it (the keys themselves reach the actions
// through the layout's key handling), disabled rows greyed.
//
// Threading: main thread.
#pragma once

#include <QMenu>

#include <vector>

#include "app/table/RowMenu.h"

namespace kel {

// A menu owned by `parent` that deletes itself once closed.
QMenu* makeRowMenu(const std::vector<RowMenuItem>& items, QWidget* parent);

}  // namespace kel
