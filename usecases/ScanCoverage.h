// Short texts that say how a scan profile differs from a full scan: the
// lines of what a profile leaves out, the word of a kind filter, the words
// that tell tracked folders of one path apart, and a profile's custom
// name. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ScanProfile.h"

namespace kel::ScanCoverage {

// One line of what a scan left out: its symbol name and its sentence.
struct Item {
    std::string symbol;
    std::string text;
    bool operator==(const Item&) const = default;
};

// What the profile leaves out, in order, each when it applies: the kind
// filter, subfolders, folders as rows (not for a folders-only filter),
// hidden files, the contents of packages. Empty: nothing is left out.
std::vector<Item> items(const ScanProfile& profile);

// "any kind", "images", "videos", "audio files", "text files",
// "applications", "PDF files", "folders".
std::string_view kindWord(KindFilter filter);

// In order, each when it applies: the kind's word + " only", "top level
// only", "bundle folders included", "hidden files", "quick scan".
std::vector<std::string> profileWords(const ScanProfile& profile);

// The name trimmed of spaces and tabs; nothing when that is empty or
// exactly "Default".
std::optional<std::string> customProfileName(const ScanProfile& profile);

}  // namespace kel::ScanCoverage
