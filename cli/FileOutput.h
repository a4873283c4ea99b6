// Files the tool writes for the user (checksum files, reports) are never
// written in place: the text goes to a temporary file beside the target,
// which is flushed to disk and then renamed over it, so the target is
// either the old file or the whole new one.
#pragma once

#include <string_view>

#include "model/FilePath.h"

namespace kel::cli {

// Writes `contents` to `target` through a temporary file and a rename. The
// new file gets the usual permissions (0666 less the umask). Throws
// std::system_error; the temporary file is removed on failure.
void writeFileAtomically(const FilePath& target, std::string_view contents);

}  // namespace kel::cli
