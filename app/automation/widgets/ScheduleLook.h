// The Schedules window's symbols and colours. Symbols the window shares
// with other screens come from their tables (the window's, Verify Files');
// the window's own are bundled here. Colours derive from the palette: the
// accent is its highlight, the secondary shade its window text faded, and
// the green and orange of run outcomes and warnings are lighter on a dark
// palette so both themes read.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <string_view>

#include "app/window/widgets/TextColor.h"

namespace kel {

QIcon scheduleIcon(std::string_view symbol);
// The symbol at `size` points in `color`.
QPixmap scheduleSymbol(std::string_view symbol, int size, qreal ratio, const QColor& color);

QColor scheduleAccent(const QPalette& palette);
QColor scheduleWarning(const QPalette& palette);
QColor scheduleSuccess(const QPalette& palette);

}  // namespace kel
