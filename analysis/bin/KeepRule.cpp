#include "analysis/bin/KeepRule.h"

#include <algorithm>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "analysis/duplicates/DuplicateReport.h"
#include "model/Text.h"

namespace kel {

std::string_view rawValue(KeepRule rule) {
    switch (rule) {
        case KeepRule::newest:
            return "newest";
        case KeepRule::oldest:
            return "oldest";
        case KeepRule::nearestTopFolder:
            return "nearestTopFolder";
    }
    return "newest";
}

std::optional<KeepRule> keepRuleFromRawValue(std::string_view text) {
    for (KeepRule rule : kAllKeepRules)
        if (rawValue(rule) == text) return rule;
    return std::nullopt;
}

namespace KeepRules {

std::optional<KeepRule> parse(std::string_view text) {
    if (std::optional<KeepRule> exact = keepRuleFromRawValue(text)) return exact;
    const std::string lower = lowercased(text);
    for (std::string_view word : {"newest", "new", "latest"})
        if (lower == word) return KeepRule::newest;
    for (std::string_view word : {"oldest", "old", "original"})
        if (lower == word) return KeepRule::oldest;
    for (std::string_view word :
         {"nearest", "top", "nearesttop", "nearest-top", "nearesttopfolder", "shallowest"})
        if (lower == word) return KeepRule::nearestTopFolder;
    return std::nullopt;
}

size_t pathComponentCount(std::string_view path) {
    size_t count = !path.empty() && path.front() == '/' ? 1 : 0;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        if (i >= path.size()) break;
        ++count;
        while (i < path.size() && path[i] != '/') ++i;
    }
    return count;
}

namespace {

// One character break iterator per thread: opening one costs far more than
// counting a path's characters with it, and a keep rule counts every path
// of every set.
class CharacterBreaks {
  public:
    CharacterBreaks() {
        UErrorCode status = U_ZERO_ERROR;
        breaks_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) breaks_ = nullptr;
    }
    ~CharacterBreaks() {
        if (breaks_) ubrk_close(breaks_);
    }
    CharacterBreaks(const CharacterBreaks&) = delete;
    CharacterBreaks& operator=(const CharacterBreaks&) = delete;

    UBreakIterator* get() const { return breaks_; }

  private:
    UBreakIterator* breaks_ = nullptr;
};

}  // namespace

size_t graphemeCount(std::string_view text) {
    // ASCII without a carriage return (which joins a line feed after it)
    // is one character a byte: nearly every path takes this way.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; }))
        return text.size();
    const std::string valid = lossyUtf8(text);
    if (valid.empty()) return 0;
    thread_local const CharacterBreaks characters;
    UBreakIterator* breaks = characters.get();
    if (!breaks) return valid.size();
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, valid.data(), int64_t(valid.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(&utext);
        return valid.size();
    }
    ubrk_setUText(breaks, &utext, &status);
    size_t count = 0;
    if (U_SUCCESS(status))
        while (ubrk_next(breaks) != UBRK_DONE) ++count;
    // The iterator keeps no pointer into this text once it has a new one;
    // until then it points at a closed text, which nothing reads.
    utext_close(&utext);
    return count;
}

namespace {

// Whether path a sorts before path b: by their NFC texts' bytes, which for
// ASCII are the paths' own.
bool pathSortsBefore(const FilePath& a, const FilePath& b) {
    if (isAscii(a.bytes()) && isAscii(b.bytes())) return a.bytes() < b.bytes();
    return pathTextOrderKey(a) < pathTextOrderKey(b);
}

// A path's components and characters for nearestTopFolder, in one pass
// over its bytes while they are ASCII without a carriage return.
struct PathMeasure {
    size_t components;
    size_t characters;
};
PathMeasure measurePath(std::string_view path) {
    size_t components = !path.empty() && path.front() == '/' ? 1 : 0;
    bool inName = false;
    for (const char c : path) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r')
            return {pathComponentCount(path), graphemeCount(path)};
        if (c == '/') {
            inName = false;
        } else if (!inName) {
            inName = true;
            ++components;
        }
    }
    return {components, path.size()};
}

// chooseKeeper over `count` members, the path and date of member i given
// by pathAt(i) and dateAt(i).
template <typename PathAt, typename DateAt>
std::optional<size_t> chooseKeeperOf(KeepRule rule, size_t count, PathAt pathAt, DateAt dateAt) {
    if (count == 0) return std::nullopt;
    if (rule == KeepRule::nearestTopFolder) {
        size_t best = 0;
        const PathMeasure first = measurePath(pathAt(0).bytes());
        size_t bestComponents = first.components;
        size_t bestLength = first.characters;
        for (size_t i = 1; i < count; ++i) {
            const auto [components, length] = measurePath(pathAt(i).bytes());
            if (components > bestComponents) continue;
            bool better = components < bestComponents ||
                          (length < bestLength ||
                           (length == bestLength && pathSortsBefore(pathAt(i), pathAt(best))));
            if (better) {
                best = i;
                bestComponents = components;
                bestLength = length;
            }
        }
        return best;
    }
    std::optional<size_t> best;
    for (size_t i = 0; i < count; ++i) {
        const std::optional<TimePoint>& date = dateAt(i);
        if (!date) continue;
        if (!best) {
            best = i;
            continue;
        }
        const TimePoint bestDate = *dateAt(*best);
        bool better = *date == bestDate          ? pathSortsBefore(pathAt(i), pathAt(*best))
                      : rule == KeepRule::newest ? *date > bestDate
                                                 : *date < bestDate;
        if (better) best = i;
    }
    return best;
}

}  // namespace

std::optional<size_t> chooseKeeper(KeepRule rule, const std::vector<FilePath>& paths,
                                   const std::vector<std::optional<TimePoint>>& dates) {
    if (paths.size() != dates.size()) return std::nullopt;
    return chooseKeeperOf(
        rule, paths.size(), [&](size_t i) -> const FilePath& { return paths[i]; },
        [&](size_t i) -> const std::optional<TimePoint>& { return dates[i]; });
}

std::optional<size_t> chooseKeeper(KeepRule rule, std::span<const DuplicateGroup::Member> members) {
    return chooseKeeperOf(
        rule, members.size(), [&](size_t i) -> const FilePath& { return members[i].path; },
        [&](size_t i) -> const std::optional<TimePoint>& { return members[i].modified; });
}

}  // namespace KeepRules
}  // namespace kel
