#include "app/filters/KindTitles.h"

namespace kel {

std::string kindTitle(FileKind kind) {
    switch (kind) {
        case FileKind::other:
            return "Other";
        case FileKind::image:
            return "Images";
        case FileKind::video:
            return "Videos";
        case FileKind::audio:
            return "Audio";
        case FileKind::text:
            return "Text";
        case FileKind::application:
            return "Applications";
        case FileKind::pdf:
            return "PDF";
        case FileKind::folder:
            return "Folders";
    }
    return "Other";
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
    return "Other";
}

}  // namespace kel
