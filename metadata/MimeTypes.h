// The Linux type database: shared-mime-info through QMimeDatabase, matched by
// file name; only typeOfNameAndContent looks at a file's first bytes. QMimeDatabase is thread-safe,
// so these may be called from any thread. The type of an extension and the
// description of a type are remembered once asked; the other calls ask the
// shared database afresh, and callers memoize what they need.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::mime {

inline constexpr std::string_view kDirectoryType = "inode/directory";
inline constexpr std::string_view kSymlinkType = "inode/symlink";
inline constexpr std::string_view kUnknownType = "application/octet-stream";

// The MIME type of a file name extension (without the dot), or nothing when
// the database knows no type for it. When several types claim the extension
// the database's preferred one is taken, except where our own table settles
// the choice (".ts" is an MPEG transport stream far more often than a Qt
// translation file on a user's disk).
std::optional<std::string> typeForExtension(std::string_view extension);

// The type and every type it inherits from, nearest first; empty when the
// database does not know `type`.
std::vector<std::string> lineage(std::string_view type);

// The database's description of `type` in the user's language ("JPEG image",
// "folder"), or nothing for an unknown type or an empty description.
std::optional<std::string> comment(std::string_view type);

// The type identifier of an item as the extractor records it: symbolic links
// and folders by their inode types, files by the extension of `name` (the
// item's last path component), else the unknown type.
std::string typeOfItem(std::string_view name, bool isDirectory, bool isSymbolicLink);

// The type of a file whose name gives none ("README", "copyright",
// "data.xyz"), as file managers decide it: the database's name patterns
// (Makefile, README*), then its magic over `head`, the file's first bytes
// (kContentHeadSize are enough), then text/plain for bytes that read as
// text. Nothing when none of these answers.
inline constexpr size_t kContentHeadSize = 512;
std::optional<std::string> typeOfNameAndContent(std::string_view name, std::string_view head);

}  // namespace kel::mime
