/*
 * Holds the fixed tables that describe the metadata columns and turns column, value type and group
 * identifiers into their stable names and back. The tables are arrays indexed by the number of the
 * enumerator, so going from identifier to name or descriptor is a single index, while going from
 * text to identifier is a scan whose hit position is cast back to the enumerator. The JSON
 * functions are thin layers over the same name tables, so stored text and parsed text cannot drift
 * apart. The order of the enumerators in the header and the order of the tables must change
 * together.
 */
#include "model/Column.h"

#include <algorithm>

#include "model/Hasher.h"

namespace kel {

namespace {

using C = ColumnID;
using T = ColumnValueType;
using G = ColumnGroup;
using D = ColumnDescriptor;

// One row per column: identifier, title, legacy export title, value type and group. The two titles
// are separate texts and may differ: parentFolder is "Folder" in one and "Parent Folder" in the
// other. The legacy title is absent for the whole exif group and for category, and code that reads
// it must handle that. The value type does not always follow from the title: iso, exposureTime,
// latitude and longitude are text, while fNumber, focalLength and shutterSpeed are decimal.
constexpr std::array<ColumnDescriptor, kColumnCount> kRegistry{
    {D{C::name, "File Name", "File Name", T::text, G::general},
     D{C::date, "Date Modified", "Date Modified", T::date, G::general},
     D{C::dateCreated, "Date Created", "Date Created", T::date, G::general},
     D{C::dateLastOpened, "Date Last Opened", "Date Last Opened", T::date, G::general},
     D{C::dateAdded, "Date Added", "Date Added", T::date, G::general},
     D{C::kind, "Kind", "Kind", T::text, G::general},
     D{C::size, "Size", "Size", T::bytes, G::general},
     D{C::folderFilesCount, "Files", "Files", T::integer, G::general},
     D{C::path, "Path", "Path", T::text, G::general},
     D{C::parentFolder, "Folder", "Parent Folder", T::text, G::general},
     D{C::location, "Location", "Location", T::text, G::general},
     D{C::comments, "Comments", "Comments", T::text, G::general},
     D{C::description, "Description", "Description", T::text, G::general},
     D{C::tags, "Tags", "Tags", T::text, G::general},
     D{C::whereFrom, "Where from", "WhereFrom", T::text, G::general},
     D{C::version, "Version", "Version", T::text, G::document},
     D{C::numberOfPages, "Pages", "Pages", T::integer, G::document},
     D{C::authors, "Authors", "Authors/Artist", T::text, G::document},
     D{C::title, "Title", "Title", T::text, G::document},
     D{C::creator, "Creator", "Creator", T::text, G::document},
     D{C::album, "Album", "Album", T::text, G::audio},
     D{C::trackNumber, "Track NO", "Track NO", T::integer, G::audio},
     D{C::genre, "Genre", "Genre", T::text, G::audio},
     D{C::year, "Year", "Year", T::integer, G::audio},
     D{C::duration, "Duration", "Duration", T::duration, G::audio},
     D{C::audioBitRate, "Audio BitRate", "Audio BitRate", T::integer, G::audio},
     D{C::audioBitDepth, "Audio Bit Depth", "Audio bit depth", T::integer, G::audio},
     D{C::audioEncodingApplication, "Encoding App", "Encoding App", T::text, G::audio},
     D{C::audioSampleRate, "Sample Rate", "Audio Sample Rate", T::integer, G::audio},
     D{C::audioChannels, "Audio Channels", "Audio Channels", T::integer, G::audio},
     D{C::dimensions, "Dimensions", "Dimensions", T::text, G::image},
     D{C::pixelWidth, "Width", "Width", T::integer, G::image},
     D{C::pixelHeight, "Height", "Height", T::integer, G::image},
     D{C::totalPixels, "Total Pixels", "Total Pixels", T::integer, G::image},
     D{C::heightDPI, "Height DPI", "Height DPI", T::integer, G::image},
     D{C::widthDPI, "Width DPI", "Width DPI", T::integer, G::image},
     D{C::colorSpace, "Color Space", "Color Space", T::text, G::image},
     D{C::colorProfile, "Color Profile", "Color Profile", T::text, G::image},
     D{C::alphaChannel, "Alpha Channel", "Alpha Channel", T::boolean, G::image},
     D{C::videoBitRate, "Video BitRate", "Video BitRate", T::integer, G::video},
     D{C::totalBitRate, "Total BitRate", "Total BitRate", T::integer, G::video},
     D{C::codecs, "Codecs", "Codecs", T::text, G::video},
     D{C::level, "Level", "Level", T::integer, G::structure},
     D{C::duplicateGroup, "Duplicate Group", "Duplicate Group", T::integer, G::analysis},
     D{C::md5, "MD5", "MD5 Checksum", T::text, G::checksum},
     D{C::sha256, "SHA256", "SHA256 Checksum", T::text, G::checksum},
     D{C::cameraMake, "Camera Make", std::nullopt, T::text, G::exif},
     D{C::imageDescription, "Image Description", std::nullopt, T::text, G::exif},
     D{C::cameraModelName, "Camera Model Name", std::nullopt, T::text, G::exif},
     D{C::ownerName, "Owner Name", std::nullopt, T::text, G::exif},
     D{C::serialNumber, "Serial Number", std::nullopt, T::text, G::exif},
     D{C::copyright, "Copyright", std::nullopt, T::text, G::exif},
     D{C::software, "Software", std::nullopt, T::text, G::exif},
     D{C::dateTimeOriginal, "Date Taken", std::nullopt, T::date, G::exif},
     D{C::lensMake, "Lens Make", std::nullopt, T::text, G::exif},
     D{C::lensModel, "Lens Model", std::nullopt, T::text, G::exif},
     D{C::lensSerialNumber, "Lens Serial Number", std::nullopt, T::text, G::exif},
     D{C::iso, "ISO", std::nullopt, T::text, G::exif},
     D{C::fNumber, "F Number", std::nullopt, T::decimal, G::exif},
     D{C::focalLength, "Focal Length", std::nullopt, T::decimal, G::exif},
     D{C::flash, "Flash", std::nullopt, T::text, G::exif},
     D{C::shutterSpeed, "Shutter Speed", std::nullopt, T::decimal, G::exif},
     D{C::exposureTime, "Exposure Time", std::nullopt, T::text, G::exif},
     D{C::orientation, "Orientation", std::nullopt, T::text, G::exif},
     D{C::latitude, "Latitude", "Latitude", T::text, G::gps},
     D{C::longitude, "Longitude", "Longitude", T::text, G::gps},
     D{C::mapsLink, "Maps URL", "MapsURL", T::text, G::gps},
     D{C::category, "Category", std::nullopt, T::text, G::iptc},
     D{C::keywords, "Keywords", "Keywords", T::text, G::iptc},
     D{C::credit, "Credit", "Credit", T::text, G::iptc},
     D{C::caption, "Caption", "Caption", T::text, G::iptc}}};

// Compares the identifier in each row with the row's own position, which is what lets
// ColumnRegistry::columnDescriptor() index the table without a search. It is constexpr so that the
// check can run during compilation.
constexpr bool registryIsInColumnOrder() {
    for (size_t i = 0; i < kRegistry.size(); ++i)
        if (static_cast<size_t>(kRegistry[i].id) != i) return false;
    return true;
}
// Breaks the build when a row is moved, repeated or left out. A missing row shifts the later ones
// or leaves a value-initialised row at the end, whose identifier is 0 and so does not match its
// position. Surplus rows are already refused by the size of the array.
static_assert(registryIsInColumnOrder(), "every column has exactly one row, in column order");

// The raw value of each column, at the position of its enumerator in ColumnID. The assertion above
// covers only kRegistry, so the order here has to be kept by hand: a new column needs its name
// inserted at the same position as its enumerator, or later columns would take each other's names.
// These texts are what documents and queries store, so changing one makes columnIDFromRawValue()
// refuse data written with the old text. They are independent of the titles: mapsLink is shown as
// "Maps URL".
constexpr std::array<std::string_view, kColumnCount> kColumnNames{{"name",
                                                                   "date",
                                                                   "dateCreated",
                                                                   "dateLastOpened",
                                                                   "dateAdded",
                                                                   "kind",
                                                                   "size",
                                                                   "folderFilesCount",
                                                                   "path",
                                                                   "parentFolder",
                                                                   "location",
                                                                   "comments",
                                                                   "description",
                                                                   "tags",
                                                                   "whereFrom",
                                                                   "version",
                                                                   "numberOfPages",
                                                                   "authors",
                                                                   "title",
                                                                   "creator",
                                                                   "album",
                                                                   "trackNumber",
                                                                   "genre",
                                                                   "year",
                                                                   "duration",
                                                                   "audioBitRate",
                                                                   "audioBitDepth",
                                                                   "audioEncodingApplication",
                                                                   "audioSampleRate",
                                                                   "audioChannels",
                                                                   "dimensions",
                                                                   "pixelWidth",
                                                                   "pixelHeight",
                                                                   "totalPixels",
                                                                   "heightDPI",
                                                                   "widthDPI",
                                                                   "colorSpace",
                                                                   "colorProfile",
                                                                   "alphaChannel",
                                                                   "videoBitRate",
                                                                   "totalBitRate",
                                                                   "codecs",
                                                                   "level",
                                                                   "duplicateGroup",
                                                                   "md5",
                                                                   "sha256",
                                                                   "cameraMake",
                                                                   "imageDescription",
                                                                   "cameraModelName",
                                                                   "ownerName",
                                                                   "serialNumber",
                                                                   "copyright",
                                                                   "software",
                                                                   "dateTimeOriginal",
                                                                   "lensMake",
                                                                   "lensModel",
                                                                   "lensSerialNumber",
                                                                   "iso",
                                                                   "fNumber",
                                                                   "focalLength",
                                                                   "flash",
                                                                   "shutterSpeed",
                                                                   "exposureTime",
                                                                   "orientation",
                                                                   "latitude",
                                                                   "longitude",
                                                                   "mapsLink",
                                                                   "category",
                                                                   "keywords",
                                                                   "credit",
                                                                   "caption"}};

// Indexed by ColumnValueType. The text need not equal the enumerator: boolean is written as
// "bool".
constexpr std::array<std::string_view, kColumnValueTypeCount> kTypeNames{
    {"text", "integer", "decimal", "date", "bool", "bytes", "duration"}};
// Indexed by ColumnGroup, in the order of its enumerators; a new group needs an entry here and a
// higher kColumnGroupCount.
constexpr std::array<std::string_view, kColumnGroupCount> kGroupNames{
    {"general", "document", "audio", "image", "video", "structure", "analysis", "checksum", "exif",
     "gps", "iptc"}};

// Finds the text in a name table and casts its position to the enum, so it works only for enums
// numbered from 0 without gaps and tables in the same order. "size" is found at position 6, which
// is ColumnID::size; "Size" is not found, because the comparison is exact. The scan is linear,
// which is cheap for tables of at most 71 short names. Unknown text yields nothing and leaves the
// caller to decide whether that is an error.
template <typename E, size_t N>
std::optional<E> parseName(const std::array<std::string_view, N>& names, std::string_view text) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

// The throwing counterpart of parseName() for JSON input. E cannot be deduced from the arguments
// and is named by each caller, which must pair it with the table of that same enum, since the
// compiler does not check that the two belong together. The parameter what only names the type in
// the error message.
template <typename E, size_t N>
E decodeName(const std::array<std::string_view, N>& names, const Json& value,
             std::string_view what) {
    std::string text = json::asString(value);
    if (auto parsed = parseName<E>(names, text)) return *parsed;
    // The message repeats the rejected text, so that a failed decode shows which name was not
    // known.
    throw DecodingError::dataCorrupted("Cannot initialize " + std::string(what) +
                                       " from invalid String value " + text);
}

}  // namespace

// Returns a reference to the constant table, so callers may keep references to its rows for as
// long as the program runs.
const std::array<ColumnDescriptor, kColumnCount>& ColumnRegistry::all() {
    return kRegistry;
}

// Every column in numeric order, which is also the default order. The list is derived from
// kColumnCount and not written out, so it follows the enum as long as that count is right.
const std::array<ColumnID, kColumnCount>& ColumnRegistry::allColumns() {
    // Built on the first call by the lambda and then reused. C++ makes the initialisation of a
    // local static safe when several threads arrive at once, and the array is constant afterwards.
    static const std::array<ColumnID, kColumnCount> ids = [] {
        std::array<ColumnID, kColumnCount> out{};
        for (size_t i = 0; i < kColumnCount; ++i) out[i] = static_cast<ColumnID>(i);
        return out;
    }();
    return ids;
}

// Built in the same way as allColumns(), from kColumnGroupCount; the result follows the order of
// the enumerators in ColumnGroup.
const std::array<ColumnGroup, kColumnGroupCount>& ColumnRegistry::allGroups() {
    static const std::array<ColumnGroup, kColumnGroupCount> groups = [] {
        std::array<ColumnGroup, kColumnGroupCount> out{};
        for (size_t i = 0; i < kColumnGroupCount; ++i) out[i] = static_cast<ColumnGroup>(i);
        return out;
    }();
    return groups;
}

// The index is not checked, so the identifier must be a real enumerator; a number cast from
// outside data has to be checked first. The view points at a string literal and stays valid for
// the life of the program.
std::string_view rawValue(ColumnID id) {
    return kColumnNames[index(id)];
}
std::string_view rawValue(ColumnValueType type) {
    return kTypeNames[static_cast<size_t>(type)];
}
std::string_view rawValue(ColumnGroup group) {
    return kGroupNames[static_cast<size_t>(group)];
}

// For callers that treat an unknown name as an ordinary outcome; columnIDFromJson() throws for the
// same text.
std::optional<ColumnID> columnIDFromRawValue(std::string_view text) {
    return parseName<ColumnID>(kColumnNames, text);
}

// Feeds the same five fields that the defaulted operator== compares, so equal descriptors have
// equal hashes. A field added to ColumnDescriptor joins the equality by itself but has to be added
// here by hand. The feeding order is part of the result, and changing it changes the hash values.
uint64_t hashValue(const ColumnDescriptor& d) {
    Hasher h;
    h.feed(static_cast<uint64_t>(d.id));
    h.feed(d.title);
    // Whether the title exists is fed before the title itself, which keeps an absent title
    // distinct from one that is present but empty.
    h.feed(d.legacyExportTitle.has_value());
    if (d.legacyExportTitle) h.feed(*d.legacyExportTitle);
    h.feed(static_cast<uint64_t>(d.type));
    h.feed(static_cast<uint64_t>(d.group));
    return h.value();
}

// The view is copied into a std::string, so the JSON value gets text of its own. The result reads
// back through columnIDFromJson() to the same identifier, because both use kColumnNames.
Json toJson(ColumnID id) {
    return Json(std::string(rawValue(id)));
}
Json toJson(ColumnValueType type) {
    return Json(std::string(rawValue(type)));
}
Json toJson(ColumnGroup group) {
    return Json(std::string(rawValue(group)));
}
// Throws when the string is not one of the column names. The match is exact, so a title such as
// "Date Modified" is refused where "date" is accepted.
ColumnID columnIDFromJson(const Json& value) {
    return decodeName<ColumnID>(kColumnNames, value, "ColumnID");
}
ColumnValueType columnValueTypeFromJson(const Json& value) {
    return decodeName<ColumnValueType>(kTypeNames, value, "ColumnValueType");
}
ColumnGroup columnGroupFromJson(const Json& value) {
    return decodeName<ColumnGroup>(kGroupNames, value, "ColumnGroup");
}

}  // namespace kel
