/*
 * Turns the items of a check into answers: counts, an all-intact verdict, a manifest of the
 * current digests, a CSV report, a summary sentence and JSON. The constructor tallies the statuses
 * once into a map, and the verdict, the sentence and the JSON totals read that map, so a later
 * change to the items does not reach them. The new manifest, the report and the JSON item list
 * walk the items themselves. One set of status words serves the report, the sentence and the JSON,
 * and can be read back into a status.
 */
#include "analysis/verify/VerifyResult.h"

#include "model/Text.h"

namespace kel {

VerifyResult::VerifyResult(Manifest manifest, FilePath root, VerifyItems items, int64_t filesRead,
                           int64_t bytesRead, TimePoint started, TimePoint finished,
                           bool wasStopped)
    : manifest(std::move(manifest)),
      root(std::move(root)),
      items(std::move(items)),
      filesRead(filesRead),
      bytesRead(bytesRead),
      started(started),
      finished(finished),
      wasStopped(wasStopped) {
    // The parameter of the same name has been moved from by now, so the loop must go through the
    // member. The map starts a new status at 0: three changed items leave changed at 3, and a
    // status that never occurs stays absent.
    for (size_t i = 0; i < this->items.size(); ++i) ++counts[this->items.status(i)];
}

int64_t VerifyResult::count(Status status) const {
    // A lookup with find inserts nothing and works on a const object, which operator[] does not;
    // an absent status reads as 0.
    auto it = counts.find(status);
    return it == counts.end() ? 0 : it->second;
}

bool VerifyResult::allOK() const {
    // A manifest line that was skipped names a file that was not checked.
    if (wasStopped || manifest.skippedLines > 0) return false;
    for (const auto& [status, n] : counts)
        if (status != Status::ok && n > 0) return false;
    return true;
}

Manifest VerifyResult::currentManifest() const {
    ManifestEntries entries;
    for (const Item& item : items) {
        // A missing or unreadable file is left out even if its item carries a digest. What is
        // recorded is the computed digest, not the saved one, so a changed file enters with its
        // new hash.
        if (!item.actual || item.status == Status::missing || item.status == Status::unreadable)
            continue;
        entries.add(item.path, item.algorithm, *item.actual);
    }
    Manifest current(std::move(entries), Manifest::Format::coreutils,
                     std::string(root.lastComponent()), root);
    current.contentFolder = manifest.contentFolder;
    current.ownFiles = manifest.ownFiles;
    return current;
}

namespace {

bool needsQuotes(std::string_view field) {
    for (size_t i = 0; i < field.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        // The range 0x0A to 0x0D takes in line feed, vertical tab, form feed and carriage return.
        if (c == ',' || c == '"' || (c >= 0x0A && c <= 0x0D)) return true;
        // U+0085 (next line) is C2 85 in UTF-8. The length test comes first, so a field that ends
        // in C2 is not read past its end.
        if (c == 0xC2 && i + 1 < field.size() && static_cast<unsigned char>(field[i + 1]) == 0x85)
            return true;
        // U+2028 and U+2029, the line and paragraph separators, are E2 80 A8 and E2 80 A9, so
        // three bytes must remain.
        if (c == 0xE2 && i + 2 < field.size() && static_cast<unsigned char>(field[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(field[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(field[i + 2]) == 0xA9))
            return true;
    }
    return false;
}

void appendField(std::string& line, std::string_view field) {
    if (!needsQuotes(field)) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        // A quote inside the field is doubled: the three bytes a"b come out as the six bytes
        // "a""b".
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

std::string VerifyResult::csv(const std::set<Status>& statuses) const {
    std::string text;
    writeCsv(statuses, [&](std::string_view piece) { text += piece; });
    return text;
}

void VerifyResult::writeCsv(const std::set<Status>& statuses,
                            const std::function<void(std::string_view piece)>& write) const {
    constexpr size_t kCsvPiece = 65536;
    std::string text = "Status,Path,Algorithm,Expected,Actual,Size,Problem\n";
    // The size is tested only after a whole row, so the extra 4096 bytes take the row that crosses
    // 65536 without a reallocation; a longer row makes the string grow.
    text.reserve(kCsvPiece + 4096);
    for (const Item& item : items) {
        if (!statuses.contains(item.status)) continue;
        text += rawValue(item.status);
        text += ',';
        appendField(text, lossyUtf8(item.path));
        text += ',';
        text += displayName(item.algorithm);
        text += ',';
        appendField(text, item.expected.value_or(""));
        text += ',';
        appendField(text, item.actual.value_or(""));
        text += ',';
        if (item.size) text += std::to_string(*item.size);
        text += ',';
        appendField(text, item.problem.value_or(""));
        text += '\n';
        // A piece ends only after a complete row. The buffer is reused for the next one, so
        // `write` must copy what it wants to keep beyond the call.
        if (text.size() >= kCsvPiece) {
            write(text);
            text.clear();
        }
    }
    // Sends what is left: the header alone when no item matched, or an empty piece when the last
    // row written had just filled one.
    write(text);
}

std::string_view rawValue(VerifyResult::Status status) {
    switch (status) {
        case VerifyResult::Status::ok:
            return "ok";
        case VerifyResult::Status::changed:
            return "changed";
        case VerifyResult::Status::missing:
            return "missing";
        case VerifyResult::Status::newFile:
            return "new";
        case VerifyResult::Status::unreadable:
            return "unreadable";
    }
    // Reached only for a value outside the five enumerators, which the switch handles without a
    // default.
    return "ok";
}

std::optional<VerifyResult::Status> verifyStatusFromRawValue(std::string_view text) {
    // The match is exact and case-sensitive: "new" gives newFile, while "newFile" or "New" gives
    // nothing.
    for (VerifyResult::Status status : VerifyResult::allStatuses)
        if (rawValue(status) == text) return status;
    return std::nullopt;
}

std::string verifyResultSentence(const VerifyResult& result,
                                 const std::function<std::string(int64_t)>& count) {
    auto number = [&](int64_t n) { return count ? count(n) : std::to_string(n); };
    const int64_t ok = result.count(VerifyResult::Status::ok);
    // When this holds, the ok count is the count of all items; with no items the sentence reads
    // "All 0 files are intact."
    if (result.allOK())
        return ok == 1 ? "The file is intact." : "All " + number(ok) + " files are intact.";
    std::string parts;
    // The order is fixed and zero counts are dropped: 2 changed, 0 missing, 1 new and 40 ok build
    // "2 changed, 1 new", to which ", 40 intact." is added.
    for (VerifyResult::Status status :
         {VerifyResult::Status::changed, VerifyResult::Status::missing,
          VerifyResult::Status::newFile, VerifyResult::Status::unreadable}) {
        int64_t n = result.count(status);
        if (n <= 0) continue;
        if (!parts.empty()) parts += ", ";
        parts += number(n) + " " + std::string(rawValue(status));
    }
    // A stopped run with no problem counted has no parts: it opens with
    // the intact count.
    std::string sentence =
        parts.empty() ? number(ok) + " intact." : parts + ", " + number(ok) + " intact.";
    // Skipped lines alone make allOK false, so a run with 40 intact files and one skipped line of
    // a text manifest gets "40 intact. 1 line of the manifest was skipped."
    const int64_t skipped = result.manifest.skippedLines;
    const Manifest::Format format = result.manifest.format;
    const bool table = format == Manifest::Format::csv || format == Manifest::Format::json;
    if (skipped == 1)
        sentence +=
            table ? " 1 row of the manifest was skipped." : " 1 line of the manifest was skipped.";
    else if (skipped > 1)
        sentence +=
            " " + number(skipped) + (table ? " rows" : " lines") + " of the manifest were skipped.";
    if (result.wasStopped) sentence += " The check was stopped before the end.";
    return sentence;
}

Json toJson(const VerifyResult& result) {
    Json j = Json::object();
    Json counts = Json::object();
    // Walks the full status list rather than the map, so a status without items is written as 0
    // instead of being left out.
    for (VerifyResult::Status status : VerifyResult::allStatuses)
        counts[std::string(rawValue(status))] = result.count(status);
    j["counts"] = counts;
    j["allOK"] = result.allOK();
    j["wasStopped"] = result.wasStopped;
    j["filesRead"] = result.filesRead;
    j["bytesRead"] = result.bytesRead;
    j["skippedLines"] = result.manifest.skippedLines;
    Json skipped = Json::array();
    for (const Manifest::SkippedLine& line : result.manifest.skipped) {
        Json l = Json::object();
        l["line"] = line.number;
        l["text"] = lossyUtf8(line.text);
        skipped.push_back(std::move(l));
    }
    j["skipped"] = std::move(skipped);
    j["root"] = result.root.text();
    Json items = Json::array();
    for (const VerifyResult::Item& item : result.items) {
        Json i = Json::object();
        i["path"] = lossyUtf8(item.path);
        i["status"] = std::string(rawValue(item.status));
        i["algorithm"] = std::string(rawValue(item.algorithm));
        // An absent value becomes null, so the key is present in every item and "no hash" stays
        // distinct from an empty text.
        i["expected"] = item.expected ? Json(*item.expected) : Json(nullptr);
        i["actual"] = item.actual ? Json(*item.actual) : Json(nullptr);
        i["size"] = item.size ? Json(*item.size) : Json(nullptr);
        i["problem"] = item.problem ? Json(*item.problem) : Json(nullptr);
        items.push_back(std::move(i));
    }
    j["items"] = std::move(items);
    return j;
}

}  // namespace kel
