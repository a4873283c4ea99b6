#include "store/diff/ResultBuilder.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <set>

#include "model/Text.h"

namespace kel {

namespace {

std::optional<RowID> rowOf(const DiffEngine::Item* item) {
    return item ? std::optional<RowID>(RowID(item->row)) : std::nullopt;
}

std::optional<int64_t> sizeOf(const DiffEngine::Item* item) {
    return item ? item->size() : std::nullopt;
}

FolderChange& entryIn(TextMap<FolderChange>& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) it = map.emplace(std::string(key), FolderChange{}).first;
    return it->second;
}

}  // namespace

FolderChange& ResultBuilder::direct(std::string_view folderKey) {
    return entryIn(direct_, folderKey);
}

FolderChange& ResultBuilder::total(std::string_view folderKey) {
    return entryIn(total_, folderKey);
}

std::vector<std::string> ResultBuilder::folderChain(std::string_view folder) {
    std::vector<std::string> chain;
    while (!folder.empty()) {
        chain.emplace_back(folder);
        folder = folderOfPath(folder);
    }
    chain.emplace_back();
    return chain;
}

template <class F>
void ResultBuilder::forEachInChain(std::string_view folder, F&& body) {
    // ASCII folders are their own keys: no text is made.
    const bool ascii = isAscii(folder);
    while (true) {
        if (ascii)
            body(total(folder));
        else
            body(total(comparisonKey(folder)));
        if (folder.empty()) break;
        folder = folderOfPath(folder);
    }
}

void ResultBuilder::record(ChangeType type, ChangeDetail detail, const Item* base,
                           const Item* target) {
    const int64_t tS = target ? target->sizeOrZero() : 0;
    const int64_t bS = base ? base->sizeOrZero() : 0;

    ChangeTotals& t = totals_[type];
    t.count += 1;
    switch (type) {
        case ChangeType::added:
            t.bytes += tS;
            t.delta += tS;
            break;
        case ChangeType::removed:
            t.bytes += bS;
            t.delta -= bS;
            break;
        case ChangeType::modified:
        case ChangeType::moved:
            t.bytes += tS;
            t.delta += tS - bS;
            break;
        case ChangeType::unknown:
            t.bytes += target ? tS : bS;
            break;
        case ChangeType::unchanged:
            t.bytes += tS;
            break;
    }
    if (type == ChangeType::unchanged && !includeUnchanged_) return;
    if (type == ChangeType::modified) {
        if (detail.contains(ChangeDetail::content))
            content_ += 1;
        else if (detail.contains(ChangeDetail::touchedOnly))
            touched_ += 1;
        else
            unverified_ += 1;
    }

    const Item* shown = target ? target : base;
    ChangeEntry& entry = entries_.emplace_back();
    entry.change = type;
    entry.detail = detail;
    entry.setBase(rowOf(base));
    entry.setTarget(rowOf(target));
    // A pair of one path holds it once: the entry shares the base item's
    // bytes; finish() copies them into the entries' own blocks.
    const Item* owner = base && target && base->path() == target->path() ? base : shown;
    entry.adoptPaths(owner->pathBytes(), static_cast<uint32_t>(owner->path().size()), std::nullopt);
    entry.kind = shown->kind;
    entry.setBaseSize(sizeOf(base));
    entry.setTargetSize(sizeOf(target));
    if (type == ChangeType::unchanged) return;

    const std::string_view folder = folderOfPath(shown->path());
    if (isAscii(folder))
        direct(folder).apply(type, tS, bS);
    else
        direct(comparisonKey(folder)).apply(type, tS, bS);
    forEachInChain(folder, [&](FolderChange& change) { change.apply(type, tS, bS); });
}

void ResultBuilder::recordMove(const Item& base, const Item& target, ChangeDetail detail,
                               ChangeDetail::Member match) {
    detail.insert(match);
    const std::string_view baseKey = base.key(), targetKey = target.key();
    if (comparisonKey(nameOfPath(baseKey)) != comparisonKey(nameOfPath(targetKey)))
        detail.insert(ChangeDetail::renamed);
    if (comparisonKey(folderOfPath(baseKey)) != comparisonKey(folderOfPath(targetKey)))
        detail.insert(ChangeDetail::folderChanged);

    const int64_t tS = target.sizeOrZero(), bS = base.sizeOrZero();
    ChangeTotals& t = totals_[ChangeType::moved];
    t.count += 1;
    t.bytes += tS;
    t.delta += tS - bS;

    ChangeEntry& entry = entries_.emplace_back();
    entry.change = ChangeType::moved;
    entry.detail = detail;
    entry.setBase(RowID(base.row));
    entry.setTarget(RowID(target.row));
    paths_.place(entry, target.path(), base.path());
    entry.kind = target.kind;
    entry.setBaseSize(base.size());
    entry.setTargetSize(target.size());

    // Folders come from the stored paths.
    const std::string baseFolder = comparisonKey(folderOfPath(base.path()));
    const std::string targetFolder = comparisonKey(folderOfPath(target.path()));
    if (baseFolder == targetFolder) {
        FolderChange& d = direct(targetFolder);
        d.renamed += 1;
        d.bytesDelta += tS - bS;
        total(targetFolder).renamed += 1;
        if (tS != bS)
            for (const std::string& f : folderChain(targetFolder)) total(f).bytesDelta += tS - bS;
        return;
    }
    FolderChange& in = direct(targetFolder);
    in.movedIn += 1;
    in.bytesDelta += tS;
    FolderChange& out = direct(baseFolder);
    out.movedOut += 1;
    out.bytesDelta -= bS;

    const std::vector<std::string> targetChain = folderChain(targetFolder);
    const std::vector<std::string> baseChain = folderChain(baseFolder);
    const std::set<std::string> baseSet(baseChain.begin(), baseChain.end());
    std::set<std::string> common;
    for (const std::string& f : targetChain)
        if (baseSet.count(f)) common.insert(f);
    for (const std::string& f : targetChain) {
        if (common.count(f)) continue;
        FolderChange& c = total(f);
        c.movedIn += 1;
        c.bytesDelta += tS;
    }
    for (const std::string& f : baseChain) {
        if (common.count(f)) continue;
        FolderChange& c = total(f);
        c.movedOut += 1;
        c.bytesDelta -= bS;
    }
    if (tS != bS)
        for (const std::string& f : common) total(f).bytesDelta += tS - bS;
}

bool ResultBuilder::entryPrecedes(const ChangeEntry& a, const ChangeEntry& b) {
    const std::string ka = comparisonKey(a.path()), kb = comparisonKey(b.path());
    if (ka != kb) return ka < kb;
    return a.change < b.change;
}

void ResultBuilder::sortEntries(std::vector<ChangeEntry>& entries) {
    // Each path normalised once; ASCII paths are their own keys, so only
    // the others own a text. Byte order of UTF-8 is scalar-value order, and
    // canonically equivalent paths get one key, so they stay in recording
    // order.
    const size_t n = entries.size();
    std::vector<std::unique_ptr<std::string>> owned;
    std::vector<std::string_view> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view path = entries[i].path();
        if (isAscii(path)) {
            keys[i] = path;
        } else {
            owned.push_back(std::make_unique<std::string>(comparisonKey(path)));
            keys[i] = *owned.back();
        }
    }
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        int c = keys[x].compare(keys[y]);
        if (c != 0) return c < 0;
        return entries[x].change < entries[y].change;
    });
    std::vector<std::string_view>().swap(keys);
    std::vector<std::unique_ptr<std::string>>().swap(owned);
    // In place, one cycle of the permutation at a time: position i takes the
    // entry at order[i]. A second array of entries would double the peak.
    for (size_t i = 0; i < n; ++i) {
        if (order[i] == i) continue;
        ChangeEntry held = std::move(entries[i]);
        size_t hole = i;
        while (order[hole] != i) {
            const size_t from = order[hole];
            entries[hole] = std::move(entries[from]);
            order[hole] = static_cast<uint32_t>(hole);
            hole = from;
        }
        entries[hole] = std::move(held);
        order[hole] = static_cast<uint32_t>(hole);
    }
}

DiffResultPtr ResultBuilder::finish(KelvaneInfo base, KelvaneInfo target,
                                    std::vector<DiffWarning> warnings) {
    auto result = std::make_shared<DiffResult>();
    result->base = std::move(base);
    result->target = std::move(target);
    DiffSummary& s = result->summary;
    s.totals = std::move(totals_);
    s.modifiedContent = content_;
    s.modifiedTouched = touched_;
    s.modifiedUnverified = unverified_;
    s.baseBytes = baseBytes;
    s.targetBytes = targetBytes;
    s.warnings = std::move(warnings);

    // Entries that share their items' bytes would keep every path, key
    // and checksum of a side alive: each entry's paths are copied into
    // blocks of the entries' own, in recording order, so that the items'
    // blocks go as the copying passes them.
    for (ChangeEntry& entry : entries_) paths_.place(entry, entry.path(), entry.previousPath());
    paths_ = PathBlocks();
    sortEntries(entries_);
    // Room reserved for the largest possible result and left mostly unused
    // is given back; a result that fills a good part of it keeps it, since
    // the copy would double the entries for a moment.
    if (entries_.size() < entries_.capacity() / 4) entries_.shrink_to_fit();
    result->entries = std::move(entries_);

    auto keep = [&](const std::string& path) {
        if (result->folders.count(path)) return;
        FolderChanges changes;
        if (auto it = direct_.find(path); it != direct_.end()) changes.direct = it->second;
        if (auto it = total_.find(path); it != total_.end()) changes.total = it->second;
        if (changes.total.isEmpty() && changes.total.bytesDelta == 0 && changes.direct.isEmpty())
            return;
        result->folders.emplace(path, changes);
    };
    for (const auto& [path, change] : direct_) keep(path);
    for (const auto& [path, change] : total_) keep(path);
    direct_.clear();
    total_.clear();
    return result;
}

}  // namespace kel
