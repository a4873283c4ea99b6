// The rules behind the copies marked for the Trash, as plain functions over a
// report and a set of marked record numbers: whether a copy may be marked,
// the marks a keep rule or a folder to keep gives, the folders that hold
// copies, the bytes the marked copies take, a copy's short folder label and
// the keep plan the marks make. DuplicatesModel holds the marks and calls
// these; tests call them on reports made by hand.
//
// Paths compare as bytes (Linux names need not be UTF-8); texts shown to
// the user are made from them lossily by the views.
//
// Threading: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "analysis/bin/KeepPlan.h"
#include "analysis/bin/KeepRule.h"
#include "analysis/duplicates/DuplicateReport.h"
#include "app/values/ValueFormatter.h"
#include "model/FilePath.h"

namespace kel {

// Record numbers (a row's number within its list).
using MarkedRecords = std::unordered_set<int64_t>;

// How autoSelect marks every set: keep the copy a keep rule chooses, or
// keep the copies inside a folder.
struct AutoSelectRule {
    struct KeepCopiesIn {
        FilePath folder;
        bool operator==(const KeepCopiesIn&) const = default;
    };
    std::variant<KeepRule, KeepCopiesIn> rule;

    static AutoSelectRule keep(KeepRule rule) { return {rule}; }
    static AutoSelectRule keepCopiesIn(FilePath folder) {
        return {KeepCopiesIn{std::move(folder)}};
    }
    bool operator==(const AutoSelectRule&) const = default;
};

// The marks of a rule, and how many sets it left without marks because it
// could not decide (no dates) or no copy lies in the folder.
struct AutoSelection {
    MarkedRecords marked;
    int64_t unchangedSets = 0;
};

// A folder holding copies, and how many.
struct CopyFolder {
    FilePath folder;
    int64_t copies = 0;
    bool operator==(const CopyFolder&) const = default;
};

namespace marks {

// Shown when a mark would leave a set without an unmarked copy.
inline constexpr const char* kKeepsOneCopy = "Each set keeps at least one copy.";
// The reason of the unsafe plan made from marks that empty a set.
inline constexpr const char* kSetWouldLoseEveryCopy = "a set would lose every copy";

// Whether `copy` may be marked: some other member of its set (members
// whose record number differs) is unmarked.
bool canMark(const DuplicateGroup::Member& copy, std::span<const DuplicateGroup::Member> members,
             const MarkedRecords& marked);

// Fresh marks for every set of `report` (none without one); earlier marks
// play no part. A rule that gives no keeper, or a folder that holds none
// of a set's copies, leaves the set unmarked and counted. The folder is a
// byte prefix: the folder with "/" appended unless it ends with one.
AutoSelection autoSelect(const DuplicateReport* report, const AutoSelectRule& rule);

// "1 set was left unchanged." / "3 sets were left unchanged.", none for 0.
std::optional<std::string> unchangedSetsNotice(int64_t count, const ValueFormatter& formatter);

// The parent folders of every copy with their counts, most copies first,
// equal counts by folder bytes ascending; the first `limit`.
std::vector<CopyFolder> copyFolders(const DuplicateReport* report, size_t limit);

// The bytes the marked copies take: per set the file size once for each
// distinct file marked. A marked copy that is one file with an unmarked
// copy (a hard link), or with a marked copy already counted, adds nothing:
// moving it frees nothing.
int64_t markedBytes(const DuplicateReport* report, const MarkedRecords& marked);
// The same for one set.
int64_t markedBytesOf(const DuplicateGroup& group, const MarkedRecords& marked);

// The label of the folder holding `path`: below one of `roots` (trailing
// "/" removed while longer than "/"), the root's name and the rest
// ("Photos/2021/Trip"); the root itself, its name; else the parent path.
FilePath folderLabel(const FilePath& path, const std::vector<FilePath>& roots);

// The copy a set's "Keep One" keeps (its index; none without members):
// the first copy, replaced by each later one that is strictly better.
// newest: a later date, a missing date being the most distant past;
// oldest: an earlier date, a missing date the most distant future;
// nearestTopFolder: fewer non-empty components, or as many and a path
// smaller in byte order. Unlike KeepRules::chooseKeeper, ties keep the
// earliest copy and a set without dates keeps its first.
std::optional<size_t> keepOneIndex(const DuplicateGroup& group, KeepRule rule);

// The plan that moves the marked copies: the sets with a marked copy in
// report order, each keeping its first unmarked copy and removing its
// marked ones in member order (rule nearestTopFolder, nothing undecided);
// none when nothing is marked. Throws BinError::unsafePlan when a set
// would lose every copy, or when KeepPlan::validate refuses the plan.
std::optional<KeepPlan> planFromMarks(const DuplicateReport* report, const MarkedRecords& marked);

}  // namespace marks
}  // namespace kel
