// The bits of `file.flags` and `folder.flags`: written by the list writer,
// read back by the record readers and tested in SQL ("flags & 4").
#pragma once

#include <cstdint>

namespace kel::row_flag {

// file.flags
inline constexpr int64_t directory = 1;
inline constexpr int64_t package = 2;
inline constexpr int64_t folderRow = 4;         // the folder's `row_id` points at the row
inline constexpr int64_t nameFilledIn = 8;      // c_name is the URL's last component
inline constexpr int64_t pathFilledIn = 16;     // c_path is the URL's path
inline constexpr int64_t directoryURL = 32;     // the URL ends with "/"
inline constexpr int64_t mediaSkipped = 64;     // RecordIssues 1
inline constexpr int64_t detailsSkipped = 128;  // RecordIssues 2
inline constexpr int64_t unreadable = 256;      // RecordIssues 4

}  // namespace kel::row_flag

namespace kel::folder_flag {

// folder.flags
inline constexpr int64_t package = 1;
inline constexpr int64_t scanRoot = 2;
inline constexpr int64_t droppedFilesParent = 4;

}  // namespace kel::folder_flag
