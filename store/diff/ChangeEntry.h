// One compared item of a comparison: its change, the details, its rows in
// the two lists, its sizes and its paths. Paths are the stored bytes
// relative to the scanned folder (lossyUtf8 shows them); the scanned folder
// itself is the empty path.
//
// Memory: a comparison keeps one entry per changed item, a million and more
// for large scans, so an entry is 72 bytes: presence bits instead of
// optionals, and no string of its own. Its path bytes, and a moved item's
// previous path right after them, lie in a block that the entries of one
// comparison share (PathBlocks); each entry keeps its block alive, so a
// copy stays valid after its comparison is gone and copying allocates
// nothing. An entry made alone (setPath) gets a block of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "model/FileKind.h"
#include "store/types/ChangeType.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class ChangeEntry {
  public:
    ChangeType change = ChangeType::unchanged;
    FileKind kind = FileKind::other;

  private:
    // Which of the optional values are set; declared here to sit in the
    // padding after the two fields above.
    uint8_t present_ = 0;

  public:
    ChangeDetail detail;

    // Absent for added items and target-only unknowns.
    std::optional<RowID> base() const { return has(kBase) ? std::optional(RowID(base_)) : none; }
    // Absent for removed items and base-only unknowns.
    std::optional<RowID> target() const {
        return has(kTarget) ? std::optional(RowID(target_)) : none;
    }
    std::optional<int64_t> baseSize() const { return value(kBaseSize, baseSize_); }
    std::optional<int64_t> targetSize() const { return value(kTargetSize, targetSize_); }
    void setBase(std::optional<RowID> row) { set(kBase, base_, row ? row->rawValue : 0, !!row); }
    void setTarget(std::optional<RowID> row) {
        set(kTarget, target_, row ? row->rawValue : 0, !!row);
    }
    void setBaseSize(std::optional<int64_t> size) {
        set(kBaseSize, baseSize_, size.value_or(0), !!size);
    }
    void setTargetSize(std::optional<int64_t> size) {
        set(kTargetSize, targetSize_, size.value_or(0), !!size);
    }

    // The path's bytes; for a moved item its path in the target.
    std::string_view path() const { return {bytes_.get(), pathSize_}; }
    // A moved item's path in the base.
    std::optional<std::string_view> previousPath() const {
        if (!has(kPrevious)) return std::nullopt;
        return std::string_view(bytes_.get() + pathSize_, previousSize_);
    }
    // Copy the bytes into a block of this entry's own (the other path is
    // kept).
    void setPath(std::string_view path);
    void setPreviousPath(std::optional<std::string_view> path);
    // Takes paths already in a shared block: `bytes` holds the path's
    // `pathSize` bytes, then, when `previousSize` is given, the previous
    // path's.
    void adoptPaths(std::shared_ptr<const char> bytes, uint32_t pathSize,
                    std::optional<uint32_t> previousSize);

    bool isFolder() const { return detail.contains(ChangeDetail::folder); }
    // The path's bytes before its last "/", or empty when it has none.
    std::string_view folder() const;
    // (targetSize or 0) − (baseSize or 0).
    int64_t sizeDelta() const { return targetSize_ - baseSize_; }

    // Equal over all nine values, paths compared under canonical equivalence.
    bool operator==(const ChangeEntry& o) const;
    uint64_t hash() const;

  private:
    enum : uint8_t { kBase = 1, kTarget = 2, kBaseSize = 4, kTargetSize = 8, kPrevious = 16 };
    static constexpr std::nullopt_t none = std::nullopt;
    bool has(uint8_t bit) const { return present_ & bit; }
    std::optional<int64_t> value(uint8_t bit, int64_t v) const {
        return has(bit) ? std::optional(v) : std::nullopt;
    }
    // An absent value is kept as 0, so that sums need no presence test.
    void set(uint8_t bit, int64_t& field, int64_t v, bool present) {
        field = present ? v : 0;
        present_ = present ? uint8_t(present_ | bit) : uint8_t(present_ & ~bit);
    }
    void ownPaths(std::string_view path, std::optional<std::string_view> previous);

    std::shared_ptr<const char> bytes_;  // null only while both paths are empty
    uint32_t pathSize_ = 0;
    uint32_t previousSize_ = 0;
    int64_t base_ = 0;
    int64_t target_ = 0;
    int64_t baseSize_ = 0;
    int64_t targetSize_ = 0;
};

// The text of `path` before its last "/", or empty when it has none.
std::string_view folderOfPath(std::string_view path);
// The text after the last "/", or the whole text when it has none.
std::string_view nameOfPath(std::string_view path);

}  // namespace kel
