/*
 * Keeps a map of typed values behind one mutex and, for a store with a file, merges each change
 * into that file. Reads copy a value out under the mutex and convert the copy. Both set and remove
 * go through apply, which updates the map, then the counters, and then calls writeFile with the
 * mutex still held. writeFile merges into what the file holds at that moment, not into the map, so
 * keys added by another process survive in the file without appearing in this store's memory.
 */
#include "platform/Preferences.h"
#include "model/WriteAll.h"
#include "model/XdgFolders.h"
#include "platform/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace kel {
namespace {

constexpr const char* kFileName = "preferences.json";

// What a preferences file holds: a dictionary, or nothing when the file is
// missing; `unreadable` when it exists but is not a JSON object (or nests
// deeper than kMaxJsonDepth).
struct FileContents {
    PreferenceValue::Dictionary values;
    bool exists = false;
    bool unreadable = false;
    std::string reason;  // why it is unreadable
};

FileContents readFile(const FilePath& file) {
    FileContents contents;
    std::ifstream in(file.bytes(), std::ios::binary);
    if (!in) return contents;
    contents.exists = true;
    std::ostringstream text;
    text << in.rdbuf();
    // Exceptions from parsing or conversion end here: they become `unreadable` with their text as
    // the reason, so a damaged file can't make open or apply throw.
    try {
        Json json = parseJson(text.str());
        if (!json.is_object()) {
            contents.unreadable = true;
            contents.reason = "It doesn't hold a JSON object.";
            return contents;
        }
        // Null and empty values are left out, which keeps the map free of entries that applyTo
        // would remove: {"a": null, "b": "", "c": 1} loads only c.
        for (auto it = json.begin(); it != json.end(); ++it)
            if (auto v = PreferenceValue::fromJson(it.value())) {
                if (!v->isEmpty()) contents.values[it.key()] = std::move(*v);
            }
    } catch (const std::exception& e) {
        contents.unreadable = true;
        contents.reason = e.what();
    }
    return contents;
}

// Says once per process and file that the file is not used.
void reportUnreadable(const FilePath& file, const std::string& reason) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard lock(mutex);
        // The set outlives each store, so opening the same path a second time stays silent.
        if (!reported.insert(file.bytes()).second) return;
    }
    log::error("preferences", file.bytes() +
                                  " couldn't be read; starting with the default "
                                  "settings and keeping it aside as " +
                                  file.bytes() + ".unreadable at the first change. " + reason);
}

// Used for both the memory map and the file's contents, so the two follow the same rule. Changes
// apply in order and the last one for a key wins: k = 5 followed by a removal of k leaves no k.
// Removing an absent key does nothing.
void applyTo(PreferenceValue::Dictionary& values, const std::vector<Preferences::Change>& changes) {
    for (const auto& [key, value] : changes) {
        if (value && !value->isEmpty())
            values[key] = *value;
        else
            values.erase(key);
    }
}

}  // namespace

FilePath Preferences::defaultPath() {
    return pathInFolder(xdgUserFolder(XdgVariable::configHome).appending("Kelvane"));
}

FilePath Preferences::pathInFolder(const FilePath& folder) {
    return folder.appending(kFileName);
}

std::shared_ptr<Preferences> Preferences::open(const FilePath& file) {
    FileContents contents = readFile(file);
    if (contents.unreadable) reportUnreadable(file, contents.reason);
    // Plain new, because std::make_shared can't reach the private constructor.
    return std::shared_ptr<Preferences>(new Preferences(file, std::move(contents.values)));
}

std::shared_ptr<Preferences> Preferences::inMemory() {
    return inMemory({});
}

std::shared_ptr<Preferences> Preferences::inMemory(PreferenceValue::Dictionary values) {
    // The same rule as for values read from a file: an empty value counts as absent, so contains()
    // is false for it.
    std::erase_if(values, [](const auto& entry) { return entry.second.isEmpty(); });
    return std::shared_ptr<Preferences>(new Preferences(std::nullopt, std::move(values)));
}

Preferences::Preferences(std::optional<FilePath> file, PreferenceValue::Dictionary values)
    : file_(std::move(file)), values_(std::move(values)) {}

std::optional<PreferenceValue> Preferences::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // The copy is made while the mutex is held. The typed reads below take their pointers into
    // that copy, so a concurrent apply can't invalidate them.
    return it->second;
}

bool Preferences::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

std::optional<std::string> Preferences::string(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->text()) return std::nullopt;
    return *v->text();
}

std::optional<std::string> Preferences::data(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->dataValue()) return std::nullopt;
    return v->dataValue()->bytes;
}

std::optional<PreferenceValue::Array> Preferences::array(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->array()) return std::nullopt;
    return *v->array();
}

std::optional<PreferenceValue::Dictionary> Preferences::dictionary(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->dictionary()) return std::nullopt;
    return *v->dictionary();
}

// A missing key and a value that doesn't convert both give 0; use value() or contains() to tell
// them apart.
int64_t Preferences::integer(const std::string& key) const {
    auto v = value(key);
    return v ? v->integerValue() : 0;
}

double Preferences::real(const std::string& key) const {
    auto v = value(key);
    return v ? v->doubleValue() : 0;
}

bool Preferences::boolean(const std::string& key) const {
    auto v = value(key);
    return v ? v->boolValue() : false;
}

void Preferences::set(const std::string& key, PreferenceValue value) {
    apply({Change{key, std::move(value)}});
}

void Preferences::remove(const std::string& key) {
    apply({Change{key, std::nullopt}});
}

// Holding the mutex through the file write keeps this store's writes in the order its memory took
// them, at the price that readers wait for the disk. Memory keeps the change even if the write
// fails.
void Preferences::apply(const std::vector<Change>& changes) {
    std::lock_guard lock(mutex_);
    applyTo(values_, changes);
    // One call is one write: changing a and b together raises the total by 1 and the count of each
    // key by 1. In-memory stores and failed writes count too.
    ++writes_;
    for (const auto& change : changes) ++writesPerKey_[change.first];
    if (file_) lastWriteFailed_ = !writeFile(changes);
}

PreferenceValue::Dictionary Preferences::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

int64_t Preferences::writeCount(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = writesPerKey_.find(key);
    return it == writesPerKey_.end() ? 0 : it->second;
}

int64_t Preferences::writeCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

bool Preferences::lastWriteFailed() const {
    std::lock_guard lock(mutex_);
    return lastWriteFailed_;
}

// The hook runs with mutex_ and the file lock held, so it must not call back into this store: the
// mutex isn't recursive.
void Preferences::setBeforeRenameHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    beforeRename_ = std::move(hook);
}

// Called with mutex_ held.
bool Preferences::writeFile(const std::vector<Change>& changes) {
    const FilePath& file = *file_;
    const std::string folder = file.parent().bytes();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);  // best effort on a folder we may just have made

    // The lock needs a file of its own: the rename below puts a new inode at the preferences path,
    // and a lock on the old inode wouldn't hold back a process that opens the new one.
    int lockFD = ::open((file.bytes() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFD < 0) return false;
    while (::flock(lockFD, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(lockFD);
            return false;
        }
    }

    // Under the lock: what other processes wrote since stays, except for
    // the keys of this change. A file still as this store wrote it need not
    // be parsed again.
    auto stampOf = [](const struct stat& st) {
        return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                         static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                         static_cast<int64_t>(st.st_mtim.tv_nsec)};
    };
    FileContents current;
    struct stat st;
    // Compared only once the lock is held, or another process could replace the file between the
    // check and the write. A replacement by rename brings another inode, so the stamps differ and
    // the file is parsed.
    if (writtenStamp_ && ::stat(file.c_str(), &st) == 0 && stampOf(st) == *writtenStamp_) {
        current.exists = true;
        current.values = std::move(writtenValues_);
    } else {
        current = readFile(file);
    }
    // Dropped before the write and set again only after a successful rename, so a failed write
    // makes the next one read the file.
    writtenStamp_.reset();
    writtenValues_.clear();
    if (current.unreadable) {
        // Kept aside, never silently overwritten.
        if (::rename(file.c_str(), (file.bytes() + ".unreadable").c_str()) != 0) {
            ::close(lockFD);
            return false;
        }
        current.values.clear();
    }
    applyTo(current.values, changes);
    Json document = Json::object();
    for (const auto& [key, value] : current.values) document[key] = value.toJson();
    // The replace handler turns invalid UTF-8 into replacement characters, where the default
    // handler would throw.
    std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    std::string temporary = file.bytes() + ".XXXXXX";
    // mkostemp puts the final name into the string itself, so `temporary` names the real file from
    // here on. It is in the same folder because rename can't cross file systems.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    bool ok = fd >= 0;
    if (ok) {
        // The data is forced to disk before the rename; otherwise a power loss could leave the
        // final name on an incomplete file.
        ok = writeAll(fd, text) && ::fsync(fd) == 0;
        struct stat written;
        std::optional<FileStamp> stamp;
        // Taken before the rename, which keeps the inode, size and modification time. If fstat
        // fails the write still goes on, and the next one parses the file.
        if (ok && ::fstat(fd, &written) == 0) stamp = stampOf(written);
        // close comes first in the expression so that it also runs after a failed write.
        ok = ::close(fd) == 0 && ok;
        if (ok) {
            ::chmod(temporary.c_str(), 0600);
            if (beforeRename_) beforeRename_();
            ok = ::rename(temporary.c_str(), file.c_str()) == 0;
            if (ok && stamp) {
                writtenStamp_ = stamp;
                writtenValues_ = std::move(current.values);
            }
        }
        if (!ok) ::unlink(temporary.c_str());
    }
    ::close(lockFD);  // releases the lock
    return ok;
}

}  // namespace kel
