/*
 * Decides which entries of a comparison a ChangeFilter lets through. A ChangeMatcher turns the
 * filter once into bit masks, a folder key and a text needle, and then tests each entry against
 * them, cheapest tests first. entriesMatching and matchCount share that matcher, so the count
 * agrees with the list.
 */
#include "store/diff/ChangeFilter.h"

#include "model/Text.h"
#include "store/diff/DiffHashing.h"

namespace kel {

namespace {

// Gives each type its own bit in a 32-bit mask, which holds only while the enum's values stay
// below 32.
uint32_t changeBit(ChangeType type) {
    return uint32_t(1) << static_cast<unsigned>(type);
}

uint64_t textHash(const std::optional<std::string>& text, uint64_t absent) {
    return text ? std::hash<std::string>()(*text) : absent;
}

}  // namespace

ChangeFilter ChangeFilter::defaultFilter() {
    // A function-local static is made once, on first use, even when several
    // threads ask at the same time.
    static const ChangeFilter made{{ChangeType::added, ChangeType::removed, ChangeType::modified,
                                    ChangeType::moved, ChangeType::unknown},
                                   std::nullopt,
                                   std::nullopt,
                                   std::nullopt,
                                   true};
    return made;
}

uint64_t ChangeFilter::hash() const {
    uint64_t h = 0x1f;
    for (ChangeType type : changes) h = mixHash(h ^ (0x100 | static_cast<uint64_t>(type)));
    h = mixHash(h ^ textHash(folder, 0x5a5a));
    if (kinds) {
        h = mixHash(h ^ 0x77);
        for (FileKind kind : *kinds) h = mixHash(h ^ (0x200 | static_cast<uint64_t>(kind)));
    } else {
        h = mixHash(h ^ 0x99);
    }
    h = mixHash(h ^ textHash(pathContains, 0xa5a5));
    return mixHash(h ^ uint64_t(includeFolderRows));
}

bool pathLiesInFolder(std::string_view path, std::string_view folder) {
    if (path == folder) return true;
    // The "/" must follow directly: "a/b" lies in "a", but "ab" does not. The size test comes
    // first so that the index stays inside `path`.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

ChangeMatcher::ChangeMatcher(const ChangeFilter& filter)
    : includeFolderRows_(filter.includeFolderRows) {
    for (ChangeType type : filter.changes) changes_ |= changeBit(type);
    // No `kinds` means no limit, whereas an empty set sets the limit with no bit and so lets
    // nothing through.
    if (filter.kinds) {
        limitsKinds_ = true;
        for (FileKind kind : *filter.kinds) kinds_.set(static_cast<uint8_t>(kind));
    }
    // An empty folder is treated as no limit; pathLiesInFolder would otherwise accept only the
    // empty path and paths that start with "/".
    if (filter.folder && !filter.folder->empty()) {
        hasFolder_ = true;
        folderKey_ = comparisonKey(*filter.folder);
    }
    if (filter.pathContains && !filter.pathContains->empty())
        needle_.emplace(*filter.pathContains, false);
}

bool ChangeMatcher::inFolder(std::string_view path) const {
    // ASCII paths are their own comparison form; only others are converted.
    if (isAscii(path)) return pathLiesInFolder(path, folderKey_);
    return pathLiesInFolder(comparisonKey(path), folderKey_);
}

bool ChangeMatcher::containsText(std::string_view path) const {
    return needle_->foundIn(path, TextNeedle::Anchor::anywhere);
}

bool ChangeMatcher::passes(const ChangeEntry& entry) const {
    if (!(changes_ & changeBit(entry.change))) return false;
    if (entry.isFolder() && !includeFolderRows_) return false;
    if (limitsKinds_ && !kinds_.test(static_cast<uint8_t>(entry.kind))) return false;
    if (hasFolder_ && !inFolder(entry.path())) {
        // A moved entry also counts where it came from. The folder and the text are tested
        // separately: a move from "a/x" to "b/y" passes for folder "a" with text "y", though
        // neither path meets both.
        const std::optional<std::string_view> previous = entry.previousPath();
        if (!previous || !inFolder(*previous)) return false;
    }
    if (needle_ && !containsText(entry.path())) {
        const std::optional<std::string_view> previous = entry.previousPath();
        if (!previous || !containsText(*previous)) return false;
    }
    return true;
}

std::vector<ChangeEntry> entriesMatching(const DiffResult& result, const ChangeFilter& filter) {
    if (result.entries.empty()) return {};
    const ChangeMatcher matcher(filter);
    std::vector<ChangeEntry> out;
    for (const ChangeEntry& entry : result.entries)
        if (matcher.passes(entry)) out.push_back(entry);
    return out;
}

int64_t matchCount(const DiffResult& result, const ChangeFilter& filter) {
    const ChangeMatcher matcher(filter);
    int64_t count = 0;
    for (const ChangeEntry& entry : result.entries)
        if (matcher.passes(entry)) ++count;
    return count;
}

}  // namespace kel
