/*
 * Maps each file kind to its fixed words and reads typed words back into kinds. The three naming
 * functions are plain switches returning views of string literals, so the results stay valid for
 * the whole run. Reading normalises the text, tries it as a number, and then looks it up in a word
 * table that also holds what the naming functions return, in lower case, so their output reads
 * back as the same kind.
 */
#include "model/FileKindNames.h"

#include "model/Text.h"

namespace kel {

std::string_view fileKindName(FileKind kind) {
    // Without a default case, a compiler can warn here when a new kind is missing.
    switch (kind) {
        case FileKind::other:
            return "other";
        case FileKind::image:
            return "image";
        case FileKind::video:
            return "video";
        case FileKind::audio:
            return "audio";
        case FileKind::text:
            return "text";
        case FileKind::application:
            return "application";
        case FileKind::pdf:
            return "pdf";
        case FileKind::folder:
            return "folder";
    }
    // Reached only by a value that is no enumerator, for instance from an unchecked cast.
    return "other";
}

std::string_view fileKindDisplayName(FileKind kind) {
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

std::string_view fileKindPluralName(FileKind kind) {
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

std::optional<FileKind> fileKindNamed(std::string_view text) {
    std::string word = lowercased(trimmedSpacesAndTabs(text));
    // A number outside the kinds' range, such as "9", falls through to the words, matches none and
    // gives nothing.
    if (auto number = parseInt64(word)) {
        if (auto kind = fileKindFromRawValue(*number)) return kind;
    }
    struct Word {
        std::string_view text;
        FileKind kind;
    };
    // Entries must be in lower case, because they are compared with the lower-cased input. A new
    // kind needs at least its fileKindName here, or its written name could not be read back.
    static constexpr Word words[] = {
        {"other", FileKind::other},
        {"others", FileKind::other},
        {"image", FileKind::image},
        {"images", FileKind::image},
        {"picture", FileKind::image},
        {"pictures", FileKind::image},
        {"photo", FileKind::image},
        {"photos", FileKind::image},
        {"video", FileKind::video},
        {"videos", FileKind::video},
        {"movie", FileKind::video},
        {"movies", FileKind::video},
        {"audio", FileKind::audio},
        {"music", FileKind::audio},
        {"sound", FileKind::audio},
        {"sounds", FileKind::audio},
        {"text", FileKind::text},
        {"texts", FileKind::text},
        {"document", FileKind::text},
        {"documents", FileKind::text},
        {"doc", FileKind::text},
        {"docs", FileKind::text},
        {"application", FileKind::application},
        {"applications", FileKind::application},
        {"app", FileKind::application},
        {"apps", FileKind::application},
        {"pdf", FileKind::pdf},
        {"pdfs", FileKind::pdf},
        {"folder", FileKind::folder},
        {"folders", FileKind::folder},
        {"dir", FileKind::folder},
        {"directory", FileKind::folder},
        {"directories", FileKind::folder},
    };
    // The comparison is exact, so a prefix such as "pict" finds nothing.
    for (const Word& w : words)
        if (w.text == word) return w.kind;
    return std::nullopt;
}

}  // namespace kel
