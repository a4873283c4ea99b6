// Keeps access to the folders and files the user chose across launches: a
// bookmark for each, under the preference "FolderBookmarks" (a dictionary
// from the chosen path to the bookmark's data), and turns a path back into
// the bookmarked folder that reaches it (the path itself or its deepest
// bookmarked ancestor).
//
// Nothing is kept in memory: every operation reads the preference again, and
// a change writes the whole dictionary back. A preference that is not a
// dictionary whose every value is data counts as empty (the next write
// replaces it). Entries are stored under the path as chosen (a trailing "/"
// kept, nothing resolved) and never removed; lookups normalise both sides.
//
// Keys: a path whose bytes are UTF-8 is keyed by its text; any other by
// "base64:" and the base64 of its bytes (which can't start with "/").
// Comparisons use the bytes recorded in the bookmark.
//
// Every failure is silent: a bookmark that can't be made is skipped, one
// that can't be resolved gives nothing.
//
// Threading: the main thread (the preferences themselves are thread-safe).
// A copy keeps nothing but the shared preferences, so background work may
// take one to its pool thread and use it there alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/FilePath.h"
#include "platform/Bookmark.h"
#include "platform/Preferences.h"

namespace kel {

class FolderAccess {
  public:
    static constexpr const char* kKey = "FolderBookmarks";

    explicit FolderAccess(std::shared_ptr<Preferences> preferences,
                          const BookmarkEnvironment& environment = BookmarkEnvironment::system(),
                          std::string key = kKey);

    // Makes and stores a bookmark for each path; writes the whole dictionary
    // back, also when nothing changed.
    void remember(const std::vector<FilePath>& paths);
    // The data stored for exactly that folder (after normalisation),
    // refreshed first when stale.
    std::optional<std::string> bookmarkData(const FilePath& path);
    // The bookmarked folder that reaches `path`: an exact entry, else the
    // deepest ancestor at a "/" boundary (longest normalised path in bytes;
    // the first in key order among equals). Its own path, not `path`.
    std::optional<FilePath> resolvedURL(const FilePath& path);
    // The path the entry stored under `storedPath` resolves to; a stale
    // bookmark is stored again under its new path, beside the old entry.
    std::optional<FilePath> resolve(const FilePath& storedPath);

    // Links resolved when the path resolves, else standardised; trailing "/"
    // removed ("/" stays "/").
    static FilePath normalizedPath(const FilePath& path);
    // The same without reaching the disk: standardised, trailing "/"
    // removed, links left as they are.
    static FilePath standardizedPath(const FilePath& path);

    // The key an entry for `path` is stored under, and back.
    static std::string keyForPath(const FilePath& path);
    static FilePath pathForKey(const std::string& key);

    const std::string& key() const { return key_; }

  private:
    struct Entry {
        std::string key;
        FilePath path;  // the bytes the bookmark recorded
        std::string data;
    };
    std::vector<Entry> readEntries() const;

    std::shared_ptr<Preferences> preferences_;
    const BookmarkEnvironment& environment_;
    const std::string key_;
};

}  // namespace kel
