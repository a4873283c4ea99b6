/*
 * Gathers the statistics in one pass over the records and assembles the result at the end. Adding
 * a record finds its scan root, updates the totals and class tables, and walks a tree of folder
 * nodes from the root down to the file's folder. Files with several names are recognised by their
 * identity: each name is counted, but the bytes go into the totals once and into a folder only
 * when no earlier name lies below it. Building then names, sorts and cuts the tables without
 * changing them, so more records may be added afterwards.
 */
#include "analysis/stats/FolderStatsBuilder.h"

#include <algorithm>
#include <cstring>

#include "analysis/stats/TextOrder.h"
#include "metadata/LinkKind.h"
#include "model/FileKindNames.h"
#include "model/Hasher.h"
#include "model/Text.h"
#include "model/TrailingSlashes.h"

namespace kel {
namespace {

// The parent of a root's node. It is no index into nodes_, so a climb towards the root has to stop
// here.
constexpr uint32_t kNoParent = UINT32_MAX;
// Must equal the last of ageBucketKeys, because add finds the age class by comparing the text.
constexpr std::string_view kUnknown = "unknown";
constexpr std::string_view kTopLevel = "(top level)";
constexpr std::string_view kOutsideRoots = "(outside roots)";
constexpr std::string_view kNoExtension = "(none)";
constexpr std::string_view kOtherExtensions = "(other)";
constexpr std::string_view kFilesHere = "(files here)";

// The path as text: the bytes themselves when they are plain ASCII (the
// common case, spared the UTF-8 repair), else the lossy UTF-8 text.
std::string pathText(const FilePath& path) {
    return isAscii(path.bytes()) ? path.bytes() : path.text();
}

// True when standardising would change the path: an empty, "." or ".."
// component, or a trailing slash.
bool needsStandardizing(const std::string& bytes) {
    // The loop below can't see a trailing slash: in "a/" it reads "a" and then stands at the end.
    // A lone "/" is already in its standard form.
    if (bytes.size() > 1 && bytes.back() == '/') return true;
    for (size_t start = 0; start < bytes.size();) {
        size_t slash = bytes.find('/', start);
        if (slash == std::string::npos) slash = bytes.size();
        std::string_view part(bytes.data() + start, slash - start);
        // The empty piece at position 0 comes from the leading slash of an absolute path and is
        // allowed. In "/a//b" the piece at position 3 is empty too, and there the path needs
        // standardising.
        if ((part.empty() && start > 0) || part == "." || part == "..") return true;
        start = slash + 1;
    }
    return false;
}

// The path of a URL as the statistics name it: standardised, without
// trailing slashes ("/" stays "/").
std::string normalizedPath(const FilePath& url) {
    if (url.empty()) return {};
    return needsStandardizing(url.bytes()) ? pathText(url.standardized()) : pathText(url);
}

std::optional<TimePoint> dateCell(const FileRecord& r, ColumnID column) {
    const CellValue* cell = r.values.find(column);
    return cell ? cell->dateValue() : std::nullopt;
}

// The text cell trimmed of white space (not line breaks); "" when absent
// or not text.
std::string_view trimmedText(const FileRecord& r, ColumnID column) {
    const CellValue* cell = r.values.find(column);
    if (!cell) return {};
    std::optional<std::string_view> text = cell->stringValue();
    return text ? trimmedWhiteSpace(*text) : std::string_view();
}

std::string lowercaseText(std::string_view text) {
    // Text that is not ASCII is repaired to valid UTF-8 before its case is changed.
    return isAscii(text) ? asciiLowercased(text) : lowercased(lossyUtf8(text));
}

// Larger bytes first; equal bytes by key in text order.
bool sizeOrder(const FolderStats::Bucket& a, const FolderStats::Bucket& b) {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return textPrecedes(a.key, b.key);
}

bool folderSizeOrder(const FolderStats::FolderEntry& a, const FolderStats::FolderEntry& b) {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return textPrecedes(a.path, b.path);
}

// More files first; equal counts by key in text order.
bool countOrder(const FolderStats::Bucket& a, const FolderStats::Bucket& b) {
    if (a.count != b.count) return a.count > b.count;
    return textPrecedes(a.key, b.key);
}

// Ascending by key, "unknown" after every other key.
bool yearOrder(const FolderStats::Bucket& a, const FolderStats::Bucket& b) {
    bool aUnknown = a.key == kUnknown, bUnknown = b.key == kUnknown;
    // When just one of the two is "unknown", a goes first exactly if b is that one.
    if (aUnknown != bUnknown) return bUnknown;
    return textPrecedes(a.key, b.key);
}

template <class Table>
std::vector<FolderStats::Bucket> bucketsOf(const Table& table) {
    // The buckets come out in the table's own order, so callers sort them.
    std::vector<FolderStats::Bucket> buckets;
    buckets.reserve(table.size());
    for (const auto& [key, total] : table)
        buckets.push_back(FolderStats::Bucket{std::string(key), total.count, total.bytes});
    return buckets;
}

template <class Order>
std::vector<FolderStats::Bucket> sortedAndCut(std::vector<FolderStats::Bucket> buckets, Order order,
                                              int64_t limit) {
    // Only the first `keep` buckets are put in order before the rest are dropped. A limit above
    // the number of buckets keeps them all, and a negative one keeps none.
    size_t keep = std::min(buckets.size(), size_t(std::max<int64_t>(limit, 0)));
    std::partial_sort(buckets.begin(), buckets.begin() + long(keep), buckets.end(), order);
    buckets.resize(keep);
    return buckets;
}

}  // namespace

bool FolderStats::Builder::LargestFirst::operator()(const FileEntry& a, const FileEntry& b) const {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    if (a.path != b.path) return textPrecedes(a.path, b.path);
    // Two records may share size and path, for instance when an item was listed twice; the
    // identifier then settles their order.
    return a.id < b.id;
}

FolderStats::Builder::Builder(Options options)
    : options_(std::move(options)), largest_(std::max<int64_t>(options_.topN, 0), LargestFirst{}) {
    struct Step {
        CalendarUnit unit;
        int64_t amount;
    };
    // From the latest cutoff to the earliest, in step with the first six of ageBucketKeys; ageKey
    // relies on that order.
    constexpr std::array<Step, 6> steps = {
        Step{CalendarUnit::month, -1}, Step{CalendarUnit::month, -6}, Step{CalendarUnit::year, -1},
        Step{CalendarUnit::year, -2},  Step{CalendarUnit::year, -3},  Step{CalendarUnit::year, -5}};
    // With now at 15 June 2024 the cutoffs are 15 May 2024, 15 December 2023, 15 June 2023, 2022,
    // 2021 and 2019. When the calendar can't give a date, now itself becomes the cutoff, so an
    // earlier date passes on to the next class.
    for (size_t i = 0; i < steps.size(); ++i)
        ageCutoffs_[i] = options_.calendar.adding(steps[i].unit, steps[i].amount, options_.now)
                             .value_or(options_.now);
}

// Names the year of a date while asking the calendar as seldom as possible: first the interval
// used last is tried, then a binary search over the known years, then the calendar. cacheEntry
// picks the cache, 0 for modification and 1 for creation dates, so the two kinds of date don't
// displace each other's last interval.
std::string FolderStats::Builder::yearKey(std::optional<TimePoint> date, int cacheEntry) {
    if (!date) return std::string(kUnknown);
    YearCache& cache = yearCache_[size_t(cacheEntry)];
    // The end is exclusive: the first instant of a year belongs to that year alone.
    auto contains = [&](const YearCache::Interval& i) { return i.start <= *date && *date < i.end; };
    // The size test covers the cache while it is still empty.
    if (cache.last < cache.intervals.size() && contains(cache.intervals[cache.last]))
        return cache.intervals[cache.last].key;
    // The last interval starting at or before the date.
    auto after =
        std::upper_bound(cache.intervals.begin(), cache.intervals.end(), *date,
                         [](TimePoint d, const YearCache::Interval& i) { return d < i.start; });
    // With 2019 and 2023 known, a date in 2021 finds 2023 as `after`. The interval before it,
    // 2019, does not contain the date, so the year has to be worked out.
    if (after != cache.intervals.begin() && contains(*std::prev(after))) {
        cache.last = size_t(std::prev(after) - cache.intervals.begin());
        return cache.intervals[cache.last].key;
    }
    std::optional<DateComponents> parts = options_.calendar.components(*date);
    if (!parts) return std::string(kUnknown);
    std::string key = std::to_string(parts->year);
    std::optional<TimePoint> start = options_.calendar.startOf(CalendarUnit::year, *date);
    std::optional<TimePoint> end =
        start ? options_.calendar.adding(CalendarUnit::year, 1, *start) : std::nullopt;
    // Only an interval that really contains the date is remembered. Otherwise the key is still
    // returned, and the next such date asks the calendar again.
    if (start && end && *start <= *date && *date < *end) {
        // Inserting at `after` keeps the intervals ascending by start, which the binary search
        // needs. The vector has not changed since the search, so the iterator is still valid.
        auto at = cache.intervals.insert(after, YearCache::Interval{*start, *end, key});
        cache.last = size_t(at - cache.intervals.begin());
    }
    return key;
}

std::string_view FolderStats::Builder::ageKey(std::optional<TimePoint> date) const {
    if (!date) return kUnknown;
    // The first cutoff that is not later than the date wins. With now at 15 June 2024, 1 March
    // 2024 lies before 15 May 2024 but after 15 December 2023 and gets "1-6m". A date in the
    // future gets "0-1m".
    for (size_t i = 0; i < ageCutoffs_.size(); ++i)
        if (*date >= ageCutoffs_[i]) return ageBucketKeys[i];
    return ageBucketKeys[6];
}

// Joins make and model without saying the maker twice. With the make "ACME Corp", the model "Acme
// X1" stays as it is, since it starts with the make's first word in any case, while "X1" becomes
// "ACME Corp X1". Without a model the make stands alone, and with neither there is no name.
std::optional<std::string> FolderStats::Builder::cameraName(std::string_view make,
                                                            std::string_view model) {
    if (model.empty()) {
        if (make.empty()) return std::nullopt;
        return std::string(make);
    }
    size_t start = make.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::string(model);
    size_t stop = make.find(' ', start);
    std::string_view firstWord =
        make.substr(start, stop == std::string_view::npos ? stop : stop - start);
    std::string lowerModel = lowercaseText(model);
    std::string lowerWord = lowercaseText(firstWord);
    if (lowerModel.compare(0, lowerWord.size(), lowerWord) == 0) return std::string(model);
    return std::string(make) + " " + std::string(model);
}

// Finds the root of a record, or creates it together with its tree node. Records from one root
// tend to follow each other, so the last root is tried first, then the raw spelling, then the
// normalised path. Thus "/data" and "/data/" end up as one root, and a spelling is normalised only
// once.
FolderStats::Builder::Root& FolderStats::Builder::rootOf(const FileRecord& record) {
    const std::string& bytes = record.scanRoot.bytes();
    if (lastRootBytes_ && *lastRootBytes_ == bytes) return roots_[lastRoot_];
    auto known = rootPathOf_.find(bytes);
    size_t index;
    if (known != rootPathOf_.end()) {
        index = known->second;
    } else {
        std::string path = normalizedPath(record.scanRoot);
        auto same = rootByPath_.find(path);
        if (same != rootByPath_.end()) {
            index = same->second;
        } else {
            index = roots_.size();
            Root root;
            // The slash at the end keeps "/database/x" out of the root "/data". "/" has its slash
            // already.
            root.prefix = path == "/" ? "/" : path + "/";
            // The index has to be taken before the node is appended.
            root.node = uint32_t(nodes_.size());
            nodes_.push_back(FolderNode{kNoParent, path});
            root.path = path;
            roots_.push_back(std::move(root));
            rootByPath_.emplace(path, index);
        }
        rootPathOf_.emplace(bytes, index);
    }
    lastRootBytes_ = bytes;
    lastRoot_ = index;
    return roots_[index];
}

uint32_t FolderStats::Builder::childNode(uint32_t parent, std::string_view name) {
    // The key is the parent's index as raw bytes, then the name. The index has a fixed width, so
    // no two pairs of parent and name give the same key. The buffer is a member so that its memory
    // is reused from call to call.
    childKey_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
    childKey_.append(name);
    auto found = children_.find(childKey_);
    if (found != children_.end()) return found->second;
    // A child is appended after its parent and so has the higher index. build relies on this to
    // make all paths in one pass.
    uint32_t node = uint32_t(nodes_.size());
    nodes_.push_back(FolderNode{parent, std::string(name)});
    children_.emplace(childKey_, node);
    return node;
}

// Tells whether an earlier name of the file lies in this folder or anywhere below it, by climbing
// from each earlier place towards its root. A place outside the roots has no node and is passed
// over.
bool FolderStats::Builder::holdsAny(uint32_t node, const Places& earlier) const {
    for (uint32_t place : earlier) {
        for (uint32_t at = place; at != kOutside && at != kNoParent; at = nodes_[at].parent)
            if (at == node) return true;
    }
    return false;
}

// Counts one name of a file in its top-folder class and in the folders above it. Returns the node
// of the folder that directly holds the file, the root's node for a file at top level, or
// kOutside. `earlier` holds the places of names met before and is null for the first one.
uint32_t FolderStats::Builder::countTopAndFolders(const std::string& full, Root& root,
                                                  int64_t bytes, const Places* earlier) {
    if (full.size() <= root.prefix.size() ||
        full.compare(0, root.prefix.size(), root.prefix) != 0) {
        outsideRoots_.count += 1;
        if (!earlier) outsideRoots_.bytes += bytes;
        return kOutside;
    }
    std::string_view rest = std::string_view(full).substr(root.prefix.size());
    // Pieces between slashes; the last one is the file's own name.
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= rest.size();) {
        size_t slash = rest.find('/', start);
        if (slash == std::string_view::npos) slash = rest.size();
        if (slash > start) pieces.push_back(rest.substr(start, slash - start));
        start = slash + 1;
    }
    // A single piece is just the file's name, so the file lies directly in the root and no folder
    // below the root is counted.
    if (pieces.size() < 2) {
        ClassTotal& top = root.top[std::string(kTopLevel)];
        top.count += 1;
        // Only a name directly in the root shares this class.
        if (!earlier || std::find(earlier->begin(), earlier->end(), root.node) == earlier->end())
            top.bytes += bytes;
        return root.node;
    }
    uint32_t node = root.node;
    // Starts as true so that the first folder is tested. Once a folder holds no earlier name, its
    // subfolders can't hold one either, so the test is not repeated further down.
    bool counted = true;  // whether the file's bytes are counted in `node` already
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        node = childNode(node, pieces[i]);
        // Suppose a 10-byte file was met as "a/b/f" and comes again as "a/c/g". Folder "a" holds
        // the earlier name and gains only a count; "c" doesn't and gains the 10 bytes as well.
        if (counted) counted = earlier && holdsAny(node, *earlier);
        nodes_[node].count += 1;
        if (!counted) nodes_[node].bytes += bytes;
        if (i == 0) {
            ClassTotal& top = root.top[std::string(pieces.front())];
            top.count += 1;
            if (!counted) top.bytes += bytes;
        }
    }
    return node;
}

void FolderStats::Builder::add(const FileRecord& record) {
    // Done before the folder test, so that a root that yields nothing but folders still appears
    // among the roots.
    Root& root = rootOf(record);
    if (record.isDirectory && !record.isPackage) {
        totals_.folders += 1;
        return;
    }
    totals_.files += 1;
    if (const CellValue* kind = record.values.find(ColumnID::kind))
        if (std::optional<std::string_view> text = kind->stringValue();
            text && isSymbolicLinkKind(*text))
            totals_.links += 1;
    std::optional<int64_t> size = record.size();
    if (!size) totals_.filesWithoutSize += 1;
    const int64_t bytes = size.value_or(0);
    // A name of a file met before: its bytes are in the totals already.
    Places* earlier = nullptr;
    std::optional<uint64_t> file;
    if (record.identity) {
        // The size is part of the key, so two records with one identity but different sizes count
        // as separate files. The presence flag keeps a missing volume UUID apart from an empty
        // one.
        Hasher h;
        h.feed(record.identity->volumeUUID.value_or(std::string()));
        h.feed(record.identity->volumeUUID.has_value());
        h.feed(record.identity->fileID);
        h.feed(bytes);
        file = h.value();
        auto found = names_.find(*file);
        if (found != names_.end()) earlier = &found->second;
    }
    // The classes share out the total: a later name of a file adds itself
    // to their counts but its bytes to none of them.
    const int64_t share = earlier ? 0 : bytes;
    totals_.bytes += share;

    std::optional<TimePoint> modified = dateCell(record, ColumnID::date);
    // The entry carries the full size even for a later name, unlike the classes, which get
    // `share`. Its path is not standardised, while `full` is, because the folder tree is built
    // from it.
    FileEntry entry{record.id, pathText(record.url), bytes, modified};
    const std::string full =
        needsStandardizing(record.url.bytes()) ? normalizedPath(record.url) : entry.path;

    size_t kindIndex = size_t(record.kind);
    if (kindIndex < kind_.size()) kind_[kindIndex].count1(share);

    std::string_view extension = record.url.extension();
    if (extension.empty())
        ext_[std::string(kNoExtension)].count1(share);
    else
        ext_[lowercaseText(extension)].count1(share);

    yearM_[yearKey(modified, 0)].count1(share);
    yearC_[yearKey(dateCell(record, ColumnID::dateCreated), 1)].count1(share);

    // Gets the full bytes, not `share`: a folder must show the size of a file it holds even if
    // another name was counted elsewhere. The new place is recorded only after the call, or the
    // name would be taken for its own earlier one.
    const uint32_t place = countTopAndFolders(full, root, bytes, earlier);
    if (earlier)
        earlier->push_back(place);
    else if (file)
        names_.emplace(*file, Places{place});

    std::optional<TimePoint> opened = dateCell(record, ColumnID::dateLastOpened);
    if (opened) ageFromOpened_ += 1;
    // The date last opened takes precedence over the modification date; ageFromOpened_ counts how
    // many ages rest on it.
    std::string_view age = ageKey(opened ? opened : modified);
    for (size_t i = 0; i < ageBucketKeys.size(); ++i)
        if (ageBucketKeys[i] == age) age_[i].count1(share);

    if (modified) {
        // Only entries with a date are ever stored here, so reading the stored date needs no test.
        // Equal dates are settled by path, not by the order in which the records arrive.
        if (!oldest_ || *modified < *oldest_->modified ||
            (*modified == *oldest_->modified && textPrecedes(entry.path, oldest_->path)))
            oldest_ = entry;
        if (!newest_ || *modified > *newest_->modified ||
            (*modified == *newest_->modified && textPrecedes(entry.path, newest_->path)))
            newest_ = entry;
    }

    if (record.kind == FileKind::video) {
        if (const CellValue* cell = record.values.find(ColumnID::codecs)) {
            if (std::optional<std::string_view> text = cell->stringValue()) {
                // Each codec once, however often the text names it.
                std::vector<std::string_view> seen;
                // A file whose text is "x, y, x" counts once under x and once under y, with its
                // bytes in both, so the codec counts can add up to more than the number of videos.
                for (size_t start = 0; start <= text->size();) {
                    size_t comma = text->find(',', start);
                    if (comma == std::string_view::npos) comma = text->size();
                    std::string_view piece = trimmedWhiteSpace(text->substr(start, comma - start));
                    if (!piece.empty() &&
                        std::find(seen.begin(), seen.end(), piece) == seen.end()) {
                        seen.push_back(piece);
                        codecs_[std::string(piece)].count1(share);
                    }
                    start = comma + 1;
                }
            }
        }
    } else if (record.kind == FileKind::image) {
        std::optional<std::string> camera =
            cameraName(trimmedText(record, ColumnID::cameraMake),
                       trimmedText(record, ColumnID::cameraModelName));
        if (camera) cameras_[*camera].count1(share);
        std::string_view lens = trimmedText(record, ColumnID::lensModel);
        // Images without a lens or camera name go into no class; there is no "unknown" in these
        // lists.
        if (!lens.empty()) lenses_[std::string(lens)].count1(share);
    }

    // Must stay last, as it moves the entry away and the oldest and newest file are copied from it
    // above.
    largest_.add(std::move(entry));
}

FolderStats FolderStats::Builder::build() const {
    FolderStats s;
    const int64_t mediaLimit = options_.mediaLimit.value_or(options_.topN);

    s.totals = totals_;
    for (const Root& root : roots_) s.totals.roots.push_back(root.path);
    std::sort(s.totals.roots.begin(), s.totals.roots.end(),
              [](const std::string& a, const std::string& b) { return textPrecedes(a, b); });

    std::vector<Bucket> kinds;
    for (size_t i = 0; i < kind_.size(); ++i)
        if (kind_[i].count > 0)
            kinds.push_back(
                Bucket{std::string(fileKindName(FileKind(i))), kind_[i].count, kind_[i].bytes});
    std::sort(kinds.begin(), kinds.end(), sizeOrder);
    s.byKind = std::move(kinds);

    std::vector<Bucket> extensions = bucketsOf(ext_);
    std::sort(extensions.begin(), extensions.end(), sizeOrder);
    // The rest is summed up after sorting, so "(other)" stands last whatever its size, and the
    // list may hold topN + 1 entries. With topN 2 and four extensions, the last two become
    // "(other)".
    if (int64_t(extensions.size()) > options_.topN) {
        Bucket other{std::string(kOtherExtensions), 0, 0};
        for (size_t i = size_t(options_.topN); i < extensions.size(); ++i) {
            other.count += extensions[i].count;
            other.bytes += extensions[i].bytes;
        }
        extensions.resize(size_t(options_.topN));
        extensions.push_back(std::move(other));
    }
    s.byExtension = std::move(extensions);

    s.byYearModified = bucketsOf(yearM_);
    std::sort(s.byYearModified.begin(), s.byYearModified.end(), yearOrder);
    s.byYearCreated = bucketsOf(yearC_);
    std::sort(s.byYearCreated.begin(), s.byYearCreated.end(), yearOrder);

    ClassTable top;
    if (outsideRoots_.count > 0) top[std::string(kOutsideRoots)] = outsideRoots_;
    for (const Root& root : roots_) {
        const std::string rootName(FilePath(root.path).lastComponent());
        for (const auto& [key, total] : root.top) {
            // With several roots the class is named after its root too, as in "photos/2023"; a
            // single root gives just "2023".
            std::string merged = roots_.size() < 2 ? key : std::string(rootName) + "/" + key;
            // Roots with the same last component, such as "/a/photos" and "/b/photos", yield the
            // same key here, so their totals are added up.
            ClassTotal& into = top[merged];
            into.count += total.count;
            into.bytes += total.bytes;
        }
    }
    s.byTopFolder = bucketsOf(top);
    std::sort(s.byTopFolder.begin(), s.byTopFolder.end(), sizeOrder);

    s.largestFiles = largest_.items();

    std::vector<FolderEntry> folders;
    std::vector<std::string> paths(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const FolderNode& node = nodes_[i];
        // A root's node only supplies the start of the paths below it and is not listed as a
        // folder itself.
        if (node.parent == kNoParent) {
            paths[i] = node.name;
            continue;
        }
        // Already filled in, because a parent has a lower index than its children.
        const std::string& parent = paths[node.parent];
        paths[i] = parent == "/" ? "/" + node.name : parent + "/" + node.name;
        folders.push_back(FolderEntry{paths[i], node.count, node.bytes});
    }
    if (roots_.size() > 1) {
        // A root inside another root reaches its folders along two trees:
        // one entry per path.
        std::unordered_map<std::string, size_t> byPath;
        std::vector<FolderEntry> merged;
        for (FolderEntry& folder : folders) {
            // The path is copied as the key before the entry is moved. For a known path nothing is
            // inserted, and `at` leads to the entry that takes the sums.
            auto [at, added] = byPath.emplace(folder.path, merged.size());
            if (added) {
                merged.push_back(std::move(folder));
            } else {
                merged[at->second].files += folder.files;
                merged[at->second].bytes += folder.bytes;
            }
        }
        folders = std::move(merged);
    }
    {
        // Works on a copy, because the breakdown by subfolder below needs the full list and not
        // just the largest.
        std::vector<FolderEntry> largest = folders;
        size_t keep = std::min(largest.size(), size_t(options_.topN));
        std::partial_sort(largest.begin(), largest.begin() + long(keep), largest.end(),
                          folderSizeOrder);
        largest.resize(keep);
        s.largestFolders = std::move(largest);
    }

    // Empty classes are left out; the others keep their display order and are not sorted by size.
    for (size_t i = 0; i < ageBucketKeys.size(); ++i)
        if (age_[i].count > 0)
            s.ageBuckets.push_back(
                Bucket{std::string(ageBucketKeys[i]), age_[i].count, age_[i].bytes});
    s.ageFromLastOpened = ageFromOpened_;
    s.oldestFile = oldest_;
    s.newestFile = newest_;

    s.cameras = sortedAndCut(bucketsOf(cameras_), countOrder, mediaLimit);
    s.lenses = sortedAndCut(bucketsOf(lenses_), countOrder, mediaLimit);
    s.videoCodecs = sortedAndCut(bucketsOf(codecs_), countOrder, mediaLimit);

    if (options_.childrenOf) {
        const std::string base(withoutTrailingSlashes(*options_.childrenOf));
        const std::string prefix = base == "/" ? "/" : base + "/";
        std::vector<FolderEntry> children;
        int64_t childFiles = 0, childBytes = 0;
        for (const FolderEntry& folder : folders) {
            // Keeps direct subfolders only: for "/d" the prefix is "/d/", which accepts "/d/a" but
            // neither "/d" itself nor "/d/a/b".
            if (folder.path.size() <= prefix.size() ||
                folder.path.compare(0, prefix.size(), prefix) != 0 ||
                folder.path.find('/', prefix.size()) != std::string::npos)
                continue;
            childFiles += folder.files;
            childBytes += folder.bytes;
            children.push_back(folder);
        }
        std::sort(children.begin(), children.end(), folderSizeOrder);
        s.childFolders = std::move(children);
        // What the subfolders don't account for, taken from the totals of all added records and
        // not from the folder alone. The floor of 0 is needed: a 10-byte file with one name in
        // "/d/a" and one in "/d/b" gives 20 bytes in the subfolders but 10 in the totals.
        s.filesInFolder =
            Bucket{std::string(kFilesHere), std::max<int64_t>(0, totals_.files - childFiles),
                   std::max<int64_t>(0, totals_.bytes - childBytes)};
    }
    return s;
}

FolderStats folderStatsOf(const std::vector<FileRecord>& records, FolderStats::Options options) {
    // For records that are all in memory; a stream can feed a Builder directly in the same way.
    FolderStats::Builder builder(std::move(options));
    for (const FileRecord& record : records) builder.add(record);
    return builder.build();
}

}  // namespace kel
