/*
 * Implements the values that describe one listed item: issue flags turned into sentences, an
 * identity kept as JSON, and a sorted cell store. FileRecord has no separate name or size field;
 * name() and size() look into the cell store, which value() and setValue() read and change. Hashes
 * nest, the record feeding those of its cells and identity into its own.
 */
#include "model/FileRecord.h"

#include <algorithm>

#include "model/Hasher.h"

namespace kel {

std::string RecordIssues::explanation() const {
    std::string out;
    if (contains(mediaTimedOut()))
        out =
            "Its media details (such as duration and codecs) took too long to read and were "
            "skipped.";
    // Later sentences add a space only when something precedes them, so a rawValue of 5 (1 + 4)
    // gives the media sentence, one space and the unreadable one.
    if (contains(metadataTimedOut())) {
        if (!out.empty()) out += ' ';
        out += "Some of its details took too long to read and were skipped.";
    }
    if (contains(unreadable())) {
        if (!out.empty()) out += ' ';
        out += "Its size, dates and other details couldn\u2019t be read.";
    }
    return out;
}

uint64_t FileIdentity::hash() const {
    Hasher h;
    h.feed(fileID);
    h.feed(volumeUUID.has_value());
    if (volumeUUID) h.feed(std::string_view(*volumeUUID));
    h.feed(isLocalVolume);
    return h.value();
}

Json FileIdentity::toJson() const {
    Json out = Json::object();
    out["fileID"] = fileID;
    if (volumeUUID) out["volumeUUID"] = *volumeUUID;
    out["isLocalVolume"] = isLocalVolume;
    return out;
}

FileIdentity FileIdentity::fromJson(const Json& value) {
    FileIdentity identity;
    identity.fileID = json::asUInt64(json::require(value, "fileID"));
    identity.volumeUUID = json::optionalString(value, "volumeUUID");
    identity.isLocalVolume = json::requireBool(value, "isLocalVolume");
    return identity;
}

const CellValue* CellMap::find(ColumnID id) const {
    // The search yields the first entry not below id, which may be another column or the end, so
    // both are ruled out. The returned pointer leads into the vector and must not be kept across a
    // set or erase.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, ColumnID key) { return e.first < key; });
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

void CellMap::set(ColumnID id, CellValue value) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, ColumnID key) { return e.first < key; });
    if (it != entries_.end() && it->first == id) {
        it->second = std::move(value);
    } else {
        // Inserting at the lower bound keeps the entries sorted and each column unique, which the
        // binary searches and equality rely on.
        entries_.insert(it, Entry(id, std::move(value)));
    }
}

void CellMap::erase(ColumnID id) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, ColumnID key) { return e.first < key; });
    if (it != entries_.end() && it->first == id) entries_.erase(it);
}

uint64_t CellMap::hash() const {
    // Pair hashes are summed, so the result does not depend on order.
    uint64_t sum = 0;
    for (const auto& [column, cell] : entries_) {
        Hasher h;
        h.feed(static_cast<uint64_t>(column));
        h.feed(cell.hash());
        sum += h.value();
    }
    return sum;
}

std::optional<CellValue> FileRecord::value(ColumnID column) const {
    if (const CellValue* cell = values.find(column)) return *cell;
    return std::nullopt;
}

void FileRecord::setValue(ColumnID column, std::optional<CellValue> cell) {
    if (cell) {
        values.set(column, std::move(*cell));
    } else {
        values.erase(column);
    }
}

std::string FileRecord::name() const {
    // A cell that is missing or holds no text falls through to the path.
    if (const CellValue* cell = values.find(ColumnID::name))
        if (auto text = cell->stringValue()) return std::string(*text);
    return url.name();
}

std::optional<int64_t> FileRecord::size() const {
    if (const CellValue* cell = values.find(ColumnID::size)) return cell->intValue();
    return std::nullopt;
}

uint64_t FileRecord::hash() const {
    Hasher h;
    h.feed(id);
    // Bytes are fed because path equality compares bytes; different ill-formed names can share one
    // display text.
    h.feed(std::string_view(url.bytes()));
    h.feed(static_cast<uint64_t>(kind));
    h.feed(isDirectory);
    h.feed(isPackage);
    h.feed(std::string_view(scanRoot.bytes()));
    h.feed(values.hash());
    h.feed(issues.rawValue);
    h.feed(identity.has_value());
    if (identity) h.feed(identity->hash());
    return h.value();
}

}  // namespace kel
