/*
 * Builds a fresh options value on each call, so a caller's changes to its copy reach no other
 * comparison.
 */
#include "usecases/ComparisonOptions.h"

namespace kel {

DiffOptions scanComparisonOptions() {
    DiffOptions options;
    options.includeUnchanged = false;
    options.compareModificationDates = true;
    options.dateTolerance = 0;
    options.allowSettingsMismatch = true;
    options.detectMoves = true;
    options.includeFolderRows = true;
    return options;
}

}  // namespace kel
