/*
 * Gives a file kind two texts: the title shared with the kind display names, and a fixed singular
 * name that rule summaries use.
 */
#include "app/filters/KindTitles.h"

#include "app/table/KindMix.h"

namespace kel {

std::string kindTitle(FileKind kind) {
    return std::string(kindDisplayName(kind));
}

std::string kindName(FileKind kind) {
    switch (kind) {
        case FileKind::other:
            return "Other";
        case FileKind::image:
            return "Image";
        case FileKind::video:
            return "Video";
        case FileKind::audio:
            return "Audio";
        case FileKind::text:
            return "Text";
        case FileKind::application:
            return "Application";
        case FileKind::pdf:
            return "PDF";
        case FileKind::folder:
            return "Folder";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new kind is not handled above.
    return "Other";
}

}  // namespace kel
