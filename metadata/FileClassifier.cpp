/*
 * Decides what kind of item an extension or MIME type stands for, and builds the readable text for
 * a type. An extension is turned into a set of traits from fixed tables and the MIME database, and
 * the result is remembered for the life of the process. Kinds and filters are then read from those
 * traits, with application bundles and folders handled ahead of them. Classifying by MIME type
 * skips the tables and the memo.
 */
#include "metadata/FileClassifier.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "metadata/MimeTypes.h"
#include "model/Hasher.h"
#include "model/Text.h"

namespace kel {
namespace {

// Directories that another desktop shows as one item (applications,
// plug-ins, document bundles). Linux has no such notion, but such folders
// arrive on disks and backups and must not count as plain folders. Lower case.
constexpr std::string_view kPackageExtensions[] = {
    "app",          "appex",         "aplibrary",  "band",          "bundle",      "component",
    "dsym",         "fcpbundle",     "framework",  "imovielibrary", "kext",        "key",
    "logicx",       "mdimporter",    "mpkg",       "musiclibrary",  "numbers",     "pages",
    "photolibrary", "photoslibrary", "playground", "plugin",        "prefpane",    "qlgenerator",
    "rtfd",         "saver",         "scptd",      "sparsebundle",  "tvlibrary",   "vst",
    "vst3",         "wdgt",          "xcarchive",  "xcodeproj",     "xcworkspace", "xpc",
};

// Extensions of application bundles. Lower case.
constexpr std::string_view kApplicationExtensions[] = {"app"};

// MIME types (and their descendants) that are applications a user starts.
constexpr std::string_view kApplicationTypes[] = {
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/x-desktop",
};

// Compares exactly, so an extension has to be lower-cased before it is looked up.
template <size_t N>
bool contains(const std::string_view (&table)[N], std::string_view value) {
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Conformance covers the type itself and all its ancestors.
void addTypeFamilies(ExtensionTraits& t, std::string_view type, const mime::Database& types) {
    // The flags accumulate over the lineage, so one type can belong to several families. A type
    // under image/ with an ancestor under text/ sets both isImage and isText.
    for (const std::string& name : types.lineage(type)) {
        t.isImage |= hasPrefix(name, "image/");
        t.isMovie |= hasPrefix(name, "video/");
        t.isAudio |= hasPrefix(name, "audio/");
        t.isText |= hasPrefix(name, "text/");
        t.isApplication |= contains(kApplicationTypes, name);
        t.isPDF |= name == "application/pdf";
    }
}

// The order decides when several flags are set: an image that is also text counts as an image, and
// PDF is reached only when no earlier family matched. Folders are never reported here; kind deals
// with them first.
FileKind kindOfTraits(const ExtensionTraits& t) {
    if (t.isImage) return FileKind::image;
    if (t.isMovie) return FileKind::video;
    if (t.isAudio) return FileKind::audio;
    if (t.isText) return FileKind::text;
    if (t.isApplication) return FileKind::application;
    if (t.isPDF) return FileKind::pdf;
    return FileKind::other;
}

ExtensionTraits traitsFromTypeDatabase(std::string_view extension) {
    ExtensionTraits t;
    if (extension.empty()) return t;
    const std::string lower = asciiLowercased(extension);
    // The two table lookups come before the database, so "app" keeps its application and package
    // flags even when no MIME type is found for it.
    t.isApplication = contains(kApplicationExtensions, lower);
    t.isPackage = contains(kPackageExtensions, lower);

    const std::optional<std::string> type = mime::typeForExtension(extension);
    if (!type) return t;
    addTypeFamilies(t, *type, mime::Database::process());
    return t;
}

// A map guarded by its own lock. The lock is held only for one lookup or one
// store, never while the type database is asked.
template <class Value>
class Memo {
  public:
    std::optional<Value> find(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = map_.find(key);
        if (it == map_.end()) return std::nullopt;
        // Returns a copy, which stays valid after the lock is released and another thread changes
        // the map.
        return it->second;
    }
    void store(const std::string& key, const Value& value) {
        std::lock_guard lock(mutex_);
        // Two threads that miss the same key both compute it, and the later store replaces the
        // earlier one.
        map_.insert_or_assign(key, value);
    }

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, Value> map_;
};

// Never destroyed, so classification stays valid in other objects'
// destructors at exit.
Memo<ExtensionTraits>& traitsMemo() {
    static auto* memo = new Memo<ExtensionTraits>();
    return *memo;
}

bool isApplicationBundleExtension(std::string_view extension) {
    return asciiLowercased(extension) == "app";
}

void appendCodePoint(std::string& out, UChar32 c) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    // ICU sets this when the code point cannot be encoded; nothing is appended then.
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, c, error);
    if (!error) out.append(buffer, size_t(length));
}

}  // namespace

uint64_t ExtensionTraits::hash() const {
    Hasher h;
    for (bool flag : {isImage, isMovie, isAudio, isText, isApplication, isPDF, isPackage})
        h.feed(flag);
    return h.value();
}

// Upper-cases the first character of each word and lower-cases the rest, so "JPEG image" becomes
// "Jpeg Image". Only white space starts a new word: "e-mail" becomes "E-mail".
std::string capitalizedWords(std::string_view text) {
    // Bad UTF-8 is replaced up front, so that the decoding loop meets only whole characters.
    const std::string valid = lossyUtf8(text);
    std::string out;
    out.reserve(valid.size());
    bool atWordStart = true;
    int32_t i = 0;
    const auto length = int32_t(valid.size());
    while (i < length) {
        UChar32 c;
        // U8_NEXT moves `i` past the character it decodes, which is what advances the loop.
        U8_NEXT(valid.data(), i, length, c);
        if (u_isUWhiteSpace(c)) {
            appendCodePoint(out, c);
            atWordStart = true;
        } else {
            // Title case differs from upper case for a few digraph letters, where only the first
            // half is raised.
            appendCodePoint(out, atWordStart ? u_totitle(c) : u_tolower(c));
            atWordStart = false;
        }
    }
    return out;
}

// Raises only the first character and keeps the rest as it is: "plain text" becomes "Plain text"
// and "JPEG image" stays unchanged.
std::string sentenceCapitalized(std::string_view text) {
    const std::string valid = lossyUtf8(text);
    if (valid.empty()) return valid;
    int32_t i = 0;
    UChar32 first;
    U8_NEXT(valid.data(), i, int32_t(valid.size()), first);
    std::string out;
    appendCodePoint(out, u_toupper(first));
    // `i` now stands just behind the first character, however many bytes that took.
    out.append(valid, size_t(i));
    return out;
}

namespace FileClassifier {

ExtensionTraits traits(std::string_view extension) {
    // The key keeps its case, as the type lookup also receives the extension as written; "JPG" and
    // "jpg" are separate entries.
    const std::string key(extension);
    if (auto hit = traitsMemo().find(key)) return *hit;
    const ExtensionTraits computed = traitsFromTypeDatabase(extension);
    traitsMemo().store(key, computed);
    return computed;
}

FileKind kind(std::string_view extension, bool isDirectory) {
    // Checked before the folder test, so a directory ending in "app" is an application. Other
    // package folders, such as "bundle", still count as folders here.
    if (isApplicationBundleExtension(extension)) return FileKind::application;
    if (isDirectory) return FileKind::folder;
    return kindOfTraits(traits(extension));
}

FileKind kindOfType(std::string_view type) {
    return kindOfType(type, mime::Database::process());
}

FileKind kindOfType(std::string_view type, const mime::Database& types) {
    ExtensionTraits t;
    // Only the MIME families are filled in; the extension tables play no part, so isPackage stays
    // false.
    addTypeFamilies(t, type, types);
    return kindOfTraits(t);
}

bool matchesKindFilter(std::string_view extension, bool isDirectory, bool includeFolders,
                       KindFilter filter) {
    // Application bundles are directories too, but they pass as items even when folders are left
    // out.
    if (isDirectory && !includeFolders && !isApplicationBundleExtension(extension)) return false;
    if (filter == KindFilter::any) return true;
    const ExtensionTraits t = traits(extension);
    switch (filter) {
        case KindFilter::any:
            return true;
        case KindFilter::image:
            return t.isImage;
        case KindFilter::video:
            // Matroska files pass even where the type database lacks the type.
            return !isDirectory && (t.isMovie || asciiLowercased(extension) == "mkv");
        case KindFilter::audio:
            return t.isAudio;
        case KindFilter::text:
            return t.isText;
        case KindFilter::application:
            return t.isApplication;
        case KindFilter::pdf:
            return t.isPDF;
        case KindFilter::folder:
            // Package folders such as "rtfd" do not count as plain folders. This filter needs
            // includeFolders, because without it the first test has already turned plain folders
            // away.
            return isDirectory && !t.isApplication && !t.isPackage;
    }
    return false;
}

std::optional<std::string> kindText(const std::optional<std::string>& typeIdentifier,
                                    bool capitalized) {
    return kindText(typeIdentifier, capitalized, mime::Database::process());
}

std::optional<std::string> kindText(const std::optional<std::string>& typeIdentifier,
                                    bool capitalized, const mime::Database& types) {
    if (!typeIdentifier) return std::nullopt;
    const std::optional<std::string_view> description = types.comment(*typeIdentifier);
    // A type without a description gives nothing rather than its raw identifier, so the caller has
    // to choose any fallback.
    if (!description) return std::nullopt;
    // For "plain text document" the first form gives "Plain Text Document", the second "Plain text
    // document".
    return capitalized ? capitalizedWords(*description) : sentenceCapitalized(*description);
}

}  // namespace FileClassifier
}  // namespace kel
