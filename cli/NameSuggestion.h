// "Did you mean …?" for a mistyped name: the valid names nearest to what
// was typed by edit distance, so that a misspelt command, option, column or
// format points at the one the user meant instead of a bare "unknown".
// Header-only, so that kelprobe, which builds only its own folder, shares it.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace kel::cli {

// ASCII lower case: names here are ASCII, and a user's locale must not
// change which name matches.
inline std::string asciiLowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The Levenshtein distance between two names, ignoring ASCII case.
inline size_t editDistance(std::string_view a, std::string_view b) {
    const std::string x = asciiLowercase(a), y = asciiLowercase(b);
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] != y[j - 1])});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// The candidates nearest to `typed`, at most three, in the candidates'
// order; none when even the nearest is too far to be a slip of the keys
// (more than a third of the name, and at least two edits, away). A
// candidate that starts with what was typed counts as near.
inline std::vector<std::string> nearestNames(std::string_view typed,
                                             const std::vector<std::string>& candidates) {
    const size_t limit = std::max<size_t>(2, typed.size() / 3);
    size_t best = limit + 1;
    std::vector<std::string> nearest;
    for (const std::string& candidate : candidates) {
        size_t distance = editDistance(typed, candidate);
        if (typed.size() >= 3 && asciiLowercase(candidate).starts_with(asciiLowercase(typed)))
            distance = std::min<size_t>(distance, 1);
        if (distance > limit || distance > best) continue;
        if (distance < best) nearest.clear();
        best = distance;
        if (std::find(nearest.begin(), nearest.end(), candidate) == nearest.end())
            nearest.push_back(candidate);
    }
    if (nearest.size() > 3) nearest.resize(3);
    return nearest;
}

// " Did you mean a, b or c?" for the nearest candidates; empty when none is
// near. Meant to follow the sentence that says what was wrong.
inline std::string didYouMean(std::string_view typed, const std::vector<std::string>& candidates) {
    const std::vector<std::string> nearest = nearestNames(typed, candidates);
    if (nearest.empty()) return {};
    std::string text = " Did you mean ";
    for (size_t i = 0; i < nearest.size(); ++i) {
        if (i > 0) text += i + 1 == nearest.size() ? " or " : ", ";
        text += nearest[i];
    }
    return text + "?";
}

}  // namespace kel::cli
