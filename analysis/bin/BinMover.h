// Moves the surplus copies of a keep plan to the Trash, and only copies
// that are, at this moment, byte for byte the copy being kept. Nothing
// recorded in the plan is trusted except paths and sizes: the kept copy
// and each candidate are hashed again, each through an open descriptor.
//
// A candidate is left alone ("skipped", with its reason) when it is the
// kept file itself (equal canonical path, equal device and inode such as a
// hard link or the same file through a bind mount, or the same name in the
// same folder), when it can't be read, or when its contents differ. Right
// before the move the candidate must still be the file that was hashed
// (device, inode, size, modification time), and the kept copy too, so the
// kept copy can never be the last one to go.
//
// Paths come from a stored list, read from outside. A mover confined to
// folders (confinedTo) moves only what it reaches from one of them without
// following a symbolic link on the way (ItemBeneath), and moves it by its
// open folder and name, so a folder replaced by a link after the scan can't
// send a file from elsewhere to the Trash; anything else is skipped.
//
// Items of a stored list (moveScanned) are checked as ScannedItem says:
// each is reached from the folder its list scanned without following a
// link, and moves only while it is still what the scan recorded (a folder
// or not, its inode, a regular file's size); the others are skipped with
// the sentence that says why.
//
// Threading: each call runs on the calling thread, one file at a time, and
// blocks it; the trasher is called on that thread. Cancelling the token
// ends the call at the next group or file (a digest in progress stops at
// its next block) with the result so far marked `cancelled`: the caller can
// still tell the user what was moved. Copies moved until then stay in the
// Trash.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/bin/BinResult.h"
#include "analysis/bin/FreedesktopTrash.h"
#include "analysis/bin/KeepPlan.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/Json.h"
#include "model/ScannedItem.h"
#include "model/TimePoint.h"

namespace kel {

class BinMover {
  public:
    // Moves one item to the Trash and returns where it now lies (or
    // nothing when that is not known). Throws an exception whose what() is
    // the reason shown when the item can't be moved.
    using Trasher = std::function<std::optional<FilePath>(const FilePath& path)>;

    struct Item {
        FilePath path;
        std::optional<int64_t> expectedSize;        // nothing: not checked
        std::optional<TimePoint> expectedModified;  // nothing: not checked

        bool operator==(const Item&) const = default;
        // {"path", "expectedSize", "expectedModified"}; the last two left
        // out when none, and optional when read.
        Json toJson() const;
        static Item fromJson(const Json& value);
    };

    // Moves the item `name` of the open folder `folder`, whose path is
    // `path`, in the same way.
    using FolderTrasher = std::function<std::optional<FilePath>(int folder, const std::string& name,
                                                                const FilePath& path)>;

    // The freedesktop.org Trash of the user (FreedesktopTrash); folders
    // are refused unless `folders` says they move.
    static FolderTrasher defaultTrasher(
        FreedesktopTrash::Folders folders = FreedesktopTrash::Folders::refused);

    BinMover() : trasher_(defaultTrasher()) {}
    // A trasher that takes paths (tests): it gets the path as given.
    explicit BinMover(Trasher trasher);
    explicit BinMover(FolderTrasher trasher) : trasher_(std::move(trasher)) {}

    // Moves only what lies in one of `roots`, reached from it without
    // following links; an empty list confines nothing.
    BinMover& confinedTo(std::vector<FilePath> roots) {
        roots_ = std::move(roots);
        return *this;
    }

    // Validates the plan first (BinError before any file is read), then
    // moves, group by group, the copies that equal the kept copy now.
    // bytesFreed counts the group's recorded size once per distinct file
    // moved (hard links to one file free it once).
    BinResult execute(const KeepPlan& plan, const CancellationToken& cancel = {}) const;

    // The listed item of a copy to remove (as the list recorded it, with
    // the folder it scanned), or nothing when it is refused.
    using ListedCopy = std::function<std::optional<ScannedItem>(const DuplicateGroup::Member&)>;
    // As execute, but each copy that passed the checks moves only as
    // moveScanned moves its listed item: reached from its scan folder
    // without following a link and still what the list recorded, besides
    // being the very file just hashed. A copy `listed` refuses stays.
    BinResult executeListed(const KeepPlan& plan, const ListedCopy& listed,
                            const CancellationToken& cancel = {}) const;

    // Moves single files whose size and modification date (within a
    // second) are still the expected ones; folders never move. bytesFreed
    // counts the current sizes.
    BinResult moveItems(const std::vector<Item>& items, const CancellationToken& cancel = {}) const;

    // Moves listed items, folders with their contents when the trasher
    // takes them, each reached and checked as ScannedItem says; the
    // sentences of ScannedItem are the reasons of the skipped ones.
    // bytesFreed counts the current sizes of the regular files moved.
    BinResult moveScanned(const std::vector<ScannedItem>& items,
                          const CancellationToken& cancel = {}) const;

  private:
    BinResult run(const KeepPlan& plan, const ListedCopy* listed,
                  const CancellationToken& cancel) const;
    // Moves `path` unless it is not (any more) the file `expected` says.
    void move(const FilePath& path, int64_t size, const struct stat* expected,
              BinResult& result) const;
    // Moves the listed item the same way, checked as moveScanned checks.
    void moveListed(const FilePath& path, const std::optional<ScannedItem>& item, int64_t size,
                    const struct stat& expected, BinResult& result) const;
    // Hands the item `name` of `folder` to the trasher and records it.
    void trash(int folder, const std::string& name, const FilePath& path, int64_t size,
               BinResult& result) const;
    FolderTrasher trasher_;
    std::vector<FilePath> roots_;
};

}  // namespace kel
