// One folder's compiled MIME database, the binary `mime.cache` that
// update-mime-database writes beside the folder's globs and magic: its
// literal names, suffix tree and glob list with their weights and case
// sensitivity, its magic rules with their priorities, its aliases and its
// parents (subclasses). The file is read once, checked from end to end and
// decoded into tables of its own; nothing refers to the file afterwards, so
// a rewrite of the database changes nothing here.
//
// A CacheFile is immutable once read: any number of threads may query it at
// once without a lock. Reading it is not safe alongside another thread's
// use of the same TypeNames.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kel::mime {

// Type names interned to small numbers, so that the tables of several
// folders share one name space. Adding is for the reader of a database;
// lookups are safe from any number of threads once adding has finished.
class TypeNames {
  public:
    uint32_t intern(std::string_view name);
    std::optional<uint32_t> find(std::string_view name) const;
    std::string_view name(uint32_t id) const { return names_[id]; }
    size_t size() const { return names_.size(); }

  private:
    std::deque<std::string> names_;  // a deque: the map's keys point into it
    std::unordered_map<std::string_view, uint32_t> ids_;
};

// A type a name pattern gave, with the pattern's weight (0 to 100).
struct WeightedType {
    uint32_t type = 0;
    int weight = 0;
};

// The type the magic rules give to a file's first bytes, with the rule's
// priority (0 to 100; 80 and more is sure).
struct MagicType {
    uint32_t type = 0;
    int priority = 0;
};

class CacheFile {
  public:
    enum class Error {
        unreadable,          // the file could not be opened or read
        unsupportedVersion,  // a major version other than 1, or a minor below 1
        malformed,           // an offset or count points outside the file
    };
    // A sentence for `error`, naming `path`.
    static std::string describe(Error error, const std::string& path);

    // Reads and decodes the cache at `path`, interning its type names into
    // `names`.
    static std::variant<CacheFile, Error> read(const std::string& path, TypeNames& names);
    // The same over bytes already read.
    static std::variant<CacheFile, Error> decode(std::string bytes, TypeNames& names);

    // The type of a whole file name listed as a literal, as xdgmime looks it
    // up: `name` is compared exactly; a case-sensitive literal answers only
    // when `caseSensitiveToo`.
    std::optional<uint32_t> literal(std::string_view name, bool caseSensitiveToo) const;

    // The types of the longest suffix of `name` in the suffix tree (the
    // "*.ext" patterns), appended to `out` while it holds fewer than
    // `limit`; true when any were found. Case-sensitive patterns answer only
    // when `caseSensitiveToo`.
    bool suffix(std::string_view name, bool caseSensitiveToo, std::vector<WeightedType>& out,
                size_t limit) const;

    // The types of the other patterns ("README*", "*.so.[0-9]*") that match
    // `name` by fnmatch, in the cache's order, appended to `out` while it
    // holds fewer than `limit`.
    void globs(std::string_view name, bool caseSensitiveToo, std::vector<WeightedType>& out,
               size_t limit) const;

    // The first rule, by priority, that `data` satisfies.
    std::optional<MagicType> magic(std::string_view data) const;

    // How many of a file's first bytes the magic rules look at.
    uint32_t magicExtent() const { return magicExtent_; }

    // The type `alias` stands for, when it is an alias here.
    std::optional<uint32_t> canonical(uint32_t alias) const;

    // The types `type` is declared a subclass of here (none: empty).
    const std::vector<uint32_t>& parents(uint32_t type) const;

  private:
    struct Literal {
        std::string text;
        uint32_t type;
        int weight;
        bool caseSensitive;
    };
    // A node of the suffix tree: a character with its children, or (with
    // character 0) a leaf holding a type.
    struct SuffixNode {
        uint32_t character;
        uint32_t first;  // children: index of the first; leaf: the type
        uint32_t count;  // children: how many; leaf: weight and flags
    };
    struct Glob {
        std::string pattern;
        std::string head;  // the literal text before its first wildcard
        std::string tail;  // the literal text after its last wildcard
        uint32_t type;
        int weight;
        bool caseSensitive;
    };
    struct Matchlet {
        uint32_t rangeStart;
        uint32_t rangeLength;
        uint32_t value;  // offset of the value in bytes_
        uint32_t valueLength;
        uint32_t mask;  // offset of the mask in bytes_, 0: none
        uint32_t firstChild;
        uint32_t childCount;
    };
    struct MagicRule {
        int priority;
        uint32_t type;
        uint32_t firstMatchlet;
        uint32_t matchletCount;
    };

    CacheFile() = default;
    bool suffixAt(uint32_t first, uint32_t count, std::string_view name, size_t length,
                  bool caseSensitiveToo, std::vector<WeightedType>& out, size_t limit) const;
    bool matchletMatches(uint32_t index, std::string_view data) const;
    bool valueMatches(const Matchlet& m, std::string_view data) const;

    friend class CacheDecoder;

    std::string bytes_;  // the file, for the magic rules' values and masks
    std::vector<Literal> literals_;
    std::vector<SuffixNode> suffixNodes_;
    uint32_t suffixRoots_ = 0;  // the roots are the first suffixRoots_ nodes
    std::vector<Glob> globs_;
    std::vector<MagicRule> magic_;
    std::vector<Matchlet> matchlets_;
    uint32_t magicExtent_ = 0;
    std::unordered_map<uint32_t, uint32_t> aliases_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> parents_;
};

}  // namespace kel::mime
