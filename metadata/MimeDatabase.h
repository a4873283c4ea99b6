// The shared MIME database as the desktop's file managers read it, taken
// whole at one moment: the compiled caches (`mime/mime.cache`) of
// $XDG_DATA_HOME and of every folder of $XDG_DATA_DIRS, first folder first,
// and the types' comments from their per-type XML files in the user's
// language. A scan takes one database at its start and types all its files
// with it, so that an update-mime-database run in the middle of the scan (a
// package install) changes none of its answers.
//
// Files are typed as GIO types them: by name, through the literal names,
// the suffix tree and the glob list, all matches kept with their weights
// (highest first); a single match decides. Otherwise the file's first bytes
// decide through the magic rules, sure (priority 80 and more) or as a tie
// breaker among the name's types; text that matches no rule is text/plain,
// and what neither name nor bytes type is application/octet-stream.
//
// A Database is immutable: any number of threads may query one at once
// without a lock. load() and current() may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "metadata/MimeCache.h"

namespace kel::mime {

inline constexpr std::string_view kDirectoryType = "inode/directory";
inline constexpr std::string_view kSymlinkType = "inode/symlink";
inline constexpr std::string_view kUnknownType = "application/octet-stream";
inline constexpr std::string_view kPlainTextType = "text/plain";

// How many of a file's first bytes content typing reads at most (GIO reads
// no more either, whatever the rules' reach).
inline constexpr size_t kMaxSniffSize = 4096;

class Database {
  public:
    // Where a database is read from.
    struct Sources {
        // Data folders, best first; each may hold mime/mime.cache.
        std::vector<std::string> dataFolders;
        // Language tags for comments, best first (see MimeComments.h).
        std::vector<std::string> languages;

        // $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else
        // /usr/local/share and /usr/share), and the user's languages.
        static Sources ofEnvironment();
        bool operator==(const Sources&) const = default;
    };

    // Reads the database of `sources` now. A folder without a cache, or
    // with a cache that can't be read or is damaged, adds nothing (its
    // problem is in problems()); with no cache at all every file types as
    // text or unknown by its bytes.
    static std::shared_ptr<const Database> load(const Sources& sources);

    // The database of the environment as it is now: the one read last when
    // none of its caches has been replaced since, else a fresh read.
    static std::shared_ptr<const Database> current();

    // The database of the environment as read on first use, kept for the
    // life of the process (for callers without a scan's database).
    static const Database& process();

    // The name's types as GIO finds them, best weight first (at most 10);
    // `name` is a file name without folders.
    std::vector<std::string_view> typesOfName(std::string_view name) const;

    // The type of a file that is nothing but `name`: its only name type or
    // the best of several, else application/octet-stream.
    std::string_view typeOfName(std::string_view name) const;

    // Whether a file of this name needs its first bytes to be typed: its
    // name gives no type or several.
    bool needsContent(std::string_view name) const { return typesOfName(name).size() != 1; }

    // The type of a file of name `name` whose first bytes are `head` (at
    // most sniffLength() of them), as GIO decides it.
    std::string_view typeOfNameAndContent(std::string_view name, std::string_view head) const;

    // The same for a name whose types typesOfName gave already.
    std::string_view typeOfNameTypesAndContent(const std::vector<std::string_view>& nameTypes,
                                               std::string_view head) const;

    // The type of an empty file whose name gives `nameTypes`: the only one,
    // else the first that is text, else text/plain. (GIO calls every empty
    // file plain text, so that a new file opens in a text editor; a listing
    // keeps what the name says of an empty "photo.jpg".)
    std::string_view typeOfEmptyFile(const std::vector<std::string_view>& nameTypes) const;

    // The type of `head` by magic rules alone, with the rule's priority;
    // nothing when no rule matches.
    std::optional<std::pair<std::string_view, int>> typeOfContent(std::string_view head) const;

    // How many first bytes typeOfNameAndContent looks at.
    size_t sniffLength() const { return sniffLength_; }

    // The canonical name of `type` (an alias such as "text/xml" gives
    // "application/xml"); `type` itself when it is no alias.
    std::string_view canonical(std::string_view type) const;

    // Whether `type` is `base` or descends from it, counting aliases,
    // "media/*" supertypes, text/* under text/plain and every file type
    // under application/octet-stream.
    bool isA(std::string_view type, std::string_view base) const;

    // The canonical type and every type it inherits from, nearest first;
    // empty when the database does not know `type`.
    std::vector<std::string> lineage(std::string_view type) const;

    // The comment of `type` in the user's language; nothing for a type
    // without one.
    std::optional<std::string_view> comment(std::string_view type) const;

    // Sentences about caches that could not be read.
    const std::vector<std::string>& problems() const { return problems_; }

    // Public for make_shared; use load().
    Database() = default;

  private:
    std::optional<uint32_t> id(std::string_view type) const { return names_.find(type); }
    uint32_t canonicalId(uint32_t type) const;
    bool isAId(uint32_t type, uint32_t base, int depth) const;

    TypeNames names_;
    std::vector<CacheFile> caches_;  // best first
    std::unordered_map<uint32_t, std::string> comments_;
    std::vector<std::string> problems_;
    size_t sniffLength_ = 0;
};

}  // namespace kel::mime
