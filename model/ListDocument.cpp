/*
 * Converts lists of file records to a JSON document and back. Writing starts in makeDocument,
 * which splits a record's path into a root index and a path below that root, and goes on through
 * toJson and KelJSONFormat::encode. Reading goes through parseJson and documentFromJson, which
 * ends with confineDocumentPaths, and then documentRecords, which joins roots and paths again.
 * documentRecords does not repeat the path checks, so a document from outside must have passed
 * confineDocumentPaths before. Both treat a root index outside the roots list as no root.
 */
#include "model/ListDocument.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "model/DateCoding.h"
#include "model/FileKindNames.h"
#include "model/Hasher.h"
#include "model/PathBound.h"
#include "model/QueryValue.h"

namespace kel {
namespace {

// The path of `path` below `root` when it is the root ("") or lies inside
// it; nothing otherwise. "/a/bc" does not lie inside "/a/b".
std::optional<std::string> placeUnder(const std::string& path, const std::string& root) {
    if (path == root) return std::string();
    // "/" already ends in the separator, so the general test below would look for a second slash:
    // "/a" under "/" must give "a".
    if (root == "/") {
        if (!path.empty() && path[0] == '/') return path.substr(1);
        return std::nullopt;
    }
    // The character after the root must be a slash. "/a/b" under "/a" matches its first two
    // characters, has '/' at index 2 and gives "b".
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/')
        return path.substr(root.size() + 1);
    return std::nullopt;
}

// The cells a document derives from an item's path (path, name, location,
// parent folder, level) are outside input like the rest: when present they
// are made to agree with the item's confined path, so an item can never show
// or filter as another file.
void confinePathColumns(FileRecord& record, bool underRoot) {
    // Cells are overwritten only where the document had them; none is added. record.url must be
    // final before this runs, as the new cells are derived from it.
    CellMap& values = record.values;
    const FilePath& url = record.url;
    if (values.find(ColumnID::path)) values.set(ColumnID::path, CellValue::text(url.text()));
    if (values.find(ColumnID::name)) values.set(ColumnID::name, CellValue::text(url.name()));
    const FilePath holder = url.parent();
    // A folder's location is its own path, that of other kinds is the folder holding them.
    if (values.find(ColumnID::location))
        values.set(ColumnID::location,
                   CellValue::text(record.kind == FileKind::folder ? url.text() : holder.text()));
    if (values.find(ColumnID::parentFolder))
        values.set(ColumnID::parentFolder,
                   CellValue::text(holder.isRoot() ? std::string("/") : holder.name()));
    // The level counts the components below the scan root, so "a/b.txt" gives 2. Without a
    // document root there is nothing to count from, and the cell stays as it was read.
    if (underRoot && values.find(ColumnID::level)) {
        const std::string_view relative = url.relativeTo(record.scanRoot);
        values.set(
            ColumnID::level,
            CellValue::integer(int64_t(FilePath(std::string(relative)).components().size())));
    }
}

// Compares whole components, so "a/../b" and "a/.." are found but "a..b" is not. The loop also
// runs with start equal to the size, which covers an empty path and a trailing slash; substr()
// permits that position and gives an empty component.
bool hasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (path.substr(start, slash - start) == "..") return true;
        start = slash + 1;
    }
    return false;
}

// Dates are written as ISO text and the cell's kind is not recorded. On reading, cellFromScalar
// has to recover the kind from the column's type.
Json cellJson(const CellValue& cell) {
    switch (cell.kind()) {
        case CellValue::Case::text:
            return Json(std::string(*cell.stringValue()));
        case CellValue::Case::integer:
            return Json(*cell.intValue());
        case CellValue::Case::real:
            return JSONScalar::real(*cell.doubleValue()).toJson();
        case CellValue::Case::date:
            return Json(formatISODate(*cell.dateValue()));
        case CellValue::Case::boolean:
            return Json(*cell.boolValue());
    }
    return Json();
}

// A bare JSON value (not null) read as a cell of a column of `type`.
CellValue cellFromScalar(const JSONScalar& scalar, ColumnValueType type, const Calendar& local) {
    // A boolean stays a boolean whatever the column's type. A string becomes a date only in a date
    // column and only when it parses; otherwise it is kept as text, so an unreadable date is not
    // lost.
    if (auto b = scalar.boolValue()) return CellValue::boolean(*b);
    if (const std::string* s = scalar.stringValue()) {
        if (type == ColumnValueType::date)
            if (auto date = parseISODate(*s, local)) return CellValue::date(*date);
        return CellValue::text(*s);
    }
    // A whole number is shaped by its column: 90 becomes 90 seconds since the Unix epoch in a date
    // column, 90.0 in a decimal or duration column, and true in a boolean one. In a text column it
    // stays an integer.
    if (auto n = scalar.intValue()) {
        switch (type) {
            case ColumnValueType::date:
                return CellValue::date(TimePoint::fromUnixSeconds(double(*n)));
            case ColumnValueType::decimal:
            case ColumnValueType::duration:
                return CellValue::real(double(*n));
            case ColumnValueType::boolean:
                return CellValue::boolean(*n != 0);
            case ColumnValueType::integer:
            case ColumnValueType::bytes:
            case ColumnValueType::text:
                return CellValue::integer(*n);
        }
    }
    const double x = scalar.doubleValue().value_or(0);
    switch (type) {
        case ColumnValueType::date:
            return CellValue::date(TimePoint::fromUnixSeconds(x));
        case ColumnValueType::integer:
        case ColumnValueType::bytes:
            // A whole value such as 3.0 becomes the integer 3, while 3.5 stays real. The limit of
            // 9e18 lies below 2^63 (about 9.22e18), which keeps the cast defined. NaN fails the
            // first comparison and infinity the second, so both stay real.
            if (std::trunc(x) == x && std::fabs(x) < 9e18) return CellValue::integer(int64_t(x));
            return CellValue::real(x);
        default:
            return CellValue::real(x);
    }
}

const Json& expectArray(const Json& value) {
    if (!value.is_array()) throw DecodingError::typeMismatch("Array", value);
    return value;
}

std::optional<int64_t> optionalInt64(const Json& object, std::string_view key) {
    if (const Json* v = json::optional(object, key)) return json::asInt64(*v);
    return std::nullopt;
}

bool optionalBool(const Json& object, std::string_view key) {
    if (const Json* v = json::optional(object, key)) return json::asBool(*v);
    return false;
}

// Only the id and the path are required. An unknown kind name becomes FileKind::other instead of
// failing the whole document, while a member of the wrong JSON type still throws.
KelvaneDocument::File fileFromJson(const Json& value, const Calendar& local) {
    json::expectObject(value);
    KelvaneDocument::File file;
    file.id = json::requireInt64(value, "id");
    file.root = optionalInt64(value, "root");
    file.path = json::requireString(value, "path");
    if (const Json* kind = json::optional(value, "kind"))
        file.kind = fileKindNamed(json::asString(*kind)).value_or(FileKind::other);
    file.isDirectory = optionalBool(value, "directory");
    file.isPackage = optionalBool(value, "package");
    if (const Json* values = json::optional(value, "values")) {
        for (const auto& [key, member] : json::expectObject(*values).items()) {
            const std::optional<ColumnID> column = columnIDFromRawValue(key);
            // Unknown column names and null cells are skipped, so a document with columns this
            // program does not know can still be read.
            if (!column) continue;
            const JSONScalar scalar = JSONScalar::fromJson(member);
            if (scalar.isNull()) continue;
            file.values.set(*column,
                            cellFromScalar(scalar, ColumnRegistry::valueType(*column), local));
        }
    }
    return file;
}

// Rebuilds the value in nlohmann::json, whose objects are sorted maps, at every depth. Arrays keep
// their order. Integers, unsigned integers and doubles are copied as their own types so that large
// numbers lose no digits.
nlohmann::json sortedCopy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            nlohmann::json out = nlohmann::json::object();
            for (const auto& [key, member] : value.items()) out[key] = sortedCopy(member);
            return out;
        }
        case Json::value_t::array: {
            nlohmann::json out = nlohmann::json::array();
            for (const Json& element : value) out.push_back(sortedCopy(element));
            return out;
        }
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
            return value.get<int64_t>();
        case Json::value_t::number_unsigned:
            return value.get<uint64_t>();
        case Json::value_t::number_float:
            return value.get<double>();
        default:
            return nullptr;
    }
}

}  // namespace

// Inside the parentheses each name means the parameter, not the member, so std::move takes from
// the parameter. In the body, were one added, the parameters would still hide the members and be
// moved from.
KelvaneDocument::KelvaneDocument(TimePoint created, std::optional<std::string> generator,
                                 std::vector<std::string> roots, std::optional<ScanProfile> profile,
                                 std::optional<FileQuery> query, std::vector<File> files)
    : created(created),
      generator(std::move(generator)),
      roots(std::move(roots)),
      profile(std::move(profile)),
      query(std::move(query)),
      files(std::move(files)) {}

uint64_t KelvaneDocument::File::hash() const {
    Hasher h;
    h.feed(id);
    // Presence is fed before the value, so a missing root and root 0 feed different input.
    h.feed(root.has_value());
    if (root) h.feed(*root);
    h.feed(std::string_view(path));
    h.feed(rawValue(kind));
    h.feed(isDirectory);
    h.feed(isPackage);
    h.feed(values.hash());
    return h.value();
}

uint64_t KelvaneDocument::hash() const {
    Hasher h;
    h.feed(std::string_view(format));
    h.feed(version);
    h.feed(created.unixSeconds());
    h.feed(generator.has_value());
    if (generator) h.feed(std::string_view(*generator));
    // The number of roots goes in before the roots, and likewise for files, which marks where each
    // list ends in the stream. The order of the entries affects the result.
    h.feed(uint64_t(roots.size()));
    for (const std::string& r : roots) h.feed(std::string_view(r));
    h.feed(profile.has_value());
    if (profile) h.feed(profile->hash());
    h.feed(query.has_value());
    if (query) h.feed(query->hash());
    h.feed(uint64_t(files.size()));
    for (const File& f : files) h.feed(f.hash());
    return h.value();
}

// The one form in which makeDocument compares and indexes paths. placeUnder compares plain text,
// so both of its arguments should have the same form.
std::string normalizedPath(const FilePath& path) {
    // A standardized path ends in no slash ("/" alone excepted).
    return path.standardized().text();
}

namespace {

// The start of a long path for a sentence: its first bytes (never cutting a
// UTF-8 sequence) and "…".
std::string shortenedPath(std::string_view path) {
    constexpr size_t kShown = 160;
    if (path.size() <= kShown) return std::string(path);
    // path[end] is the first byte left out. While it is a continuation byte, the cut lies inside a
    // character and moves back. If a two-byte character fills bytes 159 and 160, end goes from 160
    // to 159 and the whole character is dropped.
    size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
    return std::string(path.substr(0, end)) + "…";
}

void refuseBeyondBound(const std::string& path) {
    // The message quotes a shortened path, because a path that fails here may be very long.
    if (!isWithinPathBound(path))
        throw DecodingError::dataCorrupted("The item '" + shortenedPath(path) + "' lies " +
                                           pathBoundText() + ".");
}

}  // namespace

// Works on the text of the paths alone and does not touch the disk. It returns quietly when the
// document is acceptable and throws a dataCorrupted DecodingError at the first path that is not.
void confineDocumentPaths(const KelvaneDocument& document) {
    // Depth first: a path beyond the bound is refused before anything
    // costs time in proportion to it.
    for (const std::string& root : document.roots) refuseBeyondBound(root);
    for (const KelvaneDocument::File& file : document.files) {
        const bool underRoot = file.root && *file.root >= 0 &&
                               *file.root < int64_t(document.roots.size()) &&
                               !file.path.starts_with('/');
        // A relative path is measured together with its root, as documentRecords will join them: a
        // short item below a long root may exceed the bound although neither does alone.
        if (underRoot)
            refuseBeyondBound(document.roots[size_t(*file.root)] + "/" + file.path);
        else
            refuseBeyondBound(file.path);
    }
    for (const std::string& root : document.roots) {
        if (root.empty() || root[0] != '/')
            throw DecodingError::dataCorrupted("The document's root '" + root +
                                               "' is not an absolute path.");
        // Roots with ".." are refused instead of resolved, so the root shown in the document is
        // the folder its items are placed under.
        if (hasParentComponent(root))
            throw DecodingError::dataCorrupted("The document's root '" + root + "' contains '..'.");
    }
    const auto rootCount = int64_t(document.roots.size());
    for (const KelvaneDocument::File& file : document.files) {
        if (hasParentComponent(file.path))
            throw DecodingError::dataCorrupted("The item '" + file.path +
                                               "' leaves its root (its path contains '..').");
        // An index outside the list, such as 5 with two roots or -1, does not fail here. The item
        // is then treated as having no root and must pass the tests for absolute paths below.
        if (file.root && *file.root >= 0 && *file.root < rootCount) {
            // An absolute path under a root is taken as the full path it is,
            // so it must lie under that root.
            if (!file.path.empty() && file.path[0] == '/' &&
                !placeUnder(normalizedPath(FilePath(file.path)),
                            normalizedPath(FilePath(document.roots[size_t(*file.root)]))))
                throw DecodingError::dataCorrupted("The item '" + file.path +
                                                   "' lies outside its root.");
            // A relative path needs no further test: it has no "..", so joining it to its root can
            // only lead further down in the text.
            continue;
        }
        if (file.path.empty() || file.path[0] != '/')
            throw DecodingError::dataCorrupted("The item '" + file.path +
                                               "' has no root and is not an absolute path.");
        if (document.roots.empty()) continue;  // nothing to confine it to
        bool inside = false;
        for (const std::string& root : document.roots)
            inside = inside || placeUnder(file.path, root);
        if (!inside)
            throw DecodingError::dataCorrupted("The item '" + file.path +
                                               "' lies outside every root of the document.");
    }
}

// With `roots` given, those are the document's roots, even if no record lies below them. Without
// them, the distinct scan roots of the records are used in the order they first appear.
KelvaneDocument makeDocument(const std::vector<FileRecord>& records,
                             const std::optional<std::vector<FilePath>>& roots,
                             const std::optional<ScanProfile>& profile,
                             const std::optional<FileQuery>& query, TimePoint created,
                             const std::optional<std::string>& generator) {
    std::vector<std::string> rootPaths;
    std::unordered_map<std::string, int64_t> rootIndex;
    auto addRoot = [&](std::string path) {
        // emplace copies the path as the key, so it can still be moved into rootPaths afterwards.
        // The size read before the push is the index the new root gets; a duplicate inserts
        // nothing and keeps the first index.
        if (rootIndex.emplace(path, int64_t(rootPaths.size())).second)
            rootPaths.push_back(std::move(path));
    };
    if (roots) {
        for (const FilePath& root : *roots) addRoot(normalizedPath(root));
    } else {
        for (const FileRecord& record : records)
            if (!record.scanRoot.empty()) addRoot(normalizedPath(record.scanRoot));
    }

    std::vector<KelvaneDocument::File> files;
    files.reserve(records.size());
    for (const FileRecord& record : records) {
        KelvaneDocument::File file;
        file.id = record.id;
        file.kind = record.kind;
        file.isDirectory = record.isDirectory;
        file.isPackage = record.isPackage;
        file.values = record.values;

        const std::string path = normalizedPath(record.url);
        std::optional<std::string> relative;
        // The record's own scan root is tried first. With roots "/a" and "/a/b", the item "/a/b/c"
        // scanned from "/a/b" gets root 1 and path "c"; the search below alone would stop at "/a"
        // and give root 0 and "b/c".
        if (auto own = rootIndex.find(normalizedPath(record.scanRoot)); own != rootIndex.end()) {
            if ((relative = placeUnder(path, own->first))) file.root = own->second;
        }
        // Runs only while no root has matched; the first root in list order that contains the item
        // wins.
        for (size_t i = 0; !relative && i < rootPaths.size(); ++i) {
            if ((relative = placeUnder(path, rootPaths[i]))) file.root = int64_t(i);
        }
        // The root itself has an empty relative path, which still counts as a match. An item below
        // none of the roots keeps its full path and no root index.
        file.path = relative ? *relative : path;
        files.push_back(std::move(file));
    }
    return KelvaneDocument(created, generator, std::move(rootPaths), profile, query,
                           std::move(files));
}

std::vector<FileRecord> documentRecords(const KelvaneDocument& document) {
    std::vector<FilePath> roots;
    roots.reserve(document.roots.size());
    for (const std::string& root : document.roots) roots.emplace_back(root);

    std::vector<FileRecord> records;
    records.reserve(document.files.size());
    // Rooted and unrooted spellings meet here: with root "/r", the path "a.txt" and an unrooted
    // "/r/a.txt" give the same key, and the first of them is kept.
    std::unordered_set<std::string> seen;  // standardised item paths
    for (const KelvaneDocument::File& file : document.files) {
        FileRecord record;
        record.id = file.id;
        record.kind = file.kind;
        record.isDirectory = file.isDirectory;
        record.isPackage = file.isPackage;
        record.values = file.values;
        // The same range test as in confineDocumentPaths; the two must agree, or an item would be
        // checked one way and joined another.
        const bool hasRoot = file.root && *file.root >= 0 && *file.root < int64_t(roots.size());
        if (hasRoot) {
            const FilePath& root = roots[size_t(*file.root)];
            record.scanRoot = root;
            if (file.path.empty())
                record.url = root;
            else if (file.path[0] == '/')
                record.url = FilePath(file.path).standardized();
            else
                record.url = root.appending(file.path).standardized();
        } else {
            // An item without a root takes its parent folder as the scan root.
            record.url = FilePath(file.path);
            record.scanRoot = record.url.parent();
        }
        // One row per item: a later item with the same path is dropped.
        if (!seen.insert(record.url.standardized().bytes()).second) continue;
        confinePathColumns(record, hasRoot);
        records.push_back(std::move(record));
    }
    return records;
}

// Optional parts and false flags are left out, which documentFromJson reads back as missing or
// false. Members are added in reading order here, but KelJSONFormat::encode sorts them in the
// final text.
Json toJson(const KelvaneDocument& document) {
    Json out = Json::object();
    out["format"] = document.format;
    out["version"] = document.version;
    out["created"] = formatISODate(document.created);
    if (document.generator) out["generator"] = *document.generator;
    out["roots"] = Json::array();
    for (const std::string& root : document.roots) out["roots"].push_back(root);
    if (document.profile) out["profile"] = document.profile->toJson();
    if (document.query) out["query"] = document.query->toJson();
    // Written for readers of the JSON; documentFromJson takes the number of files from the array
    // and ignores this member.
    out["count"] = int64_t(document.files.size());
    Json files = Json::array();
    for (const KelvaneDocument::File& file : document.files) {
        Json f = Json::object();
        f["id"] = file.id;
        if (file.root) f["root"] = *file.root;
        f["path"] = file.path;
        f["kind"] = std::string(fileKindName(file.kind));
        if (file.isDirectory) f["directory"] = true;
        if (file.isPackage) f["package"] = true;
        Json values = Json::object();
        for (const auto& [column, cell] : file.values)
            values[std::string(rawValue(column))] = cellJson(cell);
        f["values"] = std::move(values);
        files.push_back(std::move(f));
    }
    out["files"] = std::move(files);
    return out;
}

// Starts from a default document and fills in what is present, so a missing format or version is
// accepted and keeps its default. Only a wrong tag or a higher version is refused.
KelvaneDocument documentFromJson(const Json& value, const Calendar& local) {
    json::expectObject(value);
    KelvaneDocument document;
    if (const Json* format = json::optional(value, "format")) {
        const std::string tag = json::asString(*format);
        if (tag != KelvaneDocument::kFormatTag)
            throw DecodingError::dataCorrupted("Not a kelvane document (format is '" + tag +
                                               "', expected '" +
                                               std::string(KelvaneDocument::kFormatTag) + "').");
    }
    if (const Json* version = json::optional(value, "version")) {
        document.version = json::asInt64(*version);
        if (document.version > KelvaneDocument::kCurrentVersion)
            throw DecodingError::dataCorrupted(
                "Document version " + std::to_string(document.version) +
                " is newer than this tool understands (" +
                std::to_string(KelvaneDocument::kCurrentVersion) + ").");
    }
    if (const Json* created = json::optional(value, "created"))
        document.created = parseISODate(json::asString(*created), local).value_or(TimePoint());
    document.generator = json::optionalString(value, "generator");
    if (const Json* roots = json::optional(value, "roots"))
        for (const Json& root : expectArray(*roots)) document.roots.push_back(json::asString(root));
    if (const Json* profile = json::optional(value, "profile"))
        document.profile = ScanProfile::fromJson(*profile);
    if (const Json* query = json::optional(value, "query"))
        document.query = FileQuery::fromJson(*query, local);
    if (const Json* files = json::optional(value, "files"))
        for (const Json& file : expectArray(*files))
            document.files.push_back(fileFromJson(file, local));
    // Must stay last: it needs the complete roots and files, and it is what keeps a document with
    // bad paths from reaching the caller.
    confineDocumentPaths(document);
    return document;
}

std::string encodedDocument(const KelvaneDocument& document, bool pretty) {
    return KelJSONFormat::encode(toJson(document), pretty);
}

// parseJson applies the nesting limit before any recursive work such as sortedCopy can meet the
// value.
KelvaneDocument decodeDocument(std::string_view bytes, const Calendar& local) {
    return documentFromJson(parseJson(bytes), local);
}

KelvaneDocument decodeDocument(std::string_view bytes) {
    return decodeDocument(bytes, Calendar::current());
}

namespace KelJSONFormat {

// Pretty output is indented by two spaces, and -1 puts everything on one line. Ill-formed UTF-8,
// possible in file names, is replaced by U+FFFD; the default handler would throw instead.
std::string encode(const Json& value, bool pretty) {
    return sortedCopy(value).dump(pretty ? 2 : -1, ' ', false,
                                  nlohmann::json::error_handler_t::replace);
}

}  // namespace KelJSONFormat
}  // namespace kel
