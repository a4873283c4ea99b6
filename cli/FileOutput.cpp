/*
 * Checks a target's folder and passes contents on, either to the OutputFile writers or directly to
 * the standard output descriptor.
 */
#include "cli/FileOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "cli/CommandLine.h"
#include "model/OutputFile.h"
#include "model/WriteAll.h"

namespace kel::cli {
namespace {

// A zero code would read as success, so writeOutput passes EIO when errno is unset.
[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

void requireTargetFolder(const FilePath& target) {
    const FilePath folder = target.parent();
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        // ENOENT means that part of the path is missing, ENOTDIR that something along it is a
        // file, as in "notes.txt/out.csv".
        if (errno == ENOENT || errno == ENOTDIR)
            throw CommandError("There is no folder at " + shownPath(folder) + ".",
                               shownPath(target) + " was not written.");
        return;  // the write names any other cause
    }
    if (!S_ISDIR(st.st_mode))
        throw CommandError(shownPath(folder) + " is not a folder.",
                           shownPath(target) + " was not written.");
}

void writeFileAtomically(const FilePath& target, std::string_view contents,
                         const CancellationToken& cancel) {
    writeOutputFile(target, contents, cancel);
}

void writeFileInPieces(const FilePath& target,
                       const std::function<void(const OutputPieceWriter& write)>& produce,
                       const CancellationToken& cancel) {
    writeOutputFileInPieces(target, produce, cancel);
}

void writeOutput(const std::string& option, std::string_view contents) {
    if (isStandardOutput(option)) {
        // writeAll goes to the descriptor beneath stdio, so text still buffered by printf has to
        // leave first or it would appear after the contents.
        std::fflush(stdout);
        if (!writeAll(STDOUT_FILENO, contents))
            fail(errno ? errno : EIO, "can't write to standard output");
        return;
    }
    writeFileAtomically(absolutePath(FilePath(option)), contents);
}

}  // namespace kel::cli
