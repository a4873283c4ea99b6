// Copies the listed records' files into a destination folder, sorted into
// subfolders by the chosen organisation, with name conflicts resolved by the
// chosen policy. A run never fails as a whole: every file it cannot handle
// becomes one failure with a reason, and the run goes on.
//
// Every copy is first written under a hidden temporary name in the target's
// folder (".name.kel-" + a new upper-case UUID) and then renamed into place,
// so a failed or cancelled copy never leaves a partial file that a later run
// would take for done. A new name is taken only if it is still free at the
// rename; a file that appeared meanwhile is handled by the conflict policy.
//
// Before the first copy into a folder, a run removes the temporary copies
// there that no live run holds (left by a killed one).
//
// copyFiles runs on the calling thread and calls `progress` there; it looks
// at `cancel` before each file and between chunks of a large file (the file
// in progress is then dropped with its temporary copy).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "export/copy/CopyFileSystem.h"
#include "export/copy/FileCopyOptions.h"
#include "export/copy/FileCopyResult.h"
#include "export/copy/FileCopySources.h"
#include "model/Cancellation.h"
#include "model/FileRecord.h"

namespace kel {

// The reason given for a source the run may not read.
inline constexpr const char* kFileCannotBeRead = "The file can't be read.";
// The reason given for a folder item (a package) whose copy would land
// inside itself and never end.
inline constexpr const char* kDestinationInsideFolder =
    "The destination folder is inside this folder.";

// The columns a copy run reads of each record besides those every record
// carries (URL, kind, scan root, identity): the dates, kind text and tags
// that name date, kind and tag folders. Whoever reads the records of a run
// from the store asks for these only, so a million of them fit in memory.
const std::vector<ColumnID>& fileCopyRecordColumns();

class FileCopyExporter {
  public:
    using ProgressCallback = std::function<void(const FileCopyProgress&)>;

    explicit FileCopyExporter(FileCopyOptions options) : options_(std::move(options)) {}
    const FileCopyOptions& options() const { return options_; }

    // Folder records are left out (not copied, counted or reported).
    // Progress comes before each file as (index, total, name) and, unless
    // cancelled, once more as (total, total, "") at the end. Never throws.
    // `fileSystem` replaces the real file operations (tests).
    FileCopyResult copyFiles(const std::vector<FileRecord>& records, const FilePath& destination,
                             const ProgressCallback& progress = {},
                             const CancellationToken& cancel = {},
                             CopyFileSystem* fileSystem = nullptr) const;
    // The same over files held compactly; `files` must keep the column the
    // options' organisation names folders by.
    FileCopyResult copyFiles(const FileCopySources& files, const FilePath& destination,
                             const ProgressCallback& progress = {},
                             const CancellationToken& cancel = {},
                             CopyFileSystem* fileSystem = nullptr) const;

  private:
    FileCopyOptions options_;
};

// The first keep-both name ("a 2.txt", "a 3.txt", …) free in `folder`.
std::string uniqueDestination(CopyFileSystem& fileSystem, const FolderHandle& folder,
                              const std::string& name);

// The hidden temporary name of a copy headed for `name`; the part taken
// from `name` is shortened so the whole stays a valid file name.
std::string temporaryCopyName(const std::string& name);
// True for the names temporaryCopyName gives.
bool isTemporaryCopyName(std::string_view name);

// Copies `source` to a temporary name beside `name` in `folder`, then puts
// it in the place of the existing item `name` in one step. On any failure
// the temporary copy is removed and the error thrown (std::system_error,
// FolderInTheWay or CancellationError); the old item stays as the
// replacement left it. A folder named `name` is never replaced.
void replaceThroughTemporaryCopy(CopyFileSystem& fileSystem, const FolderHandle& folder,
                                 const std::string& name, const FilePath& source,
                                 const CancellationToken& cancel);

}  // namespace kel
