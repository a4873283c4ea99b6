/*
 * Answers which MIME type a file has, from its name, its first bytes or both, and how types
 * relate, by asking the caches of the XDG data folders in order of precedence. load builds a
 * Database whole, reading the caches into one table of type names and then adding the
 * descriptions; the queries are const and work on the finished tables. current keeps the last one
 * built and replaces it when the environment or a cache file's stamp differs, while process holds
 * on to a single one. Verdicts from name and content meet in typeOfNameTypesAndContent, which uses
 * isA to settle disagreements.
 */
#include "metadata/MimeDatabase.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "metadata/MimeComments.h"
#include "model/TrailingSlashes.h"
#include "model/XdgFolders.h"

namespace kel::mime {
namespace {

// GIO asks for at most ten name types; later ones never decide.
constexpr size_t kMaxNameTypes = 10;
// A sniffed type this sure wins over the name's types.
constexpr int kSurePriority = 80;
// typeOfContent's answer when there are no bytes to look at.
constexpr std::string_view kEmptyType = "application/x-zerosize";
constexpr std::string_view kDesktopEntryType = "application/x-desktop";
// Inheritance deeper than this is a loop in a damaged database.
constexpr int kMaxDepth = 32;

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 characters outside ASCII pass
// through untouched.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Without a slash find gives npos and the whole text is the media part.
std::string_view mediaOf(std::string_view type) {
    return type.substr(0, type.find('/'));
}

// What xdgmime calls text when no rule matched: the first 128 bytes hold
// no control character but tab, line feed and carriage return.
bool textByFirstBytes(std::string_view head) {
    const size_t n = std::min<size_t>(head.size(), 128);
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        // Unlike looksLikeText this lets DEL (127) pass but refuses form feed and backspace. The
        // caller accepts text when either test holds, so a control byte at offset 200 does no harm
        // if the first 128 are clear of them.
        if (c < 32 && c != 9 && c != 10 && c != 13) return false;
    }
    return true;
}

// GIO's second look: no ASCII control character anywhere but white space
// and backspace.
bool looksLikeText(std::string_view head) {
    for (char ch : head) {
        const auto c = static_cast<unsigned char>(ch);
        const bool control = c < 32 || c == 127;
        const bool space = c == ' ' || (c >= 9 && c <= 13);
        if (control && !space && c != '\b') return false;
    }
    return true;
}

// The parent every type has without declaring one, as the database means
// it: text/* under text/plain, every file type under octet-stream.
std::optional<std::string_view> implicitParent(std::string_view type) {
    // The tests are ordered so that text/plain, excluded from the first, falls through to the
    // second and gets kUnknownType as its parent. kUnknownType itself has none, which ends the
    // chain.
    const std::string_view media = mediaOf(type);
    if (media == "text" && type != kPlainTextType) return kPlainTextType;
    if (media != "inode" && media != "all" && media != "fonts" && media != "print" &&
        media != "uri" && type != kUnknownType)
        return kUnknownType;
    return std::nullopt;
}

// xdgmime drops repeated types keeping the higher weight, moving the last
// entry into the freed place; the order that leaves is the order ties keep.
void dropRepeats(std::vector<WeightedType>& types) {
    size_t last = types.size();
    for (size_t i = 0; i < last; ++i) {
        size_t j = i + 1;
        while (j < last) {
            if (types[i].type == types[j].type) {
                types[i].weight = std::max(types[i].weight, types[j].weight);
                --last;
                // j stays where it is, since the entry just moved in has not been compared yet.
                // A:50, B:50, A:80, C:40 becomes A:80, B:50, C:40.
                types[j] = types[last];
            } else {
                ++j;
            }
        }
    }
    types.resize(last);
}

// Identifies one state of a cache file. Device and inode show a file replaced by renaming another
// over it; the times and size show one rewritten in place.
struct CacheStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const CacheStamp&) const = default;
};

CacheStamp stampOf(const std::string& path) {
    struct stat st;
    // Any failure gives the default stamp, so a file that stays missing compares equal from call
    // to call and causes no reload.
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_size,
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

std::string cachePath(const std::string& folder) {
    return folder + "/mime/mime.cache";
}

}  // namespace

Database::Sources Database::Sources::ofEnvironment() {
    Sources sources;
    // Keeps the first appearance of each folder. Trailing slashes go first, or "/usr/share" and
    // "/usr/share/" would count as two folders and be searched twice.
    auto add = [&sources](std::string folder) {
        folder.resize(withoutTrailingSlashes(folder).size());
        if (folder.empty()) return;
        for (const std::string& f : sources.dataFolders)
            if (f == folder) return;
        sources.dataFolders.push_back(std::move(folder));
    };
    // Unlike the user's own folders (xdgUserFolder), any value counts here,
    // a relative one too, and without a HOME no user folder is searched.
    if (std::optional<std::string> home = xdgValue(XdgVariable::dataHome)) {
        add(std::move(*home));
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        add(std::string(user) + "/.local/share");
    }
    const std::optional<std::string> dirs = xdgValue(XdgVariable::dataDirs);
    // The view points into dirs, which therefore has to outlive the loop below.
    std::string_view list = dirs ? std::string_view(*dirs) : "/usr/local/share/:/usr/share/";
    while (!list.empty()) {
        const size_t colon = list.find(':');
        add(std::string(list.substr(0, colon)));
        if (colon == std::string_view::npos) break;
        list = list.substr(colon + 1);
    }
    sources.languages = userLanguages();
    return sources;
}

std::shared_ptr<const Database> Database::load(const Sources& sources) {
    auto db = std::make_shared<Database>();
    uint32_t extent = 0;
    for (const std::string& folder : sources.dataFolders) {
        const std::string path = cachePath(folder);
        struct stat st;
        // A folder without a cache is normal and is skipped silently. Any other stat failure goes
        // on to read, so that it ends up among the problems.
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) continue;
        auto read = CacheFile::read(path, db->names_);
        if (auto* error = std::get_if<CacheFile::Error>(&read)) {
            db->problems_.push_back(CacheFile::describe(*error, path));
            continue;
        }
        CacheFile& cache = std::get<CacheFile>(read);
        // The largest extent counts because one head is shown to the rules of all the caches.
        extent = std::max(extent, cache.magicExtent());
        // Caches keep the order of the data folders; the queries rely on it wherever the first
        // answer wins.
        db->caches_.push_back(std::move(cache));
    }
    db->sniffLength_ = extent == 0 ? kMaxSniffSize : std::min<size_t>(extent, kMaxSniffSize);

    // Collected by name first, so that earlier folders win, and only then interned. This gives an
    // id also to a type that has a description but appears in no cache, and it is the last
    // addition to names_.
    std::unordered_map<std::string, std::string> comments;
    for (const std::string& folder : sources.dataFolders)
        readComments(folder + "/mime", sources.languages, comments);
    for (auto& [type, text] : comments)
        db->comments_.emplace(db->names_.intern(type), std::move(text));
    return db;
}

std::shared_ptr<const Database> Database::current() {
    struct Last {
        Sources sources;
        std::vector<CacheStamp> stamps;
        std::shared_ptr<const Database> database;
    };
    static std::mutex mutex;
    static auto* last = new Last();  // never destroyed, like process()

    Sources sources = Sources::ofEnvironment();
    std::vector<CacheStamp> stamps;
    // Taken before loading: a cache rewritten while load runs leaves an older stamp behind, and
    // the next call loads again. Stamps taken afterwards could hide that change.
    for (const std::string& folder : sources.dataFolders)
        stamps.push_back(stampOf(cachePath(folder)));
    // Held during load too, so threads that arrive together wait for one load instead of each
    // doing their own. Holders of the previous database keep it alive through their own pointers.
    std::lock_guard lock(mutex);
    if (last->database && last->sources == sources && last->stamps == stamps) return last->database;
    last->database = load(sources);
    last->sources = std::move(sources);
    last->stamps = std::move(stamps);
    return last->database;
}

const Database& Database::process() {
    // Loaded on first use and not refreshed. The pointer is never deleted, so views into this
    // database stay good until the process ends.
    static const auto* database = new std::shared_ptr<const Database>(current());
    return **database;
}

// Tries literals, then suffixes, then the other patterns, each first with the lowered name against
// case-insensitive entries and then with the name as given against all. A literal settles the
// matter alone; otherwise the candidates come back heaviest first. The list is empty when nothing
// matches.
std::vector<std::string_view> Database::typesOfName(std::string_view name) const {
    const std::string lower = asciiLower(name);
    for (bool exact : {false, true}) {
        const std::string_view key = exact ? name : std::string_view(lower);
        for (const CacheFile& cache : caches_)
            if (auto type = cache.literal(key, exact)) return {names_.name(*type)};
    }

    std::vector<WeightedType> found;
    found.reserve(kMaxNameTypes);
    for (bool exact : {false, true}) {
        // Repeats still count here: a suffix found in both passes makes two entries, which is
        // enough to skip the patterns below.
        if (found.size() >= 2) break;
        const std::string_view key = exact ? name : std::string_view(lower);
        for (const CacheFile& cache : caches_)
            if (cache.suffix(key, exact, found, kMaxNameTypes)) break;
    }
    for (bool exact : {false, true}) {
        if (found.size() >= 2) break;
        const std::string_view key = exact ? name : std::string_view(lower);
        for (const CacheFile& cache : caches_) cache.globs(key, exact, found, kMaxNameTypes);
    }
    dropRepeats(found);
    // Stable, so that types of equal weight stay in the order they were found.
    std::stable_sort(found.begin(), found.end(), [](const WeightedType& a, const WeightedType& b) {
        return a.weight > b.weight;
    });
    std::vector<std::string_view> out;
    out.reserve(found.size());
    for (const WeightedType& t : found) out.push_back(names_.name(t.type));
    return out;
}

std::string_view Database::typeOfName(std::string_view name) const {
    std::vector<std::string_view> types = typesOfName(name);
    return types.empty() ? kUnknownType : types.front();
}

std::optional<std::pair<std::string_view, int>> Database::typeOfContent(
    std::string_view head) const {
    if (head.empty()) return std::pair{kEmptyType, 100};
    std::optional<MagicType> best;
    for (const CacheFile& cache : caches_) {
        std::optional<MagicType> hit = cache.magic(head);
        // Strictly greater, so on a tie the cache of the earlier folder wins, and a rule of
        // priority 0 is not taken at all.
        if (hit && hit->priority > (best ? best->priority : 0)) best = hit;
    }
    if (!best) return std::nullopt;
    return std::pair{names_.name(best->type), best->priority};
}

std::string_view Database::typeOfNameAndContent(std::string_view name,
                                                std::string_view head) const {
    return typeOfNameTypesAndContent(typesOfName(name), head);
}

std::string_view Database::typeOfNameTypesAndContent(const std::vector<std::string_view>& nameTypes,
                                                     std::string_view head) const {
    // A single name type stands without a look at the content; the bytes decide only when the name
    // gives none or several.
    if (nameTypes.size() == 1) return nameTypes.front();
    if (head.size() > sniffLength_) head = head.substr(0, sniffLength_);
    std::string_view sniffed = kUnknownType;
    int priority = 0;
    if (auto hit = typeOfContent(head)) {
        sniffed = hit->first;
        priority = hit->second;
    } else if (textByFirstBytes(head) || looksLikeText(head)) {
        // The priority stays 0, so text found this way can choose among the name's types but not
        // override them.
        sniffed = kPlainTextType;
    }
    // A desktop entry starts programs; one that does not say so by its
    // name is never taken for one.
    if (sniffed == kDesktopEntryType) sniffed = kPlainTextType;
    if (nameTypes.empty()) return sniffed;
    // kUnknownType is left out because isA holds between it and nearly every type, so it would
    // tell nothing.
    if (sniffed != kUnknownType) {
        if (priority >= kSurePriority) return sniffed;
        // With application/x-foo and text/x-bar from the name and plain text sniffed, text/x-bar
        // wins, unless x-foo is itself declared a kind of text. If no candidate fits, the first
        // one stands.
        for (std::string_view type : nameTypes)
            if (isA(type, sniffed)) return type;
    }
    return nameTypes.front();
}

// With several candidates the first textual one is preferred, and plain text is the answer when
// none is. The content rules are not asked.
std::string_view Database::typeOfEmptyFile(const std::vector<std::string_view>& nameTypes) const {
    if (nameTypes.size() == 1) return nameTypes.front();
    for (std::string_view type : nameTypes)
        if (isA(type, kPlainTextType)) return type;
    return kPlainTextType;
}

// The first cache that knows the alias decides. One step only: the target is not looked up again.
uint32_t Database::canonicalId(uint32_t type) const {
    for (const CacheFile& cache : caches_)
        if (auto target = cache.canonical(type)) return *target;
    return type;
}

std::string_view Database::canonical(std::string_view type) const {
    auto known = id(type);
    // An unknown type comes back as the caller's own view, so it lives only as long as the
    // caller's text.
    if (!known) return type;
    return names_.name(canonicalId(*known));
}

bool Database::isA(std::string_view type, std::string_view base) const {
    const std::string_view t = canonical(type), b = canonical(base);
    // The cheap tests come first and cover relations that databases need not declare; they also
    // work for types that have no id. Only then are declared parents followed.
    if (t == b) return true;
    if (b.ends_with("/*") && mediaOf(t) == mediaOf(b)) return true;
    if (b == kPlainTextType && t.starts_with("text/")) return true;
    if (b == kUnknownType && !t.starts_with("inode/")) return true;
    auto tid = id(t), bid = id(b);
    // A type without an id appears in no table, so no declared parent can link the two.
    if (!tid || !bid) return false;
    return isAId(*tid, *bid, 0);
}

bool Database::isAId(uint32_t type, uint32_t base, int depth) const {
    if (depth > kMaxDepth) return false;
    for (const CacheFile& cache : caches_)
        for (uint32_t parent : cache.parents(type)) {
            const uint32_t p = canonicalId(parent);
            if (p == base) return true;
            const std::string_view pn = names_.name(p), bn = names_.name(base);
            if (bn.ends_with("/*") && mediaOf(pn) == mediaOf(bn)) return true;
            if (bn == kPlainTextType && pn.starts_with("text/")) return true;
            if (isAId(p, base, depth + 1)) return true;
        }
    return false;
}

// The type itself comes first, under its canonical name; an unknown type gives an empty list. A
// text type with no declared parents yields itself, then text/plain, then kUnknownType.
std::vector<std::string> Database::lineage(std::string_view type) const {
    auto known = id(type);
    if (!known) return {};
    const uint32_t self = canonicalId(*known);
    std::vector<std::string> out{std::string(names_.name(self))};
    auto parentsOf = [this](std::string_view name) {
        std::vector<std::string> parents;
        if (auto pid = id(name))
            for (const CacheFile& cache : caches_)
                for (uint32_t parent : cache.parents(*pid)) {
                    std::string p(names_.name(canonicalId(parent)));
                    if (std::find(parents.begin(), parents.end(), p) == parents.end())
                        parents.push_back(std::move(p));
                }
        // The implicit parent steps in only when no cache declares one.
        if (parents.empty())
            if (auto implicit = implicitParent(name)) parents.emplace_back(*implicit);
        return parents;
    };
    // Breadth first by generation, so that the most general types come last.
    std::vector<std::string> generation{out.front()};
    for (int depth = 0; depth < kMaxDepth && !generation.empty(); ++depth) {
        std::vector<std::string> next;
        for (const std::string& member : generation)
            for (std::string& parent : parentsOf(member))
                if (std::find(out.begin(), out.end(), parent) == out.end()) {
                    // Copied into out before the move on the next line empties it.
                    out.push_back(parent);
                    next.push_back(std::move(parent));
                }
        generation = std::move(next);
    }
    return out;
}

std::optional<std::string_view> Database::comment(std::string_view type) const {
    auto known = id(type);
    if (!known) return std::nullopt;
    // Looked up under the canonical type, so an alias gets the description of the type it stands
    // for.
    auto it = comments_.find(canonicalId(*known));
    if (it == comments_.end() || it->second.empty()) return std::nullopt;
    return std::string_view(it->second);
}

}  // namespace kel::mime
