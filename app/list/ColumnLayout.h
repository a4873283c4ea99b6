// Which columns a list's table shows, in which order and how wide, the
// user's title overrides and whether the check-box column shows. A plain
// value written as JSON by the column layout store; safe to copy between
// threads. Also the rule for default widths, the default layout ("Basic"),
// the five built-in column sets and the titles of column groups.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Column.h"
#include "model/Json.h"

namespace kel {

struct ColumnLayout {
    struct Column {
        ColumnID id = ColumnID::name;
        double width = 0;
        bool operator==(const Column&) const = default;
    };

    std::vector<Column> columns;
    // Overrides keyed by a column's raw value; may hold keys that name no
    // column and empty texts, which the readers skip.
    std::map<std::string, std::string> titles;
    // Absent and false both hide the check column, but they are not equal.
    std::optional<bool> checkColumn;

    using NamedLayout = std::pair<std::string, ColumnLayout>;

    // One column per id, in order, each at its default width.
    static ColumnLayout presetColumns(const std::vector<ColumnID>& ids);
    // name, date, kind, size, path: the layout of a new installation and
    // the built-in set "Basic". Made once.
    static const ColumnLayout& defaultLayout();
    // "Basic", "Photographer", "Auditor", "Music", "Video", in this order.
    // Made once.
    static const std::vector<NamedLayout>& presets();
    // The width a column gets when it is added.
    static double standardWidth(ColumnID id);

    std::vector<ColumnID> columnIDs() const;
    // Non-empty overrides under keys that name a column.
    std::map<ColumnID, std::string> headerOverrides() const;
    // The non-empty override, else the registry title.
    std::string columnTitle(ColumnID id) const;
    // The width of the column's first entry, else its standard width.
    double defaultWidth(ColumnID id) const;

    // Inserts the column at its standard width right after the first entry
    // of `after` (at the end when `after` is absent or not shown); nothing
    // when the column is already shown.
    void addColumn(ColumnID id, std::optional<ColumnID> after = std::nullopt);
    // Removes every entry of the column; nothing when that would leave the
    // layout without a column (so also with fewer than two entries).
    void removeColumn(ColumnID id);
    // The text trimmed of white space and line breaks becomes the override,
    // unless it is empty or equals the registry title (case counts): then
    // the override is removed.
    void setTitle(ColumnID id, const std::optional<std::string>& text);

    bool operator==(const ColumnLayout&) const = default;
    uint64_t hash() const;

    // {"columns": [{"id", "width"}], "titles": {...}, "checkColumn"?}
    Json toJson() const;
    // Strict: `columns` and `titles` required, every column with `id` and a
    // numeric `width`, an unknown id fails the whole layout; `checkColumn`
    // missing or null is absent; other keys are ignored. Throws
    // DecodingError.
    static ColumnLayout fromJson(const Json& value);
    static ColumnLayout fromJsonText(std::string_view text);
    std::string jsonText() const;
};

// "General", "Document", ... "IPTC": how a group is titled where columns are
// offered grouped.
std::string_view columnGroupTitle(ColumnGroup group);

// Unicode white space and line breaks trimmed from both ends (names and
// titles the user types).
std::string trimmedWhiteSpaceAndNewlines(std::string_view text);

}  // namespace kel

template <>
struct std::hash<kel::ColumnLayout> {
    size_t operator()(const kel::ColumnLayout& l) const noexcept {
        return static_cast<size_t>(l.hash());
    }
};
