// The user's preferences: one JSON document of typed values by key,
// $XDG_CONFIG_HOME/Kelvane/preferences.json (default ~/.config/Kelvane/).
//
// The file is read once, when the store is opened; afterwards the store's
// memory is the truth for this process. Each change is written at once:
// under an exclusive flock on "preferences.json.lock" beside the file, the
// file is read again, only the keys of this change are replaced in what it
// holds, and the result goes to a temporary file in the same folder that is
// renamed over the old one. So the application and the kelvane tool never
// lose each other's keys, and a crash mid-write leaves the old file whole.
// A file that is not valid JSON (or not an object, or nested deeper than
// kMaxJsonDepth) is renamed to "preferences.json.unreadable" before the
// first write replaces it; the store then starts empty, and the log says so
// once per process.
//
// A key whose value would be empty (empty text, data, array or dictionary)
// is removed. Write failures are silent for the caller (preferences are a
// convenience, never a reason to fail an operation); lastWriteFailed()
// tells tests and tools.
//
// The in-memory form has no file and counts writes per key, for tests.
//
// Threading: every member may be called from any thread; a mutex guards the
// values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/FilePath.h"
#include "platform/PreferenceValue.h"

namespace kel {

class Preferences {
  public:
    // A set (a value) or a removal (nothing) of one key.
    using Change = std::pair<std::string, std::optional<PreferenceValue>>;

    // The user's file: $XDG_CONFIG_HOME/Kelvane/preferences.json.
    static FilePath defaultPath();
    // The file in `folder` (for --config options).
    static FilePath pathInFolder(const FilePath& folder);

    // Reads `file` (missing or unreadable: the store starts empty). Never
    // fails; the folder is created at the first write.
    static std::shared_ptr<Preferences> open(const FilePath& file);
    // Starts empty and never touches a file.
    static std::shared_ptr<Preferences> inMemory();

    // With an initial content (in memory).
    static std::shared_ptr<Preferences> inMemory(PreferenceValue::Dictionary values);

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    std::optional<PreferenceValue> value(const std::string& key) const;
    bool contains(const std::string& key) const;

    // Typed reads. Text, data, array and dictionary reads give nothing for a
    // value of another type; numeric and Boolean reads convert a number, a
    // Boolean or numeric text and give 0 or false otherwise.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::string> data(const std::string& key) const;
    std::optional<PreferenceValue::Array> array(const std::string& key) const;
    std::optional<PreferenceValue::Dictionary> dictionary(const std::string& key) const;
    int64_t integer(const std::string& key) const;
    double real(const std::string& key) const;
    bool boolean(const std::string& key) const;

    // One change, written at once.
    void set(const std::string& key, PreferenceValue value);
    void remove(const std::string& key);
    // Several keys in one write of the file.
    void apply(const std::vector<Change>& changes);

    // Every key and value (a copy).
    PreferenceValue::Dictionary snapshot() const;

    // Writes: per key, how many writes included it; in all, how many writes
    // were made.
    int64_t writeCount(const std::string& key) const;
    int64_t writeCount() const;
    bool lastWriteFailed() const;

    const std::optional<FilePath>& file() const { return file_; }

    // Tests only: runs after the temporary file is complete and before it is
    // renamed over the preferences file.
    void setBeforeRenameHookForTesting(std::function<void()> hook);

  private:
    Preferences(std::optional<FilePath> file, PreferenceValue::Dictionary values);
    bool writeFile(const std::vector<Change>& changes);

    const std::optional<FilePath> file_;
    mutable std::mutex mutex_;
    PreferenceValue::Dictionary values_;
    std::map<std::string, int64_t> writesPerKey_;
    int64_t writes_ = 0;
    bool lastWriteFailed_ = false;
    std::function<void()> beforeRename_;
    // What this store last wrote to the file, and the file's identity then:
    // while the file is unchanged, the next write need not parse it again.
    struct FileStamp {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    std::optional<FileStamp> writtenStamp_;
    PreferenceValue::Dictionary writtenValues_;
};

}  // namespace kel
