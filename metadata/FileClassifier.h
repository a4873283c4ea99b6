// Decides an item's kind, whether it passes a scan's kind filter, and the
// kind text stored for it. By extension (kind, traits, the kind filter):
// from the process's MIME database plus our own tables (application bundles
// and other directory packages, which the database does not know),
// memoized for the life of the process, so after the first item of an
// extension a classification costs one locked map lookup. By type
// (kindOfType, kindText): from the lineage and comment a given database
// holds for the type the extractor decided, by name and content; the
// overloads without a database use the process's. Contents are never
// opened here. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "metadata/MimeDatabase.h"
#include "model/FileKind.h"
#include "model/ScanProfile.h"

namespace kel {

// Which families the type of an extension belongs to. All false stands for
// an extension the database does not know, or no extension at all. Several
// flags may be set at once (SVG is an image and a text).
struct ExtensionTraits {
    bool isImage = false;
    bool isMovie = false;
    bool isAudio = false;
    bool isText = false;
    bool isApplication = false;
    bool isPDF = false;
    bool isPackage = false;

    bool operator==(const ExtensionTraits&) const = default;
    uint64_t hash() const;
};

namespace FileClassifier {

// The memoized traits of `extension`, keyed exactly as passed (JPG and jpg
// are two entries with equal traits).
ExtensionTraits traits(std::string_view extension);

// "app" in any case is an application, folder or not; any other folder is a
// folder; a file takes the first family of image, movie, audio, text,
// application and PDF its type belongs to, else other.
FileKind kind(std::string_view extension, bool isDirectory);

// The kind of a file of the MIME type `type`, by the same families as kind():
// the type's lineage in `types` (else the process's database).
FileKind kindOfType(std::string_view type);
FileKind kindOfType(std::string_view type, const mime::Database& types);

// Whether an item passes `filter`. Folders are refused outright when
// `includeFolders` is off, except application bundles.
bool matchesKindFilter(std::string_view extension, bool isDirectory, bool includeFolders,
                       KindFilter filter);

// The kind text of a type identifier (a MIME type name): the database's
// description with the first letter of every word upper-cased and the rest
// lower-cased when `capitalized` ("Jpeg Image"), else with only its first
// letter upper-cased ("JPEG image", "Folder"). Nothing for no identifier or
// one without a description. The description is the comment `types` (else
// the process's database) holds for the type.
std::optional<std::string> kindText(const std::optional<std::string>& typeIdentifier,
                                    bool capitalized);
std::optional<std::string> kindText(const std::optional<std::string>& typeIdentifier,
                                    bool capitalized, const mime::Database& types);

}  // namespace FileClassifier

// The two styles of kind text, exposed for tests.
std::string capitalizedWords(std::string_view text);
std::string sentenceCapitalized(std::string_view text);

}  // namespace kel
