// "Open" and "Reveal" of the inspector's file or folder. The item is first
// looked for on a pool thread; when it is still there, the desktop opens or
// reveals it inside scoped access to its scan root (started just before,
// stopped right after); when it is gone, one alert says so instead of the
// desktop failing without a word.
//
// Threading: main thread; the look-up runs on `pool`, and nothing happens
// after it once `receiver` is gone. The prompts, desktop and folder access
// must outlive the receiver.
#pragma once

#include <QObject>
#include <QThreadPool>

#include <optional>
#include <string>

#include "app/window/Desktop.h"
#include "app/window/Prompts.h"
#include "model/FilePath.h"

namespace kel {

class FolderAccess;

enum class ItemAction { open, reveal };

// The alert for an item that is no longer where the list saw it.
Alert missingItemAlert(const FilePath& item);

void actOnItem(ItemAction action, const FilePath& item, const std::optional<FilePath>& scanRoot,
               FolderAccess& folderAccess, Desktop& desktop, Prompts& prompts, QThreadPool& pool,
               QObject* receiver);

}  // namespace kel
