// A file the program writes for the user (exports, reports, checksum
// files), delivered so that nothing it replaces is destroyed:
//   - a target that is a symbolic link is followed, through every link of a
//     chain, and the item it names is the target (the link stays a link);
//   - an absent target or a regular file is written to a hidden temporary
//     file in the target's folder ("." + name + "." + 8 hexadecimal digits
//     + ".partial"), flushed to disk and renamed over the target only by
//     commit(); a replaced file keeps its permission bits and, where the
//     process may set them, its owner and group; a new file gets 0666 less
//     the umask. Until commit() the target is untouched, and an object
//     destroyed without commit() removes its temporary file;
//   - a target that exists and is neither a regular file nor a folder (a
//     device, a FIFO, a terminal) is written to directly as a stream:
//     nothing is created, renamed or removed, and bytes written before a
//     failure stay written. A FIFO without a reader is waited for, as the
//     shell does, but never past a cancellation: open() looks for a reader
//     every 50 ms and ends with CancellationError once its token is set,
//     and the FIFO's descriptor stays non-blocking, so writers wait through
//     writeAll (or TextOutput) with the same token;
//   - a folder (EISDIR) and a socket (ENXIO) are refused.
//
// The temporary file is locked (flock) for as long as its writer holds it,
// so a later run can tell the temporaries of killed processes from those of
// live ones: open() first removes the unlocked temporaries of this naming
// from the target's folder (removeStaleTemporaries).
//
// Failures throw std::system_error with the system's error number. One
// object per output; not shared between threads.
#pragma once

#include <functional>
#include <string_view>

#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

class OutputFile {
  public:
    // Opens the output for `target`. Throws std::system_error, or
    // CancellationError when `cancel` is set while a FIFO has no reader.
    static OutputFile open(const FilePath& target, const CancellationToken& cancel = {});

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Where the bytes go: the temporary file, or the stream itself.
    int fd() const { return fd_; }
    // The same by name, for writers that open a path themselves; they must
    // write that file in place (truncate, never replace it).
    const FilePath& writtenPath() const { return isStream_ ? target_ : temporary_; }
    // The item the output ends up in (links followed).
    const FilePath& target() const { return target_; }
    // True for a device, FIFO or terminal written directly.
    bool isStream() const { return isStream_; }

    // Makes the output final: a temporary file is synchronised (through
    // `sync`, fsync(2) when empty), given the replaced file's permissions
    // and renamed over the target; a stream is only closed. Throws
    // std::system_error; the temporary file is then removed.
    void commit(const std::function<int(int fd)>& sync = {});

    // A fresh hidden temporary name beside `target`, as open() makes them.
    static FilePath temporaryPathBeside(const FilePath& target);
    // True for the hidden names this type gives its temporary files.
    static bool isTemporaryName(std::string_view name);
    // Removes from `folder` the temporary files of this type that belong to
    // the process's user and that no live writer holds (left by a killed
    // process). Every error is ignored.
    static void removeStaleTemporaries(const FilePath& folder) noexcept;

  private:
    OutputFile() = default;
    void discard() noexcept;

    FilePath target_;
    FilePath temporary_;
    int fd_ = -1;
    bool isStream_ = false;
    bool committed_ = false;
    bool replacesFile_ = false;
    unsigned replacedMode_ = 0;
    unsigned replacedOwner_ = 0;
    unsigned replacedGroup_ = 0;
};

// Writes `contents` as the whole of `target` through an OutputFile (the
// rules above: links followed, a replaced file's permissions kept, a
// device written directly). Throws std::system_error with the system's
// error number and a what() naming the step and the target ("can't create
// a file beside …", "can't write …", "can't replace …"); the target is
// then as it was. The one way a finished text becomes a file. Once `cancel`
// is set while a FIFO has no reader or takes nothing, CancellationError
// (the target as it was; bytes a reader took stay taken).
void writeOutputFile(const FilePath& target, std::string_view contents,
                     const CancellationToken& cancel = {});

// Hands a text made piece by piece to writeOutputFile's rules without
// holding it whole: `produce` is called once with a writer that writes
// each piece it is given at once; the target is replaced when `produce`
// returns. The same errors, thrown from the writer (a producer lets them
// pass); whatever `produce` throws leaves the target as it was.
using OutputPieceWriter = std::function<void(std::string_view piece)>;
void writeOutputFileInPieces(const FilePath& target,
                             const std::function<void(const OutputPieceWriter& write)>& produce,
                             const CancellationToken& cancel = {});

// Locking of hidden temporary items, shared by every writer that leaves one
// while it works: the writer holds an exclusive flock on the item's open
// descriptor until the item is renamed into place or removed.
// Takes the lock on `fd` without waiting; false when another holds it.
bool lockTemporary(int fd) noexcept;
// Whether the item `name` in the open folder `folderFd` is a temporary no
// live writer holds: it belongs to the process's user, can be opened
// without following links, and its lock can be taken now. A folder counts
// as an item.
bool isAbandonedTemporary(int folderFd, const char* name) noexcept;

}  // namespace kel
