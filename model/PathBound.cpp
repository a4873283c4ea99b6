/*
 * Measures a path's text against a byte limit and a component limit without touching the file
 * system, testing length first so that the component scan is skipped for overlong texts.
 */
#include "model/PathBound.h"

namespace kel {
namespace {

// Components between slashes, empty ones skipped, counting no further than
// `limit` + 1.
size_t componentsUpTo(std::string_view path, size_t limit) {
    size_t count = 0;
    bool inName = false;
    for (char c : path) {
        if (c == '/') {
            inName = false;
        } else if (!inName) {
            inName = true;
            // One past the limit already settles the answer; "/a//b/" counts 2.
            if (++count > limit) break;
        }
    }
    return count;
}

}  // namespace

bool isWithinPathBound(std::string_view path) {
    return path.size() <= kMaxPathBytes &&
           componentsUpTo(path, kMaxPathComponents) <= kMaxPathComponents;
}

bool isFolderAtPathBound(std::string_view folder) {
    // The 1 is the joining slash: 32,512 bytes still leave room for the longest name, 32,513 do
    // not.
    return folder.size() + 1 + kMaxNameBytes > kMaxPathBytes ||
           componentsUpTo(folder, kMaxPathComponents) >= kMaxPathComponents;
}

std::string pathBoundText() {
    static_assert(kMaxPathComponents == 1024 && kMaxPathBytes == 32768,
                  "the text names the bounds");
    return "deeper than 1,024 folders or longer than 32,768 bytes";
}

}  // namespace kel
