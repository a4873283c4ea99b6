/*
 * Takes the sources one at a time: opens or creates the folder a source belongs in, checks the
 * source, copies it there under a temporary name and renames the copy to its final name. The
 * handle settled on at the start of a source serves its later steps, so the checks, the copy and
 * the rename act on the same open folder. The conflict policy is applied at two points, when the
 * name is first looked up and again if the rename finds it taken. Errors thrown along the way are
 * caught at the bottom of the loop and become entries in the result, while a cancellation ends the
 * loop.
 */
#include "export/copy/FileCopyExporter.h"

#include <cerrno>
#include <optional>
#include <set>
#include <system_error>

#include "export/copy/FileCopyNaming.h"
#include "model/Text.h"
#include "model/Uuid.h"

namespace kel {
namespace {

// Longest file name Linux file systems accept, in bytes.
constexpr size_t kNameMax = 255;

using Kind = FileCopyOptions::Organization::Kind;
using Policy = FileCopyOptions::ConflictPolicy;

// Copies `source` under a temporary name in `folder`; the name, or the
// error after the partial copy was removed.
std::string writeTemporaryCopy(CopyFileSystem& fileSystem, const FolderHandle& folder,
                               const std::string& name, const FilePath& source,
                               const CancellationToken& cancel) {
    std::string temporary = temporaryCopyName(name);
    try {
        fileSystem.copyItem(source, folder, temporary, cancel);
    } catch (...) {
        // A cancellation lands here too. remove() is noexcept, so the rethrow passes on the error
        // of the copy itself.
        fileSystem.remove(folder, temporary);
        throw;
    }
    return temporary;
}

// Where one file goes: the open folder and its path below the destination.
struct TargetFolder {
    FolderHandle handle;
    // Serves as the key for the one-time cleanup and as the base of the reported path; file
    // operations go through the handle.
    FilePath path;
};

}  // namespace

const std::vector<ColumnID>& fileCopyRecordColumns() {
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid. Grouping by extension needs no column here because the extension is taken from the
    // URL.
    static const std::vector<ColumnID> columns = {
        ColumnID::date, ColumnID::dateAdded, ColumnID::dateCreated, ColumnID::kind, ColumnID::tags};
    return columns;
}

std::string temporaryCopyName(const std::string& name) {
    const std::string suffix = ".kel-" + Uuid::random().text();
    // The suffix takes 5 + 36 = 41 bytes and the leading dot 1, which leaves 255 - 1 - 41 = 213
    // bytes for the name.
    const size_t room = kNameMax - 1 - suffix.size();
    return "." + name.substr(0, room) + suffix;
}

bool isTemporaryCopyName(std::string_view name) {
    constexpr std::string_view marker = ".kel-";
    constexpr size_t uuidLength = 36;
    // The shortest match is 43 bytes: the dot, one byte of a name, the 5-byte marker and the UUID.
    // The length test also keeps the subtractions below from wrapping around.
    if (name.size() < 1 + 1 + marker.size() + uuidLength || name[0] != '.') return false;
    const std::string_view uuid = name.substr(name.size() - uuidLength);
    return name.substr(name.size() - uuidLength - marker.size(), marker.size()) == marker &&
           Uuid::parse(uuid).has_value();
}

std::string uniqueDestination(CopyFileSystem& fileSystem, const FolderHandle& folder,
                              const std::string& name) {
    // Counting starts at 2 because the plain name stands for the first copy. The answer holds only
    // at the moment of the look, so callers must still rename without replacing.
    for (int64_t n = 2;; ++n) {
        std::string candidate = keepBothName(name, n);
        if (!fileSystem.exists(folder, candidate)) return candidate;
    }
}

void replaceThroughTemporaryCopy(CopyFileSystem& fileSystem, const FolderHandle& folder,
                                 const std::string& name, const FilePath& source,
                                 const CancellationToken& cancel) {
    // Refused before the copy is made; replace() checks again at the swap.
    if (fileSystem.isFolder(folder, name)) throw FolderInTheWay();
    std::string temporary = writeTemporaryCopy(fileSystem, folder, name, source, cancel);
    try {
        fileSystem.replace(folder, temporary, name);
    } catch (...) {
        // The swap failed after the copy was complete, so the finished temporary has to be removed
        // here; writeTemporaryCopy cleans up only after its own failures.
        fileSystem.remove(folder, temporary);
        throw;
    }
}

FileCopyResult FileCopyExporter::copyFiles(const std::vector<FileRecord>& records,
                                           const FilePath& destination,
                                           const ProgressCallback& progress,
                                           const CancellationToken& cancel,
                                           CopyFileSystem* fileSystem) const {
    // Passing the organisation lets the compact form keep the column that names the folders.
    return copyFiles(FileCopySources::of(records, options_.organization), destination, progress,
                     cancel, fileSystem);
}

FileCopyResult FileCopyExporter::copyFiles(const FileCopySources& files,
                                           const FilePath& destination,
                                           const ProgressCallback& progress,
                                           const CancellationToken& cancel,
                                           CopyFileSystem* fileSystem) const {
    CopyFileSystem ownFileSystem;
    CopyFileSystem& fs = fileSystem ? *fileSystem : ownFileSystem;
    FileCopyResult result;

    const int64_t total = int64_t(files.size());
    // Folders already cleaned in this run, so that the scan for abandoned temporaries happens once
    // per folder and not once per file.
    std::set<FilePath> cleanedFolders;

    for (int64_t i = 0; i < total; ++i) {
        if (cancel.isCancelled()) {
            result.cancelled = true;
            break;
        }
        const FileRecord record = files.record(size_t(i));
        const FilePath& source = record.url;
        const std::string name(source.lastComponent());
        if (progress) progress({i, total, lossyUtf8(name)});

        auto fail = [&](std::string reason) {
            result.failures.push_back({source, std::move(reason)});
        };
        try {
            // The folder: created (for grouping organisations) before the
            // readability test; the flat destination is only opened, and
            // its error belongs to the copy, after that test.
            std::optional<std::string> subfolder;
            // A file directly in its scan root, or outside it, yields no subfolder and is then
            // handled like the flat case.
            if (options_.organization.kind == Kind::keepStructure)
                subfolder = keptStructureFolder(record);
            else if (options_.organization.kind != Kind::flat)
                subfolder = destinationFolderName(record, options_);

            TargetFolder folder{FolderHandle(), destination};
            std::exception_ptr folderError;
            try {
                folder.handle = fs.openFolder(destination);
            } catch (const std::system_error& e) {
                if (!subfolder) {
                    // Held back so that an unreadable source is reported as unreadable first. The
                    // handle stays closed until the rethrow below.
                    folderError = std::current_exception();
                } else if (e.code().value() == ENOENT) {
                    // A subfolder is created with every folder above it.
                    fs.createFolders(destination);
                    folder.handle = fs.openFolder(destination);
                } else {
                    throw;
                }
            }
            if (subfolder) {
                // From here the handle stands for the subfolder, no longer for the destination.
                folder.handle = fs.enterSubfolder(folder.handle, *subfolder);
                folder.path = destination.appending(*subfolder);
            }
            // insert() reports true the first time a path is seen. The open test skips the flat
            // case whose error is still pending.
            if (folder.handle.isOpen() && cleanedFolders.insert(folder.path).second)
                fs.removeAbandonedTemporaries(folder.handle, isTemporaryCopyName);
            if (!fs.isReadable(source)) {
                fail(kFileCannotBeRead);
                continue;
            }
            // The steps after this line rely on an open handle.
            if (folderError) std::rethrow_exception(folderError);
            // These names would denote no new item: "." is the folder itself and ".." its parent.
            if (name.empty() || name == "." || name == "..")
                throw std::system_error(EINVAL, std::generic_category());
            // Set for each file, since records may come from different scan roots, and before
            // copyItem, which reads the source from this root.
            fs.setScanRoot(record.scanRoot);
            if (std::optional<std::string> changed =
                    fs.changedSinceScan(source, record.scanRoot, record.isDirectory)) {
                fail("Changed since the scan: " + *changed + ".");
                continue;
            }
            // Must come before the copy: a package copied into its own tree would keep meeting its
            // own output.
            if (fs.isWithinFolder(folder.handle, source)) {
                fail(kDestinationInsideFolder);
                continue;
            }

            std::string target = name;
            std::string temporary;
            bool placed = false;
            if (fs.exists(folder.handle, target)) {
                // Decided before copying, so a file that is skipped here costs no data transfer.
                if (options_.conflictPolicy == Policy::skip) {
                    result.skipped.push_back(source);
                    continue;
                }
                if (options_.conflictPolicy == Policy::overwrite) {
                    replaceThroughTemporaryCopy(fs, folder.handle, target, source, cancel);
                    placed = true;
                } else {
                    // Only a proposal; the rename below may find it taken and ask for another.
                    target = uniqueDestination(fs, folder.handle, name);
                }
            }
            if (!placed) {
                temporary = writeTemporaryCopy(fs, folder.handle, name, source, cancel);
                try {
                    // A target that appeared since the look is handled by
                    // the policy, never silently replaced.
                    while (!fs.moveToFreeName(folder.handle, temporary, target)) {
                        if (options_.conflictPolicy == Policy::skip) {
                            fs.remove(folder.handle, temporary);
                            // An empty name is the signal, read after the loop, that the policy
                            // skipped this file.
                            temporary.clear();
                            break;
                        }
                        if (options_.conflictPolicy == Policy::overwrite) {
                            fs.replace(folder.handle, temporary, target);
                            break;
                        }
                        // Looks again from 2: if "a 2.txt" was taken in the meantime, the next try
                        // may be "a 3.txt". The finished temporary is reused, not copied again.
                        target = uniqueDestination(fs, folder.handle, name);
                    }
                } catch (...) {
                    fs.remove(folder.handle, temporary);
                    throw;
                }
                if (temporary.empty()) {
                    result.skipped.push_back(source);
                    continue;
                }
            }
            // Records the name actually used, which under keep-both can differ from the source's
            // name.
            result.copied.push_back(folder.path.appending(target));
        } catch (const CancellationError&) {
            result.cancelled = true;
            break;
        } catch (const std::system_error& e) {
            // This handler must precede the std::exception one, which would catch system errors as
            // well and report what() in place of the plain platform text.
            fail(e.code().message());
        } catch (const std::exception& e) {
            // FolderInTheWay arrives here, and its message becomes the reason.
            fail(e.what());
        }
    }
    if (!result.cancelled && progress) progress({total, total, ""});
    return result;
}

}  // namespace kel
