// The deepest path the system takes in. No real folder tree comes near it,
// but a path costs the store room for every folder above it (each folder
// keeps its own path), so a chain of folders thousands deep, made on purpose
// or by a runaway program, would cost time and room that grow with the
// square of its depth. Lists and scans therefore stop at this bound: a list
// document with a deeper path is refused, and a scan lists a folder at the
// bound but not what lies inside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kel {

// At most this many components (names between slashes)...
inline constexpr size_t kMaxPathComponents = 1024;
// ...and at most this many bytes in one path.
inline constexpr size_t kMaxPathBytes = 32768;

// Whether a path (bytes) is within both bounds.
bool isWithinPathBound(std::string_view path);
// The longest name a folder entry can have (NAME_MAX).
inline constexpr size_t kMaxNameBytes = 255;

// Whether an entry of the folder could lie beyond the bound: it would have
// one component more, and up to 1 + kMaxNameBytes bytes more. A walk that
// enters only folders within the bound that are not at it lists only paths
// within the bound.
bool isFolderAtPathBound(std::string_view folder);

// "deeper than 1,024 folders or longer than 32,768 bytes", for sentences.
std::string pathBoundText();

// Why a folder at the bound is not read, as the scan reports it.
inline constexpr const char* kTooDeeplyNested = "too deeply nested";

}  // namespace kel
