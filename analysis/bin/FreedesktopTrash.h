// The user's Trash as the freedesktop.org Trash standard lays it out,
// so that file managers and trash-cli list what was moved and can put it
// back.
//
// A file on the same device as the home trash ($XDG_DATA_HOME/Trash, by
// default ~/.local/share/Trash) goes there; any other file goes to the
// trash of the top folder of its mount: $topdir/.Trash/$uid when
// $topdir/.Trash is a real folder with the sticky bit and $uid in it is (or
// can be made) a real folder of the user that others can't write to, else
// $topdir/.Trash-$uid. Trash folders are made 0700 when missing; a volume
// trash must be a real folder owned by the user.
//
// A move first reserves its name with info/NAME.trashinfo (a taken name
// gets a number): the original path and the deletion date are written into
// a file of its own in info/ that no reader lists, which is then linked
// under that name without replacing one, so the Trash never holds an info
// file without its text, however the program ends. Then the file is
// renamed into files/NAME. A rename that fails (another device included)
// removes the .trashinfo and fails: files are never copied and deleted.
// The first move into a trash in a process removes what moves stopped by a
// kill left there: empty info files whose item never reached files/, and
// unfinished texts, once they are ten seconds old. Folders are refused unless
// the caller asks for Folders::moved: then a folder is renamed whole, with
// everything inside it, into the trash of its own device the same way.
//
// Threading: no state of its own; calls may run on any thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "model/FilePath.h"
#include "model/TimePoint.h"

namespace kel {

// A move to the Trash that failed; what() is the reason shown.
class TrashError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class FreedesktopTrash {
  public:
    // Whether a folder may be moved (with its contents) or is refused.
    enum class Folders { refused, moved };

    // The home trash from the environment, the process's user id.
    FreedesktopTrash();
    FreedesktopTrash(FilePath homeTrash, uid_t uid) : homeTrash_(std::move(homeTrash)), uid_(uid) {}

    // $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash.
    static FilePath homeTrashFromEnvironment();

    const FilePath& homeTrash() const { return homeTrash_; }

    // Moves the file (or link, or other non-folder item) at `path` into
    // the Trash and returns its path in files/. Throws TrashError.
    FilePath trash(const FilePath& path, Folders folders = Folders::refused) const;
    // The same for the item `name` in the open folder `folder`, which is
    // renamed from there, so no link among the folders of `path` (the
    // item's path, as recorded in its .trashinfo) can redirect the move.
    FilePath trashAt(int folder, const std::string& name, const FilePath& path,
                     Folders folders = Folders::refused) const;

    // The trash folder of the volume whose top folder is `topFolder`, made
    // when missing (see above). Throws TrashError.
    static FilePath volumeTrashFolder(const FilePath& topFolder, uid_t uid);

    // The text of a .trashinfo file (lines end with "\n").
    static std::string trashInfoText(const std::string& encodedPath, TimePoint deletion);
    // The bytes of a path percent-encoded: every byte but the unreserved
    // ones and "/" as %XX.
    static std::string percentEncoded(const std::string& bytes);
    // A name's numbered form: "a.jpg" 2 → "a.2.jpg", "notes" 3 → "notes.3".
    static std::string numberedName(const std::string& name, int number);

  private:
    // Removes the leftovers of stopped moves from the info folder `info`
    // (see above); once per folder and process.
    static void removeStaleInfoFiles(const FilePath& info);

    FilePath homeTrash_;
    uid_t uid_;
};

}  // namespace kel
