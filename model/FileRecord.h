// One listed item and the small values that describe it: skipped-detail
// flags, the identity that recognises it across scans, and its cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/CellValue.h"
#include "model/Column.h"
#include "model/FileKind.h"
#include "model/FilePath.h"

namespace kel {

struct RecordIssues {
    int64_t rawValue = 0;

    static constexpr int64_t kMediaTimedOut = 1;
    static constexpr int64_t kMetadataTimedOut = 2;
    // The item was listed but could not be examined (its folder can't be
    // searched, or the system refused): its size and dates are unknown.
    static constexpr int64_t kUnreadable = 4;
    static constexpr RecordIssues mediaTimedOut() { return {kMediaTimedOut}; }
    static constexpr RecordIssues metadataTimedOut() { return {kMetadataTimedOut}; }
    static constexpr RecordIssues unreadable() { return {kUnreadable}; }

    constexpr bool empty() const { return rawValue == 0; }
    constexpr bool contains(RecordIssues o) const { return (rawValue & o.rawValue) == o.rawValue; }
    constexpr void insert(RecordIssues o) { rawValue |= o.rawValue; }
    constexpr void remove(RecordIssues o) { rawValue &= ~o.rawValue; }
    constexpr RecordIssues unioned(RecordIssues o) const { return {rawValue | o.rawValue}; }
    constexpr RecordIssues subtracting(RecordIssues o) const { return {rawValue & ~o.rawValue}; }
    constexpr bool operator==(const RecordIssues&) const = default;

    // The sentences the application shows, joined by one space.
    std::string explanation() const;
};

struct FileIdentity {
    uint64_t fileID = 0;
    std::optional<std::string> volumeUUID;
    bool isLocalVolume = false;

    bool hasLocalVolumeUUID() const { return volumeUUID.has_value() && isLocalVolume; }
    bool operator==(const FileIdentity&) const = default;
    uint64_t hash() const;

    Json toJson() const;
    static FileIdentity fromJson(const Json& value);
};

// The cells of one record, kept sorted by column so that equality, hashing
// and iteration do not depend on the order cells were set in.
class CellMap {
  public:
    using Entry = std::pair<ColumnID, CellValue>;

    const CellValue* find(ColumnID id) const;
    bool contains(ColumnID id) const { return find(id) != nullptr; }
    void set(ColumnID id, CellValue value);
    void erase(ColumnID id);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const CellMap& o) const { return entries_ == o.entries_; }
    uint64_t hash() const;

  private:
    std::vector<Entry> entries_;
};

struct FileRecord {
    int64_t id = 0;
    FilePath url;
    FileKind kind = FileKind::other;
    bool isDirectory = false;
    bool isPackage = false;
    FilePath scanRoot;
    CellMap values;
    RecordIssues issues;
    std::optional<FileIdentity> identity;

    // The cell of `column`, or nothing.
    std::optional<CellValue> value(ColumnID column) const;
    // Stores, replaces or (with nothing) removes the cell of `column`.
    void setValue(ColumnID column, std::optional<CellValue> cell);

    // The `name` text cell, else the last component of `url`.
    std::string name() const;
    // intValue of the `size` cell.
    std::optional<int64_t> size() const;
    // The path of `url` as text (not percent-encoded).
    std::string path() const { return url.text(); }

    // The cell queries and sorting see (defined with query evaluation): the
    // stored cell, else for `name` the last component of `url` and for
    // `path` its path, as text; nothing for other columns.
    std::optional<CellValue> queryCell(ColumnID column) const;
    // The extension of `url` after its last dot, lower-cased ("" for none).
    std::string lowercasedExtension() const;

    bool operator==(const FileRecord&) const = default;
    uint64_t hash() const;
};

}  // namespace kel
