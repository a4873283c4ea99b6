// Paths as the library stores them. Folders of a list are kept by the bytes
// of their path, compared under canonical equivalence, so a folder spelt
// with a precomposed letter and the same folder spelt with a combining mark
// are one folder. Item locations that must
// survive exactly (roots, rows whose text would lose bytes) are kept as file
// URL texts whose percent escapes carry the raw bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/FilePath.h"

namespace kel::storepath {

// Removes the last character while the text has at least 2 characters and
// ends with "/"; an empty text becomes "/".
std::string stripTrailingSlashes(std::string_view path);

// The text up to the last "/"; "/" when there is no "/" or the only one is
// the first character.
std::string parentPath(std::string_view path);

// "/" for "/", the text after the last "/", or the whole text without "/".
std::string pathName(std::string_view path);

// The form two canonically equivalent paths share (NFC of UTF-8; other
// bytes unchanged); the key of the writer's folder map.
std::string canonicalKey(std::string_view path);

// The prefix a path below `top` starts with: "/" for "/", else top + "/".
std::string childPrefix(std::string_view top);

// Number of non-empty components of a path text.
size_t componentCount(std::string_view path);

// `path` without its first `count` components and the slash after them
// (used for paths relative to their top folder, so the item's own spelling
// is kept whatever spelling the top folder has).
std::string dropComponents(std::string_view path, size_t count);

// Whether the path names a directory URL (its bytes end with "/").
bool isDirectoryURL(const FilePath& url);

// "file://" followed by the path's bytes, percent-escaped except for the
// unreserved characters and "/". Lossless for any bytes.
std::string fileURLText(const FilePath& path);

// The path of a "file://" URL text with its escapes decoded; nothing when the
// text is not such a URL (no "file://" scheme, no absolute path, or a bad
// escape).
std::optional<FilePath> pathFromFileURL(std::string_view text);

// The URL a reader rebuilds from a row's path text: the text's bytes, with a
// "/" added when the directory hint is set and the text does not end in one.
FilePath rebuiltURL(std::string_view pathText, bool isDirectory);

}  // namespace kel::storepath
