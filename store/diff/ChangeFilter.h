// Which entries of a comparison a reader wants to see: change types, one
// folder of the scan with everything below it, file kinds, a text the path
// must contain, and whether folder rows count. The filter is a plain value;
// ChangeMatcher prepares one for testing many entries without allocating
// per entry (ASCII paths; other paths are brought into canonical form).
//
// Threading: filters, matchers and the functions below only read; they may
// run on any thread over a shared DiffResult.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/FileKind.h"
#include "model/TextMatching.h"
#include "store/diff/ChangeEntry.h"
#include "store/diff/DiffResult.h"

namespace kel {

struct ChangeFilter {
    // The change types that pass; an empty set lets nothing pass.
    std::set<ChangeType> changes;
    // A folder path inside the scanned folder (bytes, as entry paths are
    // stored): only entries in it or below it, by their path or their
    // previous path, pass. Absent or empty: no limit. Used as given: a
    // trailing "/" is not removed.
    std::optional<std::string> folder;
    // The kinds that pass; absent: every kind; empty: none.
    std::optional<std::set<FileKind>> kinds;
    // Text the path (or a moved entry's previous path) must contain,
    // ignoring case, accents significant. Absent or empty: no text test.
    std::optional<std::string> pathContains;
    // Whether entries of folder rows pass.
    bool includeFolderRows = true;

    // Every type but unchanged, no folder, kind or text limits, folder rows
    // included. Made once, handed out as a copy.
    static ChangeFilter defaultFilter();

    bool operator==(const ChangeFilter&) const = default;
    uint64_t hash() const;
};

// A filter prepared once and tested against many entries.
class ChangeMatcher {
  public:
    explicit ChangeMatcher(const ChangeFilter& filter);

    // The tests in order (type, folder rows, kind, folder scope, text); the
    // first that fails rejects the entry.
    bool passes(const ChangeEntry& entry) const;

  private:
    bool inFolder(std::string_view path) const;
    bool containsText(std::string_view path) const;

    uint32_t changes_ = 0;  // bit per ChangeType
    bool includeFolderRows_ = true;
    bool limitsKinds_ = false;
    std::bitset<256> kinds_;  // bit per FileKind raw value
    bool hasFolder_ = false;
    std::string folderKey_;  // comparisonKey of the folder
    std::optional<TextNeedle> needle_;
};

// The entries that pass, in the result's order.
std::vector<ChangeEntry> entriesMatching(const DiffResult& result, const ChangeFilter& filter);
// How many entries pass; builds no list.
int64_t matchCount(const DiffResult& result, const ChangeFilter& filter);

// Whether `path` lies in `folder`: equal to it, or beginning with it and
// followed there by "/" ("ab" does not lie in "a"). Both in comparison form.
bool pathLiesInFolder(std::string_view path, std::string_view folder);

}  // namespace kel

template <>
struct std::hash<kel::ChangeFilter> {
    size_t operator()(const kel::ChangeFilter& f) const noexcept {
        return static_cast<size_t>(f.hash());
    }
};
