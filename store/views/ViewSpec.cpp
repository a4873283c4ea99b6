#include "store/views/ViewSpec.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "model/Hasher.h"

namespace kel {

uint64_t ViewSpec::hash() const {
    Hasher h;
    h.feed(list.rawValue);
    h.feed(scope.has_value());
    if (scope) h.feed(scope->rawValue);
    h.feed(filter.has_value());
    if (filter) h.feed(filter->hash());
    h.feed(nameSearch.has_value());
    if (nameSearch) h.feed(std::string_view(*nameSearch));
    h.feed(uint64_t(sort.size()));
    for (const QuerySort& key : sort) {
        h.feed(rawValue(key.column));
        h.feed(key.ascending);
    }
    h.feed(foldersFirst);
    h.feed(includeFolderRows);
    h.feed(now.unixSeconds());
    return h.value();
}

namespace {

// ASCII white space and the UTF-8 forms of the Unicode white space
// characters, line breaks included: a search field's words end at any of
// them. Returns the byte length of the white space at `i`, or 0.
size_t whiteSpaceLength(std::string_view text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    auto next = [&](size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    if (c == 0xC2 && (next(1) == 0x85 || next(1) == 0xA0)) return 2;  // NEL, NBSP
    if (c == 0xE1 && next(1) == 0x9A && next(2) == 0x80) return 3;    // U+1680
    if (c == 0xE2 && next(1) == 0x80) {
        unsigned char d = next(2);
        if (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)
            return 3;  // U+2000–200A, 2028/9, 202F
    }
    if (c == 0xE2 && next(1) == 0x81 && next(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && next(1) == 0x80 && next(2) == 0x80) return 3;  // U+3000
    return 0;
}

}  // namespace

std::optional<std::string> ViewSpec::nameSearchFromText(std::string_view text) {
    std::string out;
    std::string word;
    auto endWord = [&] {
        if (word.empty()) return;
        if (!out.empty()) out += ' ';
        out += '"';
        for (char c : word) {
            out += c;
            if (c == '"') out += '"';
        }
        out += "\"*";
        word.clear();
    };
    for (size_t i = 0; i < text.size();) {
        if (size_t n = whiteSpaceLength(text, i)) {
            endWord();
            i += n;
        } else {
            word += text[i++];
        }
    }
    endWord();
    if (out.empty()) return std::nullopt;
    return out;
}

namespace {

// Whether the full-text tokenizer (unicode61) keeps the character: letters,
// numbers and private-use characters. A byte that is not UTF-8 counts as
// kept, so such words go to the index as before.
bool holdsTokenCharacter(std::string_view word) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    const int32_t length = int32_t(word.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return true;
        const int8_t type = u_charType(c);
        if ((type >= U_UPPERCASE_LETTER && type <= U_OTHER_LETTER) ||
            (type >= U_DECIMAL_DIGIT_NUMBER && type <= U_OTHER_NUMBER) ||
            type == U_PRIVATE_USE_CHAR)
            return true;
    }
    return false;
}

}  // namespace

std::optional<ViewSpec::SplitNameSearch> ViewSpec::splitNameSearch(std::string_view search) {
    SplitNameSearch split;
    size_t i = 0;
    for (;;) {
        while (i < search.size() && search[i] == ' ') ++i;
        if (i == search.size()) break;
        // "word"* with double quotes doubled inside.
        if (search[i] != '"') return std::nullopt;
        std::string word;
        size_t j = i + 1;
        for (;; ++j) {
            if (j >= search.size()) return std::nullopt;
            if (search[j] != '"') {
                word += search[j];
            } else if (j + 1 < search.size() && search[j + 1] == '"') {
                word += '"';
                ++j;
            } else {
                break;
            }
        }
        if (j + 1 >= search.size() || search[j + 1] != '*') return std::nullopt;
        if (holdsTokenCharacter(word)) {
            if (!split.match.empty()) split.match += ' ';
            split.match += search.substr(i, j + 2 - i);
        } else {
            split.literals.push_back(std::move(word));
        }
        i = j + 2;
    }
    return split;
}

}  // namespace kel
