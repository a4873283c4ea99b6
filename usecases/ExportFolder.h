// Where `kelvane action export` puts its files: a private folder "Command
// Line Exports" in $XDG_CACHE_HOME/Kelvane/ (default ~/.cache/Kelvane/),
// never a shared temporary folder, with one subfolder per export named by a
// new UUID, so that one item exported twice in a day gives two files of one
// name. Entries made more than a day before an export starts are removed at
// its start, whoever put them there.
//
// The clean-up never follows a symbolic link: entries are looked at with
// lstat-like calls, a link is removed as a link and a folder's contents are
// removed without following links inside it. An entry's age is its birth
// time where the file system records one (statx), else its modification
// time; an entry whose times can't be read at all is left alone.
//
// Threading: any thread; blocking file-system calls.
#pragma once

#include <string>
#include <string_view>

#include "export/ExportFormat.h"
#include "model/FilePath.h"
#include "model/TimePoint.h"

namespace kel {

inline constexpr const char* kCommandLineExportsFolder = "Command Line Exports";
inline constexpr int64_t kExportKeepSeconds = 86400;

// $XDG_CACHE_HOME/Kelvane/Command Line Exports (an absolute $XDG_CACHE_HOME,
// else $HOME/.cache).
FilePath commandLineExportsFolder();

// The base folder made (0700, a folder of ours; a looser one is made
// private, a link or another user's folder refused), its entries older than
// a day before `now` removed, and a new subfolder made in it (0700). Throws
// std::system_error naming the folder when making either fails.
FilePath makeExportSubfolder(const FilePath& base, TimePoint now);

// "NAME 2024-06-01.xlsx": the name with every "/" and ":" made "-" and
// then made a folder name as a copy makes them (sanitizedFolderName: no
// control or bidirectional formatting characters; "Unknown" when nothing
// is left), a space, the UTC date of `now` and the format's extension; cut
// at a character boundary so that the whole is at most 255 bytes.
std::string exportFileName(std::string_view name, TimePoint now, ExportFormat format);

}  // namespace kel
