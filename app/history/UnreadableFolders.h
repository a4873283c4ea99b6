// The unreadable folders sheet apart from how it looks: its title and what
// "Copy Paths" puts on the clipboard, and the folder paths it lists.
//
// The paths of the open list follow that list's unreadableFolders. Any
// other list's are read once, on the model's pool, when the source is
// made: none until the read comes back, and none when it fails (the sheet
// says so through its title, without a message). The main thread never
// waits on the library.
//
// Threading: main thread (the read runs on the pool). The model outlives
// the source.
#pragma once

#include <QObject>
#include <QPointer>

#include <set>
#include <string>
#include <vector>

#include "store/types/StoreIdentifiers.h"

namespace kel {

class AppModel;
class ListViewModel;

// "1 folder couldn't be read", else the grouped count and " folders
// couldn't be read" (also for none).
std::string unreadableFoldersTitle(size_t count);

// The selected paths in list order, or every path with none selected,
// joined by "\n" without a line feed after the last.
std::string copiedPathsText(const std::vector<std::string>& paths,
                            const std::set<std::string>& selected);

class UnreadableFolderPaths : public QObject {
    Q_OBJECT

  public:
    UnreadableFolderPaths(AppModel& app, ListID list, QObject* parent = nullptr);

    ListID list() const { return list_; }
    // In the order they are stored.
    const std::vector<std::string>& paths() const { return paths_; }
    // Whether the paths come from the open list (else from one read).
    bool followsOpenList() const;

  signals:
    void pathsChanged();

  private:
    void follow();
    void set(std::vector<std::string> paths);

    AppModel& app_;
    ListID list_;
    QPointer<ListViewModel> followed_;
    QMetaObject::Connection followedChanges_;
    bool readStarted_ = false;
    std::vector<std::string> paths_;
};

}  // namespace kel
