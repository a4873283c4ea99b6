/*
 * Builds, edits, reads and serialises the set of columns a table shows. Presets and added columns
 * take their widths from one rule, while titles live in a separate map keyed by raw text, so an
 * override outlives the removal of its column and applies again when the column returns. Edits
 * change the value in place and keep at least one column once there is one. Conversion to JSON and
 * back carries columns, titles and the check flag, and decoding either yields a complete layout or
 * throws.
 */
#include "app/list/ColumnLayout.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "model/Hasher.h"

namespace kel {

// Looks for a width fixed for this very column first and falls back to one chosen by its value
// type. The order matters: a column listed in the first switch never reaches the second, so name
// gets 260 whatever type the registry reports.
double ColumnLayout::standardWidth(ColumnID id) {
    switch (id) {
        case ColumnID::name:
            return 260;
        case ColumnID::date:
        case ColumnID::dateCreated:
        case ColumnID::dateLastOpened:
        case ColumnID::dateAdded:
        case ColumnID::dateTimeOriginal:
            return 150;
        case ColumnID::kind:
            return 110;
        case ColumnID::size:
            return 80;
        case ColumnID::path:
        case ColumnID::whereFrom:
        case ColumnID::mapsLink:
            return 320;
        case ColumnID::parentFolder:
        case ColumnID::location:
        case ColumnID::comments:
        case ColumnID::description:
        case ColumnID::md5:
        case ColumnID::sha256:
            return 200;
        default:
            break;
    }
    // Without a default here, compilers that check enum switches can point out a value type that
    // was added but given no width.
    switch (ColumnRegistry::valueType(id)) {
        case ColumnValueType::text:
            return 130;
        case ColumnValueType::date:
            return 150;
        case ColumnValueType::boolean:
            return 60;
        case ColumnValueType::integer:
        case ColumnValueType::decimal:
        case ColumnValueType::bytes:
        case ColumnValueType::duration:
            return 80;
    }
    // Reached only when the value type matches none of the cases above.
    return 80;
}

ColumnLayout ColumnLayout::presetColumns(const std::vector<ColumnID>& ids) {
    ColumnLayout layout;
    layout.columns.reserve(ids.size());
    // Repeated ids are not filtered, so the result has as many entries as the input.
    for (ColumnID id : ids) layout.columns.push_back(Column{id, standardWidth(id)});
    return layout;
}

const ColumnLayout& ColumnLayout::defaultLayout() {
    // Initialised on the first call and shared from then on, so the returned reference stays valid
    // for callers that keep it.
    static const ColumnLayout layout = presetColumns(
        {ColumnID::name, ColumnID::date, ColumnID::kind, ColumnID::size, ColumnID::path});
    return layout;
}

const std::vector<ColumnLayout::NamedLayout>& ColumnLayout::presets() {
    using C = ColumnID;
    // "Basic" copies defaultLayout(), which is built on demand during this initialisation, so the
    // two cannot drift apart.
    static const std::vector<NamedLayout> sets = {
        {"Basic", defaultLayout()},
        {"Photographer",
         presetColumns({C::name, C::dateTimeOriginal, C::dimensions, C::cameraModelName,
                        C::lensModel, C::fNumber, C::exposureTime, C::iso, C::focalLength, C::size,
                        C::latitude, C::longitude, C::path})},
        {"Auditor", presetColumns({C::name, C::path, C::size, C::date, C::dateCreated,
                                   C::dateLastOpened, C::kind, C::tags, C::whereFrom, C::sha256})},
        {"Music",
         presetColumns({C::name, C::title, C::authors, C::album, C::trackNumber, C::genre, C::year,
                        C::duration, C::audioBitRate, C::audioSampleRate, C::size})},
        {"Video", presetColumns({C::name, C::duration, C::dimensions, C::codecs, C::videoBitRate,
                                 C::totalBitRate, C::size, C::dateCreated, C::path})},
    };
    return sets;
}

std::vector<ColumnID> ColumnLayout::columnIDs() const {
    std::vector<ColumnID> ids;
    ids.reserve(columns.size());
    for (const Column& c : columns) ids.push_back(c.id);
    return ids;
}

std::map<ColumnID, std::string> ColumnLayout::headerOverrides() const {
    std::map<ColumnID, std::string> overrides;
    // Entries that fail a test stay in titles and are merely left out of the result.
    for (const auto& [key, text] : titles) {
        if (text.empty()) continue;
        if (auto id = columnIDFromRawValue(key)) overrides[*id] = text;
    }
    return overrides;
}

// An empty override counts as none, the same rule headerOverrides() follows, so a header never
// goes blank because of an empty stored text.
std::string ColumnLayout::columnTitle(ColumnID id) const {
    auto it = titles.find(std::string(rawValue(id)));
    if (it != titles.end() && !it->second.empty()) return it->second;
    return std::string(ColumnRegistry::columnTitle(id));
}

double ColumnLayout::defaultWidth(ColumnID id) const {
    for (const Column& c : columns)
        if (c.id == id) return c.width;
    return standardWidth(id);
}

// For example, with [name, size], adding date after name gives [name, date, size]; adding it after
// kind, which is not shown, gives [name, size, date].
void ColumnLayout::addColumn(ColumnID id, std::optional<ColumnID> after) {
    auto shown = [&](ColumnID c) {
        return std::find_if(columns.begin(), columns.end(),
                            [&](const Column& e) { return e.id == c; });
    };
    if (shown(id) != columns.end()) return;
    Column column{id, standardWidth(id)};
    // An absent `after` and one that is not shown both become end(), so a single test below covers
    // them, and anchor + 1 is computed only from a real entry.
    auto anchor = after ? shown(*after) : columns.end();
    if (anchor == columns.end())
        columns.push_back(column);
    else
        columns.insert(anchor + 1, column);
}

// With [name, size, size], removing size leaves [name], and removing name leaves [size, size]. The
// title override is not touched.
void ColumnLayout::removeColumn(ColumnID id) {
    if (columns.size() < 2) return;
    // Counts the entries that would survive before erasing, since the number of entries alone does
    // not tell whether they all belong to this column.
    size_t remaining =
        std::count_if(columns.begin(), columns.end(), [&](const Column& c) { return c.id != id; });
    // A layout always keeps a column: [C, C] stays as it is.
    if (remaining == 0) return;
    std::erase_if(columns, [&](const Column& c) { return c.id == id; });
}

// An absent text is treated like an empty one and clears the override. Storing nothing for the
// registry's own title keeps the column following the registry. The column need not be shown.
void ColumnLayout::setTitle(ColumnID id, const std::optional<std::string>& text) {
    const std::string key(rawValue(id));
    std::string trimmed = text ? trimmedWhiteSpaceAndNewlines(*text) : std::string();
    if (trimmed.empty() || trimmed == ColumnRegistry::columnTitle(id))
        titles.erase(key);
    else
        titles[key] = trimmed;
}

// Covers the same three members as operator==. Changing the members means changing both this and
// the JSON functions.
uint64_t ColumnLayout::hash() const {
    Hasher h;
    // The counts go in ahead of the entries to mark where the columns end and the titles begin.
    h.feed(static_cast<uint64_t>(columns.size()));
    for (const Column& c : columns) {
        h.feed(static_cast<uint64_t>(index(c.id)));
        h.feed(c.width);
    }
    h.feed(static_cast<uint64_t>(titles.size()));
    for (const auto& [key, text] : titles) {  // ordered map: order never counts
        h.feed(key);
        h.feed(text);
    }
    // Three distinct numbers, 0 for absent, 1 for false and 2 for true, because equality tells
    // absent from false.
    h.feed(static_cast<int64_t>(checkColumn ? (*checkColumn ? 2 : 1) : 0));
    return h.value();
}

Json ColumnLayout::toJson() const {
    Json out = Json::object();
    Json list = Json::array();
    for (const Column& c : columns) {
        Json column = Json::object();
        column["id"] = std::string(rawValue(c.id));
        column["width"] = c.width;
        list.push_back(std::move(column));
    }
    out["columns"] = std::move(list);
    Json overrides = Json::object();
    for (const auto& [key, text] : titles) overrides[key] = text;
    // Written even when there are no overrides, because fromJson() requires the key.
    out["titles"] = std::move(overrides);
    // Left out when absent, so that reading the text back gives absent again and not false.
    if (checkColumn) out["checkColumn"] = *checkColumn;
    return out;
}

// Fills a local layout, so a throw at any step hands the caller nothing half decoded.
ColumnLayout ColumnLayout::fromJson(const Json& value) {
    const Json& object = json::expectObject(value);
    ColumnLayout layout;
    const Json& list = json::require(object, "columns");
    if (!list.is_array()) throw DecodingError::typeMismatch("an array", list);
    // The array order becomes the column order, and repeated ids are kept. An empty array is
    // accepted here; ColumnLayoutStore::load() turns down such a layout for the whole application.
    for (const Json& entry : list) {
        json::expectObject(entry);
        ColumnID id = columnIDFromJson(json::require(entry, "id"));
        layout.columns.push_back(Column{id, json::asDouble(json::require(entry, "width"))});
    }
    const Json& overrides = json::expectObject(json::require(object, "titles"));
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        layout.titles[it.key()] = json::asString(it.value());
    if (const Json* check = json::optional(object, "checkColumn"))
        layout.checkColumn = json::asBool(*check);
    return layout;
}

ColumnLayout ColumnLayout::fromJsonText(std::string_view text) {
    return fromJson(parseJson(text));
}

std::string ColumnLayout::jsonText() const {
    // Compact output with non-ASCII characters left as they are. The replace handler substitutes
    // U+FFFD for invalid UTF-8, where the default handler would throw.
    return toJson().dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string_view columnGroupTitle(ColumnGroup group) {
    switch (group) {
        case ColumnGroup::general:
            return "General";
        case ColumnGroup::document:
            return "Document";
        case ColumnGroup::audio:
            return "Audio";
        case ColumnGroup::image:
            return "Image";
        case ColumnGroup::video:
            return "Video";
        case ColumnGroup::structure:
            return "Structure";
        case ColumnGroup::analysis:
            return "Analysis";
        case ColumnGroup::checksum:
            return "Checksums";
        case ColumnGroup::exif:
            return "EXIF";
        case ColumnGroup::gps:
            return "GPS";
        case ColumnGroup::iptc:
            return "IPTC";
    }
    // Reached only for a value outside the enumerators, which gets an empty title.
    return "";
}

// Walks whole code points inwards from both ends. For "  a\n" the first loop stops at start = 2,
// the second moves end from 4 to 3, and the result is "a". Text of white space only ends with
// start == end and gives an empty string.
std::string trimmedWhiteSpaceAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    // First character that is not white space.
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // ICU reports a malformed sequence as a negative c. It counts as text and stops the
        // trimming, so such bytes are kept.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    // Last character that is not white space.
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Passing start as the lower limit keeps the backward step from reaching into the part
        // already trimmed.
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(text.substr(start, end - start));
}

}  // namespace kel
