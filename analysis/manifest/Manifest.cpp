/*
 * Works on a manifest already held in memory: it groups or counts the entries by algorithm, picks
 * the main algorithm, and writes the entries out as coreutils text or the whole manifest as JSON.
 * The loops go over `entries` by index, because `path(i)` is a view into the shared arena while
 * iterating would build a new entry with two strings at each step. Such views, and the sort keys
 * made from them, hold only while the entries stay unchanged. The free functions at the end map
 * formats to their names and back, and decide whether a path may become an entry.
 */
#include "analysis/manifest/Manifest.h"

#include <algorithm>
#include <deque>

#include "model/Hasher.h"
#include "model/Text.h"

namespace kel {

uint64_t Manifest::Discovery::hash() const {
    Hasher h;
    h.feed(packageContents);
    h.feed(subfolders);
    h.feed(hiddenFiles);
    // The presence flag goes in before the text, so that no reason and an empty reason feed
    // different input.
    h.feed(noNewFilesBecause.has_value());
    if (noNewFilesBecause) h.feed(*noNewFilesBecause);
    return h.value();
}

// The base class is initialized before the members, so the message is built from `name` before the
// last initializer moves it away.
Manifest::ReadError::ReadError(Kind kind, std::string name)
    : std::runtime_error(kind == Kind::noChecksums
                             ? "“" + name + "” has no checksums Kelvane can read."
                             : "“" + name + "” couldn’t be read."),
      kind_(kind),
      name_(std::move(name)) {}

Manifest::ReadError Manifest::ReadError::noChecksums(std::string name) {
    return ReadError(Kind::noChecksums, std::move(name));
}

Manifest::ReadError Manifest::ReadError::unreadable(std::string name) {
    return ReadError(Kind::unreadable, std::move(name));
}

Manifest::Manifest(ManifestEntries entries, Format format, std::string name,
                   std::optional<FilePath> root)
    : entries(std::move(entries)), format(format), name(std::move(name)), root(std::move(root)) {}

// The constructor takes four of the fields and the rest are copied one by one, so a field added to
// the class must be added here too or the result silently loses it.
Manifest Manifest::withoutEntries() const {
    Manifest rest({}, format, name, root);
    rest.contentFolder = contentFolder;
    rest.ownFiles = ownFiles;
    rest.skippedLines = skippedLines;
    rest.skipped = skipped;
    rest.discovery = discovery;
    return rest;
}

std::map<ChecksumAlgorithm, ManifestEntries> Manifest::entriesByAlgorithm() const {
    std::map<ChecksumAlgorithm, ManifestEntries> groups;
    // Indexing creates a group on first use, so an algorithm without entries has no key in the
    // map. Each group copies the texts into its own arena and doesn't depend on this manifest
    // afterwards.
    for (size_t i = 0; i < entries.size(); ++i)
        groups[entries.algorithm(i)].add(entries.path(i), entries.algorithm(i), entries.hash(i));
    return groups;
}

std::optional<ChecksumAlgorithm> Manifest::mostUsedAlgorithm(
    const std::map<ChecksumAlgorithm, ManifestEntries>& groups) {
    // Strongest first, and only a strictly larger group replaces the
    // choice, so a tie goes to the stronger algorithm.
    std::optional<ChecksumAlgorithm> chosen;
    size_t largest = 0;
    for (ChecksumAlgorithm algorithm : kChecksumAlgorithmsStrongestFirst) {
        auto group = groups.find(algorithm);
        // Without the test for an empty group, the first one found would be chosen while `chosen`
        // is still unset, even with no entries in it.
        if (group == groups.end() || group->second.empty()) continue;
        if (!chosen || group->second.size() > largest) {
            chosen = algorithm;
            largest = group->second.size();
        }
    }
    return chosen;
}

// Makes the same choice as `mostUsedAlgorithm`, but from counts, so no entry is copied. With
// counts of 3 and 3 the stronger algorithm stays, as 3 is not greater than 3; with 3 and 4 the
// weaker one replaces it. No entries gives no algorithm.
std::optional<ChecksumAlgorithm> Manifest::mainAlgorithm() const {
    // Indexed by the enum's numeric value. Four slots cover what the two-bit algorithm field of a
    // stored entry can hold, 0 to 3.
    size_t counts[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < entries.size(); ++i) ++counts[size_t(entries.algorithm(i))];
    std::optional<ChecksumAlgorithm> chosen;
    for (ChecksumAlgorithm algorithm : kChecksumAlgorithmsStrongestFirst) {
        size_t n = counts[size_t(algorithm)];
        if (n > 0 && (!chosen || n > counts[size_t(*chosen)])) chosen = algorithm;
    }
    return chosen;
}

std::set<ChecksumAlgorithm> Manifest::algorithms() const {
    std::set<ChecksumAlgorithm> all;
    for (size_t i = 0; i < entries.size(); ++i) all.insert(entries.algorithm(i));
    return all;
}

// The count goes on after the list is full: 250 skipped lines give `skippedLines` 250 and the
// first 100 texts.
void Manifest::noteSkipped(int64_t number, std::string_view text) {
    ++skippedLines;
    if (skipped.size() < kSkippedLinesKept) skipped.push_back({number, std::string(text)});
}

// Sorts light records of a key and an entry index, then writes the lines in that order. The key
// only decides the order: the path written is the entry's own bytes, since a normalized name might
// not be the one on disk.
std::string Manifest::coreutilsText(ChecksumAlgorithm algorithm) const {
    struct Line {
        std::string_view key;
        size_t entry;
    };
    // An ASCII path is its own key; only other paths get one of their own.
    std::deque<std::string> ownKeys;  // a deque: its strings never move
    std::vector<Line> lines;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries.algorithm(i) != algorithm) continue;
        // NFC of a UTF-8 path; a path of other bytes sorts by its bytes.
        const std::string_view path = entries.path(i);
        if (isAscii(path) || !isValidUtf8(path)) {
            lines.push_back({path, i});
        } else {
            // For example, "e" followed by a combining acute accent (65 CC 81) sorts under the
            // single character (C3 A9), beside paths that already spell it so.
            ownKeys.push_back(toNFC(path));
            lines.push_back({ownKeys.back(), i});
        }
    }
    // UTF-8 byte order is Unicode scalar order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.key < b.key; });
    std::string text;
    for (const Line& line : lines) {
        const std::string_view path = entries.path(line.entry);
        // The leading backslash tells a reader to undo the escapes in the path. The path a\b gives
        // a line that starts with a backslash, then the hash, two spaces and a\\b.
        bool escape = path.find_first_of("\\\n\r") != std::string_view::npos;
        if (escape) text += '\\';
        text += entries.hash(line.entry);
        text += "  ";
        if (!escape) {
            text += path;
        } else {
            for (char c : path) {
                if (c == '\\')
                    text += "\\\\";
                else if (c == '\n')
                    text += "\\n";
                else if (c == '\r')
                    text += "\\r";
                else
                    text += c;
            }
        }
        text += '\n';
    }
    return text;
}

std::string_view rawValue(Manifest::Format format) {
    switch (format) {
        case Manifest::Format::coreutils:
            return "coreutils";
        case Manifest::Format::bsd:
            return "bsd";
        case Manifest::Format::bagit:
            return "bagit";
        case Manifest::Format::csv:
            return "csv";
        case Manifest::Format::json:
            return "json";
        case Manifest::Format::list:
            return "list";
    }
    // Reached only by a value that is none of the enumerators. As the switch has no default, a
    // compiler can warn when a new format is left out.
    return "coreutils";
}

// Compares exactly, case included, against the names `rawValue` gives. A new format must join this
// list as well, or its name will read back as nothing.
std::optional<Manifest::Format> manifestFormatFromRawValue(std::string_view text) {
    for (auto format : {Manifest::Format::coreutils, Manifest::Format::bsd, Manifest::Format::bagit,
                        Manifest::Format::csv, Manifest::Format::json, Manifest::Format::list})
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

// Compares whole components, so "a/.." and "../a" match while "a..b" and "..." don't. Only "/"
// separates components.
bool hasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (path.substr(start, end - start) == "..") return true;
        // The last component has no slash after it. For "a/" that is the empty one at `start` 2,
        // equal to the size, which the `<=` in the loop condition lets through.
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return false;
}

bool isUsableEntryPath(std::string_view path) {
    return !path.empty() && path.find('\0') == std::string_view::npos && !hasParentComponent(path);
}

// The lossy texts keep the JSON valid UTF-8, but a path with other bytes can't be recovered from
// it, and two such paths may come out alike.
Json toJson(const Manifest& manifest) {
    Json j = Json::object();
    j["format"] = std::string(rawValue(manifest.format));
    j["name"] = lossyUtf8(manifest.name);
    // A missing root is written as null, so the key is present either way.
    j["root"] = manifest.root ? Json(manifest.root->text()) : Json(nullptr);
    j["contentFolder"] = manifest.contentFolder;
    Json own = Json::array();
    for (const std::string& file : manifest.ownFiles) own.push_back(lossyUtf8(file));
    j["ownFiles"] = own;
    j["skippedLines"] = manifest.skippedLines;
    Json skipped = Json::array();
    for (const Manifest::SkippedLine& line : manifest.skipped) {
        Json l = Json::object();
        l["line"] = line.number;
        l["text"] = lossyUtf8(line.text);
        skipped.push_back(std::move(l));
    }
    j["skipped"] = std::move(skipped);
    Json discovery = Json::object();
    discovery["packageContents"] = manifest.discovery.packageContents;
    discovery["subfolders"] = manifest.discovery.subfolders;
    discovery["hiddenFiles"] = manifest.discovery.hiddenFiles;
    discovery["noNewFilesBecause"] = manifest.discovery.noNewFilesBecause
                                         ? Json(*manifest.discovery.noNewFilesBecause)
                                         : Json(nullptr);
    j["discovery"] = discovery;
    Json entries = Json::array();
    for (size_t i = 0; i < manifest.entries.size(); ++i) {
        Json e = Json::object();
        e["path"] = lossyUtf8(manifest.entries.path(i));
        e["algorithm"] = std::string(rawValue(manifest.entries.algorithm(i)));
        e["hash"] = manifest.entries.hash(i);
        entries.push_back(std::move(e));
    }
    j["entries"] = std::move(entries);
    return j;
}

}  // namespace kel
