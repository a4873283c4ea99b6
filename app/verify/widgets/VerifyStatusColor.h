// The colours of the verification statuses, shared by every view of the
// Verify Files window that shows one (the legend, the count tiles, the
// results table's badges): fixed hues, green for ok, orange for changed,
// red for missing, blue for new and grey for unreadable, made lighter on a
// dark palette so both themes read. Fills and outlines derive from these.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>

#include "analysis/verify/VerifyResult.h"

namespace kel {

QColor verifyStatusColor(VerifyResult::Status status, const QPalette& palette);

// The status's symbol (statusPresentation) at `size` pixels and pixel ratio
// `ratio`, drawn in its colour.
QPixmap verifyStatusSymbol(VerifyResult::Status status, int size, qreal ratio,
                           const QPalette& palette);

}  // namespace kel
