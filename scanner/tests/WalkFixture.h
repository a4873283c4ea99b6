// A small classifier with predictable answers for walk tests: ".pkg" folders
// are packages, ".app" is an application, jpg/png are images, txt is text.
#pragma once

#include <string>
#include <string_view>

#include "model/Text.h"
#include "scanner/DirectoryWalk.h"

namespace kel::testing {

// Stateless rules that answer from their arguments alone, bundled by testClassifier() for a walk.
// Extensions are given without the dot and compared in any ASCII case, so "PKG" is a package too.
inline bool testIsPackage(std::string_view extension) {
    return asciiLowercased(extension) == "pkg";
}

inline FileKind testKind(std::string_view extension, bool isDirectory) {
    std::string ext = asciiLowercased(extension);
    // Tested before the folder rule, so an "app" directory is an application while a "pkg"
    // directory is a folder.
    if (ext == "app") return FileKind::application;
    if (isDirectory) return FileKind::folder;
    if (ext == "jpg" || ext == "png") return FileKind::image;
    if (ext == "txt") return FileKind::text;
    return FileKind::other;
}

inline bool testMatches(std::string_view extension, bool isDirectory, bool includeFolders,
                        KindFilter filter) {
    std::string ext = asciiLowercased(extension);
    // With includeFolders false, a "pkg" directory is rejected even under KindFilter::any, while
    // an "app" directory goes on to the filter.
    if (isDirectory && !includeFolders && ext != "app") return false;
    switch (filter) {
        case KindFilter::any:
            return true;
        case KindFilter::image:
            return ext == "jpg" || ext == "png";
        case KindFilter::text:
            return ext == "txt";
        case KindFilter::folder:
            return isDirectory && ext != "app" && ext != "pkg";
        default:
            return false;
    }
}

inline WalkClassifier testClassifier() {
    return WalkClassifier{testIsPackage, testMatches, testKind};
}

}  // namespace kel::testing
