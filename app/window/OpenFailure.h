// What the window says when the desktop couldn't open something it was
// handed (a file, a report, a folder to show in place of the file
// manager): "Couldn't open “reports”: no application is set to open
// folders.", with "OK" and "Copy Path", so the user can reach the item
// another way. Every place that opens through the desktop ends here.
//
// Threading: any thread for the texts; answerOpenFailure on the main
// thread (it copies through the desktop).
#pragma once

#include <string>

#include "app/window/Desktop.h"
#include "app/window/Prompts.h"
#include "model/FilePath.h"

namespace kel {

// What was being opened: a file opens in its application, a folder in the
// file manager.
enum class OpenedKind { file, folder };

// The sentence for xdg-open's exit status `status` (1 to 4) when it opened
// an item of `kind`; empty for 0. Each is one sentence starting in capitals:
//   2  the item no longer exists
//   3  no application is set for the kind ("… to open folders.")
//   4  the application failed
//   1, other  the desktop refused
std::string openFailureReason(int status, OpenedKind kind);

// The alert for `item` that couldn't be opened for `reason` (a sentence):
// "Couldn't open “NAME”: reason in lower case", the full path below it,
// "OK" (default) and "Copy Path".
Alert openFailureAlert(const FilePath& item, const std::string& reason);

// Acts on the alert's answer: "Copy Path" puts the item's path on the
// clipboard through `desktop`.
void answerOpenFailure(const AlertAnswer& answer, const FilePath& item, Desktop& desktop);

}  // namespace kel
