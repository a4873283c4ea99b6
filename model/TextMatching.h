// Text search and comparison as queries define them, independent of the
// process locale: canonically equivalent texts match (a precomposed "é"
// matches "e" with a combining accent), case is ignored through Unicode
// case folding unless asked otherwise, and comparison orders runs of digits
// by their value ("file2" before "file10"). Texts are UTF-8; ill-formed bytes
// count as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kel {

// A needle prepared once (normalised and folded) and searched in many texts.
class TextNeedle {
  public:
    enum class Anchor { anywhere, start, end };

    TextNeedle(std::string_view needle, bool caseSensitive);

    // Whether the needle occurs in `haystack` (anywhere, at its start or at
    // its end) as whole characters: "e" is not found in "é". An empty needle
    // is never found.
    bool foundIn(std::string_view haystack, Anchor anchor) const;

  private:
    std::string key_;
    bool caseSensitive_;
    bool asciiKey_;
};

// The form a text is compared in: its canonical decomposition, case-folded
// unless `caseSensitive`. ASCII texts are returned unchanged (their letters
// are folded during the comparison itself).
std::string textComparisonKey(std::string_view text, bool caseSensitive);

// Three-way comparison (-1, 0, +1) of two comparison keys: code point order,
// ASCII letters lower-cased unless `caseSensitive`, runs of ASCII digits by
// their numeric value (texts equal in every value differ last by the leading
// zeros of their first differently padded run: "1" before "01").
int compareTextKeys(std::string_view a, std::string_view b, bool caseSensitive);

// compareTextKeys of the two texts' keys.
int compareTexts(std::string_view a, std::string_view b, bool caseSensitive);

}  // namespace kel
