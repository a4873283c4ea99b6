// The open panel that asks for access to a folder or file without a usable
// bookmark, before it is scanned again: one item, folders always and files
// only when the item is a file, opened in the folder itself or in the one
// that holds the file; its button "Scan" and its message "Kelvane needs
// access to “NAME” to scan it again.". The chosen item is used as it comes
// back, even when it is another one than asked for.
//
// Threading: main thread.
#pragma once

#include <functional>
#include <optional>

#include "app/window/Prompts.h"
#include "model/FilePath.h"

namespace kel {

// Whether the panel treats `item` as a folder: what the file system says,
// else (it can't be read) whether the path ends in "/".
bool scanAccessItemIsFolder(const FilePath& item);

OpenPanel scanAccessPanel(const FilePath& item, bool isFolder);

// The application model's askForScanAccess hook over the prompts that
// `prompts` gives at the moment of the call (none: a cancel).
std::function<void(const FilePath&, std::function<void(std::optional<FilePath>)>)> scanAccessHook(
    std::function<Prompts*()> prompts);

}  // namespace kel
