#include "analysis/bin/KeepRule.h"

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

size_t graphemeCount(std::string_view text) {
    const std::string valid = lossyUtf8(text);
    if (valid.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, valid.data(), int64_t(valid.size()), &status);
    UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status) || !breaks) {
        utext_close(&utext);
        return valid.size();
    }
    ubrk_setUText(breaks, &utext, &status);
    size_t count = 0;
    if (U_SUCCESS(status))
        while (ubrk_next(breaks) != UBRK_DONE) ++count;
    ubrk_close(breaks);
    utext_close(&utext);
    return count;
}

std::optional<size_t> chooseKeeper(KeepRule rule, const std::vector<FilePath>& paths,
                                   const std::vector<std::optional<TimePoint>>& dates) {
    if (paths.empty() || paths.size() != dates.size()) return std::nullopt;
    auto sortsBefore = [](const FilePath& a, const FilePath& b) {
        return pathTextOrderKey(a) < pathTextOrderKey(b);
    };
    if (rule == KeepRule::nearestTopFolder) {
        size_t best = 0;
        size_t bestComponents = pathComponentCount(paths[0].bytes());
        size_t bestLength = graphemeCount(paths[0].bytes());
        for (size_t i = 1; i < paths.size(); ++i) {
            const size_t components = pathComponentCount(paths[i].bytes());
            const size_t length = graphemeCount(paths[i].bytes());
            bool better = components < bestComponents ||
                          (components == bestComponents &&
                           (length < bestLength ||
                            (length == bestLength && sortsBefore(paths[i], paths[best]))));
            if (better) {
                best = i;
                bestComponents = components;
                bestLength = length;
            }
        }
        return best;
    }
    std::optional<size_t> best;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!dates[i]) continue;
        if (!best) {
            best = i;
            continue;
        }
        const TimePoint date = *dates[i], bestDate = *dates[*best];
        bool better = date == bestDate           ? sortsBefore(paths[i], paths[*best])
                      : rule == KeepRule::newest ? date > bestDate
                                                 : date < bestDate;
        if (better) best = i;
    }
    return best;
}

}  // namespace KeepRules
}  // namespace kel
