// The names a file copy run gives: the folder of a record under a grouping
// organisation, date folder texts in the options' locale and time zone, the
// folder path kept below a scan root, and keep-both names.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "export/copy/FileCopyOptions.h"
#include "model/FileRecord.h"
#include "model/TimePoint.h"

namespace kel {

// The folder name given when a record has no usable value.
inline constexpr std::string_view kUnknownFolderName = "Unknown";

// The most bytes a folder name may hold (NAME_MAX).
inline constexpr size_t kMaxFolderNameBytes = 255;

// `text` as a folder name: without any of / \ : . ? % * | " < >, without
// control characters (line breaks among them) and bidirectional formatting
// characters, and cut at a character boundary to at most 255 bytes (nothing
// else changes, nothing is trimmed).
std::string sanitizedFolderName(std::string_view text);

// The folder text of `date`: the locale's medium date ("Jan 5, 2024"), the
// year ("2024"), or the short month name and the year ("Jan 2024"), all in
// the options' time zone and locale.
std::string dateFolderName(TimePoint date, FileCopyOptions::DateFolderStyle style,
                           const FileCopyOptions& options);

// The column whose value names a file's folder under `organization` (the
// kind text, the tags, a date), or nothing when no column does.
std::optional<ColumnID> folderNameColumn(const FileCopyOptions::Organization& organization);

// The one folder name of `record` under a grouping organisation (kind,
// extension, first tag, dates), sanitised; "Unknown" when nothing is left.
// The bytes of an extension are kept as they are.
std::string destinationFolderName(const FileRecord& record, const FileCopyOptions& options);

// The record's parent folder path relative to its scan root (bytes, one or
// more components joined by "/"), or nothing when the file lies directly in
// its scan root or outside it.
std::optional<std::string> keptStructureFolder(const FileRecord& record);

// The n-th keep-both name of `name` (n ≥ 2): "a.txt" → "a 2.txt",
// "README" → "README 2", "Photos.app" → "Photos 2.app".
std::string keepBothName(std::string_view name, int64_t n);

}  // namespace kel
