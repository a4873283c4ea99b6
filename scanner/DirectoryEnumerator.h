// Depth-first, pre-order listing of everything below one folder, built on
// openat/fdopendir/readdir with the entries' d_type. Symbolic links are
// listed as themselves and never followed. Each folder is read whole and
// closed before its entries are handed out, so one descriptor is open at a
// time whatever the depth. Folders that cannot be opened or read are
// recorded with their errno and the listing goes on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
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

    // The next entry, or false at the end.
    bool next(Entry& out);
    // Do not descend into the folder that next() just returned.
    void skipDescendants() { pendingDescent_ = false; }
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
        std::string names;  // every name of the folder, back to back
        std::vector<RawEntry> entries;
        size_t next = 0;
    };

    void push(const FilePath& folder);

    Options options_;
    std::vector<Frame> frames_;
    std::vector<Failure> failures_;
    bool pendingDescent_ = false;
    FilePath descentPath_;
};

}  // namespace kel
