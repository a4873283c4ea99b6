// The walk's classifier backed by the file classification of metadata
// extraction: kinds and the kind filter by extension, and packages as the
// folders whose extension's type is a package type.
#pragma once

#include "scanner/DirectoryWalk.h"

namespace kel {

WalkClassifier fileClassifierForWalk();

}  // namespace kel
