/*
 * Turns the finished statistics into JSON and back, and hashes them. The nested value types
 * convert themselves, and small templates apply those conversions to lists and optionals, so the
 * top-level methods only name the fields and their keys. Reading and writing must use the same
 * keys, and a new field has to be added to toJson, fromJson and hash alike. The limits a
 * computation works with are also brought into range here, before a builder sees them.
 */
#include "analysis/stats/FolderStats.h"

#include <algorithm>

#include "model/Hasher.h"

namespace kel {

// Inside the parentheses a name means the parameter, not the member. An absent mediaLimit stays
// absent instead of becoming 1, so that the builder can still fall back on topN; a given limit of
// 0 becomes 1.
FolderStats::Options::Options(int64_t topN, TimePoint now, Calendar calendar,
                              std::optional<std::string> childrenOf,
                              std::optional<int64_t> mediaLimit)
    : topN(std::max<int64_t>(topN, 1)),
      now(now),
      calendar(std::move(calendar)),
      childrenOf(std::move(childrenOf)),
      mediaLimit(mediaLimit ? std::optional<int64_t>(std::max<int64_t>(*mediaLimit, 1))
                            : std::nullopt) {}

// The order is tied to FolderStats::Builder: keys 0 to 5 belong to its six age cutoffs, key 6
// takes older dates, and "unknown" takes files without a date. Moving a key would put files in the
// wrong class.
const std::array<std::string_view, 8> FolderStats::ageBucketKeys = {
    "0-1m", "1-6m", "6-12m", "1-2y", "2-3y", "3-5y", "5y+", "unknown"};

const std::vector<ColumnID>& FolderStats::columnsRead() {
    // Built on the first call and shared from then on, so the returned reference stays valid.
    static const std::vector<ColumnID> columns = {
        ColumnID::size,           ColumnID::date,       ColumnID::dateCreated,
        ColumnID::dateLastOpened, ColumnID::cameraMake, ColumnID::cameraModelName,
        ColumnID::lensModel,      ColumnID::codecs,     ColumnID::kind};
    return columns;
}

namespace {

template <class T>
Json arrayOf(const std::vector<T>& items) {
    // An empty list still gives an empty array, which itemsOf needs, since it requires the key to
    // be there.
    Json array = Json::array();
    for (const T& item : items) array.push_back(item.toJson());
    return array;
}

template <class T>
std::vector<T> itemsOf(const Json& object, std::string_view key) {
    // T appears only in the result, so callers have to name it. The items keep the order of the
    // array.
    std::vector<T> items;
    for (const Json& item : json::requireArray(object, key)) items.push_back(T::fromJson(item));
    return items;
}

template <class T>
std::optional<T> optionalItem(const Json& object, std::string_view key) {
    const Json* value = json::optional(object, key);
    if (!value) return std::nullopt;
    return T::fromJson(*value);
}

void feed(Hasher& h, const FolderStats::Bucket& b) {
    h.feed(std::string_view(b.key));
    h.feed(b.count);
    h.feed(b.bytes);
}

void feed(Hasher& h, const FolderStats::FileEntry& e) {
    h.feed(e.id);
    h.feed(std::string_view(e.path));
    h.feed(e.bytes);
    // The presence flag goes in first, so that a missing date differs from a date whose seconds
    // are 0.
    h.feed(e.modified.has_value());
    if (e.modified) h.feed(e.modified->unixSeconds());
}

void feed(Hasher& h, const FolderStats::FolderEntry& e) {
    h.feed(std::string_view(e.path));
    h.feed(e.files);
    h.feed(e.bytes);
}

// The feeds for single entries must stand above this template. They live in an unnamed namespace,
// so a call from here finds only those already declared. The length goes in first to keep
// neighbouring lists apart: one item followed by two must not look like two followed by one.
template <class T>
void feed(Hasher& h, const std::vector<T>& items) {
    h.feed(uint64_t(items.size()));
    for (const T& item : items) feed(h, item);
}

template <class T>
void feed(Hasher& h, const std::optional<T>& item) {
    h.feed(item.has_value());
    if (item) feed(h, *item);
}

}  // namespace

Json FolderStats::Totals::toJson() const {
    Json j = Json::object();
    j["files"] = files;
    j["folders"] = folders;
    j["bytes"] = bytes;
    j["filesWithoutSize"] = filesWithoutSize;
    // A zero is left out and read back as the default 0, so the round trip gives an equal value.
    if (links != 0) j["links"] = links;
    Json list = Json::array();
    for (const std::string& root : roots) list.push_back(root);
    j["roots"] = list;
    return j;
}

FolderStats::Totals FolderStats::Totals::fromJson(const Json& value) {
    json::expectObject(value);
    Totals t;
    t.files = json::requireInt64(value, "files");
    t.folders = json::requireInt64(value, "folders");
    t.bytes = json::requireInt64(value, "bytes");
    t.filesWithoutSize = json::requireInt64(value, "filesWithoutSize");
    // Statistics written before links were told apart count none.
    if (json::optional(value, "links")) t.links = json::requireInt64(value, "links");
    for (const Json& root : json::requireArray(value, "roots"))
        t.roots.push_back(json::asString(root));
    return t;
}

Json FolderStats::Bucket::toJson() const {
    Json j = Json::object();
    j["key"] = key;
    j["count"] = count;
    j["bytes"] = bytes;
    return j;
}

FolderStats::Bucket FolderStats::Bucket::fromJson(const Json& value) {
    json::expectObject(value);
    // The values must follow the order in which Bucket declares its members, as they are assigned
    // by position.
    return Bucket{json::requireString(value, "key"), json::requireInt64(value, "count"),
                  json::requireInt64(value, "bytes")};
}

Json FolderStats::FileEntry::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["path"] = path;
    j["bytes"] = bytes;
    // The JSON form counts from 2001, while the hash above uses Unix seconds; the two numbers are
    // not interchangeable.
    if (modified) j["modified"] = modified->referenceSeconds();
    return j;
}

FolderStats::FileEntry FolderStats::FileEntry::fromJson(const Json& value) {
    json::expectObject(value);
    FileEntry e;
    e.id = json::requireInt64(value, "id");
    e.path = json::requireString(value, "path");
    e.bytes = json::requireInt64(value, "bytes");
    if (const Json* modified = json::optional(value, "modified"))
        e.modified = TimePoint::fromReferenceSeconds(json::asDouble(*modified));
    return e;
}

Json FolderStats::FolderEntry::toJson() const {
    Json j = Json::object();
    j["path"] = path;
    j["files"] = files;
    j["bytes"] = bytes;
    return j;
}

FolderStats::FolderEntry FolderStats::FolderEntry::fromJson(const Json& value) {
    json::expectObject(value);
    return FolderEntry{json::requireString(value, "path"), json::requireInt64(value, "files"),
                       json::requireInt64(value, "bytes")};
}

Json FolderStats::toJson() const {
    Json j = Json::object();
    j["totals"] = totals.toJson();
    j["byKind"] = arrayOf(byKind);
    j["byExtension"] = arrayOf(byExtension);
    j["byYearModified"] = arrayOf(byYearModified);
    j["byYearCreated"] = arrayOf(byYearCreated);
    j["byTopFolder"] = arrayOf(byTopFolder);
    j["largestFiles"] = arrayOf(largestFiles);
    j["largestFolders"] = arrayOf(largestFolders);
    // An empty list is written as an empty array, which means that a breakdown was asked for and
    // found no subfolders. A missing key means that none was asked for.
    if (childFolders) j["childFolders"] = arrayOf(*childFolders);
    if (filesInFolder) j["filesInFolder"] = filesInFolder->toJson();
    j["ageBuckets"] = arrayOf(ageBuckets);
    j["ageFromLastOpened"] = ageFromLastOpened;
    if (oldestFile) j["oldestFile"] = oldestFile->toJson();
    if (newestFile) j["newestFile"] = newestFile->toJson();
    j["cameras"] = arrayOf(cameras);
    j["lenses"] = arrayOf(lenses);
    j["videoCodecs"] = arrayOf(videoCodecs);
    return j;
}

FolderStats FolderStats::fromJson(const Json& value) {
    json::expectObject(value);
    FolderStats s;
    s.totals = Totals::fromJson(json::require(value, "totals"));
    s.byKind = itemsOf<Bucket>(value, "byKind");
    s.byExtension = itemsOf<Bucket>(value, "byExtension");
    s.byYearModified = itemsOf<Bucket>(value, "byYearModified");
    s.byYearCreated = itemsOf<Bucket>(value, "byYearCreated");
    s.byTopFolder = itemsOf<Bucket>(value, "byTopFolder");
    s.largestFiles = itemsOf<FileEntry>(value, "largestFiles");
    s.largestFolders = itemsOf<FolderEntry>(value, "largestFolders");
    // The key is tested first because itemsOf requires it. A present but empty array still leaves
    // the optional filled.
    if (json::optional(value, "childFolders"))
        s.childFolders = itemsOf<FolderEntry>(value, "childFolders");
    s.filesInFolder = optionalItem<Bucket>(value, "filesInFolder");
    s.ageBuckets = itemsOf<Bucket>(value, "ageBuckets");
    s.ageFromLastOpened = json::requireInt64(value, "ageFromLastOpened");
    s.oldestFile = optionalItem<FileEntry>(value, "oldestFile");
    s.newestFile = optionalItem<FileEntry>(value, "newestFile");
    s.cameras = itemsOf<Bucket>(value, "cameras");
    s.lenses = itemsOf<Bucket>(value, "lenses");
    s.videoCodecs = itemsOf<Bucket>(value, "videoCodecs");
    return s;
}

// Covers the fields that equality compares, so equal statistics give equal hashes. The feeding
// order is part of the result: swapping two lines changes the value.
uint64_t FolderStats::hash() const {
    Hasher h;
    h.feed(totals.files);
    h.feed(totals.folders);
    h.feed(totals.bytes);
    h.feed(totals.filesWithoutSize);
    h.feed(totals.links);
    h.feed(uint64_t(totals.roots.size()));
    for (const std::string& root : totals.roots) h.feed(std::string_view(root));
    for (const auto* list : {&byKind, &byExtension, &byYearModified, &byYearCreated, &byTopFolder})
        feed(h, *list);
    feed(h, largestFiles);
    feed(h, largestFolders);
    // Keeps an absent breakdown apart from an empty one, which equality also tells apart.
    h.feed(childFolders.has_value());
    if (childFolders) feed(h, *childFolders);
    feed(h, filesInFolder);
    feed(h, ageBuckets);
    h.feed(ageFromLastOpened);
    feed(h, oldestFile);
    feed(h, newestFile);
    for (const auto* list : {&cameras, &lenses, &videoCodecs}) feed(h, *list);
    return h.value();
}

std::string_view filesNoun(int64_t files, int64_t links) {
    // Must come before the next test, or 0 files with 0 links would be called "links". Of 5 files,
    // 5 links give "links" and 2 links give "files and links".
    if (links <= 0) return files == 1 ? "file" : "files";
    if (links >= files) return files == 1 ? "link" : "links";
    return "files and links";
}

}  // namespace kel
