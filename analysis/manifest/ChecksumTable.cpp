/*
 * Builds manifests from tables, either CSV or TSV text or JSON rows. Both readers first gather the
 * headers and let TableColumns choose the path column and the checksum columns, then hand each row
 * to a TableBuilder through a function that looks up a cell by header index. The builder keeps at
 * most one entry a row and notes the rows it skips. Its finish must come after the last row, since
 * the common folder it strips from the paths depends on all of them. A separate check of the first
 * non-empty line guesses whether a text is such a table.
 */
#include "analysis/manifest/ChecksumTable.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "analysis/manifest/ManifestSource.h"
#include "model/Text.h"

namespace kel::manifest_reading {
namespace {

bool isPathHeader(std::string_view header) {
    std::string lower = asciiLowercased(header);
    std::string_view key = trimmedSpacesAndTabs(lower);
    return key == "path" || key == "full path" || key == "file path" || key == "filepath";
}

// Lower-cases the header, drops hyphens and every " checksum" (9 characters), and compares what is
// left with the algorithms' raw names: "SHA-256 Checksum" becomes "sha256 checksum", then
// "sha256". A header with further words in it matches nothing.
std::optional<ChecksumAlgorithm> checksumHeaderAlgorithm(std::string_view header) {
    std::string key = asciiLowercased(header);
    std::erase(key, '-');
    for (size_t at; (at = key.find(" checksum")) != std::string::npos;) key.erase(at, 9);
    std::string_view trimmed = trimmedSpacesAndTabs(key);
    for (ChecksumAlgorithm algorithm : kAllChecksumAlgorithms)
        if (rawValue(algorithm) == trimmed) return algorithm;
    return std::nullopt;
}

// The position in the strongest-first list: a smaller number means a stronger algorithm, so an
// ascending sort puts the strongest first.
int strength(ChecksumAlgorithm algorithm) {
    auto& order = kChecksumAlgorithmsStrongestFirst;
    return int(std::find(order.begin(), order.end(), algorithm) - order.begin());
}

// The columns a table's manifest is made of, chosen from its headers: the
// first path-like header, and per algorithm the first checksum header,
// strongest algorithm first.
struct TableColumns {
    size_t path = 0;
    std::vector<std::pair<size_t, ChecksumAlgorithm>> checksums;

    static TableColumns choose(const std::vector<std::string>& headers, const std::string& name) {
        TableColumns columns;
        std::optional<size_t> path;
        for (size_t i = 0; i < headers.size(); ++i) {
            if (!path && isPathHeader(headers[i])) path = i;
            std::optional<ChecksumAlgorithm> algorithm = checksumHeaderAlgorithm(headers[i]);
            if (!algorithm) continue;
            bool known = false;
            // A second column for the same algorithm is passed over, and its cells are not used
            // even where the first column's cell is empty.
            for (auto& [column, a] : columns.checksums) known = known || a == *algorithm;
            if (!known) columns.checksums.emplace_back(i, *algorithm);
        }
        if (!path || columns.checksums.empty()) throw Manifest::ReadError::noChecksums(name);
        columns.path = *path;
        std::sort(columns.checksums.begin(), columns.checksums.end(),
                  [](auto& a, auto& b) { return strength(a.second) < strength(b.second); });
        return columns;
    }
};

// Gathers the entries of a table's rows, then strips their common folder.
class TableBuilder {
  public:
    TableBuilder(TableColumns columns, std::string name)
        : columns_(std::move(columns)), name_(std::move(name)) {}

    // One row; `value(column)` is the row's text in a column, or nothing
    // when the row lacks that column.
    template <class ValueOf>
    void add(const ValueOf& value) {
        // Counts the rows handed in, usable or not, since skipped rows are reported by this
        // number. The CSV header and rows with nothing in them are not handed in, so it can differ
        // from the line number in the text.
        ++rows_;
        const std::string* path = value(columns_.path);
        if (!path || !isUsableEntryPath(*path)) {
            skip(path ? std::string_view(*path) : std::string_view());
            return;
        }
        // The strongest algorithm with a well-formed cell wins: a row with an empty sha256 cell
        // and 32 hex digits under md5 gives an md5 entry. A row is skipped when no column yields a
        // hash.
        for (auto& [column, algorithm] : columns_.checksums) {
            const std::string* cell = value(column);
            if (!cell) continue;
            std::string_view hash = trimmedSpacesAndTabs(*cell);
            if (int64_t(hash.size()) != hexLength(algorithm)) continue;
            if (!std::all_of(hash.begin(), hash.end(), isHexDigit)) continue;
            entries_.add(*path, algorithm, hash);
            // Grows in step with entries_, so that finish can find an entry's row by the entry's
            // index.
            rowOfEntry_.push_back(rows_);
            return;
        }
        skip(*path);
    }

    Manifest finish(Manifest::Format format) {
        if (entries_.empty()) throw Manifest::ReadError::noChecksums(name_);
        std::optional<std::string> common = commonFolder();
        // "/" already ends in a slash and must not get a second one. For "/a/b/x" and "/a/y" the
        // common folder is "/a" and the prefix "/a/", which leaves "b/x" and "y".
        const std::string prefix = !common ? "" : *common == "/" ? "/" : *common + "/";
        // A row naming the common folder itself (or ".") names no file.
        ManifestEntries kept;
        size_t bytes = 0;
        for (size_t i = 0; i < entries_.size(); ++i)
            bytes += entries_.path(i).size() + entries_.hashLength(i);
        kept.reserve(entries_.size(), bytes);
        for (size_t i = 0; i < entries_.size(); ++i) {
            std::string_view path = entries_.path(i);
            if (!prefix.empty() && path.starts_with(prefix)) path.remove_prefix(prefix.size());
            if (withoutLeadingDotSlashes(path).empty())
                noteSkipped(rowOfEntry_[i], common.value_or("."));
            else
                kept.add(path, entries_.algorithm(i), entries_.hash(i));
        }
        // The paths in the loop are views into entries_, so it can be emptied only now.
        entries_ = {};
        // Checked again because the loop may have dropped every entry.
        if (kept.empty()) throw Manifest::ReadError::noChecksums(name_);
        std::optional<FilePath> root;
        if (common) root = FilePath(*common);
        Manifest manifest(std::move(kept), format, name_, std::move(root));
        manifest.skippedLines = skippedLines_;
        manifest.skipped = std::move(skipped_);
        return manifest;
    }

  private:
    // The longest run of folders shared by every path when all of them are
    // absolute ("/" when none is shared); nothing when any is relative.
    std::optional<std::string> commonFolder() const {
        // These views point into entries_, which stays unchanged here; the folder is returned as a
        // string of its own.
        std::vector<std::string_view> shared;
        bool first = true;
        for (size_t i = 0; i < entries_.size(); ++i) {
            const std::string_view path = entries_.path(i);
            if (!path.starts_with('/')) return std::nullopt;
            std::vector<std::string_view> parts;
            std::string_view rest(path);
            while (!rest.empty()) {
                size_t slash = rest.find('/');
                std::string_view part = rest.substr(0, slash);
                if (!part.empty()) parts.push_back(part);
                if (slash == std::string_view::npos) break;
                rest.remove_prefix(slash + 1);
            }
            // The last part names the file itself, so a single path "/a/b" gives the folder "/a".
            if (!parts.empty()) parts.pop_back();
            if (first) {
                shared = std::move(parts);
                first = false;
                continue;
            }
            size_t n = 0;
            while (n < shared.size() && n < parts.size() && shared[n] == parts[n]) ++n;
            // The shared run can only shrink: "/a/b/x" starts it as a, b, and "/a/c/y" cuts it to
            // a.
            shared.resize(n);
        }
        std::string folder;
        for (std::string_view part : shared) folder += "/" + std::string(part);
        return folder.empty() ? std::string("/") : folder;
    }

    void skip(std::string_view path) { noteSkipped(rows_, path); }
    void noteSkipped(int64_t row, std::string_view path) {
        // The count goes on after the list of kept rows is full.
        ++skippedLines_;
        if (skipped_.size() < Manifest::kSkippedLinesKept)
            skipped_.push_back({row, std::string(path)});
    }

    TableColumns columns_;
    std::string name_;
    ManifestEntries entries_;
    std::vector<int64_t> rowOfEntry_;  // the row each entry came from
    int64_t rows_ = 0;
    int64_t skippedLines_ = 0;
    std::vector<Manifest::SkippedLine> skipped_;
};

}  // namespace

bool looksLikeChecksumTable(std::string_view text, bool latin1) {
    // Only the first non-empty line counts: a manifest of millions of lines
    // is not split into lines for it.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && lineBreakLength(text, end, latin1) == 0) ++end;
        if (end > start) {
            std::string lower = asciiLowercased(text.substr(start, end - start));
            bool separated =
                lower.find(',') != std::string::npos || lower.find('\t') != std::string::npos;
            // A rough test, as "sha" may be part of another word; whether the columns can be used
            // is settled by TableColumns::choose.
            return separated && (lower.find("md5") != std::string::npos ||
                                 lower.find("sha") != std::string::npos);
        }
        // Reached for an empty line alone, where a break stands at `start`; its length is above 0,
        // so the loop moves on.
        start = end + lineBreakLength(text, end, latin1);
    }
    return false;
}

void forEachCsvRow(std::string_view text, bool latin1,
                   const std::function<void(std::vector<std::string>&)>& row) {
    size_t firstBreak = 0;
    while (firstBreak < text.size() && lineBreakLength(text, firstBreak, latin1) == 0) ++firstBreak;
    std::string_view firstLine = text.substr(0, firstBreak);
    // A first line with neither character is split at commas, which makes it one field.
    const char delimiter = firstLine.find('\t') != std::string_view::npos &&
                                   firstLine.find(',') == std::string_view::npos
                               ? '\t'
                               : ',';

    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    auto endRow = [&] {
        fields.push_back(std::move(field));
        field.clear();
        bool anything = std::any_of(fields.begin(), fields.end(),
                                    [](const std::string& f) { return !f.empty(); });
        if (anything) row(fields);
        fields.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Inside quotes, delimiters and line breaks are plain text, and a doubled quote stands for
        // one: `"a ""b"", c",d` gives the fields `a "b", c` and `d`.
        if (quoted) {
            if (c != '"') {
                field += c;
                ++i;
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                i += 2;
                continue;
            }
            quoted = false;  // the next character, if any, is read as outside
            ++i;
            continue;
        }
        // A quote opens a quoted field only while the field is empty; later in a field it is kept,
        // so `5" disk` stays as it is.
        if (c == '"' && field.empty()) {
            quoted = true;
            ++i;
        } else if (c == delimiter) {
            fields.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (size_t length = lineBreakLength(text, i, latin1)) {
            endRow();
            i += length;
        } else {
            field += c;
            ++i;
        }
    }
    // Hands out a last row that has no line break after it. After a final break both are empty, so
    // no extra row arises.
    if (!field.empty() || !fields.empty()) endRow();
}

Manifest manifestFromCsv(std::string_view text, bool latin1, const std::string& name) {
    std::optional<TableBuilder> builder;
    std::vector<size_t> lastColumnOfHeader;  // unique header index → last column with it
    forEachCsvRow(text, latin1, [&](std::vector<std::string>& fields) {
        if (!builder) {
            // Equal header cells: the later column wins.
            std::vector<std::string> headers;
            std::unordered_map<std::string, size_t> index;
            for (size_t column = 0; column < fields.size(); ++column) {
                // For the header "Path,MD5,Path" the headers become Path, MD5 and
                // lastColumnOfHeader becomes 2, 1. The cells must be equal to the byte: "MD5" and
                // "md5" stay two headers.
                auto [it, fresh] = index.emplace(fields[column], headers.size());
                if (fresh) {
                    headers.push_back(fields[column]);
                    lastColumnOfHeader.push_back(column);
                } else {
                    lastColumnOfHeader[it->second] = column;
                }
            }
            // The builder's existence marks the header as read, so each later row is taken as
            // data.
            builder.emplace(TableColumns::choose(headers, name), name);
            return;
        }
        builder->add([&](size_t header) -> const std::string* {
            size_t column = lastColumnOfHeader[header];
            // A row shorter than the header has no such cell; add then tries the next checksum
            // column, or skips the row if the path is what it lacks.
            return column < fields.size() ? &fields[column] : nullptr;
        });
    });
    if (!builder) throw Manifest::ReadError::noChecksums(name);
    return builder->finish(Manifest::Format::csv);
}

Manifest manifestFromJson(std::string_view text, bool latin1, const std::string& name) {
    Json document;
    try {
        // Latin-1 text is converted before parsing, and the string values are converted back below
        // where possible, so that paths end up in the encoding of the source text.
        document = latin1 ? parseJson(latin1ToUtf8(text)) : parseJson(text);
    } catch (const std::exception&) {
        throw Manifest::ReadError::unreadable(name);
    }
    const Json* rows = nullptr;
    auto allObjects = [](const Json& array) {
        return std::all_of(array.begin(), array.end(), [](const Json& v) { return v.is_object(); });
    };
    // An empty array passes this test too and is turned away below with noChecksums, as is an
    // array with a member that is not an object.
    if (document.is_array() && allObjects(document)) {
        rows = &document;
    } else if (document.is_object()) {
        auto files = document.find("files");
        if (files != document.end() && files->is_array() && allObjects(*files)) rows = &*files;
    }
    if (!rows || rows->empty()) throw Manifest::ReadError::noChecksums(name);

    std::vector<std::string> headers;
    std::unordered_map<std::string, size_t> index;
    // The keys of all rows are gathered before the columns are chosen, because rows may differ: a
    // checksum key that first appears in a later row still counts.
    for (const Json& row : *rows)
        for (auto it = row.begin(); it != row.end(); ++it)
            if (index.emplace(it.key(), headers.size()).second) headers.push_back(it.key());
    TableBuilder builder(TableColumns::choose(headers, name), name);
    std::vector<std::optional<std::string>> values(headers.size());
    for (const Json& row : *rows) {
        // Clears the previous row's cells, which would otherwise stand in for keys this row lacks.
        for (auto& v : values) v.reset();
        for (auto it = row.begin(); it != row.end(); ++it) {
            std::string value;
            if (it->is_string()) {
                value = it->get<std::string>();
                if (latin1) value = utf8ToLatin1IfPossible(value);
            } else if (!it->is_null()) {
                // Numbers, booleans and nested values become their JSON text. A null leaves an
                // empty string, which is a cell without text, while an absent key leaves no cell
                // at all.
                value = it->dump();
            }
            values[index.at(it.key())] = std::move(value);
        }
        builder.add([&](size_t header) -> const std::string* {
            return values[header] ? &*values[header] : nullptr;
        });
    }
    return builder.finish(Manifest::Format::json);
}

}  // namespace kel::manifest_reading
