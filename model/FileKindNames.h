// The words for file kinds in queries and documents: each kind's own name
// (what is written) and the plural and synonym forms users type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/FileKind.h"

namespace kel {

// "other", "image", "video", "audio", "text", "application", "pdf", "folder".
std::string_view fileKindName(FileKind kind);

// "Other", "Image", "Video", "Audio", "Text", "Application", "PDF",
// "Folder": the singular name a kind shows under in summaries and menus.
std::string_view fileKindDisplayName(FileKind kind);

// "Other", "Images", "Videos", "Audio", "Text", "Applications", "PDF",
// "Folders": the plural name that stands for all files of a kind, in the
// kind menus, the kinds bar, the cards and the workbook's sheets.
std::string_view fileKindPluralName(FileKind kind);

// Trimmed of spaces and tabs and lower-cased: a kind's number ("3" is audio),
// its name, or one of its plural and synonym forms ("Pictures", "docs",
// "apps"); nothing otherwise.
std::optional<FileKind> fileKindNamed(std::string_view text);

}  // namespace kel
