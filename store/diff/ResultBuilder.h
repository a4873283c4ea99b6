// Turns the classified pairs and the unpaired items of one comparison into
// its DiffResult: one ChangeEntry each (unchanged pairs only on request),
// the totals per change type, the kinds of modification, and the direct and
// total FolderChange of every folder. Folders are grouped by their
// canonical path (comparisonKey), so two spellings of one folder name are
// one folder. Used by one thread for one comparison.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/diff/DiffEngine.h"
#include "store/diff/PathBlocks.h"

namespace kel {

class ResultBuilder {
  public:
    using Item = DiffEngine::Item;

    explicit ResultBuilder(bool includeUnchanged) : includeUnchanged_(includeUnchanged) {}

    // Room for `count` entries, so that recording never moves them (while
    // they move, both copies are held).
    void reserve(size_t count) { entries_.reserve(count); }
    // One item at the same place on both sides, or on one side only (at
    // least one of `base` and `target` is given). The entry shares the
    // path's bytes with the item shown (the base item when both paths are
    // the same bytes) until finish().
    void record(ChangeType type, ChangeDetail detail, const Item* base, const Item* target);
    // A pair found by identity or content (`match` is matchedByIdentity or
    // matchedByContent); renamed and folderChanged come from the keys.
    void recordMove(const Item& base, const Item& target, ChangeDetail detail,
                    ChangeDetail::Member match);
    // Sorts the entries, drops folders without changes and hands back the
    // result; the builder is spent.
    DiffResultPtr finish(KelvaneInfo base, KelvaneInfo target, std::vector<DiffWarning> warnings);

    // Set by the engine: the summed sizes of all base and all target items.
    int64_t baseBytes = 0;
    int64_t targetBytes = 0;

    // The folder itself, each ancestor, and last "" ("" gives itself alone).
    static std::vector<std::string> folderChain(std::string_view folder);
    // By path (canonically composed, byte order), then change type.
    static bool entryPrecedes(const ChangeEntry& a, const ChangeEntry& b);
    // Stable sort by entryPrecedes (each path normalised once).
    static void sortEntries(std::vector<ChangeEntry>& entries);

  private:
    FolderChange& direct(std::string_view folderKey);
    FolderChange& total(std::string_view folderKey);
    // Calls body(total change) for each folder of the chain of `folder`.
    template <class F>
    void forEachInChain(std::string_view folder, F&& body);

    bool includeUnchanged_;
    std::vector<ChangeEntry> entries_;
    PathBlocks paths_;  // the entries' paths
    std::unordered_map<ChangeType, ChangeTotals> totals_;
    int64_t content_ = 0;
    int64_t touched_ = 0;
    int64_t unverified_ = 0;
    TextMap<FolderChange> direct_;
    TextMap<FolderChange> total_;
};

}  // namespace kel
