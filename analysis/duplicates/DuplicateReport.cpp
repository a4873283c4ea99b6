/*
 * Puts the groups of a search into report order, derives their totals, converts the report to and
 * from JSON and copies group numbers into records. Members have to be sorted before groups,
 * because a tie between equally wasteful groups is settled by the path of the first member;
 * numbering comes last, and annotate() relies on it. The byte and file totals rest on
 * distinctFiles(), which counts hard links to one file once. They are computed on request and not
 * read back from JSON, so they follow the members.
 */
#include "analysis/duplicates/DuplicateReport.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "model/CellValue.h"
#include "model/Text.h"

namespace kel {

// Composing makes two spellings of one name equal: U+00E9 and U+0065 followed by U+0301 give the
// same key. Different paths can therefore share a key, and the stable sorts below leave such paths
// in the order they came in.
std::string pathTextOrderKey(const FilePath& path) {
    return toNFC(path.text());
}

// Makes one key per member before sorting, since normalizing inside the comparison would repeat
// that work for each comparison made.
void sortMembersByPath(std::vector<DuplicateGroup::Member>& members) {
    std::vector<std::pair<std::string, DuplicateGroup::Member>> keyed;
    keyed.reserve(members.size());
    // std::move(m) is only a cast here; the member is moved inside emplace_back, after the key has
    // been built from m.path.
    for (auto& m : members) keyed.emplace_back(pathTextOrderKey(m.path), std::move(m));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    members.clear();
    for (auto& [key, m] : keyed) members.push_back(std::move(m));
}

// Sorts light keys that hold an index, then moves each group once into its place. The members must
// already be in path order, as members[0] supplies the tie-break. Groups wasting 300, 500 and 300
// bytes with first paths /b, /c and /a come out as /c, /a, /b and are numbered 1, 2, 3.
void sortAndNumberGroups(std::vector<DuplicateGroup>& groups) {
    struct Keyed {
        int64_t wasted;
        std::string firstPath;
        size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const auto& g = groups[i];
        // wastedBytes() builds a set over the members, so it is taken once here and not in the
        // comparison. A group without members wastes 0 and has an empty path, which puts it first
        // among the groups that waste nothing.
        keys.push_back({g.wastedBytes(),
                        g.members.empty() ? std::string() : pathTextOrderKey(g.members[0].path),
                        i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.wasted != b.wasted) return a.wasted > b.wasted;
        return a.firstPath < b.firstPath;
    });
    std::vector<DuplicateGroup> sorted;
    sorted.reserve(groups.size());
    for (const Keyed& k : keys) sorted.push_back(std::move(groups[k.index]));
    for (size_t i = 0; i < sorted.size(); ++i) sorted[i].number = int64_t(i + 1);
    groups = std::move(sorted);
}

// ---- Member ----

Json DuplicateGroup::Member::toJson() const {
    Json j = Json::object();
    j["recordID"] = recordID;
    // The text is lossy for names that are not valid UTF-8, so a path read back by fromJson() can
    // differ from the listed one. The recordID still ties the member to its record.
    j["path"] = path.text();
    if (modified) j["modified"] = modified->referenceSeconds();
    if (file) {
        j["device"] = file->device;
        j["inode"] = file->inode;
    }
    return j;
}

DuplicateGroup::Member DuplicateGroup::Member::fromJson(const Json& value) {
    json::expectObject(value);
    Member m;
    m.recordID = json::requireInt64(value, "recordID");
    m.path = FilePath(json::requireString(value, "path"));
    if (const Json* date = json::optional(value, "modified"))
        m.modified = TimePoint::fromReferenceSeconds(json::asDouble(*date));
    const Json* device = json::optional(value, "device");
    const Json* inode = json::optional(value, "inode");
    // An inode identifies a file only together with its device, so one value without the other
    // leaves the identity unknown.
    if (device && inode) m.file = FileIdentity{json::asUInt64(*device), json::asUInt64(*inode)};
    return m;
}

// ---- Group ----

bool DuplicateGroup::linksToEarlierMember(size_t index) const {
    // sameFile() is false when the identity is unknown, so such a member is not taken for a link.
    for (size_t i = 0; i < index && i < members.size(); ++i)
        if (members[i].sameFile(members[index])) return true;
    return false;
}

// A member of unknown identity counts as a file of its own. For the others, insert() reports
// whether the device and inode pair is new: three members of which two share a pair give 2.
int64_t DuplicateGroup::distinctFiles() const {
    // A set, not linksToEarlierMember: groups may hold thousands of copies.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    int64_t count = 0;
    for (const Member& m : members)
        if (!m.file || seen.insert({m.file->device, m.file->inode}).second) ++count;
    return count;
}

int64_t DuplicateGroup::wastedBytes() const {
    const int64_t files = distinctFiles();
    // Without this test a group with no members would yield minus one file size. Four names for
    // three distinct files of 1000 bytes give 1000 × 2 = 2000.
    if (files < 2) return 0;
    return fileSize * (files - 1);
}

Json DuplicateGroup::toJson() const {
    Json j = Json::object();
    j["number"] = number;
    j["digest"] = digest;
    j["fileSize"] = fileSize;
    Json list = Json::array();
    for (const Member& m : members) list.push_back(m.toJson());
    j["members"] = std::move(list);
    j["wastedBytes"] = wastedBytes();
    return j;
}

// The number is taken as stored, and wastedBytes() works from the members read here. Where they
// lack device and inode, hard links count as separate files.
DuplicateGroup DuplicateGroup::fromJson(const Json& value) {
    json::expectObject(value);
    DuplicateGroup g;
    g.number = json::requireInt64(value, "number");
    g.digest = json::requireString(value, "digest");
    g.fileSize = json::requireInt64(value, "fileSize");
    const Json& list = json::require(value, "members");
    if (!list.is_array()) throw DecodingError::typeMismatch("an array", list);
    for (const Json& m : list) g.members.push_back(Member::fromJson(m));
    return g;
}

// ---- Stats ----

Json DuplicateReport::Stats::toJson() const {
    Json j = Json::object();
    j["filesConsidered"] = filesConsidered;
    j["repeatedPaths"] = repeatedPaths;
    j["sizeCandidates"] = sizeCandidates;
    j["partialHashed"] = partialHashed;
    j["fullHashed"] = fullHashed;
    j["bytesRead"] = bytesRead;
    Json paths = Json::array();
    for (const FilePath& p : unreadable) paths.push_back(p.text());
    j["unreadable"] = std::move(paths);
    j["seconds"] = seconds;
    return j;
}

DuplicateReport::Stats DuplicateReport::Stats::fromJson(const Json& value) {
    json::expectObject(value);
    Stats s;
    s.filesConsidered = json::requireInt64(value, "filesConsidered");
    s.repeatedPaths = json::requireInt64(value, "repeatedPaths");
    s.sizeCandidates = json::requireInt64(value, "sizeCandidates");
    s.partialHashed = json::requireInt64(value, "partialHashed");
    s.fullHashed = json::requireInt64(value, "fullHashed");
    s.bytesRead = json::requireInt64(value, "bytesRead");
    const Json& paths = json::require(value, "unreadable");
    if (!paths.is_array()) throw DecodingError::typeMismatch("an array", paths);
    for (const Json& p : paths) s.unreadable.emplace_back(json::asString(p));
    s.seconds = json::asDouble(json::require(value, "seconds"));
    return s;
}

// ---- Report ----

int64_t DuplicateReport::wastedBytes() const {
    int64_t total = 0;
    for (const DuplicateGroup& g : groups) total += g.wastedBytes();
    return total;
}

int64_t DuplicateReport::duplicateFiles() const {
    int64_t total = 0;
    for (const DuplicateGroup& g : groups) total += g.distinctFiles();
    return total;
}

// Matches by record id alone, so the records must come from the list the report was made from. The
// map is built first so that each record needs one lookup instead of a walk through the groups.
void DuplicateReport::annotate(std::vector<FileRecord>& records) const {
    std::unordered_map<int64_t, int64_t> numbers;
    for (const DuplicateGroup& g : groups)
        for (const DuplicateGroup::Member& m : g.members) numbers[m.recordID] = g.number;
    // Clearing the cell of records outside the groups keeps numbers from an earlier report from
    // lingering.
    for (FileRecord& record : records) {
        auto found = numbers.find(record.id);
        if (found != numbers.end())
            record.setValue(ColumnID::duplicateGroup, CellValue::integer(found->second));
        else
            record.setValue(ColumnID::duplicateGroup, std::nullopt);
    }
}

Json DuplicateReport::toJson() const {
    Json j = Json::object();
    j["groupCount"] = groupCount();
    j["duplicateFiles"] = duplicateFiles();
    j["wastedBytes"] = wastedBytes();
    Json list = Json::array();
    for (const DuplicateGroup& g : groups) list.push_back(g.toJson());
    j["groups"] = std::move(list);
    j["stats"] = stats.toJson();
    return j;
}

// Groups keep the order and numbers they have in the JSON; nothing is sorted or numbered again.
DuplicateReport DuplicateReport::fromJson(const Json& value) {
    json::expectObject(value);
    DuplicateReport r;
    const Json& list = json::require(value, "groups");
    if (!list.is_array()) throw DecodingError::typeMismatch("an array", list);
    for (const Json& g : list) r.groups.push_back(DuplicateGroup::fromJson(g));
    if (const Json* stats = json::optional(value, "stats")) r.stats = Stats::fromJson(*stats);
    return r;
}

}  // namespace kel
