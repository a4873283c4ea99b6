/*
 * Counts characters by stepping ICU's character break iterator over the decoded text and counting
 * the boundaries it passes.
 */
#include "app/filters/CharacterCount.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace kel {

size_t characterCount(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator the count falls back to code points, so e plus a combining accent then
    // counts as 2 instead of 1.
    if (U_FAILURE(status) || !it) return static_cast<size_t>(text.countChar32());
    it->setText(text);
    size_t count = 0;
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) ++count;
    return count;
}

}  // namespace kel
