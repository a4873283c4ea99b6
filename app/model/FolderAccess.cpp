/*
 * Keeps bookmarks in one preference dictionary and finds them again by path. readEntries() turns
 * the dictionary into entries; bookmarkData() and resolvedURL() choose one by normalised path and
 * pass its recorded path to resolve(), which asks the bookmark where the folder is now. A stale
 * bookmark makes resolve() call remember(), so a lookup can also write the preference. Because of
 * that, entries read before a call to resolve() may be out of date after it.
 */
#include "app/model/FolderAccess.h"

#include "model/Text.h"
#include "platform/Base64.h"
#include "store/format/StorePath.h"
#include "store/history/FolderIdentity.h"

namespace kel {
namespace {

constexpr std::string_view kBase64Prefix = "base64:";

}  // namespace

// The environment is held by reference, so it must outlive this object and its copies.
FolderAccess::FolderAccess(std::shared_ptr<Preferences> preferences,
                           const BookmarkEnvironment& environment, std::string key)
    : preferences_(std::move(preferences)), environment_(environment), key_(std::move(key)) {}

std::string FolderAccess::keyForPath(const FilePath& path) {
    // compare() gives 0 for a path that itself begins with "base64:", and such a path is encoded
    // too. Stored as it is, "base64:YQ==" would come back from pathForKey() as "a".
    if (isValidUtf8(path.bytes()) && path.bytes().compare(0, kBase64Prefix.size(), kBase64Prefix))
        return path.bytes();
    return std::string(kBase64Prefix) + base64Encoded(path.bytes());
}

FilePath FolderAccess::pathForKey(const std::string& key) {
    if (key.compare(0, kBase64Prefix.size(), kBase64Prefix) == 0) {
        // If what follows the prefix can't be decoded, the whole key is taken as a literal path.
        if (auto bytes = base64Decoded(std::string_view(key).substr(kBase64Prefix.size())))
            return FilePath(std::move(*bytes));
    }
    return FilePath(key);
}

FilePath FolderAccess::normalizedPath(const FilePath& path) {
    return canonicalFolderPath(path);
}

FilePath FolderAccess::standardizedPath(const FilePath& path) {
    return FilePath(storepath::stripTrailingSlashes(path.standardized().bytes()));
}

std::vector<FolderAccess::Entry> FolderAccess::readEntries() const {
    std::vector<Entry> entries;
    auto dictionary = preferences_->dictionary(key_);
    if (!dictionary) return entries;
    for (const auto& [key, value] : *dictionary) {
        const PreferenceValue::Data* data = value.dataValue();
        if (!data) return {};  // one value that is no data: the whole is unusable
        FilePath path = pathForKey(key);
        // The path recorded in the bookmark wins over the one from the key. Data that is no
        // bookmark still yields an entry with the key's path, so remember() writes it back instead
        // of dropping it.
        if (auto bookmark = Bookmark::fromData(data->bytes)) path = bookmark->path;
        entries.push_back(Entry{key, std::move(path), data->bytes});
    }
    return entries;  // in key order
}

void FolderAccess::remember(const std::vector<FilePath>& paths) {
    PreferenceValue::Dictionary dictionary;
    // set() below replaces the whole dictionary, so the existing entries have to be copied in
    // first.
    for (Entry& entry : readEntries())
        dictionary[entry.key] = PreferenceValue::data(std::move(entry.data));
    for (const FilePath& path : paths) {
        std::optional<Bookmark> bookmark = Bookmark::make(path, environment_);
        // An entry already stored under this path's key stays as it was when no new bookmark can
        // be made.
        if (!bookmark) continue;
        dictionary[keyForPath(path)] = PreferenceValue::data(bookmark->data());
    }
    preferences_->set(key_, PreferenceValue(std::move(dictionary)));
}

std::optional<std::string> FolderAccess::bookmarkData(const FilePath& path) {
    const FilePath wanted = normalizedPath(path);
    std::optional<std::string> entryKey;
    FilePath entryPath;
    for (const Entry& entry : readEntries()) {
        if (normalizedPath(entry.path) == wanted) {
            entryKey = entry.key;
            entryPath = entry.path;
            break;
        }
    }
    if (!entryKey) return std::nullopt;
    // Called for its side effect: a stale bookmark may be stored again. The entries are therefore
    // read afresh below and the chosen one is found by its key.
    resolve(entryPath);
    for (const Entry& entry : readEntries())
        if (entry.key == *entryKey) return entry.data;
    return std::nullopt;
}

std::optional<FilePath> FolderAccess::resolvedURL(const FilePath& path) {
    const std::string wanted = normalizedPath(path).bytes();
    const Entry* best = nullptr;
    size_t bestLength = 0;
    // Named rather than looped over directly, because `best` points into this vector after the
    // loop.
    std::vector<Entry> entries = readEntries();
    for (const Entry& entry : entries) {
        const std::string k = normalizedPath(entry.path).bytes();
        bool candidate = k == wanted;
        // The root needs its own test: in "/a" the byte after the prefix "/" is "a", so the
        // boundary test below would refuse it.
        if (!candidate && k == "/") candidate = !wanted.empty() && wanted[0] == '/';
        // The byte after the prefix must be "/". For "/a/bc" the entry "/a" qualifies, but "/a/b"
        // doesn't, since "c" follows it.
        if (!candidate && wanted.size() > k.size() && wanted.compare(0, k.size(), k) == 0 &&
            wanted[k.size()] == '/')
            candidate = true;
        if (candidate && (!best || k.size() > bestLength)) {
            best = &entry;
            bestLength = k.size();
        }
    }
    if (!best) return std::nullopt;
    return resolve(best->path);
}

std::optional<FilePath> FolderAccess::resolve(const FilePath& storedPath) {
    const std::string wantedKey = keyForPath(storedPath);
    std::optional<std::string> data;
    // Either match is enough, since the path recorded in a bookmark can differ from the path its
    // key stands for. The first match in key order is used.
    for (const Entry& entry : readEntries())
        if (entry.key == wantedKey || entry.path == storedPath) {
            data = entry.data;
            break;
        }
    if (!data) return std::nullopt;
    std::optional<Bookmark> bookmark = Bookmark::fromData(*data);
    if (!bookmark) return std::nullopt;
    std::optional<Bookmark::Resolution> resolution = bookmark->resolve(environment_);
    if (!resolution) return std::nullopt;
    // If the new bookmark can't be made, remember() skips it and the resolved path is still
    // returned.
    if (resolution->isStale) remember({resolution->path});
    return resolution->path;
}

}  // namespace kel
