#include "store/diff/DiffEngine.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "store/diff/ResultBuilder.h"
#include "store/library/ListRows.h"
#include "store/library/ScanCoverage.h"
#include "store/types/HistoryError.h"
#include "store/types/ScanSettingDifference.h"

namespace kel {

namespace {

struct IdentHash {
    size_t operator()(const DiffEngine::Ident& i) const noexcept {
        return mixHash(i.inode ^ (static_cast<uint64_t>(static_cast<uint32_t>(i.volume)) << 48) ^
                       static_cast<uint64_t>(i.volume));
    }
};

struct ContentKeyHash {
    size_t operator()(const DiffEngine::ContentKey& k) const noexcept {
        return mixHash(k.digest.a ^ mixHash(k.digest.d ^ static_cast<uint64_t>(k.size)));
    }
};

// The identities that more than one item of a side carries: every
// identity met is gathered, and once the side is read only the shared ones
// are kept, sorted. Most identities occur once, so what stays is small.
class SharedIdents {
  public:
    void reserve(size_t n) { idents_.reserve(n); }
    void add(const DiffEngine::Ident& ident) {
        idents_.push_back(ident);
        any_ = true;
    }
    void seal() {
        std::sort(idents_.begin(), idents_.end(), less);
        size_t kept = 0;
        for (size_t i = 0; i < idents_.size();) {
            size_t j = i + 1;
            while (j < idents_.size() && idents_[j] == idents_[i]) ++j;
            if (j - i > 1) idents_[kept++] = idents_[i];
            i = j;
        }
        idents_.resize(kept);
        idents_.shrink_to_fit();
    }
    // Whether any item of the side had an identity.
    bool any() const { return any_; }
    // Whether an identity carried by an item is carried by another as well
    // (after seal()).
    bool isShared(const DiffEngine::Ident& ident) const {
        return std::binary_search(idents_.begin(), idents_.end(), ident, less);
    }

  private:
    static bool less(const DiffEngine::Ident& a, const DiffEngine::Ident& b) {
        return a.volume != b.volume ? a.volume < b.volume : a.inode < b.inode;
    }
    std::vector<DiffEngine::Ident> idents_;
    bool any_ = false;
};

// Base path → position of the first base item with exactly that path: open
// addressing over a power-of-two table, each slot a part of the hash and the
// position, so a lookup touches one slot and, on a hash match, the item.
// Exact bytes, not the normalised key: Linux keeps names that differ only in
// Unicode normalisation apart as two files, and each must meet its own.
// A position is taken once: its slot is marked and never compared again, so
// the item's path may be freed.
class PathIndex {
  public:
    explicit PathIndex(const std::vector<DiffEngine::Item>& items) : items_(items) {
        size_t capacity = 16;
        while (capacity < items.size() * 2) capacity <<= 1;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        for (uint32_t i = 0; i < items.size(); ++i) {
            size_t slot = probe(items[i].path());
            if (slots_[slot].position == 0) slots_[slot] = Slot{tagOf(items[i].path()), i + 1};
        }
    }
    // The position of the first item with exactly `key`, unless it was taken
    // already; it is taken now.
    std::optional<uint32_t> take(std::string_view key) {
        Slot& slot = slots_[probe(key)];
        if (slot.position == 0) return std::nullopt;
        const uint32_t position = slot.position - 1;
        slot.position |= kTaken;
        return position;
    }

  private:
    // Positions stay below 2^31 (the engine checks), which leaves the top
    // bit to mark a taken slot.
    static constexpr uint32_t kTaken = 0x80000000u;
    struct Slot {
        uint32_t tag = 0;
        uint32_t position = 0;  // the item's position + 1; 0 for an empty slot
    };
    static uint64_t hashOf(std::string_view key) {
        return mixHash(std::hash<std::string_view>()(key));
    }
    static uint32_t tagOf(std::string_view key) { return static_cast<uint32_t>(hashOf(key) >> 32); }
    // The untaken slot holding `key`, or the empty slot where the probe
    // ends. A taken slot is passed over: its key, met again, finds no
    // partner either way.
    size_t probe(std::string_view key) const {
        const uint64_t h = hashOf(key);
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        size_t i = h & mask_;
        while (slots_[i].position != 0) {
            if (!(slots_[i].position & kTaken) && slots_[i].tag == tag &&
                items_[slots_[i].position - 1].path() == key)
                return i;
            i = (i + 1) & mask_;
        }
        return i;
    }

    const std::vector<DiffEngine::Item>& items_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// The fallback after exact paths: a target item that met no base item of
// its own bytes pairs with the first unpaired base item whose normalised
// key is the same (a name whose normalisation changed between the scans).
// Paired target items leave `targetItems`, the others keep their order.
void pairByNormalisedPath(const std::vector<DiffEngine::Item>& baseItems,
                          std::vector<bool>& baseMatched,
                          std::vector<DiffEngine::Item>& targetItems, ResultBuilder& builder,
                          const DiffOptions& options) {
    if (targetItems.empty()) return;
    // The unpaired base positions sorted by key, then position: the items
    // of one key form a run that is taken from its front, so the count
    // taken, kept at the run's first place, says where it goes on.
    std::vector<uint32_t> byKey;
    for (uint32_t i = 0; i < baseItems.size(); ++i)
        if (!baseMatched[i]) byKey.push_back(i);
    if (byKey.empty()) return;
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t x, uint32_t y) {
        const int c = baseItems[x].key().compare(baseItems[y].key());
        return c != 0 ? c < 0 : x < y;
    });
    std::vector<uint32_t> taken(byKey.size(), 0);
    size_t kept = 0;
    for (size_t t = 0; t < targetItems.size(); ++t) {
        DiffEngine::Item& item = targetItems[t];
        const std::string_view key = item.key();
        const size_t run =
            static_cast<size_t>(std::lower_bound(byKey.begin(), byKey.end(), key,
                                                 [&](uint32_t p, std::string_view k) {
                                                     return baseItems[p].key() < k;
                                                 }) -
                                byKey.begin());
        const size_t next = run + (run < byKey.size() ? taken[run] : 0);
        if (next >= byKey.size() || baseItems[byKey[next]].key() != key) {
            if (kept != t) targetItems[kept] = std::move(item);
            ++kept;
            continue;
        }
        ++taken[run];
        const uint32_t position = byKey[next];
        baseMatched[position] = true;
        const DiffEngine::Item& partner = baseItems[position];
        auto [type, detail] = DiffEngine::classifyPair(partner, item, options);
        builder.record(type, detail, &partner, &item);
    }
    targetItems.erase(targetItems.begin() + static_cast<ptrdiff_t>(kept), targetItems.end());
}

class Stopwatch {
  public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    // Adds the time since the last lap (or the start) to the sink.
    void lap(double DiffEngine::Timings::*field, DiffEngine::Timings* timings) {
        auto now = std::chrono::steady_clock::now();
        if (timings) timings->*field += std::chrono::duration<double>(now - start_).count();
        start_ = now;
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

// The targets of one content key in target order, with a cursor past the
// consumed ones at the front and, for long lists, the positions by name,
// so that many files of one content (empty files) are not scanned again
// and again.
struct ContentBucket {
    std::vector<uint32_t> targets;
    size_t cursor = 0;
    std::unique_ptr<std::unordered_map<std::string_view, std::pair<std::vector<uint32_t>, size_t>>>
        byName;
};

constexpr size_t kLinearBucket = 16;

// The folders that moved files name, counted from the files' moves: a file
// moved from "a/b/c/x" to "z/b/c/x" speaks for "a/b/c" → "z/b/c", "a/b" →
// "z/b" and "a" → "z", each level up as long as the names below agree and
// the folders differ. A base folder's choice is the one target folder all
// its votes name, when no other base folder voted for that target.
class FolderVotes {
  public:
    struct Choice {
        std::string_view target;
        bool byIdentity = false;  // some file of it was paired by identity
    };

    void vote(std::string_view oldKey, std::string_view newKey, bool byIdentity) {
        std::string_view from = folderOfPath(oldKey), to = folderOfPath(newKey);
        while (from != to) {
            Tally& tally = byBase_[std::string(from)];
            if (!tally.target)
                tally.target = std::string(to);
            else if (*tally.target != to)
                tally.split = true;
            tally.byIdentity |= byIdentity;
            auto [it, added] = baseOfTarget_.try_emplace(std::string(to), std::string(from));
            if (!added && it->second != from) sharedTargets_.insert(it->first);
            if (from.empty() || to.empty() || nameOfPath(from) != nameOfPath(to)) break;
            from = folderOfPath(from);
            to = folderOfPath(to);
        }
    }

    std::optional<Choice> choiceOf(std::string_view baseKey) const {
        auto it = byBase_.find(std::string(baseKey));
        if (it == byBase_.end() || it->second.split || !it->second.target) return {};
        if (sharedTargets_.count(*it->second.target)) return {};
        return Choice{*it->second.target, it->second.byIdentity};
    }

  private:
    struct Tally {
        std::optional<std::string> target;
        bool split = false;
        bool byIdentity = false;
    };
    std::unordered_map<std::string, Tally> byBase_;
    std::unordered_map<std::string, std::string> baseOfTarget_;
    std::unordered_set<std::string> sharedTargets_;
};

}  // namespace

DiffResultPtr DiffEngine::compare(ListID baseID, ListID targetID) {
    Stopwatch watch;

    // Comparability, in order; the first failure ends the comparison.
    KelvaneInfo baseInfo = ListRows::listInfo(db_, baseID);
    KelvaneInfo targetInfo = ListRows::listInfo(db_, targetID);
    if (baseInfo.state != KelvaneInfo::State::finished)
        throw HistoryError::baseNotComparable(baseID, baseInfo.state);
    if (targetInfo.state == KelvaneInfo::State::scanning)
        throw HistoryError::targetStillScanning(targetID);
    std::optional<FilePath> baseRoot = ScanCoverage::singleFolderRoot(db_, baseInfo);
    if (!baseRoot) throw HistoryError::notAFolderScan(baseID);
    std::optional<FilePath> targetRoot = ScanCoverage::singleFolderRoot(db_, targetInfo);
    if (!targetRoot) throw HistoryError::notAFolderScan(targetID);
    const std::vector<ScanSettingDifference> differences =
        compareScanSettings(baseInfo.profile, targetInfo.profile);
    std::vector<ScanSettingDifference> blocking = listingDifferences(differences);
    if (!blocking.empty() && !options_.allowSettingsMismatch)
        throw HistoryError::settingsMismatch(std::move(blocking));

    const bool targetCancelled = targetInfo.state == KelvaneInfo::State::cancelled;
    const std::vector<std::string> baseUnreadable =
        ScanCoverage::fetchUnreadableFolders(db_, baseID);
    const std::vector<std::string> targetUnreadable =
        ScanCoverage::fetchUnreadableFolders(db_, targetID);

    // Warnings known before the rows are read.
    std::vector<DiffWarning> warnings;
    if (!differences.empty()) warnings.push_back(DiffWarning::settingsDiffer(differences));
    const bool foldersDiffer =
        std::find(differences.begin(), differences.end(), ScanSettingDifference::includeFolders) !=
        differences.end();
    if (foldersDiffer && options_.includeFolderRows)
        warnings.push_back(DiffWarning::of(DiffWarning::Kind::folderRowsIgnored));
    const bool includeFolders = foldersDiffer ? false : options_.includeFolderRows;
    if (comparisonKey(baseRoot->bytes()) != comparisonKey(targetRoot->bytes()))
        warnings.push_back(DiffWarning::of(DiffWarning::Kind::differentRoots));
    if (!baseUnreadable.empty() || !targetUnreadable.empty())
        warnings.push_back(
            DiffWarning::unreadableFolders(static_cast<int64_t>(baseUnreadable.size()),
                                           static_cast<int64_t>(targetUnreadable.size())));
    if (targetCancelled) warnings.push_back(DiffWarning::of(DiffWarning::Kind::targetIncomplete));

    // Sides; volume numbers are shared, the base numbered first.
    std::unordered_map<std::string, int32_t> numbering;
    Side base{baseInfo, baseRoot->bytes(), {}, {}};
    base.volumes = volumeNumbers(baseID, numbering);
    base.unreadable = unreadableKeys(baseUnreadable, base.root);
    Side target{targetInfo, targetRoot->bytes(), {}, {}};
    target.volumes = volumeNumbers(targetID, numbering);
    target.unreadable = unreadableKeys(targetUnreadable, target.root);
    TextSet unreadable;
    for (const Side* side : {&base, &target})
        for (const std::string& key : side->unreadable) unreadable.insert(key);

    // Every item makes at most one entry; the room is reserved up front (only
    // what is written is resident), so entries never move while recording.
    ResultBuilder builder(options_.includeUnchanged);
    builder.reserve(static_cast<size_t>(std::clamp<int64_t>(base.info.rowCount, 0, INT32_MAX) +
                                        std::clamp<int64_t>(target.info.rowCount, 0, INT32_MAX)));

    // The items of both sides, their bytes and their indexes live only
    // until every item is recorded: they are freed before the entries are
    // sorted.
    {
        // Base pass.
        // Sized from the stored row counts, so the passes never grow their
        // vectors (only what is written is resident).
        ByteBlocks baseBytes;
        std::vector<Item> baseItems;
        baseItems.reserve(static_cast<size_t>(std::max<int64_t>(base.info.rowCount, 0)));
        SharedIdents baseIdents, targetIdents;
        baseIdents.reserve(baseItems.capacity());
        int64_t baseChecksums = 0, targetChecksums = 0;
        forEachItem(base, includeFolders, baseBytes, [&](Item&& item) {
            if (std::optional<Ident> ident = item.ident()) baseIdents.add(*ident);
            if (item.digest()) ++baseChecksums;
            baseItems.push_back(std::move(item));
        });
        if (baseItems.size() > static_cast<size_t>(INT32_MAX))
            throw std::length_error("The older scan has too many rows to compare.");
        baseIdents.seal();
        // The first base item with a key wins; the index refers to baseItems,
        // which does not change until it is freed.
        std::optional<PathIndex> pathIndex(std::in_place, baseItems);
        std::vector<bool> baseMatched(baseItems.size(), false);
        watch.lap(&Timings::baseQuery, timings_);

        // Target pass: pairing by path as the rows come. Only the unmatched
        // items are kept, their bytes with them.
        ByteBlocks targetBytes;
        std::vector<Item> targetItems;
        targetItems.reserve(static_cast<size_t>(std::max<int64_t>(target.info.rowCount, 0)));
        targetIdents.reserve(targetItems.capacity());
        int64_t targetSizes = 0;
        forEachItem(target, includeFolders, targetBytes, [&](Item&& item) {
            if (std::optional<Ident> ident = item.ident()) targetIdents.add(*ident);
            if (item.digest()) ++targetChecksums;
            targetSizes += item.sizeOrZero();
            std::optional<uint32_t> position = pathIndex->take(item.path());
            if (position && !baseMatched[*position]) {
                baseMatched[*position] = true;
                Item& partner = baseItems[*position];
                auto [type, detail] = classifyPair(partner, item, options_);
                // The paths are the same bytes: an entry shares the base
                // item's, so the target item's room is given back.
                builder.record(type, detail, &partner, &item);
                partner.dropBytes();
                item.dropBytes();
                targetBytes.undoLast();
                return;
            }
            targetItems.push_back(std::move(item));
        });
        builder.targetBytes = targetSizes;
        pairByNormalisedPath(baseItems, baseMatched, targetItems, builder, options_);
        targetIdents.seal();
        watch.lap(&Timings::targetQuery, timings_);

        if (!baseIdents.any() && !targetIdents.any())
            warnings.push_back(DiffWarning::of(DiffWarning::Kind::noFileIdentity));
        if (baseChecksums == 0 || targetChecksums == 0)
            warnings.push_back(DiffWarning::of(DiffWarning::Kind::noChecksums));
        for (const Item& item : baseItems) builder.baseBytes += item.sizeOrZero();

        // Only the unpaired items are read from here on: the path index
        // goes, and the unpaired base items move to the front, in their
        // order, into room of their own size.
        pathIndex.reset();
        size_t baseLeft = 0;
        for (size_t i = 0; i < baseItems.size(); ++i)
            if (!baseMatched[i]) {
                if (baseLeft != i) baseItems[baseLeft] = std::move(baseItems[i]);
                ++baseLeft;
            }
        baseItems.resize(baseLeft);
        baseItems.shrink_to_fit();
        targetItems.shrink_to_fit();
        std::vector<bool>().swap(baseMatched);
        std::vector<bool> baseInside(baseItems.size()), baseConsumed(baseItems.size(), false);
        for (size_t i = 0; i < baseItems.size(); ++i)
            baseInside[i] = isInsideUnreadable(baseItems[i].key(), unreadable);
        std::vector<bool> targetInside(targetItems.size()),
            targetConsumed(targetItems.size(), false);
        for (size_t i = 0; i < targetItems.size(); ++i)
            targetInside[i] = isInsideUnreadable(targetItems[i].key(), unreadable);

        FolderVotes folders;
        if (options_.detectMoves) {
            // By identity: both identities unique on their side.
            std::unordered_map<Ident, uint32_t, IdentHash> byIdentity;
            for (uint32_t i = 0; i < targetItems.size(); ++i) {
                std::optional<Ident> ident = targetItems[i].ident();
                if (!targetInside[i] && ident && !targetIdents.isShared(*ident))
                    byIdentity.emplace(*ident, i);
            }
            if (!byIdentity.empty()) {
                for (size_t b = 0; b < baseItems.size(); ++b) {
                    const Item& old = baseItems[b];
                    std::optional<Ident> ident = old.ident();
                    if (baseInside[b] || !ident || baseIdents.isShared(*ident)) continue;
                    auto it = byIdentity.find(*ident);
                    if (it == byIdentity.end() || targetConsumed[it->second]) continue;
                    const Item& now = targetItems[it->second];
                    // The file number alone may have been reused: the creation
                    // dates, else the sizes, must agree; never a file with a folder.
                    if (old.isFolder != now.isFolder) continue;
                    if (old.created() && now.created()) {
                        if (*old.created() != *now.created()) continue;
                    } else if (old.size() && now.size()) {
                        if (*old.size() != *now.size()) continue;
                    } else if (!(old.isFolder && now.isFolder)) {
                        continue;
                    }
                    baseConsumed[b] = true;
                    targetConsumed[it->second] = true;
                    builder.recordMove(old, now, classifyPair(old, now, options_).second,
                                       ChangeDetail::matchedByIdentity);
                    if (!old.isFolder) folders.vote(old.key(), now.key(), true);
                }
            }

            // By content: equal checksum and size.
            std::unordered_map<ContentKey, ContentBucket, ContentKeyHash> byContent;
            for (uint32_t i = 0; i < targetItems.size(); ++i) {
                const Item& item = targetItems[i];
                if (targetConsumed[i] || item.isFolder || targetInside[i]) continue;
                std::optional<Digest> digest = item.digest();
                std::optional<int64_t> size = item.size();
                if (!digest || !size) continue;
                if (std::optional<Ident> ident = item.ident();
                    ident && targetIdents.isShared(*ident))
                    continue;
                byContent[ContentKey{*digest, *size}].targets.push_back(i);
            }
            if (!byContent.empty()) {
                for (size_t b = 0; b < baseItems.size(); ++b) {
                    const Item& old = baseItems[b];
                    if (baseConsumed[b] || baseInside[b] || old.isFolder) continue;
                    std::optional<Digest> digest = old.digest();
                    std::optional<int64_t> size = old.size();
                    if (!digest || !size) continue;
                    if (std::optional<Ident> ident = old.ident();
                        ident && baseIdents.isShared(*ident))
                        continue;
                    auto it = byContent.find(ContentKey{*digest, *size});
                    if (it == byContent.end()) continue;
                    ContentBucket& bucket = it->second;
                    while (bucket.cursor < bucket.targets.size() &&
                           targetConsumed[bucket.targets[bucket.cursor]])
                        ++bucket.cursor;
                    if (bucket.cursor == bucket.targets.size()) continue;

                    // The first remaining target with the same name, else the first.
                    const std::string_view name = nameOfPath(old.key());
                    std::optional<uint32_t> chosen;
                    if (bucket.targets.size() - bucket.cursor <= kLinearBucket) {
                        for (size_t k = bucket.cursor; k < bucket.targets.size(); ++k) {
                            uint32_t t = bucket.targets[k];
                            if (!targetConsumed[t] && nameOfPath(targetItems[t].key()) == name) {
                                chosen = t;
                                break;
                            }
                        }
                    } else {
                        if (!bucket.byName) {
                            bucket.byName = std::make_unique<std::unordered_map<
                                std::string_view, std::pair<std::vector<uint32_t>, size_t>>>();
                            for (size_t k = bucket.cursor; k < bucket.targets.size(); ++k) {
                                uint32_t t = bucket.targets[k];
                                (*bucket.byName)[nameOfPath(targetItems[t].key())].first.push_back(
                                    t);
                            }
                        }
                        auto named = bucket.byName->find(name);
                        if (named != bucket.byName->end()) {
                            auto& [list, cursor] = named->second;
                            while (cursor < list.size() && targetConsumed[list[cursor]]) ++cursor;
                            if (cursor < list.size()) chosen = list[cursor];
                        }
                    }
                    const uint32_t t = chosen ? *chosen : bucket.targets[bucket.cursor];
                    const Item& now = targetItems[t];
                    baseConsumed[b] = true;
                    targetConsumed[t] = true;
                    builder.recordMove(old, now, classifyPair(old, now, options_).second,
                                       ChangeDetail::matchedByContent);
                    folders.vote(old.key(), now.key(), false);
                }
            }

            // Folders that went where their files went: a folder left
            // unpaired in the older scan whose moved files all went to one
            // folder left unpaired in the newer, which received moved files
            // from it alone, is that folder renamed or moved.
            std::unordered_map<std::string_view, uint32_t> targetFolders;
            for (uint32_t i = 0; i < targetItems.size(); ++i)
                if (targetItems[i].isFolder && !targetConsumed[i] && !targetInside[i])
                    targetFolders.emplace(targetItems[i].key(), i);
            for (size_t b = 0; b < baseItems.size() && !targetFolders.empty(); ++b) {
                const Item& old = baseItems[b];
                if (!old.isFolder || baseConsumed[b] || baseInside[b]) continue;
                std::optional<FolderVotes::Choice> choice = folders.choiceOf(old.key());
                if (!choice) continue;
                auto it = targetFolders.find(choice->target);
                if (it == targetFolders.end() || targetConsumed[it->second]) continue;
                const Item& now = targetItems[it->second];
                baseConsumed[b] = true;
                targetConsumed[it->second] = true;
                builder.recordMove(old, now, classifyPair(old, now, options_).second,
                                   choice->byIdentity ? ChangeDetail::matchedByIdentity
                                                      : ChangeDetail::matchedByContent);
            }
        }

        // What is left on either side.
        for (size_t b = 0; b < baseItems.size(); ++b) {
            if (baseConsumed[b]) continue;
            const Item& item = baseItems[b];
            ChangeDetail detail;
            if (item.isFolder) detail.insert(ChangeDetail::folder);
            if (std::optional<Ident> ident = item.ident(); ident && baseIdents.isShared(*ident))
                detail.insert(ChangeDetail::sharedIdentity);
            ChangeType type = ChangeType::removed;
            if (baseInside[b]) {
                type = ChangeType::unknown;
                detail.insert(ChangeDetail::folderUnreadable);
            } else if (targetCancelled) {
                type = ChangeType::unknown;
                detail.insert(ChangeDetail::scanStopped);
            }
            builder.record(type, detail, &item, nullptr);
        }
        for (size_t t = 0; t < targetItems.size(); ++t) {
            if (targetConsumed[t]) continue;
            const Item& item = targetItems[t];
            ChangeDetail detail;
            if (item.isFolder) detail.insert(ChangeDetail::folder);
            if (std::optional<Ident> ident = item.ident(); ident && targetIdents.isShared(*ident))
                detail.insert(ChangeDetail::sharedIdentity);
            ChangeType type = ChangeType::added;
            if (targetInside[t]) {
                type = ChangeType::unknown;
                detail.insert(ChangeDetail::folderUnreadable);
            }
            builder.record(type, detail, nullptr, &item);
        }
    }
    watch.lap(&Timings::pairing, timings_);

    DiffResultPtr result =
        builder.finish(std::move(baseInfo), std::move(targetInfo), std::move(warnings));
    watch.lap(&Timings::finishing, timings_);
    return result;
}

}  // namespace kel
