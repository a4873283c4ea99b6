#include "scanner/PathOrder.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "model/Text.h"
#include "model/Unicode.h"

namespace kel {

namespace {

std::string decomposed(std::string_view text) {
    std::string valid = lossyUtf8(text);
    std::string out;
    out.reserve(valid.size() + valid.size() / 4);
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    nfdNormalizer().normalizeUTF8(
        0, icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())), sink, nullptr,
        status);
    if (U_FAILURE(status)) return valid;  // cannot happen for well-formed input
    return out;
}

// Unsigned byte comparison, a proper prefix first.
int compareBytes(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    if (n > 0) {
        int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0) return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

std::string PathOrder::comparisonForm(std::string_view path) {
    if (isAscii(path)) return std::string(path);
    return decomposed(path);
}

std::vector<uint32_t> PathOrder::scalarKey(std::string_view path) {
    std::string form = comparisonForm(path);
    std::vector<uint32_t> key;
    key.reserve(form.size());
    for (size_t i = 0; i < form.size();) {
        unsigned char c = static_cast<unsigned char>(form[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F, len = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F, len = 3;
        } else {
            cp = c & 0x07, len = 4;
        }
        for (size_t k = 1; k < len && i + k < form.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(form[i + k]) & 0x3F);
        key.push_back(cp);
        i += len;
    }
    return key;
}

bool PathOrder::areInIncreasingOrder(std::string_view a, std::string_view b) {
    // UTF-8 keeps the order of scalar values, and a byte prefix is a scalar
    // prefix, so comparing the decomposed forms bytewise is comparing keys.
    if (isAscii(a) && isAscii(b)) return compareBytes(a, b) < 0;
    return compareBytes(comparisonForm(a), comparisonForm(b)) < 0;
}

std::vector<size_t> PathOrder::sortedIndices(const std::vector<std::string_view>& paths) {
    // Each path is decomposed once, before sorting; ASCII paths are their own
    // form and are not copied.
    std::vector<std::string_view> forms(paths.size());
    std::vector<std::string> owned;
    std::vector<std::pair<size_t, size_t>> ownedAt;  // (path index, owned index)
    for (size_t i = 0; i < paths.size(); ++i) {
        if (isAscii(paths[i])) {
            forms[i] = paths[i];
        } else {
            ownedAt.emplace_back(i, owned.size());
            owned.push_back(decomposed(paths[i]));
        }
    }
    for (auto [i, k] : ownedAt) forms[i] = owned[k];

    // Sorting touches each form many times; the first bytes after the prefix
    // that every form shares decide most comparisons, so they are packed into
    // two integers kept next to each other and the forms themselves are read
    // only on a tie. Paths hold no NUL byte, so padding a short form with
    // zeros keeps a proper prefix first.
    size_t common = forms.empty() ? 0 : forms[0].size();
    for (size_t i = 1; i < forms.size() && common > 0; ++i) {
        size_t n = std::min(common, forms[i].size());
        size_t k = 0;
        while (k < n && forms[i][k] == forms[0][k]) ++k;
        common = k;
    }
    struct Key {
        uint64_t high, low;
        size_t index;
    };
    auto pack = [](std::string_view bytes, size_t from) {
        uint64_t v = 0;
        for (size_t k = 0; k < 8; ++k) {
            v <<= 8;
            if (from + k < bytes.size()) v |= static_cast<unsigned char>(bytes[from + k]);
        }
        return v;
    };
    std::vector<Key> keys(forms.size());
    for (size_t i = 0; i < forms.size(); ++i)
        keys[i] = Key{pack(forms[i], common), pack(forms[i], common + 8), i};
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        int c = compareBytes(forms[a.index].substr(common), forms[b.index].substr(common));
        return c != 0 ? c < 0 : a.index < b.index;
    });
    std::vector<size_t> order(forms.size());
    for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
    return order;
}

std::vector<CollectedItem> sortCollectedItems(std::vector<CollectedItem> items) {
    std::vector<std::string_view> paths;
    paths.reserve(items.size());
    for (const CollectedItem& item : items) paths.push_back(item.path.bytes());
    std::vector<size_t> order = PathOrder::sortedIndices(paths);
    std::vector<CollectedItem> sorted;
    sorted.reserve(items.size());
    for (size_t i : order) sorted.push_back(std::move(items[i]));
    return sorted;
}

}  // namespace kel
