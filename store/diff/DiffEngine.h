// The comparison of two stored scans of one folder: a base (the earlier
// scan) and a target (the later one). Both lists are read, each with one
// query, inside the caller's read, into compact items; items are paired by
// their path relative to the scanned folder, then (when asked) by file
// identity and by content, and every pair and unpaired item is classified
// and recorded by the ResultBuilder into one immutable DiffResult.
//
// Paths are bytes. The key two items are matched by is the relative path
// itself when it is ASCII, else its canonical (composed) form; ill-formed
// UTF-8 keeps its bytes. Linux allows two files whose names differ only in
// Unicode normalisation in one folder: they share a key, so only the first
// of them is paired by path and the other is paired by identity or content,
// or ends unpaired.
//
// Threading: an engine runs on the calling thread on the connection of the
// read that holds it; it keeps no state beyond compare(). The SQL text of
// the side query is built once per process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/FileKind.h"
#include "store/db/Connection.h"
#include "store/diff/ByteBlocks.h"
#include "store/diff/DiffHashing.h"
#include "store/diff/DiffOptions.h"
#include "store/diff/DiffResult.h"
#include "store/types/StoreTypes.h"

namespace kel {

class DiffEngine {
  public:
    // A SHA-256 checksum as four 64-bit words, most significant digits first.
    struct Digest {
        uint64_t a = 0, b = 0, c = 0, d = 0;
        bool operator==(const Digest&) const = default;
    };

    // A file identity: the comparison-wide volume number and the file number.
    struct Ident {
        int32_t volume = 0;
        uint64_t inode = 0;
        bool operator==(const Ident&) const = default;
    };

    // One row of one compared list, kept to 72 bytes: its path, then its
    // key when that differs and its checksum when it has one lie one after
    // the other in a block shared by the items of one side (ByteBlocks),
    // and presence bits stand in for optionals.
    class Item {
      public:
        int64_t row = 0;  // the row's RowID value
        FileKind kind = FileKind::other;
        bool isFolder = false;

      private:
        // Declared here to sit in the padding after the fields above.
        uint8_t present_ = 0;
        int32_t volume_ = 0;

      public:
        // Relative to the scanned folder, as stored.
        std::string_view path() const { return {bytes_.get(), pathSize_}; }
        // The path normalised for matching (comparisonKey of the path).
        std::string_view key() const {
            return has(kOwnKey) ? std::string_view(bytes_.get() + pathSize_, keySize_) : path();
        }
        // The block that holds the path's bytes at its start: an entry of
        // the same path shares them instead of copying.
        const std::shared_ptr<const char>& pathBytes() const { return bytes_; }

        // Sets the path, computes its key, and sets the checksum, their
        // bytes copied into `blocks`.
        void place(std::string_view relativePath, std::optional<Digest> digest, ByteBlocks& blocks);
        // The same one at a time, in a block of this item's own.
        void setPath(std::string_view relativePath);
        void setDigest(std::optional<Digest> v);
        // Lets go of the path, its key and the checksum: a base item paired
        // by path is read for its size alone from then on.
        void dropBytes() {
            bytes_.reset();
            pathSize_ = keySize_ = 0;
            present_ &= static_cast<uint8_t>(~(kOwnKey | kDigest));
        }

        std::optional<int64_t> size() const { return opt(kSize, size_); }
        std::optional<double> modified() const { return opt(kModified, modified_); }
        std::optional<double> created() const { return opt(kCreated, created_); }
        std::optional<Digest> digest() const;
        std::optional<Ident> ident() const {
            return has(kIdent) ? std::optional<Ident>(Ident{volume_, inode_}) : std::nullopt;
        }
        int64_t sizeOrZero() const { return has(kSize) ? size_ : 0; }

        void setSize(std::optional<int64_t> v) { set(kSize, size_, v); }
        void setModified(std::optional<double> v) { set(kModified, modified_, v); }
        void setCreated(std::optional<double> v) { set(kCreated, created_, v); }
        void setIdent(std::optional<Ident> v);

      private:
        enum : uint8_t {
            kSize = 1,
            kModified = 2,
            kCreated = 4,
            kDigest = 8,
            kIdent = 16,
            kOwnKey = 32
        };
        bool has(uint8_t bit) const { return present_ & bit; }
        template <class T>
        std::optional<T> opt(uint8_t bit, const T& v) const {
            return has(bit) ? std::optional<T>(v) : std::nullopt;
        }
        template <class T>
        void set(uint8_t bit, T& field, const std::optional<T>& v) {
            if (v) {
                field = *v;
                present_ |= bit;
            } else {
                present_ &= static_cast<uint8_t>(~bit);
            }
        }
        // `blocks` null: a block of the item's own.
        void assign(std::string_view relativePath, std::optional<Digest> digest,
                    ByteBlocks* blocks);

        std::shared_ptr<const char> bytes_;  // null before a path is set and once dropped
        int64_t size_ = 0;
        double modified_ = 0;
        double created_ = 0;
        uint64_t inode_ = 0;
        uint32_t pathSize_ = 0;
        uint32_t keySize_ = 0;  // 0 when the key is the path itself
    };

    // The key of matching by content.
    struct ContentKey {
        Digest digest;
        int64_t size = 0;
        bool operator==(const ContentKey&) const = default;
    };

    // One list of a comparison.
    struct Side {
        KelvaneInfo info;
        std::string root;  // the scanned folder, no trailing slash except "/"
        // Per stored volume: its comparison-wide number, or none when it has
        // no UUID or is not local.
        std::vector<std::optional<int32_t>> volumes;
        std::vector<std::string> unreadable;  // keys of unreadable folders
    };

    // Where the time of one comparison went, in seconds (benchmarks).
    struct Timings {
        double baseQuery = 0;    // reading the base side
        double targetQuery = 0;  // reading the target side, pairing by path as it comes
        double pairing = 0;      // moves and unpaired items
        double finishing = 0;    // sorting entries and folders
    };

    DiffEngine(db::Connection& db, DiffOptions options, Timings* timings = nullptr)
        : db_(db), options_(options), timings_(timings) {}

    // Throws HistoryError (baseNotComparable, targetStillScanning,
    // notAFolderScan, settingsMismatch), FileStoreError::listNotFound and
    // database errors; there is no partial result.
    DiffResultPtr compare(ListID base, ListID target);

    // The pair's change (modified or unchanged) and details; reads
    // compareModificationDates and dateTolerance.
    static std::pair<ChangeType, ChangeDetail> classifyPair(const Item& base, const Item& target,
                                                            const DiffOptions& options);

    // The path relative to `root`: "" for the root itself (with or without
    // one trailing slash); for the root "/" the path without its first
    // slash; below any other root the rest after root + "/"; any other path
    // is U+0001 followed by the whole path, which no path below the root
    // can equal.
    static std::string relativePath(std::string_view path, std::string_view root);

    // The 64 hexadecimal digits (either case) of a checksum; else nothing.
    static std::optional<Digest> parseDigest(std::string_view text);

    // Walks the key's folders from the deepest up and reports whether one
    // of them is in `unreadable`; the key itself and "" are never looked up.
    static bool isInsideUnreadable(std::string_view key, const TextSet& unreadable);

    // The stored volumes of a list numbered in `numbering` (shared by both
    // sides; a new UUID takes the next number).
    std::vector<std::optional<int32_t>> volumeNumbers(
        ListID list, std::unordered_map<std::string, int32_t>& numbering);
    // Stored unreadable folder paths as keys relative to the root.
    static std::vector<std::string> unreadableKeys(const std::vector<std::string>& paths,
                                                   std::string_view root);

    // Runs the side query and hands each usable item to `body`, in row-id
    // order, its bytes in `blocks`. Folder rows only with `includeFolders`.
    void forEachItem(const Side& side, bool includeFolders, ByteBlocks& blocks,
                     const std::function<void(Item&&)>& body);

    // The text of the side query (built once per process).
    static const std::string& sideQuery();

  private:
    db::Connection& db_;
    DiffOptions options_;
    Timings* timings_;
};

}  // namespace kel
