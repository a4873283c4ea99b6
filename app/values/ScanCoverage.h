// Short texts that say how a scan profile differs from a full scan: the
// word of a kind filter, the words that tell tracked folders of one path
// apart, and a profile's custom name. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ScanProfile.h"

namespace kel::ScanCoverage {

// "any kind", "images", "videos", "audio files", "text files",
// "applications", "PDF files", "folders".
std::string_view kindWord(KindFilter filter);

// In order, each when it applies: the kind's word + " only", "top level
// only", "packages included", "hidden files", "quick scan".
std::vector<std::string> profileWords(const ScanProfile& profile);

// The name trimmed of spaces and tabs; nothing when that is empty or
// exactly "Default".
std::optional<std::string> customProfileName(const ScanProfile& profile);

}  // namespace kel::ScanCoverage
