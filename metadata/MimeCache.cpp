/*
 * Loads a compiled shared MIME-info cache and finds types by file name or by content. The file is
 * read whole, its version is checked, and a decoder turns the aliases, parents, literals, suffix
 * tree, globs and magic rules into tables, giving up at the first malformed one. Type names become
 * ids in a table the caller supplies, so caches decoded with the same table share ids. Literals
 * and suffix nodes are sorted after reading, which the binary searches rely on. Magic values stay
 * in the file's bytes and are reached by offset, so the cache keeps those bytes.
 */
#include "metadata/MimeCache.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kel::mime {

// An id is the name's position in names_, so ids run from 0 without gaps and a name seen again
// gets its first id.
uint32_t TypeNames::intern(std::string_view name) {
    if (auto it = ids_.find(name); it != ids_.end()) return it->second;
    const auto id = uint32_t(names_.size());
    names_.emplace_back(name);
    // The key is made from the stored copy, since the argument may view a buffer owned by someone
    // else, as it does during decoding.
    ids_.emplace(names_.back(), id);
    return id;
}

// Looks up without adding, so asking for an unknown name doesn't grow the table.
std::optional<uint32_t> TypeNames::find(std::string_view name) const {
    auto it = ids_.find(name);
    if (it == ids_.end()) return std::nullopt;
    return it->second;
}

namespace {

// A weight word carries the weight in its low 8 bits and this flag above them: 0x132 is weight 50,
// case-sensitive.
constexpr uint32_t kCaseSensitiveFlag = 0x100;
constexpr uint32_t kWeightMask = 0xff;
// A byte outside ASCII never equals a character of the tree: the tree holds
// code points, names are bytes, and xdgmime compares them as they come.
constexpr uint32_t kNoCharacter = 0xffffffff;

// Reads the file whole; the database's files are small (a few hundred KB).
std::optional<std::string> readWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // What was read so far is dropped, so a partial file is never decoded.
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, size_t(got));
    }
    ::close(fd);
    return bytes;
}

// The closing bracket counts too: otherwise "*.[ch]" would seem to end in the literal text "ch]"
// and the quick test on glob ends would turn away names that match.
bool isWildcard(char c) {
    return c == '*' || c == '?' || c == '[' || c == ']' || c == '\\';
}

}  // namespace

// Decodes a cache's bytes with every offset checked; the first offset that
// points outside the file makes the whole file malformed.
class CacheDecoder {
  public:
    CacheDecoder(CacheFile& cache, TypeNames& names) : cache_(cache), names_(names) {}

    bool decode() {
        // The six offsets read below lie in bytes 4 to 27, well inside this minimum.
        if (size() < 40) return false;
        const uint32_t aliases = u32(4), parents = u32(8), literals = u32(12), suffixes = u32(16),
                       globs = u32(20), magic = u32(24);
        return ok_ && decodeAliases(aliases) && decodeParents(parents) &&
               decodeLiterals(literals) && decodeSuffixTree(suffixes) && decodeGlobs(globs) &&
               decodeMagic(magic) && ok_;
    }

  private:
    const std::string& bytes() const { return cache_.bytes_; }
    size_t size() const { return cache_.bytes_.size(); }

    // Reads a big-endian word: bytes 00 00 01 32 give 0x132. A read past the end returns 0 and
    // clears ok_ for good, so callers can make several reads and check once, but must check before
    // relying on a value. The 64-bit offset keeps the addition from wrapping.
    uint32_t u32(uint64_t offset) {
        if (offset + 4 > size()) {
            ok_ = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(bytes().data() + offset);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    // The text must end with a null byte inside the file. The result is a view into the cache's
    // bytes; tables that keep the text copy it.
    std::optional<std::string_view> string(uint32_t offset) {
        if (offset >= size()) return std::nullopt;
        const char* start = bytes().data() + offset;
        const void* end = std::memchr(start, '\0', size() - offset);
        if (!end) return std::nullopt;
        return std::string_view(start, size_t(static_cast<const char*>(end) - start));
    }

    // An empty type name counts as malformed, just like a bad offset.
    std::optional<uint32_t> type(uint32_t offset) {
        auto text = string(offset);
        if (!text || text->empty()) return std::nullopt;
        return names_.intern(*text);
    }

    // A list of `count` entries of `width` bytes each must fit in the file.
    bool fits(uint64_t offset, uint64_t count, uint64_t width) const {
        // With 100 bytes, offset 40 and width 12, at most 60 / 12 = 5 entries fit. The offset test
        // comes first so that the subtraction can't wrap, and width must not be zero.
        return offset <= size() && count <= (size() - offset) / width;
    }

    // A count, then pairs of offsets to the alias and its target. For a table at 100, entry 2 has
    // its alias at 120 and its target at 124.
    bool decodeAliases(uint32_t offset) {
        const uint32_t count = u32(offset);
        if (!ok_ || !fits(offset + 4, count, 8)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto alias = type(u32(offset + 4 + 8 * uint64_t(i)));
            auto target = type(u32(offset + 8 + 8 * uint64_t(i)));
            if (!alias || !target) return false;
            cache_.aliases_.emplace(*alias, *target);
        }
        return true;
    }

    // Each entry points to a separate list, itself a count followed by offsets of type names.
    bool decodeParents(uint32_t offset) {
        const uint32_t count = u32(offset);
        if (!ok_ || !fits(offset + 4, count, 8)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto child = type(u32(offset + 4 + 8 * uint64_t(i)));
            const uint32_t list = u32(offset + 8 + 8 * uint64_t(i));
            const uint32_t n = u32(list);
            if (!child || !ok_ || !fits(uint64_t(list) + 4, n, 4)) return false;
            // A child listed twice gets the parents of both entries, in file order.
            std::vector<uint32_t>& parents = cache_.parents_[*child];
            for (uint32_t j = 0; j < n; ++j) {
                auto parent = type(u32(list + 4 + 4 * uint64_t(j)));
                if (!parent) return false;
                parents.push_back(*parent);
            }
        }
        return true;
    }

    // Entries are 12 bytes: offset of the text, offset of the type, weight word.
    bool decodeLiterals(uint32_t offset) {
        const uint32_t count = u32(offset);
        if (!ok_ || !fits(offset + 4, count, 12)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t at = offset + 4 + 12 * uint64_t(i);
            auto text = string(u32(at));
            auto mime = type(u32(at + 4));
            const uint32_t weight = u32(at + 8);
            if (!text || !mime) return false;
            cache_.literals_.push_back({std::string(*text), *mime, int(weight & kWeightMask),
                                        (weight & kCaseSensitiveFlag) != 0});
        }
        // Searched by halves, so kept in byte order whatever the file's order.
        std::stable_sort(cache_.literals_.begin(), cache_.literals_.end(),
                         [](const auto& a, const auto& b) { return a.text < b.text; });
        return true;
    }

    bool decodeGlobs(uint32_t offset) {
        const uint32_t count = u32(offset);
        if (!ok_ || !fits(offset + 4, count, 12)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t at = offset + 4 + 12 * uint64_t(i);
            auto pattern = string(u32(at));
            auto mime = type(u32(at + 4));
            const uint32_t weight = u32(at + 8);
            if (!pattern || !mime) return false;
            CacheFile::Glob glob{std::string(*pattern),
                                 {},
                                 {},
                                 *mime,
                                 int(weight & kWeightMask),
                                 (weight & kCaseSensitiveFlag) != 0};
            // The literal ends of the pattern, a cheap test before fnmatch.
            if (pattern->find('\\') == std::string_view::npos) {
                // "README*.txt" gives head "README" and tail ".txt". A pattern with a backslash
                // skips this and keeps both ends empty, because its escaped bytes differ from the
                // name's; every name then goes on to fnmatch.
                size_t head = 0;
                while (head < pattern->size() && !isWildcard((*pattern)[head])) ++head;
                size_t tail = pattern->size();
                while (tail > head && !isWildcard((*pattern)[tail - 1])) --tail;
                glob.head = std::string(pattern->substr(0, head));
                if (head < pattern->size()) glob.tail = std::string(pattern->substr(tail));
            }
            cache_.globs_.push_back(std::move(glob));
        }
        return true;
    }

    // Breadth first, each node's children kept together as in the file. A
    // tree can hold at most one node per 12 bytes of the file, which also
    // ends a cycle of offsets.
    bool decodeSuffixTree(uint32_t offset) {
        const uint32_t roots = u32(offset);
        const uint32_t first = u32(uint64_t(offset) + 4);
        if (!ok_ || !fits(first, roots, 12)) return false;
        // A node still to be read: where it lies in the file, and the slot in nodes already set
        // aside for it.
        struct Pending {
            uint32_t offset;
            uint32_t index;
        };
        std::vector<CacheFile::SuffixNode>& nodes = cache_.suffixNodes_;
        const size_t maxNodes = size() / 12;
        nodes.resize(roots);
        cache_.suffixRoots_ = roots;
        std::vector<Pending> pending;
        for (uint32_t i = 0; i < roots; ++i) pending.push_back({first + 12 * i, i});
        // Goes by index and copies the entry, because push_back below may move the vector's
        // storage.
        for (size_t p = 0; p < pending.size(); ++p) {
            const Pending at = pending[p];
            const uint32_t character = u32(at.offset);
            const uint32_t a = u32(uint64_t(at.offset) + 4);
            const uint32_t b = u32(uint64_t(at.offset) + 8);
            if (!ok_) return false;
            if (character == 0) {
                auto mime = type(a);
                if (!mime) return false;
                // A leaf reuses the fields: first holds the type id and count the weight word with
                // its flag. In an inner node they are the position and number of its children.
                nodes[at.index] = {0, *mime, b};
                continue;
            }
            // Tested before growing, so a node that lists itself as its child stops at maxNodes
            // instead of running on.
            if (!fits(b, a, 12) || nodes.size() + a > maxNodes) return false;
            const auto start = uint32_t(nodes.size());
            nodes[at.index] = {character, start, a};
            nodes.resize(nodes.size() + a);
            for (uint32_t i = 0; i < a; ++i) pending.push_back({b + 12 * i, start + i});
        }
        // Searched by halves: each group in character order (leaves, with
        // character 0, first and in the file's order).
        auto sortGroup = [&nodes](uint32_t start, uint32_t count) {
            std::stable_sort(
                nodes.begin() + start, nodes.begin() + start + count,
                [](const auto& x, const auto& y) { return x.character < y.character; });
        };
        // Sorting waits until all nodes are filled, since pending refers to them by position.
        // Moving a node within its group afterwards breaks nothing, as it carries its own child
        // range. Leaves are passed over below because their count is no child count.
        sortGroup(0, roots);
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].character != 0) sortGroup(nodes[i].first, nodes[i].count);
        return true;
    }

    bool decodeMagic(uint32_t offset) {
        const uint32_t count = u32(offset);
        // Taken as the file states it, not worked out from the matchlets.
        cache_.magicExtent_ = u32(uint64_t(offset) + 4);
        const uint32_t first = u32(uint64_t(offset) + 8);
        if (!ok_ || !fits(first, count, 16)) return false;
        struct Pending {
            uint32_t offset;
            uint32_t index;
        };
        std::vector<CacheFile::Matchlet>& matchlets = cache_.matchlets_;
        const size_t maxMatchlets = size() / 32;
        std::vector<Pending> pending;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t at = first + 16 * uint64_t(i);
            const uint32_t priority = u32(at);
            auto mime = type(u32(at + 4));
            const uint32_t n = u32(at + 8);
            const uint32_t list = u32(at + 12);
            if (!mime || !ok_ || !fits(list, n, 32) || matchlets.size() + n > maxMatchlets)
                return false;
            const auto start = uint32_t(matchlets.size());
            // Capped while still unsigned, so a huge priority can't turn negative in the cast.
            cache_.magic_.push_back({int(std::min<uint32_t>(priority, 100)), *mime, start, n});
            matchlets.resize(matchlets.size() + n);
            for (uint32_t j = 0; j < n; ++j) pending.push_back({list + 32 * j, start + j});
        }
        // Nested matchlets join the same array, breadth first. Children always land at a higher
        // index than their parent, which is what ends the recursion when matching.
        for (size_t p = 0; p < pending.size(); ++p) {
            const Pending at = pending[p];
            CacheFile::Matchlet m{};
            m.rangeStart = u32(at.offset);
            m.rangeLength = u32(uint64_t(at.offset) + 4);
            m.valueLength = u32(uint64_t(at.offset) + 12);
            m.value = u32(uint64_t(at.offset) + 16);
            m.mask = u32(uint64_t(at.offset) + 20);
            const uint32_t n = u32(uint64_t(at.offset) + 24);
            const uint32_t list = u32(uint64_t(at.offset) + 28);
            // The zero-length test must come before fits, which divides by the length. A mask
            // offset of 0 means that there is no mask.
            if (!ok_ || m.valueLength == 0 || !fits(m.value, 1, m.valueLength) ||
                (m.mask != 0 && !fits(m.mask, 1, m.valueLength)))
                return false;
            // The same kind of bound as for suffix nodes: it stops a loop of offsets before the
            // array grows past what the file could hold.
            if (!fits(list, n, 32) || matchlets.size() + n > maxMatchlets) return false;
            m.firstChild = uint32_t(matchlets.size());
            m.childCount = n;
            matchlets[at.index] = m;
            matchlets.resize(matchlets.size() + n);
            for (uint32_t j = 0; j < n; ++j) pending.push_back({list + 32 * j, m.firstChild + j});
        }
        return true;
    }

    CacheFile& cache_;
    TypeNames& names_;
    bool ok_ = true;
};

std::string CacheFile::describe(Error error, const std::string& path) {
    switch (error) {
        case Error::unreadable:
            return "The MIME database cache " + path + " could not be read.";
        case Error::unsupportedVersion:
            return "The MIME database cache " + path + " is of a version this program can't read.";
        case Error::malformed:
            return "The MIME database cache " + path + " is damaged or incomplete.";
    }
    return {};
}

std::variant<CacheFile, CacheFile::Error> CacheFile::read(const std::string& path,
                                                          TypeNames& names) {
    std::optional<std::string> bytes = readWhole(path);
    if (!bytes) return Error::unreadable;
    return decode(std::move(*bytes), names);
}

// On success the result owns the bytes. On failure the half-filled cache is dropped, but names
// interned until then stay in the caller's table, so an id there doesn't prove that a loaded cache
// uses the type.
std::variant<CacheFile, CacheFile::Error> CacheFile::decode(std::string bytes, TypeNames& names) {
    if (bytes.size() < 4) return Error::malformed;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Two big-endian 16-bit numbers: 00 01 00 02 is version 1.2. Version 1.0 is refused, while any
    // later minor version of 1 is accepted.
    const int major = p[0] << 8 | p[1], minor = p[2] << 8 | p[3];
    if (major != 1 || minor < 1) return Error::unsupportedVersion;
    CacheFile cache;
    // Must happen before decoding: the decoder reads from the cache's own copy, and the matchlets
    // keep offsets into it.
    cache.bytes_ = std::move(bytes);
    CacheDecoder decoder(cache, names);
    if (!decoder.decode()) return Error::malformed;
    return cache;
}

std::optional<uint32_t> CacheFile::literal(std::string_view name, bool caseSensitiveToo) const {
    // Lands on the first of equal texts, which the stable sort left in file order. The comparison
    // is byte for byte, so any case folding is up to the caller.
    auto it = std::lower_bound(literals_.begin(), literals_.end(), name,
                               [](const Literal& l, std::string_view n) { return l.text < n; });
    if (it == literals_.end() || it->text != name) return std::nullopt;
    if (it->caseSensitive && !caseSensitiveToo) return std::nullopt;
    return it->type;
}

bool CacheFile::suffix(std::string_view name, bool caseSensitiveToo, std::vector<WeightedType>& out,
                       size_t limit) const {
    // suffixAt reads the byte at length - 1, so it needs at least one.
    if (name.empty()) return false;
    return suffixAt(0, suffixRoots_, name, name.size(), caseSensitiveToo, out, limit);
}

// The longest suffix wins: a node's own leaves answer only when none of
// its children matched further.
bool CacheFile::suffixAt(uint32_t first, uint32_t count, std::string_view name, size_t length,
                         bool caseSensitiveToo, std::vector<WeightedType>& out,
                         size_t limit) const {
    // Walks the name from its end; length is the number of bytes not yet matched. With ".gz" and
    // ".tar.gz" in the tree, "x.tar.gz" goes down to the second dot, finds no child "x", and the
    // leaf there answers; the ".gz" leaf is not consulted.
    const auto byte = static_cast<unsigned char>(name[length - 1]);
    const uint32_t character = byte < 0x80 ? byte : kNoCharacter;
    auto begin = suffixNodes_.begin() + first, end = begin + count;
    auto it = std::lower_bound(begin, end, character,
                               [](const SuffixNode& n, uint32_t c) { return n.character < c; });
    if (it == end || it->character != character) return false;
    const SuffixNode& node = *it;
    // At length 1 the whole name is used up, so only this node's leaves remain: a name equal to
    // the suffix still matches.
    if (length > 1 &&
        suffixAt(node.first, node.count, name, length - 1, caseSensitiveToo, out, limit))
        return true;
    bool found = false;
    for (uint32_t i = 0; i < node.count && out.size() < limit; ++i) {
        const SuffixNode& leaf = suffixNodes_[node.first + i];
        // Leaves sort first in the group, so the first inner node ends them.
        if (leaf.character != 0) break;
        // A leaf left out here doesn't count as found, so a shorter suffix may still answer.
        if (!caseSensitiveToo && (leaf.count & kCaseSensitiveFlag)) continue;
        out.push_back({leaf.first, int(leaf.count & kWeightMask)});
        found = true;
    }
    return found;
}

void CacheFile::globs(std::string_view name, bool caseSensitiveToo, std::vector<WeightedType>& out,
                      size_t limit) const {
    // fnmatch needs a terminated string and name is a view. The copy is put off until some pattern
    // passes the quick test, then reused.
    std::string terminated;
    for (const Glob& glob : globs_) {
        if (out.size() >= limit) return;
        if (glob.caseSensitive && !caseSensitiveToo) continue;
        // Only a filter, since both ends may claim the same bytes: for "a*a" the name "a" passes
        // here and fnmatch turns it down.
        if (!name.starts_with(glob.head) || !name.ends_with(glob.tail)) continue;
        if (terminated.empty()) terminated = std::string(name);
        // Without flags, a star also matches a slash or a leading dot.
        if (::fnmatch(glob.pattern.c_str(), terminated.c_str(), 0) == 0)
            out.push_back({glob.type, glob.weight});
    }
}

// Tries the value at rangeLength successive start positions: start 0 and length 1 test only the
// beginning. The end is computed in 64 bits so that a large range can't wrap.
bool CacheFile::valueMatches(const Matchlet& m, std::string_view data) const {
    const char* value = bytes_.data() + m.value;
    const char* mask = m.mask ? bytes_.data() + m.mask : nullptr;
    const uint64_t end = uint64_t(m.rangeStart) + m.rangeLength;
    for (uint64_t at = m.rangeStart; at < end; ++at) {
        // Later positions need still more data, so the search can stop. With 6 bytes of data and a
        // 2-byte value, position 4 is the last one tried.
        if (at + m.valueLength > data.size()) return false;
        const char* here = data.data() + at;
        if (!mask) {
            if (here[0] == value[0] && std::memcmp(here, value, m.valueLength) == 0) return true;
            continue;
        }
        bool same = true;
        // Only bits set in the mask are compared: under a mask byte of 0xDF, "a" and "A" both
        // become 0x41 and match.
        for (uint32_t j = 0; j < m.valueLength && same; ++j)
            same = (here[j] & mask[j]) == (value[j] & mask[j]);
        if (same) return true;
    }
    return false;
}

// A matchlet needs its own value and, if it has children, at least one of them. Children are
// tested against the whole data at their own ranges, not relative to where the parent matched.
bool CacheFile::matchletMatches(uint32_t index, std::string_view data) const {
    const Matchlet& m = matchlets_[index];
    if (!valueMatches(m, data)) return false;
    if (m.childCount == 0) return true;
    for (uint32_t i = 0; i < m.childCount; ++i)
        if (matchletMatches(m.firstChild + i, data)) return true;
    return false;
}

// Rules are tried in file order and the first match wins; any one top-level matchlet is enough.
// Priorities are not compared here, only handed back, so among several matching rules the file's
// order decides.
std::optional<MagicType> CacheFile::magic(std::string_view data) const {
    for (const MagicRule& rule : magic_)
        for (uint32_t i = 0; i < rule.matchletCount; ++i)
            if (matchletMatches(rule.firstMatchlet + i, data))
                return MagicType{rule.type, rule.priority};
    return std::nullopt;
}

// Follows one step only: the target is not looked up again. No value means this cache doesn't list
// the type as an alias.
std::optional<uint32_t> CacheFile::canonical(uint32_t alias) const {
    auto it = aliases_.find(alias);
    if (it == aliases_.end()) return std::nullopt;
    return it->second;
}

const std::vector<uint32_t>& CacheFile::parents(uint32_t type) const {
    // Static, so that the reference returned for a type without parents outlives the call. Other
    // results refer into this cache and last no longer than it does.
    static const std::vector<uint32_t> kNone;
    auto it = parents_.find(type);
    return it == parents_.end() ? kNone : it->second;
}

}  // namespace kel::mime
