/*
 * Rehashes and rechecks files just before handing them to a trasher, and sorts each outcome into
 * moved, skipped or failed. Plans go through run(), which hashes the kept copy once per group,
 * compares each candidate with it, and passes matches to move() or moveListed(); both compare
 * identities once more and end in trash(). moveItems() checks size and date instead of contents
 * and joins the same path at move(), while moveScanned() relies on the listed item's own check and
 * calls the trasher itself. The steps run from costly to cheap: hash first, then status, then the
 * move, so that little time passes between the last check and the rename.
 */
#include "analysis/bin/BinMover.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>

#include "analysis/duplicates/ContentHasher.h"
#include "model/ItemBeneath.h"

namespace kel {

namespace {

using Kind = BinResult::SkipKind;
// skipKindOfReason() knows no such sentence, so a folder's refusal counts as `other` both here and
// after a trip through JSON.
constexpr const char* kFolder = "folders are never moved by this API";

// The kind of a listed item's refusal (ScannedItem's sentences).
Kind scannedSkipKind(const std::string& reason) {
    // A search rather than a comparison: the phrase may stand anywhere within a longer sentence.
    if (reason == kScannedItemOutside || reason.find(kFolderOnPathChanged) != std::string::npos)
        return Kind::outside;
    if (reason == kScannedItemGone) return Kind::unreadable;
    // The sentence of a difference, without its clause and full stop.
    const std::string changed = changedSinceScanText("");
    if (reason.starts_with(std::string_view(changed).substr(0, changed.size() - 1)))
        return Kind::changed;
    return Kind::unreadable;  // the system's own error: it couldn't be looked at
}

// The path standardised, then with symbolic links resolved; the
// standardised path when it can't be resolved.
FilePath canonicalPath(const FilePath& path) {
    // The resolved and the fallback form both start from the standardised path, so two spellings
    // of one unresolvable path still compare equal.
    FilePath standard = path.standardized();
    // With a null buffer realpath allocates the result itself, hence the free below once the bytes
    // are in a FilePath.
    char* real = ::realpath(standard.c_str(), nullptr);
    if (!real) return standard;
    FilePath resolved(real);
    std::free(real);
    return resolved;
}

// What identifies the file that was hashed: a later status must show the
// same to be the same, unchanged file.
struct Identity {
    // Device and inode belong together: an inode number is unique only within its file system.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static Identity of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    // Ignores size and time, so it recognises one file under two names, even if it was written to
    // in between. The full comparison below also demands that nothing was written, as far as size
    // and a nanosecond timestamp can tell.
    bool sameFile(const Identity& o) const { return device == o.device && inode == o.inode; }
    bool operator==(const Identity& o) const {
        return sameFile(o) && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// The status is kept beside the identity because move() and moveListed() take a struct stat and
// derive the identity from it again.
struct Hashed {
    std::string digest;
    Identity identity;
    struct stat status;  // of the very file read
};

// The digest of the file at `path` and the identity of the very file read;
// nothing when it can't be opened or read, or when the token was set
// meanwhile (the caller's next check then ends the call).
std::optional<Hashed> hashNow(const FilePath& path, const CancellationToken& cancel,
                              std::vector<unsigned char>& buffer) {
    // Both exceptions become an empty result, so a caller must look at the token to tell a
    // cancelled digest from an unreadable file. run() does so before it records a skip reason.
    try {
        RegularFile file = ContentHasher::openForHashing(path);
        ContentDigest d = ContentHasher::sha256(file, path, cancel, buffer);
        return Hashed{std::move(d.digest), Identity::of(file.status()), file.status()};
    } catch (const HashError&) {
        return std::nullopt;
    } catch (const CancellationError&) {
        return std::nullopt;
    }
}

// Following links answers which file a path leads to; not following them answers what the name
// itself is. run() uses the first to spot the kept file and the second just before a move, which
// acts on the name.
std::optional<Identity> statusOf(const FilePath& path, bool followLinks) {
    struct stat st;
    int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return std::nullopt;
    return Identity::of(st);
}

// The folder that holds `path` (by name) and the name in it.
struct Place {
    std::optional<Identity> folder;
    std::string name;

    static Place of(const FilePath& path) {
        FilePath standard = path.standardized();
        // The folder's status follows links, so one folder reached by two routes gives the same
        // device and inode.
        return {statusOf(standard.parent(), true), std::string(standard.lastComponent())};
    }
    bool operator==(const Place& o) const {
        // A folder whose status is unknown equals nothing, not even another unknown one; otherwise
        // two missing folders would make unrelated files look like the same place.
        return folder && o.folder && folder->sameFile(*o.folder) && name == o.name;
    }
};

}  // namespace

Json BinMover::Item::toJson() const {
    Json j = Json::object();
    j["path"] = path.text();
    if (expectedSize) j["expectedSize"] = *expectedSize;
    // Written in the reference seconds that fromJson() reads back. The times moveItems() gets from
    // stat are Unix seconds and go through another constructor, so the two must not be mixed.
    if (expectedModified) j["expectedModified"] = expectedModified->referenceSeconds();
    return j;
}

BinMover::Item BinMover::Item::fromJson(const Json& value) {
    json::expectObject(value);
    Item item;
    item.path = FilePath(json::requireString(value, "path"));
    if (const Json* size = json::optional(value, "expectedSize"))
        item.expectedSize = json::asInt64(*size);
    if (const Json* date = json::optional(value, "expectedModified"))
        item.expectedModified = TimePoint::fromReferenceSeconds(json::asDouble(*date));
    return item;
}

BinMover::FolderTrasher BinMover::defaultTrasher(FreedesktopTrash::Folders folders) {
    // The lambda owns its copy of `folders` and builds a FreedesktopTrash for each item. Its
    // trashAt() either returns the new path or throws, so this trasher never leaves the place
    // unknown.
    return [folders](int folder, const std::string& name,
                     const FilePath& path) -> std::optional<FilePath> {
        return FreedesktopTrash().trashAt(folder, name, path, folders);
    };
}

// Adapts a path trasher to the common signature by dropping the open folder and the name. Such a
// trasher reaches the item by its path again, without the hold on the folder that the other kind
// gets.
BinMover::BinMover(Trasher trasher)
    : trasher_([trasher = std::move(trasher)](int, const std::string&, const FilePath& path) {
          return trasher(path);
      }) {}

void BinMover::move(const FilePath& path, int64_t size, const struct stat* expected,
                    BinResult& result) const {
    // The item's folder: reached from the list's folder without links
    // when confined, else as the path names it.
    std::optional<ItemBeneath> item;
    try {
        if (roots_.empty()) {
            // Without roots the item's own parent is the starting folder, so links further up the
            // path are allowed.
            item.emplace(ItemBeneath::open(path.standardized().parent(), path));
        } else {
            for (const FilePath& root : roots_) {
                // The first root that contains the path decides; if opening beneath it throws,
                // later roots are not tried. With roots /a and /a/b, the path /a/b/x is reached
                // from /a.
                if (!path.standardized().isWithin(root.standardized())) continue;
                item.emplace(ItemBeneath::open(root, path));
                break;
            }
        }
    } catch (const std::system_error&) {
        item.reset();
    }
    struct stat now;
    // Reached when no root contains the path, when opening failed, or when the name has no status.
    // A confined mover reports all three as outside, an unconfined one as missing.
    if (!item || !item->status(now)) {
        result.skipped.push_back({path, roots_.empty() ? kMissingReason : kOutsideReason,
                                  roots_.empty() ? Kind::unreadable : Kind::outside});
        return;
    }
    // What is moved must be the very file that was checked.
    if (expected && !(Identity::of(now) == Identity::of(*expected))) {
        result.skipped.push_back({path, kChangedReason, Kind::changed});
        return;
    }
    // `item` must outlive this call, since it supplies the folder descriptor the trasher works
    // with.
    trash(item->folder(), item->name(), path, size, result);
}

void BinMover::trash(int folder, const std::string& name, const FilePath& path, int64_t size,
                     BinResult& result) const {
    // Shared end of move() and moveListed(). A trasher's exception goes to `failed` and adds no
    // bytes, and the run goes on with the next file.
    std::optional<FilePath> binPath;
    try {
        binPath = trasher_(folder, name, path);
    } catch (const std::exception& e) {
        result.failed.push_back({path, e.what()});
        return;
    }
    if (binPath) {
        // Normalised: no "." or ".." components, no trailing slash.
        FilePath normal = binPath->standardized();
        binPath = normal;
    }
    // A move whose destination is unknown still counts as moved. run() relies on exactly one entry
    // being added here per success.
    result.moved.push_back({path, binPath});
    result.bytesFreed += size;
}

void BinMover::moveListed(const FilePath& path, const std::optional<ScannedItem>& item,
                          int64_t size, const struct stat& expected, BinResult& result) const {
    // An empty item means the caller's lookup refused this copy.
    if (!item) {
        result.skipped.push_back({path, kOutsideReason, Kind::outside});
        return;
    }
    std::optional<ItemBeneath> place;
    struct stat now;
    if (std::optional<std::string> reason = item->check(place, now)) {
        // The kind is worked out before the sentence is moved into the result on the next line.
        const Kind kind = scannedSkipKind(*reason);
        result.skipped.push_back({path, std::move(*reason), kind});
        return;
    }
    // The check above compares with what the list recorded; this one compares with the file just
    // hashed. Both are needed, because a file can match the list's record and yet not be the one
    // whose digest matched.
    if (!(Identity::of(now) == Identity::of(expected))) {
        result.skipped.push_back({path, kChangedReason, Kind::changed});
        return;
    }
    trash(place->folder(), place->name(), path, size, result);
}

BinResult BinMover::execute(const KeepPlan& plan, const CancellationToken& cancel) const {
    return run(plan, nullptr, cancel);
}

BinResult BinMover::executeListed(const KeepPlan& plan, const ListedCopy& listed,
                                  const CancellationToken& cancel) const {
    return run(plan, &listed, cancel);
}

BinResult BinMover::run(const KeepPlan& plan, const ListedCopy* listed,
                        const CancellationToken& cancel) const {
    plan.validate();
    BinResult result;
    std::vector<unsigned char> buffer;
    for (const KeepPlan::Group& group : plan.groups) {
        if (cancel.isCancelled()) {
            result.cancelled = true;
            return result;
        }
        const FilePath& keepPath = group.keep.path;
        // Counts from `from` inclusive: with four copies and from = 2, copies 2 and 3 are recorded
        // and the earlier outcomes stand.
        auto skipRest = [&](size_t from) {
            for (size_t i = from; i < group.remove.size(); ++i)
                result.skipped.push_back(
                    {group.remove[i].path, keeperUnreadableReason(keepPath), Kind::unreadable});
        };
        std::optional<Hashed> keeper = hashNow(keepPath, cancel, buffer);
        // Looked at before `keeper`, as a cancelled hash also comes back empty and would otherwise
        // blame the kept copy.
        if (cancel.isCancelled()) {
            result.cancelled = true;
            return result;
        }
        if (!keeper) {
            skipRest(0);
            continue;
        }
        const FilePath keepCanonical = canonicalPath(keepPath);
        const Place keepPlace = Place::of(keepPath);
        std::vector<Identity> movedFiles;  // of this group

        for (size_t i = 0; i < group.remove.size(); ++i) {
            if (cancel.isCancelled()) {
                result.cancelled = true;
                return result;
            }
            const FilePath& path = group.remove[i].path;
            // Cheap comparisons come before hashing: the kept file would match its own digest, so
            // the digest can't exclude it.
            if (canonicalPath(path) == keepCanonical) {
                result.skipped.push_back({path, kSameFileReason, Kind::sameFile});
                continue;
            }
            // Hard links and bind mounts reach the kept file under another
            // canonical path: moving one would free nothing.
            std::optional<Identity> now = statusOf(path, true);
            if ((now && now->sameFile(keeper->identity)) || Place::of(path) == keepPlace) {
                result.skipped.push_back({path, kSameFileReason, Kind::sameFile});
                continue;
            }
            std::optional<Hashed> candidate = hashNow(path, cancel, buffer);
            if (cancel.isCancelled()) continue;  // the loop's check ends the call
            if (!candidate) {
                result.skipped.push_back({path, kUnreadableReason, Kind::unreadable});
                continue;
            }
            if (candidate->digest != keeper->digest) {
                result.skipped.push_back({path, kChangedReason, Kind::changed});
                continue;
            }
            // The kept copy must still be the file that was hashed, and the
            // candidate (as a name, links not followed) the file read.
            std::optional<Identity> keptNow = statusOf(keepPath, true);
            if (!keptNow || !(*keptNow == keeper->identity)) {
                skipRest(i);
                break;
            }
            // The candidate, as a name (links not followed), must be the file
            // read; move() checks it again through its folder.
            std::optional<Identity> candidateNow = statusOf(path, false);
            if (!candidateNow || !(*candidateNow == candidate->identity)) {
                result.skipped.push_back({path, kChangedReason, Kind::changed});
                continue;
            }
            // A hard link to a file already moved frees nothing more.
            const bool linkToMoved =
                std::any_of(movedFiles.begin(), movedFiles.end(),
                            [&](const Identity& m) { return m.sameFile(candidate->identity); });
            // Neither move function returns a value, so a longer `moved` list is the sign of
            // success.
            const size_t movedBefore = result.moved.size();
            // For two links to one file in a group with fileSize 500, the first move adds 500 and
            // the second 0, which makes 500 in all.
            const int64_t size = linkToMoved ? 0 : group.fileSize;
            if (listed)
                moveListed(path, (*listed)(group.remove[i]), size, candidate->status, result);
            else
                move(path, size, &candidate->status, result);
            // Only successful moves are remembered: if the first link's move failed, the next link
            // still counts its full size.
            if (result.moved.size() > movedBefore) movedFiles.push_back(candidate->identity);
        }
    }
    return result;
}

BinResult BinMover::moveItems(const std::vector<Item>& items,
                              const CancellationToken& cancel) const {
    BinResult result;
    for (const Item& item : items) {
        if (cancel.isCancelled()) {
            result.cancelled = true;
            return result;
        }
        struct stat st;
        // Not following links means a symbolic link is judged, and moved, as the link itself.
        if (::lstat(item.path.c_str(), &st) != 0) {
            result.skipped.push_back({item.path, kMissingReason, Kind::unreadable});
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            result.skipped.push_back({item.path, kFolder});
            continue;
        }
        const int64_t size = int64_t(st.st_size);
        if (item.expectedSize && *item.expectedSize != size) {
            result.skipped.push_back({item.path, kSizeChangedReason, Kind::changed});
            continue;
        }
        const TimePoint modified = TimePoint::fromUnixSeconds(double(st.st_mtim.tv_sec) +
                                                              double(st.st_mtim.tv_nsec) / 1e9);
        // The tolerance absorbs dates stored with less precision: expected 100.0 and found 100.9
        // moves, found 101.5 is skipped.
        if (item.expectedModified &&
            std::fabs(modified.secondsSince(*item.expectedModified)) >= 1.0) {
            result.skipped.push_back({item.path, kModifiedReason, Kind::changed});
            continue;
        }
        // Passing `st` ties the move to the file checked above; one put in its place meanwhile is
        // skipped as changed.
        move(item.path, size, &st, result);
    }
    return result;
}

BinResult BinMover::moveScanned(const std::vector<ScannedItem>& items,
                                const CancellationToken& cancel) const {
    BinResult result;
    for (const ScannedItem& item : items) {
        if (cancel.isCancelled()) {
            result.cancelled = true;
            return result;
        }
        std::optional<ItemBeneath> place;
        struct stat now;
        // An empty reason means the check passed, and only then are `place` and `now` used.
        if (std::optional<std::string> reason = item.check(place, now)) {
            const Kind kind = scannedSkipKind(*reason);
            result.skipped.push_back({item.path, std::move(*reason), kind});
            continue;
        }
        std::optional<FilePath> binPath;
        try {
            binPath = trasher_(place->folder(), place->name(), item.path);
        } catch (const std::exception& e) {
            result.failed.push_back({item.path, e.what()});
            continue;
        }
        if (binPath) binPath = binPath->standardized();
        result.moved.push_back({item.path, binPath});
        // A moved folder or link adds nothing: a folder and a 700-byte file together give 700.
        if (S_ISREG(now.st_mode)) result.bytesFreed += int64_t(now.st_size);
    }
    return result;
}

}  // namespace kel
