// Where a scheduled run's report goes, and how it gets there without ever
// replacing a file. The name is the first free one of "Photos 2026-03-05
// 0930.csv", "… 0930 2.csv", "… 0930 2 3.csv" (each candidate's stem is the
// one before it, so the numbers pile up). The export writes a hidden
// staging file in the folder (itself through a temporary file and a
// rename); commit() then moves it to the chosen name with
// renameat2(RENAME_NOREPLACE), so a file that appeared under that name
// meanwhile is never replaced: the report takes the next free name instead.
//
// Threading: a value; commit() and discard() touch the disk (short calls,
// made on the main thread once the export has finished).
#pragma once

#include <string>

#include "model/FilePath.h"

namespace kel {

class ReportFile {
  public:
    ReportFile() = default;
    // Chooses the name in `folder`. Throws std::system_error when the folder
    // can't be read.
    static ReportFile reserve(const FilePath& folder, const std::string& fileName,
                              const std::string& extension);

    // The name chosen so far.
    const FilePath& target() const { return target_; }
    // The hidden file the export writes.
    const FilePath& staging() const { return staging_; }
    // Moves the staging file to the first free name from target() on and
    // returns it. Throws std::system_error; the staging file stays then.
    FilePath commit();
    // Removes the staging file, if any.
    void discard() const;

    // The candidate after `path`: its stem, a blank, `number`, ".", the
    // extension.
    static FilePath nextCandidate(const FilePath& path, int number, const std::string& extension);

  private:
    FilePath folder_;
    FilePath target_;
    FilePath staging_;
    std::string extension_;
    int number_ = 2;
};

}  // namespace kel
