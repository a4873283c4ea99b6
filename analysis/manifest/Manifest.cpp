#include "analysis/manifest/Manifest.h"

#include <algorithm>

#include "model/Hasher.h"
#include "model/Text.h"

namespace kel {

Manifest::Entry::Entry(std::string path, ChecksumAlgorithm algorithm, std::string hash)
    : path(std::move(path)), algorithm(algorithm), hash(std::move(hash)) {
    size_t dots = 0;
    while (this->path.compare(dots, 2, "./") == 0) dots += 2;
    if (dots) this->path.erase(0, dots);
    for (char& c : this->hash)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

uint64_t Manifest::Entry::hashValue() const {
    Hasher h;
    h.feed(path);
    h.feed(int(algorithm));
    h.feed(hash);
    return h.value();
}

uint64_t Manifest::Discovery::hash() const {
    Hasher h;
    h.feed(packageContents);
    h.feed(subfolders);
    h.feed(hiddenFiles);
    h.feed(noNewFilesBecause.has_value());
    if (noNewFilesBecause) h.feed(*noNewFilesBecause);
    return h.value();
}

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

Manifest::Manifest(std::vector<Entry> entries, Format format, std::string name,
                   std::optional<FilePath> root)
    : entries(std::move(entries)), format(format), name(std::move(name)), root(std::move(root)) {}

Manifest Manifest::withoutEntries() const {
    Manifest rest({}, format, name, root);
    rest.contentFolder = contentFolder;
    rest.ownFiles = ownFiles;
    rest.skippedLines = skippedLines;
    rest.skipped = skipped;
    rest.discovery = discovery;
    return rest;
}

std::map<ChecksumAlgorithm, std::vector<Manifest::Entry>> Manifest::entriesByAlgorithm() const {
    std::map<ChecksumAlgorithm, std::vector<Entry>> groups;
    for (const Entry& entry : entries) groups[entry.algorithm].push_back(entry);
    return groups;
}

std::optional<ChecksumAlgorithm> Manifest::mostUsedAlgorithm(
    const std::map<ChecksumAlgorithm, std::vector<Entry>>& groups) {
    // Strongest first, and only a strictly larger group replaces the
    // choice, so a tie goes to the stronger algorithm.
    std::optional<ChecksumAlgorithm> chosen;
    size_t largest = 0;
    for (ChecksumAlgorithm algorithm : kChecksumAlgorithmsStrongestFirst) {
        auto group = groups.find(algorithm);
        if (group == groups.end() || group->second.empty()) continue;
        if (!chosen || group->second.size() > largest) {
            chosen = algorithm;
            largest = group->second.size();
        }
    }
    return chosen;
}

std::optional<ChecksumAlgorithm> Manifest::mainAlgorithm() const {
    size_t counts[4] = {0, 0, 0, 0};
    for (const Entry& entry : entries) ++counts[size_t(entry.algorithm)];
    std::optional<ChecksumAlgorithm> chosen;
    for (ChecksumAlgorithm algorithm : kChecksumAlgorithmsStrongestFirst) {
        size_t n = counts[size_t(algorithm)];
        if (n > 0 && (!chosen || n > counts[size_t(*chosen)])) chosen = algorithm;
    }
    return chosen;
}

std::set<ChecksumAlgorithm> Manifest::algorithms() const {
    std::set<ChecksumAlgorithm> all;
    for (const Entry& entry : entries) all.insert(entry.algorithm);
    return all;
}

void Manifest::noteSkipped(int64_t number, std::string_view text) {
    ++skippedLines;
    if (skipped.size() < kSkippedLinesKept) skipped.push_back({number, std::string(text)});
}

std::string Manifest::coreutilsText(ChecksumAlgorithm algorithm) const {
    struct Line {
        std::string key;
        const Entry* entry;
    };
    std::vector<Line> lines;
    for (const Entry& entry : entries) {
        if (entry.algorithm != algorithm) continue;
        // NFC of a UTF-8 path; a path of other bytes sorts by its bytes.
        lines.push_back({isValidUtf8(entry.path) ? toNFC(entry.path) : entry.path, &entry});
    }
    // UTF-8 byte order is Unicode scalar order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.key < b.key; });
    std::string text;
    for (const Line& line : lines) {
        const std::string& path = line.entry->path;
        bool escape = path.find_first_of("\\\n\r") != std::string::npos;
        if (escape) text += '\\';
        text += line.entry->hash;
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
    return "coreutils";
}

std::optional<Manifest::Format> manifestFormatFromRawValue(std::string_view text) {
    for (auto format : {Manifest::Format::coreutils, Manifest::Format::bsd, Manifest::Format::bagit,
                        Manifest::Format::csv, Manifest::Format::json, Manifest::Format::list})
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

bool hasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (path.substr(start, end - start) == "..") return true;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return false;
}

bool isUsableEntryPath(std::string_view path) {
    return !path.empty() && path.find('\0') == std::string_view::npos && !hasParentComponent(path);
}

Json toJson(const Manifest& manifest) {
    Json j = Json::object();
    j["format"] = std::string(rawValue(manifest.format));
    j["name"] = lossyUtf8(manifest.name);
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
    for (const Manifest::Entry& entry : manifest.entries) {
        Json e = Json::object();
        e["path"] = lossyUtf8(entry.path);
        e["algorithm"] = std::string(rawValue(entry.algorithm));
        e["hash"] = entry.hash;
        entries.push_back(std::move(e));
    }
    j["entries"] = std::move(entries);
    return j;
}

}  // namespace kel
