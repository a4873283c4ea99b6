// The items of a comparison and the verdict on one pair of them.
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "model/Text.h"
#include "store/diff/DiffEngine.h"

namespace kel {

// A million items are held at once.
static_assert(sizeof(DiffEngine::Item) <= 72);

// Writes the item's bytes into the shared blocks. The two setters below pass no blocks, so an item
// changed later gets bytes of its own.
void DiffEngine::Item::place(std::string_view relativePath, std::optional<Digest> digest,
                             ByteBlocks& blocks) {
    assign(relativePath, digest, &blocks);
}

void DiffEngine::Item::setPath(std::string_view relativePath) {
    // The checksum is copied out before the old bytes go.
    assign(std::string(relativePath), digest(), nullptr);
}

// Path, key and checksum lie in one run of bytes, so changing the checksum rewrites all three;
// nullopt drops it.
void DiffEngine::Item::setDigest(std::optional<Digest> v) {
    assign(std::string(path()), v, nullptr);
}

// Lays out path, key and checksum end to end, without padding. For the ASCII path "a/b.txt" no key
// is stored, so the checksum starts at byte 7.
void DiffEngine::Item::assign(std::string_view relativePath, std::optional<Digest> digest,
                              ByteBlocks* blocks) {
    std::string key;
    if (!isAscii(relativePath)) {
        key = comparisonKey(relativePath);
        // A key equal to the path is not stored twice; the cleared kOwnKey flag records that.
        if (key == relativePath) key.clear();
    }
    // The sizes are kept in 32 bits. Checking before any member is written leaves the item as it
    // was when this throws.
    if (relativePath.size() > UINT32_MAX || key.size() > UINT32_MAX)
        throw std::length_error("A path of a compared item is too long.");
    Digest word = digest.value_or(Digest{});
    const std::string_view digestBytes =
        digest ? std::string_view(reinterpret_cast<const char*>(&word), sizeof word)
               : std::string_view();
    std::initializer_list<std::string_view> parts = {relativePath, key, digestBytes};
    bytes_ = blocks ? blocks->copy(parts) : ByteBlocks::copyAlone(parts);
    pathSize_ = static_cast<uint32_t>(relativePath.size());
    keySize_ = static_cast<uint32_t>(key.size());
    // Only the two flags concerned change, so an identity set earlier stays valid.
    present_ = key.empty() ? uint8_t(present_ & ~kOwnKey) : uint8_t(present_ | kOwnKey);
    present_ = digest ? uint8_t(present_ | kDigest) : uint8_t(present_ & ~kDigest);
}

std::optional<DiffEngine::Digest> DiffEngine::Item::digest() const {
    if (!has(kDigest)) return std::nullopt;
    Digest digest;
    // Copied with memcpy, because the checksum follows text of any length and may be misaligned
    // for its type.
    std::memcpy(&digest, bytes_.get() + pathSize_ + keySize_, sizeof digest);
    return digest;
}

// Without a value only the flag is cleared; volume_ and inode_ keep their old numbers, which mean
// nothing unless kIdent is set.
void DiffEngine::Item::setIdent(std::optional<Ident> v) {
    if (v) {
        volume_ = v->volume;
        inode_ = v->inode;
        present_ |= kIdent;
    } else {
        present_ &= static_cast<uint8_t>(~kIdent);
    }
}

std::pair<ChangeType, ChangeDetail> DiffEngine::classifyPair(const Item& base, const Item& target,
                                                             const DiffOptions& options) {
    // A folder row against anything: nothing else is compared.
    if (base.isFolder || target.isFolder) {
        if (base.isFolder && target.isFolder) return {ChangeType::unchanged, ChangeDetail::folder};
        ChangeDetail detail = ChangeDetail::content;
        // The folder flag describes the target: a file that became a folder gets content and
        // folder, a folder that became a file gets content alone.
        if (target.isFolder) detail.insert(ChangeDetail::folder);
        return {ChangeType::modified, detail};
    }

    ChangeDetail detail;
    // A changed identity is only noted in the detail. It is not part of the final test, so by
    // itself it leaves the pair unchanged.
    std::optional<Ident> baseIdent = base.ident(), targetIdent = target.ident();
    if (baseIdent && targetIdent && *baseIdent != *targetIdent)
        detail.insert(ChangeDetail::identityChanged);

    // Sizes are optional: known against unknown is a change, two unknown sizes are equal.
    const bool sizeChanged = base.size() != target.size();
    if (sizeChanged) detail.insert(ChangeDetail::size);

    bool dateChanged = false;
    if (options.compareModificationDates) {
        std::optional<double> a = base.modified(), b = target.modified();
        // A date on one side only is a change; no date on either side is none.
        if (a.has_value() != b.has_value()) {
            dateChanged = true;
        } else if (a) {
            // A difference equal to the tolerance is no change; NaN is one.
            dateChanged = !(std::fabs(*a - *b) <= options.dateTolerance);
        }
        if (dateChanged) detail.insert(ChangeDetail::modificationDate);
    }

    std::optional<Digest> baseDigest = base.digest(), targetDigest = target.digest();
    if (!baseDigest || !targetDigest) {
        // Without both checksums only a size change tells that the content changed.
        if (sizeChanged) detail.insert(ChangeDetail::content);
    } else if (*baseDigest != *targetDigest) {
        detail.insert(ChangeDetail::content);
    } else if (dateChanged) {
        detail.insert(ChangeDetail::touchedOnly);
    }

    // With equal sizes, dates 10 apart, a tolerance of 2 and a checksum missing, only
    // modificationDate is set. The pair is modified with neither content nor touchedOnly, which
    // ResultBuilder counts as unverified.
    const bool modified = sizeChanged || dateChanged || detail.contains(ChangeDetail::content);
    return {modified ? ChangeType::modified : ChangeType::unchanged, detail};
}

namespace {

// The value of each hexadecimal digit byte, 16 for every other byte.
constexpr std::array<uint8_t, 256> kHexValues = [] {
    std::array<uint8_t, 256> table{};
    // Filled first, since the zeros of a fresh table would read as the digit 0.
    for (auto& v : table) v = 16;
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<uint8_t>(10 + i);
        table['A' + i] = static_cast<uint8_t>(10 + i);
    }
    return table;
}();

}  // namespace

std::optional<DiffEngine::Digest> DiffEngine::parseDigest(std::string_view text) {
    if (text.size() != 64) return std::nullopt;
    uint64_t words[4] = {0, 0, 0, 0};
    // Gathers the bits of all 64 values, so that one test after the loops finds a bad digit
    // anywhere.
    uint8_t bad = 0;
    for (size_t w = 0; w < 4; ++w) {
        uint64_t word = 0;
        for (size_t i = w * 16; i < w * 16 + 16; ++i) {
            // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
            const uint8_t v = kHexValues[static_cast<unsigned char>(text[i])];
            bad |= v;
            // The first digit ends up highest: "1f" gives 1, then 1 * 16 + 15 = 31.
            word = (word << 4) | (v & 15);
        }
        words[w] = word;
    }
    // Only the value 16 (not a digit) has bit 4 set.
    if (bad & 16) return std::nullopt;
    return Digest{words[0], words[1], words[2], words[3]};
}

std::string DiffEngine::relativePath(std::string_view path, std::string_view root) {
    if (path == root) return {};
    if (path.size() == root.size() + 1 && path.substr(0, root.size()) == root && path.back() == '/')
        return {};
    // This root already ends in the slash, so "/x" gives "x"; the branch below would look for a
    // second slash.
    if (root == "/") {
        if (!path.empty() && path[0] == '/') return std::string(path.substr(1));
    } else if (path.size() > root.size() + 1 && path.substr(0, root.size()) == root &&
               path[root.size()] == '/') {
        return std::string(path.substr(root.size() + 1));
    }
    // Outside the root the whole path is kept behind a byte of value 1. With the root "/a", "/a/b"
    // gives "b", but "/ab" lands here because no slash follows the prefix.
    return "\x01" + std::string(path);
}

bool DiffEngine::isInsideUnreadable(std::string_view key, const TextSet& unreadable) {
    if (unreadable.empty()) return false;
    // Tries the ancestors from the nearest up: "a/b/c" looks up "a/b", then "a", never itself or
    // the empty root. The end > 0 test also keeps end - 1 from wrapping around.
    for (size_t end = key.rfind('/'); end != std::string_view::npos && end > 0;
         end = key.rfind('/', end - 1)) {
        if (unreadable.find(key.substr(0, end)) != unreadable.end()) return true;
    }
    return false;
}

}  // namespace kel
