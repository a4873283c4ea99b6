// Qt's file dialog hands back text, and a Linux name need not be UTF-8: a
// name with bytes that aren't UTF-8 comes back with U+FFFD in their place.
// This maps each chosen path back to the exact bytes on disk, component by
// component: a component without U+FFFD is its own UTF-8 bytes; one with it
// is found by listing its parent folder and taking the entry whose decoded
// name is that text. Two entries that decode alike can't be told apart, so
// the choice is refused rather than guessed.
//
// Threading: any thread; reads the file system (one folder listing per
// component that holds U+FFFD).
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "model/FilePath.h"

namespace kel {

struct ChosenPaths {
    std::vector<FilePath> paths;
    // The first chosen text two entries matched; `paths` is then empty.
    std::optional<std::string> ambiguous;

    static constexpr const char* kAmbiguousMessage =
        "The chosen item couldn\u2019t be told apart from another one.";
    // The detail shown with kAmbiguousMessage.
    std::string ambiguousDetail() const;
};

// Absolute paths as the dialog gives them ("/a/b"); a component found
// nowhere keeps its UTF-8 bytes (the scan then reports it missing).
ChosenPaths exactPathsForChosen(const std::vector<QString>& chosen);

}  // namespace kel
