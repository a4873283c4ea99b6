// "Enclosing Folder": moves the open list's folder scope up one folder. The
// Go menu's command (Ctrl+Up) and the Insights screen's button run this.
//
// Threading: main thread.
#pragma once

namespace kel {

class ListViewModel;

// The scope becomes the scope folder's parent; a folder without a parent
// (a scan root), or one not loaded yet, gives the whole list. Nothing
// without a scope.
void goToEnclosingFolder(ListViewModel& list);

}  // namespace kel
