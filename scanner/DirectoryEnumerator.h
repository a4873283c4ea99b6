// Depth-first, pre-order listing of everything below one folder, built on
// openat/getdents64 with the entries' d_type. Symbolic links are listed as
// themselves and never followed. Each folder is read whole before its
// entries are handed out, and opened relative to its parent folder's
// descriptor, so paths of any length are listed (the top folder's own path
// may be longer than the system takes in one call too). A folder's
// descriptor stays open only while a subfolder of it is still to be
// entered, and at most kMaxOpenFolders at once whatever the depth: one
// closed early is opened again, name by name from the nearest open folder
// above it, when it is needed. Folders that cannot be opened or read are
// recorded with their errno, as are folders whose names could be read but
// whose entries can't be reached (read without search permission, EACCES),
// and the listing goes on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FilePath.h"

namespace kel {

struct DirectoryIdentity {
    int64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const DirectoryIdentity&) const = default;
};

struct DirectoryIdentityHash {
    size_t operator()(const DirectoryIdentity& id) const noexcept {
        uint64_t h = static_cast<uint64_t>(id.device) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (id.inode + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2)));
    }
};

class DirectoryEnumerator {
  public:
    struct Options {
        bool skipSubdirectoryDescendants = false;  // list the top folder's own entries only
        bool skipPackageDescendants = false;       // list packages, not their insides
        bool skipHidden = false;                   // names starting with "." and all below them
        bool identifyFolders = false;              // fill Entry::identity for folders
        bool (*isPackage)(std::string_view extension) = nullptr;  // null: no packages
        // Tests only: an errno with which opening a folder fails, or 0.
        std::function<int(const FilePath&)> openFault;
    };

    struct Entry {
        FilePath path;
        bool isDirectory = false;                   // a real folder; a link to one is not
        bool isPackage = false;                     // folders only
        std::optional<DirectoryIdentity> identity;  // folders, when asked and readable
    };

    struct Failure {
        FilePath path;
        int error = 0;  // errno
    };

    DirectoryEnumerator(FilePath top, Options options);
    ~DirectoryEnumerator();
    DirectoryEnumerator(const DirectoryEnumerator&) = delete;
    DirectoryEnumerator& operator=(const DirectoryEnumerator&) = delete;

    // Folder descriptors one enumerator keeps open at most.
    static constexpr size_t kMaxOpenFolders = 32;

    // The next entry, or false at the end.
    bool next(Entry& out);
    // Do not descend into the folder that next() just returned.
    void skipDescendants();
    // The folders that could not be listed, in the order met.
    std::vector<Failure> takeFailures() { return std::move(failures_); }

  private:
    struct RawEntry {
        uint32_t nameOffset;
        uint32_t nameLength;
        bool isDirectory;
        std::optional<DirectoryIdentity> identity;
    };
    struct Frame {
        FilePath folder;
        std::string name;   // relative to the parent frame's folder; unused for the top
        int fd = -1;        // open while a subfolder may still be entered
        std::string names;  // every name of the folder, back to back
        std::vector<RawEntry> entries;
        size_t next = 0;
        size_t foldersToEnter = 0;  // entries still to be handed out that are descended into
    };

    // Lists `folder` (named `name` in the top frame's folder) into a new frame.
    void push(const FilePath& folder, std::string_view name);
    void readEntries(int fd, Frame& frame);
    bool descends(const RawEntry& raw, bool isPackage) const;
    bool isPackageName(std::string_view name) const;
    // The descriptor of frame `index`, opened again when it was closed;
    // -1 with errno set when it can't be.
    int descriptorOf(size_t index);
    void closeFrame(Frame& frame);
    // Closes the shallowest descriptors beyond kMaxOpenFolders, never that
    // of frame `keep`.
    void limitOpenFolders(size_t keep);

    Options options_;
    std::vector<Frame> frames_;
    std::vector<Failure> failures_;
    std::unique_ptr<uint64_t[]> buffer_;  // for getdents64, aligned for its records
    size_t openFolders_ = 0;
    bool pendingDescent_ = false;
    FilePath descentPath_;
    std::string descentName_;
};

}  // namespace kel
