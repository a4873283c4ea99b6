// Files the tool writes for the user (checksum files, reports) go through
// OutputFile: a regular file is never written in place but replaced whole
// through a temporary file and a rename, keeping its permissions; a link is
// followed; a device or FIFO is written to directly. "-" names standard
// output wherever a command takes an output file.
#pragma once

#include <string>
#include <string_view>

#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/OutputFile.h"

namespace kel::cli {

// The option value that names standard output.
inline bool isStandardOutput(std::string_view option) {
    return option == "-";
}

// Fails with a sentence naming the folder when the folder that is to hold
// `target` doesn't exist (or isn't a folder), before anything is written:
// the temporary file beside the target could not be made there either, and
// the user should hear the real cause, not a refused permission.
void requireTargetFolder(const FilePath& target);

// Writes `contents` to `target` through OutputFile. Throws
// std::system_error naming the target; the temporary file is removed on
// failure. A FIFO nobody reads is waited for until `cancel` is set, then
// CancellationError.
void writeFileAtomically(const FilePath& target, std::string_view contents,
                         const CancellationToken& cancel = {});

// The same for a text made piece by piece, which is never held whole: each
// piece `produce` hands its writer is written at once.
void writeFileInPieces(const FilePath& target,
                       const std::function<void(const OutputPieceWriter& write)>& produce,
                       const CancellationToken& cancel = {});

// Writes `contents` to standard output for "-", else to the file the option
// names (relative to the working folder) as writeFileAtomically does.
void writeOutput(const std::string& option, std::string_view contents);

}  // namespace kel::cli
