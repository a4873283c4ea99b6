/*
 * Sorts a view's rows into titled groups and translates between rows of the resulting table and
 * positions in the grouped id list. build() reads the ordered ids and passes group() an unsorted
 * record stream; group() gets each record's identity from keyOf(), has keyFor() describe each new
 * one, then lays the ids out group by group. Order within a group comes from the ids, order among
 * groups from the keys. The lookups rely on groups standing in ascending order of start and on
 * headerRows matching them, so neither list may be changed alone.
 */
#include "app/layouts/GroupIndex.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/values/KindMix.h"
#include "model/Text.h"
#include "model/TrailingSlashes.h"
#include "store/FileStore.h"

namespace kel {

namespace {

// Mixes in the same three fields that KeyID's equality compares, so equal ids hash alike. The last
// step flips the lowest bit for a missing key, which keeps it apart from an ordinary id with
// number 0 and empty text.
struct GroupKeyIDHash {
    size_t operator()(const GroupIndex::KeyID& id) const {
        size_t h = std::hash<std::string>()(id.text);
        h ^= std::hash<int64_t>()(id.number) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h ^ size_t(id.missing);
    }
};

// The kinds in the order of their groups.
constexpr std::array<FileKind, kFileKindCount> kGroupKindOrder{
    FileKind::image, FileKind::video,       FileKind::audio,  FileKind::text,
    FileKind::pdf,   FileKind::application, FileKind::folder, FileKind::other};

// Position in the order above: image gives 0, audio 2. A kind not listed there gets the last rank.
int groupKindRank(FileKind kind) {
    for (size_t i = 0; i < kGroupKindOrder.size(); ++i)
        if (kGroupKindOrder[i] == kind) return int(i);
    return int(kGroupKindOrder.size()) - 1;
}

// An extension's title: full upper case by the root locale's rules, the
// counterpart of the lower case its key is made with.
std::string groupTitleUppercased(std::string_view text) {
    // Extensions come from file names, which need not be valid UTF-8, so the bytes are made valid
    // before ICU converts them.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(lossyUtf8(text));
    // The root locale keeps titles the same for every user; under Turkish rules "gif" would get a
    // dotted capital I.
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The path a record is grouped by: its `path` text, else its URL's path.
std::string groupPathOf(const FileRecord& record) {
    if (auto cell = record.value(ColumnID::path))
        if (auto text = cell->stringValue()) return std::string(*text);
    return record.path();
}

}  // namespace

// The groups must arrive in table order with their starts filled in. Each header pushes everything
// after it down by one row, so groups of 3 and 2 rows, starting at 0 and 3, get headers at rows 0
// and 4 in a table of 7 rows.
GroupIndex::GroupIndex(GroupBy by_, std::vector<Group> groups_, std::vector<RowID> ids_)
    : by(by_), groups(std::move(groups_)), ids(std::move(ids_)) {
    headerRows.reserve(groups.size());
    for (size_t k = 0; k < groups.size(); ++k) headerRows.push_back(groups[k].start + int64_t(k));
}

// Finds the first header beyond the row and steps back one. With headers at 0 and 4, row 3 gives
// group 0 and row 4 gives group 1. The row is not checked against the table's end; entry() does
// that before calling.
int64_t GroupIndex::groupIndex(int64_t row) const {
    if (headerRows.size() < 2) return 0;
    auto it = std::upper_bound(headerRows.begin(), headerRows.end(), row);
    if (it == headerRows.begin()) return 0;
    return int64_t(it - headerRows.begin()) - 1;
}

std::optional<GroupIndex::Entry> GroupIndex::entry(int64_t row) const {
    if (row < 0 || row >= rowCount() || groups.empty()) return std::nullopt;
    const int64_t g = groupIndex(row);
    if (headerRows[size_t(g)] == row) return Entry::header(g);
    // Takes off the headers above the row, g earlier ones and the group's own: with headers at 0
    // and 4, row 5 is position 5 - 1 - 1 = 3.
    return Entry::item(row - g - 1);
}

// Unlike entry(), answers for every row. In an index of 5 ids and 2 groups, row -1 gives 0 and row
// 7, just past the end, gives 5, so the result may equal ids.size() and must be checked before it
// is used as an index.
int64_t GroupIndex::position(int64_t row) const {
    const std::optional<Entry> e = entry(row);
    if (!e) return std::clamp<int64_t>(row, 0, int64_t(ids.size()));
    if (e->kind == Entry::Kind::header) return groups[size_t(e->value)].start;
    return e->value;
}

// The inverse of position() for item rows: with starts 0 and 3, position 3 lies in group 1 and is
// shown at row 3 + 1 + 1 = 5. Positions are not range checked; ids.size() leads to the row just
// past the table.
int64_t GroupIndex::row(int64_t position) const {
    if (groups.empty()) return position;
    auto it = std::upper_bound(groups.begin(), groups.end(), position,
                               [](int64_t p, const Group& group) { return p < group.start; });
    const int64_t g = it == groups.begin() ? 0 : int64_t(it - groups.begin()) - 1;
    return position + g + 1;
}

std::optional<RowID> GroupIndex::rowID(int64_t row) const {
    const std::optional<Entry> e = entry(row);
    // The constructor takes groups and ids as given, so the position is checked against ids as
    // well.
    if (!e || e->kind != Entry::Kind::item || e->value >= int64_t(ids.size())) return std::nullopt;
    return ids[size_t(e->value)];
}

// Size is in every list because group() adds up bytes for every grouping. A kind needs no column
// of its own, as keyOf() takes it from the record directly. A column newly read by keyOf() has to
// be added here too, or the stream will not ask for it.
std::vector<ColumnID> GroupIndex::columnsFor(GroupBy by) {
    switch (by) {
        case GroupBy::folder:
        case GroupBy::fileExtension:
            return {ColumnID::size, ColumnID::path};
        case GroupBy::kind:
            return {ColumnID::size};
        case GroupBy::yearModified:
            return {ColumnID::size, ColumnID::date};
        case GroupBy::yearCreated:
            return {ColumnID::size, ColumnID::dateCreated};
        case GroupBy::duplicateSet:
            return {ColumnID::size, ColumnID::duplicateGroup};
    }
    return {ColumnID::size};
}

std::string GroupIndex::folderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // Cutting at the slash would leave an empty text for "/a", the same answer as for a path
    // without any slash.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string GroupIndex::extensionOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // ".profile" has no extension, "a.tar.gz" has "gz". A name ending in a dot, such as "a.", also
    // yields the empty text and so joins the files without an extension.
    if (dot == std::string_view::npos || dot == 0) return {};
    return lowercased(name.substr(dot + 1));
}

// Beneath a scan root of "/data/photos/", the folder "/data/photos/2020/may" becomes "photos ▸
// 2020 ▸ may". A folder outside the root keeps its full path, since a shortened title would hide
// where it lies.
std::string GroupIndex::folderTitle(std::string_view folder, std::string_view scanRoot) {
    const std::string_view root = withoutTrailingSlashes(scanRoot);
    std::string rootName;
    if (root == "/") {
        rootName = "/";
    } else {
        const size_t slash = root.rfind('/');
        rootName = std::string(slash == std::string_view::npos ? root : root.substr(slash + 1));
    }
    if (folder == root) return rootName;
    // The closing slash makes the match end at a folder boundary; without it "/data/photos2" would
    // count as beneath "/data/photos". The root "/" already ends in one and must not get a second.
    const std::string prefix = root == "/" ? std::string("/") : std::string(root) + "/";
    if (root.empty() || folder.substr(0, prefix.size()) != prefix) return std::string(folder);
    std::string title = rootName;
    std::string_view rest = folder.substr(prefix.size());
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // Doubled slashes in the path give empty parts, which add no separator to the title.
        if (!part.empty()) {
            title += " \u25B8 ";
            title += part;
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return title;
}

// The table holds the starts of 1900 to 2201. year() uses the last one only as an upper bound, so
// the years it can answer from the table end with 2200.
std::vector<double> GroupIndex::yearStarts(const Calendar& calendar) {
    std::vector<double> starts;
    starts.reserve(size_t(kYearCount));
    for (int64_t i = 0; i < kYearCount; ++i) {
        const std::optional<TimePoint> start = calendar.date(kFirstYear + i, 1, 1);
        starts.push_back(start ? start->unixSeconds() : 0);
    }
    return starts;
}

int64_t GroupIndex::year(TimePoint date, const std::vector<double>& starts,
                         const Calendar& calendar) {
    const double seconds = date.unixSeconds();
    // Dates outside the table, and a seconds value that is not a number, fail this test and go to
    // the calendar instead.
    if (starts.size() >= 2 && seconds >= starts.front() && seconds < starts.back()) {
        // For a date in the middle of 1901 the search stops at index 2, the start of 1902, and
        // 1900 + 2 - 1 gives 1901. A date exactly on a year's start belongs to that year, because
        // upper_bound passes equal values.
        auto it = std::upper_bound(starts.begin(), starts.end(), seconds);
        return kFirstYear + int64_t(it - starts.begin()) - 1;
    }
    const std::optional<DateComponents> parts = calendar.components(date);
    return parts ? parts->year : 0;
}

// Two records share a group exactly when this returns equal ids, so nothing that differs between
// members of a group may go in. Records without an extension are identified by the empty text, not
// by the missing flag; records without a date or a duplicate number share the missing key.
GroupIndex::KeyID GroupIndex::keyOf(const FileRecord& record, GroupBy by,
                                    const std::vector<double>& starts, const Calendar& calendar) {
    switch (by) {
        case GroupBy::folder:
            return KeyID{0, folderOf(groupPathOf(record)), false};
        case GroupBy::kind:
            return KeyID{rawValue(record.kind), {}, false};
        case GroupBy::yearModified:
        case GroupBy::yearCreated: {
            const ColumnID column =
                by == GroupBy::yearModified ? ColumnID::date : ColumnID::dateCreated;
            if (auto cell = record.value(column))
                if (auto date = cell->dateValue()) return KeyID{year(*date, starts, calendar), {}};
            return KeyID::missingKey();
        }
        case GroupBy::fileExtension:
            return KeyID{0, extensionOf(groupPathOf(record)), false};
        case GroupBy::duplicateSet:
            if (auto cell = record.value(ColumnID::duplicateGroup))
                if (cell->isNumber())
                    if (auto number = cell->intValue()) return KeyID{*number, {}, false};
            return KeyID::missingKey();
    }
    return {};
}

// Runs once per group, on the first record streamed with that id. Only a folder's title looks at
// the record: if one folder is reached under two scan roots, the root of the first record seen
// shapes the title.
GroupIndex::Key GroupIndex::keyFor(const KeyID& id, GroupBy by, const FileRecord& record) {
    Key key;
    key.id = id;
    switch (by) {
        case GroupBy::folder:
            key.title = folderTitle(id.text, record.scanRoot.text());
            key.sortText = id.text;
            break;
        case GroupBy::kind: {
            const FileKind kind = fileKindFromRawValue(id.number).value_or(FileKind::other);
            key.title = std::string(kindDisplayName(kind));
            key.rank = groupKindRank(kind);
            break;
        }
        case GroupBy::yearModified:
        case GroupBy::yearCreated:
            if (id.missing) {
                key.title = "No date";
                key.rank = 1;
            } else {
                key.title = std::to_string(id.number);
                // Negated so that the ascending sort puts the newest year first: -2024 comes
                // before -2023.
                key.sortNumber = -id.number;
            }
            break;
        case GroupBy::fileExtension:
            if (id.text.empty()) {
                key.title = "No extension";
                // Rank 1 moves this group behind all those of rank 0, whatever their text; with
                // rank 0 its empty sort text would compete with the real extensions.
                key.rank = 1;
            } else {
                key.title = groupTitleUppercased(id.text);
                key.sortText = id.text;
            }
            break;
        case GroupBy::duplicateSet:
            if (id.missing) {
                key.title = "Not duplicated";
                key.rank = 1;
            } else {
                key.title = "Duplicate set " + std::to_string(id.number);
                key.sortNumber = id.number;
                key.duplicateSet = id.number;
            }
            break;
    }
    return key;
}

// Later criteria count only while the earlier ones tie. Two different texts can still have equal
// name sort keys, in which case the title decides. group() repeats these steps in its own sort, so
// a change to the order belongs in both places.
bool GroupIndex::keyOrder(const Key& a, const Key& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.sortNumber != b.sortNumber) return a.sortNumber < b.sortNumber;
    if (a.sortText != b.sortText) {
        const NameSortKey::Bytes ka = NameSortKey::v2Key(a.sortText);
        const NameSortKey::Bytes kb = NameSortKey::v2Key(b.sortText);
        if (ka != kb) return ka < kb;
    }
    return a.title < b.title;
}

GroupIndex GroupIndex::build(FileStore& store, const ViewSpec& view, GroupBy by,
                             const Calendar& calendar, const CancellationToken& cancel) {
    // 1. The rows in the view's order, folders never first and never shown.
    ViewSpec ordered = view;
    // Set before both reads, so that the id list and the record stream leave out folder rows
    // alike.
    ordered.foldersFirst = false;
    ordered.includeFolderRows = false;
    std::vector<RowID> viewIDs = store.views().viewIDs(ordered, cancel);
    ViewSpec streamed = ordered;
    // The order is already fixed by viewIDs and group() looks records up by number, so sorting the
    // stream would be wasted work.
    streamed.sort.clear();
    return group(viewIDs, by, calendar, cancel, [&](const Views::RecordBody& body) {
        store.views().forEachRecord(streamed, columnsFor(by), body);
    });
}

GroupIndex GroupIndex::group(const std::vector<RowID>& viewIDs, GroupBy by,
                             const Calendar& calendar, const CancellationToken& cancel,
                             const RecordStream& stream) {
    // 2. The row-to-key map: key numbers by record number, dense.
    constexpr uint32_t kNoKey = std::numeric_limits<uint32_t>::max();
    // The map is a plain array indexed by record number: ids with records 3 and 9 make ten slots,
    // and those without a streamed record stay kNoKey. Its size follows the highest number, not
    // the count of rows.
    uint32_t highest = 0;
    for (RowID id : viewIDs) highest = std::max(highest, id.record());
    std::vector<uint32_t> keyOfRecord(viewIDs.empty() ? 0 : size_t(highest) + 1, kNoKey);
    std::unordered_map<KeyID, uint32_t, GroupKeyIDHash> keyNumbers;
    std::vector<Key> keys;
    std::vector<int64_t> bytes;

    // 3. Years from a table, not a calendar computation per record.
    std::vector<double> starts;
    if (by == GroupBy::yearModified || by == GroupBy::yearCreated) starts = yearStarts(calendar);

    // 4. One pass over the records, unsorted, with the grouping's columns.
    int64_t seen = 0;
    bool stopped = false;
    stream([&](FileRecord&& record) {
        if (++seen % kCancelCheckInterval == 0 && cancel.isCancelled()) {
            stopped = true;
            // Returning false ends the stream; the flag carries the reason out, since the
            // exception is thrown only after the stream has returned.
            return false;
        }
        KeyID id = keyOf(record, by, starts, calendar);
        auto found = keyNumbers.find(id);
        uint32_t number = 0;
        if (found == keyNumbers.end()) {
            // The number is the key's index in keys, and bytes grows in step, so one number
            // addresses both and later the buckets too.
            number = uint32_t(keys.size());
            keys.push_back(keyFor(id, by, record));
            bytes.push_back(0);
            keyNumbers.emplace(std::move(id), number);
        } else {
            number = found->second;
        }
        const uint64_t recordNumber = uint64_t(record.id);
        if (recordNumber < keyOfRecord.size()) keyOfRecord[size_t(recordNumber)] = number;
        // Records without a size add nothing to the total but still belong to their group.
        if (std::optional<int64_t> size = record.size()) bytes[number] += *size;
        return true;
    });

    // 5. Cancelled during or right after the stream.
    if (stopped || cancel.isCancelled()) throw CancellationError();

    // 6. Buckets in the view's order; rows not streamed are left out.
    std::vector<std::vector<RowID>> buckets(keys.size());
    // Walking viewIDs rather than the stream is what gives each bucket the view's sort order. A
    // row removed between the two reads has no key and is passed over.
    for (RowID id : viewIDs) {
        const uint32_t record = id.record();
        if (record >= keyOfRecord.size() || keyOfRecord[record] == kNoKey) continue;
        buckets[keyOfRecord[record]].push_back(id);
    }
    keyOfRecord = {};

    // 7. The groups' order.
    std::vector<uint32_t> order(keys.size());
    // Sorts key numbers instead of the keys themselves, as bytes, buckets and textKeys are all
    // addressed by the original numbers.
    std::iota(order.begin(), order.end(), 0);
    // Made once per key here, because building them inside the comparison would repeat the work
    // for every pair compared.
    std::vector<NameSortKey::Bytes> textKeys(keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        if (!keys[k].sortText.empty()) textKeys[k] = NameSortKey::v2Key(keys[k].sortText);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        if (x.rank != y.rank) return x.rank < y.rank;
        if (x.sortNumber != y.sortNumber) return x.sortNumber < y.sortNumber;
        if (x.sortText != y.sortText && textKeys[a] != textKeys[b])
            return textKeys[a] < textKeys[b];
        return x.title < y.title;
    });

    // 8. Groups and their rows, empty buckets skipped.
    std::vector<Group> groups;
    std::vector<RowID> ids;
    ids.reserve(viewIDs.size());
    for (uint32_t k : order) {
        std::vector<RowID>& bucket = buckets[k];
        // A key can be left without rows when its records were streamed but are not among viewIDs;
        // it would otherwise show as a header with nothing beneath it.
        if (bucket.empty()) continue;
        // The start is taken from ids before this bucket is appended: buckets of 3 and 2 rows get
        // starts 0 and 3. Appending first would shift every header and lookup.
        groups.push_back(Group{keys[k].title, int64_t(bucket.size()), bytes[k], int64_t(ids.size()),
                               keys[k].duplicateSet});
        ids.insert(ids.end(), bucket.begin(), bucket.end());
        bucket = {};
    }
    return GroupIndex(by, std::move(groups), std::move(ids));
}

}  // namespace kel
