// The column sets of the scan presets: the sets they add to the column
// layouts' built-in ones, and the names a preset may take in the profile
// editor. The presets themselves (usecases/ScanPreset.h) name their set
// only by its name.
//
// Threading: any thread; the static sets are made once, safely against
// concurrent first use. presetColumnSetNames reads the store on its thread.
#pragma once

#include <string>
#include <vector>

#include "app/list/ColumnLayout.h"

namespace kel {

class ColumnLayoutStore;

// Sets the presets add to the built-in column sets: "Documents".
const std::vector<ColumnLayout::NamedLayout>& presetExtraColumnSets();

// The column-set names a preset may take, in the order the profile editor
// lists them: the built-in sets, the extra sets, then the store's saved
// sets sorted by code point (a saved "Documents" is listed once).
std::vector<std::string> presetColumnSetNames(const ColumnLayoutStore& columns);

}  // namespace kel
