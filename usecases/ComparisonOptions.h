// The options two scans are compared with wherever a comparison is shown
// or summed up: the scan history's bars and notices, the changes screen
// and the automation's "Compare With Last Scan". One set, so that a
// comparison the history made is the one the changes screen opens.
//
// Threading: any thread; a plain value.
#pragma once

#include "store/diff/DiffOptions.h"

namespace kel {

// No unchanged entries, modification dates compared exactly, scans of
// other settings allowed, moves looked for, folder rows in.
DiffOptions scanComparisonOptions();

}  // namespace kel
