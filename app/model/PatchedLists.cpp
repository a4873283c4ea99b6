/*
 * Puts re-read records into the held lists in two passes: the first decides whether anything
 * differs, the second merges the two sequences. Both passes rely on `current` and `fresh` already
 * being in listedBefore's order, since nothing here sorts them.
 */
#include "app/model/PatchedLists.h"

#include <unordered_set>

namespace kel {
namespace {

// Lists::all()'s order.
bool listedBefore(const KelvaneInfo& a, const KelvaneInfo& b) {
    if (a.created != b.created) return a.created > b.created;
    return a.id > b.id;
}

}  // namespace

std::optional<std::vector<KelvaneInfo>> patchedLists(const std::vector<KelvaneInfo>& current,
                                                     const std::set<ListID>& reread,
                                                     std::vector<KelvaneInfo> fresh) {
    std::unordered_set<int64_t> replaced;
    replaced.reserve(reread.size() + fresh.size());
    for (ListID list : reread) replaced.insert(list.rawValue);
    for (const KelvaneInfo& info : fresh) replaced.insert(info.id.rawValue);
    auto isReplaced = [&](const KelvaneInfo& info) { return replaced.count(info.id.rawValue) > 0; };

    // The held records that go, in their order: when they are the fresh
    // ones, the merge would give back `current`.
    size_t held = 0;
    bool same = true;
    for (const KelvaneInfo& info : current) {
        if (!isReplaced(info)) continue;
        if (held >= fresh.size() || !(info == fresh[held])) same = false;
        ++held;
    }
    // The count catches fresh records that have no held counterpart: with A and B held and A, B
    // and C fresh, the loop leaves `same` true but `held` at 2, not 3.
    if (same && held == fresh.size()) return std::nullopt;

    std::vector<KelvaneInfo> merged;
    merged.reserve(current.size() - held + fresh.size());
    auto next = fresh.begin();
    for (const KelvaneInfo& info : current) {
        if (isReplaced(info)) continue;
        // With equal dates, ids 9, 7, 5 held and 7, 6 fresh: 9 is kept, the held 7 is skipped,
        // then the fresh 7 and 6 go in before 5.
        while (next != fresh.end() && listedBefore(*next, info))
            merged.push_back(std::move(*next++));
        merged.push_back(info);
    }
    while (next != fresh.end()) merged.push_back(std::move(*next++));
    return merged;
}

}  // namespace kel
