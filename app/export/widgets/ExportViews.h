// Puts the export menu and the export progress row into the window's table
// of views.
//
// Threading: main thread.
#pragma once

#include "app/window/widgets/WindowViews.h"

namespace kel {

void addExportViews(WindowViews& views);

}  // namespace kel
