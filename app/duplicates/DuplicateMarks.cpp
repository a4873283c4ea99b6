/*
 * Works on the marks of a duplicate report: which copies a rule marks, how many bytes the marked
 * ones free, and the keep plan they make. Marks are a set of record ids that the caller holds and
 * passes in; nothing is kept here between calls. canMark() tells beforehand whether a set would
 * still have a copy left, and planFromMarks() refuses marks that leave none. Byte counts go by
 * file identity, so hard links to one file count once.
 */
#include "app/duplicates/DuplicateMarks.h"

#include <algorithm>
#include <map>

#include "analysis/bin/BinError.h"
#include "model/TrailingSlashes.h"

namespace kel::marks {

namespace {

using Member = DuplicateGroup::Member;

bool isMarked(const MarkedRecords& marked, const DuplicateGroup::Member& member) {
    return marked.count(member.recordID) > 0;
}

bool startsWith(const std::string& bytes, const std::string& prefix) {
    return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// The marks of one set by a keep rule; false when the rule can't decide.
bool markByRule(const DuplicateGroup& group, KeepRule rule, MarkedRecords& marked) {
    // An undecided rule returns before any mark is made, so the set stays wholly unmarked and is
    // counted as unchanged.
    const std::optional<size_t> keeper = KeepRules::chooseKeeper(rule, group.members);
    if (!keeper) return false;
    for (size_t i = 0; i < group.members.size(); ++i)
        if (i != *keeper) marked.insert(group.members[i].recordID);
    return true;
}

// The marks of one set that keeps the copies under `prefix`; false when
// none lies there.
bool markOutside(const DuplicateGroup& group, const std::string& prefix, MarkedRecords& marked) {
    // This check has to come before the marking: without it, a set with no copy under the folder
    // would have every copy marked. A set with all its copies inside gets no marks, yet counts as
    // decided.
    const bool anyInside = std::any_of(
        group.members.begin(), group.members.end(),
        [&](const DuplicateGroup::Member& m) { return startsWith(m.path.bytes(), prefix); });
    if (!anyInside) return false;
    for (const DuplicateGroup::Member& m : group.members)
        if (!startsWith(m.path.bytes(), prefix)) marked.insert(m.recordID);
    return true;
}

}  // namespace

// True when some other copy is unmarked. Of copies 1, 2 and 3 with 1 marked, 2 can be marked
// because 3 stays; with 1 and 3 marked, it can't.
bool canMark(const DuplicateGroup::Member& copy, std::span<const DuplicateGroup::Member> members,
             const MarkedRecords& marked) {
    return std::any_of(members.begin(), members.end(), [&](const DuplicateGroup::Member& m) {
        return m.recordID != copy.recordID && !isMarked(marked, m);
    });
}

AutoSelection autoSelect(const DuplicateReport* report, const AutoSelectRule& rule) {
    AutoSelection selection;
    if (!report) return selection;
    std::string prefix;
    if (const auto* in = std::get_if<AutoSelectRule::KeepCopiesIn>(&rule.rule)) {
        // The prefix must end in a slash, or "/a/Photos" would also take in "/a/Photos old". The
        // folder "/" already ends in one and is left as it is.
        prefix = in->folder.bytes();
        if (prefix.empty() || prefix.back() != '/') prefix += '/';
    }
    size_t copies = 0;
    for (const DuplicateGroup& group : report->groups) copies += group.members.size();
    // Room for every copy is an upper bound, which spares the set from growing while it fills.
    selection.marked.reserve(copies);
    for (const DuplicateGroup& group : report->groups) {
        const bool decided =
            std::holds_alternative<KeepRule>(rule.rule)
                ? markByRule(group, std::get<KeepRule>(rule.rule), selection.marked)
                : markOutside(group, prefix, selection.marked);
        if (!decided) ++selection.unchangedSets;
    }
    return selection;
}

std::optional<std::string> unchangedSetsNotice(int64_t count, const ValueFormatter& formatter) {
    if (count < 1) return std::nullopt;
    return formatter.groupedText(count) + (count == 1 ? " set was" : " sets were") +
           " left unchanged.";
}

std::vector<CopyFolder> copyFolders(const DuplicateReport* report, size_t limit) {
    if (!report) return {};
    // A copy counts for the folder it lies in directly, not for the folders above that one.
    std::map<FilePath, int64_t> counts;
    for (const DuplicateGroup& group : report->groups)
        for (const DuplicateGroup::Member& m : group.members) ++counts[m.path.parent()];
    std::vector<CopyFolder> folders;
    folders.reserve(counts.size());
    for (auto& [folder, copies] : counts) folders.push_back({folder, copies});
    // The map gave byte order; a stable sort by count keeps it for ties.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const CopyFolder& a, const CopyFolder& b) { return a.copies > b.copies; });
    if (folders.size() > limit) folders.resize(limit);
    return folders;
}

int64_t markedBytes(const DuplicateReport* report, const MarkedRecords& marked) {
    if (!report || marked.empty()) return 0;
    int64_t total = 0;
    for (const DuplicateGroup& group : report->groups) total += markedBytesOf(group, marked);
    return total;
}

// With a file size of 100, A and B links to one file and C a file of its own: marking A frees 0,
// as B still holds the data; A and B free 100; all three free 200.
int64_t markedBytesOf(const DuplicateGroup& group, const MarkedRecords& marked) {
    if (marked.empty()) return 0;
    // Without hard links every marked copy frees the file's size: one look
    // at the marks a copy (the common case, and the one every set of a
    // large report takes each time the marks change).
    const bool linked =
        std::any_of(group.members.begin(), group.members.end(), [&](const Member& m) {
            // A member without a file identity skips the inner search. The address test keeps a
            // member from matching itself, which would make every set look linked.
            return m.file &&
                   std::any_of(group.members.begin(), group.members.end(),
                               [&](const Member& o) { return &o != &m && m.sameFile(o); });
        });
    if (!linked) {
        int64_t count = 0;
        for (const Member& m : group.members) count += isMarked(marked, m) ? 1 : 0;
        return count * group.fileSize;
    }
    int64_t total = 0;
    std::vector<const DuplicateGroup::Member*> counted;
    for (const DuplicateGroup::Member& m : group.members) {
        if (!isMarked(marked, m)) continue;
        auto sameAs = [&](const DuplicateGroup::Member& other) { return m.sameFile(other); };
        // The data stays on disk while an unmarked copy is the same file, so such a mark frees
        // nothing.
        const bool keptFile = std::any_of(
            group.members.begin(), group.members.end(),
            [&](const DuplicateGroup::Member& o) { return !isMarked(marked, o) && sameAs(o); });
        const bool countedFile =
            std::any_of(counted.begin(), counted.end(),
                        [&](const DuplicateGroup::Member* o) { return sameAs(*o); });
        if (keptFile || countedFile) continue;
        counted.push_back(&m);
        total += group.fileSize;
    }
    return total;
}

// Under the root "/data/Photos/", a file in "/data/Photos/2021" gets "Photos/2021" and one
// directly in the root gets "Photos". The first root that matches wins, so the order of nested
// roots matters. Outside all roots the label is the parent's full path.
FilePath folderLabel(const FilePath& path, const std::vector<FilePath>& roots) {
    const FilePath parent = path.parent();
    for (const FilePath& root : roots) {
        const std::string rootPath(withoutTrailingSlashes(root.bytes()));
        const std::string name(FilePath(rootPath).lastComponent());
        if (parent.bytes() == rootPath) return FilePath(name);
        // The root "/" gets no second slash, since no parent path would start with "//".
        const std::string below = rootPath == "/" ? rootPath : rootPath + "/";
        if (startsWith(parent.bytes(), below))
            return FilePath(name + "/" + parent.bytes().substr(below.size()));
    }
    return parent;
}

// Finds a keeper for any set that has members, even where dates are missing or equal; only an
// empty set gives none.
std::optional<size_t> keepOneIndex(const DuplicateGroup& group, KeepRule rule) {
    if (group.members.empty()) return std::nullopt;
    // The comparisons are strict, so on equal dates the earlier member stays. For newest with
    // dates none, 5 and 5, index 1 replaces index 0 because it has a date, and index 2 doesn't
    // replace it. Without any dates index 0 is kept. For the top folder, fewer path components
    // win, then the lower path.
    auto better = [rule](const Member& candidate, const Member& keeper) {
        switch (rule) {
            case KeepRule::newest:
                return candidate.modified &&
                       (!keeper.modified || *keeper.modified < *candidate.modified);
            case KeepRule::oldest:
                return candidate.modified &&
                       (!keeper.modified || *candidate.modified < *keeper.modified);
            case KeepRule::nearestTopFolder: {
                const size_t c = candidate.path.components().size();
                const size_t k = keeper.path.components().size();
                return c == k ? candidate.path < keeper.path : c < k;
            }
        }
        return false;
    };
    size_t keeper = 0;
    for (size_t i = 1; i < group.members.size(); ++i)
        if (better(group.members[i], group.members[keeper])) keeper = i;
    return keeper;
}

// Gives no plan when there is no report, no marks, or no mark that belongs to a copy in the
// report.
std::optional<KeepPlan> planFromMarks(const DuplicateReport* report, const MarkedRecords& marked) {
    if (!report || marked.empty()) return std::nullopt;
    KeepPlan plan;
    plan.rule = KeepRule::nearestTopFolder;
    for (const DuplicateGroup& group : report->groups) {
        const bool anyMarked =
            std::any_of(group.members.begin(), group.members.end(),
                        [&](const DuplicateGroup::Member& m) { return isMarked(marked, m); });
        if (!anyMarked) continue;
        KeepPlan::Group planned;
        planned.number = group.number;
        planned.digest = group.digest;
        planned.fileSize = group.fileSize;
        // The first unmarked member becomes the copy to keep. Of A, B, C and D with B marked, A is
        // kept and B removed; C and D appear in neither place and so aren't part of the plan.
        std::optional<DuplicateGroup::Member> keep;
        for (const DuplicateGroup::Member& m : group.members) {
            if (isMarked(marked, m))
                planned.remove.push_back(m);
            else if (!keep)
                keep = m;
        }
        // One set with all its copies marked stops the whole plan, including the sets already
        // gathered.
        if (!keep) throw BinError::unsafePlan(kSetWouldLoseEveryCopy);
        planned.keep = std::move(*keep);
        plan.groups.push_back(std::move(planned));
    }
    if (plan.groups.empty()) return std::nullopt;
    plan.validate();
    return plan;
}

}  // namespace kel::marks
