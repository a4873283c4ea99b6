/*
 * Turns a column layout into the ordered sections a table shows, and turns the header's state back
 * into a layout or a sort. plannedColumns takes the order from wantedIdentifiers and the look of
 * each section from sectionPlan, which tries the text as a column first and as a fixed identifier
 * second. writtenBackLayout goes the other way: it keeps the data columns of the shown sections
 * and answers only when they differ from the applied ones. No state is held between calls, so the
 * caller passes in the applied layout each time.
 */
#include "app/list/TableColumnPlan.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kel {

namespace {

// The header's own minimum, below every section's: the two fixed columns
// are this narrow.
constexpr double kFixedNarrowWidth = 20;

constexpr std::string_view kCheckToolTip =
    "Mark files to export or copy later. Marks don't change your files.";

}  // namespace

// Columns take the numbers below kColumnCount and the fixed identifiers follow in array order:
// "artwork", at index 1 of kFixedColumns, is section kColumnCount + 1. identifierOfSection must
// stay the inverse, so both change together.
std::optional<int> sectionOfIdentifier(std::string_view identifier) {
    if (auto id = columnIDFromRawValue(identifier)) return static_cast<int>(index(*id));
    for (size_t i = 0; i < kFixedColumns.size(); ++i)
        if (kFixedColumns[i] == identifier) return static_cast<int>(kColumnCount + i);
    return std::nullopt;
}

std::string_view identifierOfSection(int section) {
    // The range is tested while the number is still signed. Cast first, -1 would become a huge
    // index and read far past the array.
    if (section < 0 || section >= kTableSectionCount) return {};
    if (static_cast<size_t>(section) < kColumnCount)
        return rawValue(ColumnRegistry::allColumns()[static_cast<size_t>(section)]);
    return kFixedColumns[static_cast<size_t>(section) - kColumnCount];
}

bool isFixedColumnIdentifier(std::string_view identifier) {
    return std::find(kFixedColumns.begin(), kFixedColumns.end(), identifier) != kFixedColumns.end();
}

std::string_view rawValue(TableColumnAlignment alignment) {
    switch (alignment) {
        case TableColumnAlignment::standard:
            return "standard";
        case TableColumnAlignment::left:
            return "left";
        case TableColumnAlignment::centred:
            return "centred";
        case TableColumnAlignment::right:
            return "right";
    }
    return "standard";
}

std::string_view rawValue(TableColumnResizing resizing) {
    return resizing == TableColumnResizing::fixed ? "fixed" : "interactive";
}

bool firstSortAscending(ColumnID id) {
    return ColumnRegistry::valueType(id) == ColumnValueType::text;
}

TableColumnAlignment columnAlignment(ColumnID id) {
    switch (ColumnRegistry::valueType(id)) {
        case ColumnValueType::text:
        case ColumnValueType::date:
            return TableColumnAlignment::left;
        case ColumnValueType::boolean:
            return TableColumnAlignment::centred;
        case ColumnValueType::integer:
        case ColumnValueType::decimal:
        case ColumnValueType::bytes:
        case ColumnValueType::duration:
            return TableColumnAlignment::right;
    }
    return TableColumnAlignment::left;
}

double minimumColumnWidth(ColumnID id) {
    return id == ColumnID::name ? kNameColumnMinimumWidth : kColumnMinimumWidth;
}

int sectionWidth(double width, double minimum) {
    // Not-a-number compares false with everything, so clamp would pass it through and lround would
    // have no meaningful result.
    if (std::isnan(width)) width = minimum;
    // `minimum` must not exceed kColumnMaximumWidth, as clamp is undefined for crossed limits.
    // With a minimum of 30, a width of 12.4 gives 30, and 99.5 rounds away from zero to 100.
    width = std::clamp(width, minimum, kColumnMaximumWidth);
    return static_cast<int>(std::lround(width));
}

// The width stays fractional here; sectionWidth does the rounding. maximumWidth stays unset, since
// the upper limit is already applied to the width itself.
TableSectionPlan makeDataSection(ColumnID id, const ColumnLayout& layout) {
    TableSectionPlan look;
    look.identifier = std::string(rawValue(id));
    look.title = layout.columnTitle(id);
    look.minimumWidth = minimumColumnWidth(id);
    double width = layout.defaultWidth(id);
    if (std::isnan(width)) width = look.minimumWidth;
    look.width = std::clamp(width, look.minimumWidth, kColumnMaximumWidth);
    look.resizing = TableColumnResizing::interactive;
    look.alignment = columnAlignment(id);
    // The registry title, not the layout's, so a renamed column still tells which one it is.
    look.toolTip = std::string(ColumnRegistry::columnTitle(id));
    look.firstSortAscending = firstSortAscending(id);
    return look;
}

// firstSortAscending stays unset in every branch, which marks a section whose header click sorts
// nothing. The fields filled before the identifier is recognised are dropped with the plan when it
// turns out unknown.
std::optional<TableSectionPlan> fixedSection(std::string_view identifier) {
    TableSectionPlan look;
    look.identifier = std::string(identifier);
    look.minimumWidth = kFixedNarrowWidth;
    if (identifier == kCheckedColumn || identifier == kArtworkColumn) {
        look.width = kFixedNarrowWidth;
        // Width, minimum and maximum are all 20 here, which agrees with the fixed resizing mode.
        look.maximumWidth = kFixedNarrowWidth;
        look.resizing = TableColumnResizing::fixed;
        if (identifier == kCheckedColumn) {
            look.title = "\u2713";
            look.toolTip = std::string(kCheckToolTip);
            look.alignment = TableColumnAlignment::centred;
        } else {
            look.toolTip = "Icon";
        }
    } else if (identifier == kTreeFilesColumn) {
        look.title = "Files";
        look.width = 70;
        look.toolTip = "Listed files below the folder";
        look.alignment = TableColumnAlignment::right;
    } else if (identifier == kShareOfParentColumn) {
        look.title = "Share of parent";
        look.width = 110;
        look.toolTip = "Listed size as a share of the parent folder's listed size";
    } else if (identifier == kKindMixColumn) {
        look.title = "Kinds";
        look.width = 90;
        look.toolTip = "Kinds of the listed files below the folder";
    } else {
        return std::nullopt;
    }
    return look;
}

std::optional<TableSectionPlan> sectionPlan(std::string_view identifier,
                                            const ColumnLayout& layout) {
    if (auto id = columnIDFromRawValue(identifier)) return makeDataSection(*id, layout);
    return fixedSection(identifier);
}

// With the check flag on and the layout columns size, name, size, list mode gives checked,
// artwork, size, name; tree mode gives checked, name, treeFiles, shareOfParent, kindMix, size.
std::vector<std::string> wantedIdentifiers(const ColumnLayout& layout, TableColumnsMode mode) {
    std::vector<std::string> wanted;
    if (layout.checkColumn.value_or(false)) wanted.emplace_back(kCheckedColumn);
    // A decoded layout may name a column twice; a section exists once, so
    // only the first entry counts (as in the layout's own lookups).
    std::vector<ColumnID> ids;
    std::set<ColumnID> seen;
    for (ColumnID id : layout.columnIDs())
        if (seen.insert(id).second) ids.push_back(id);
    if (mode == TableColumnsMode::list) {
        wanted.emplace_back(kArtworkColumn);
        for (ColumnID id : ids) wanted.emplace_back(rawValue(id));
    } else {
        // The outline shows name even when the layout lacks it; writtenBackLayout takes care not
        // to add it to the layout for that.
        wanted.emplace_back(rawValue(ColumnID::name));
        if (!seen.count(ColumnID::folderFilesCount)) wanted.emplace_back(kTreeFilesColumn);
        wanted.emplace_back(kShareOfParentColumn);
        wanted.emplace_back(kKindMixColumn);
        for (ColumnID id : ids)
            if (id != ColumnID::name) wanted.emplace_back(rawValue(id));
    }
    return wanted;
}

std::vector<TableSectionPlan> plannedColumns(const ColumnLayout& layout, TableColumnsMode mode) {
    std::vector<TableSectionPlan> sections;
    for (const std::string& identifier : wantedIdentifiers(layout, mode))
        if (auto look = sectionPlan(identifier, layout)) sections.push_back(std::move(*look));
    return sections;
}

std::optional<ColumnLayout> writtenBackLayout(const ColumnLayout& applied,
                                              const std::vector<ShownSection>& shown,
                                              TableColumnsMode mode) {
    auto appliedWidth = [&](ColumnID id) -> std::optional<double> {
        for (const auto& column : applied.columns)
            if (column.id == id) return column.width;
        return std::nullopt;
    };
    // Section sizes are whole pixels: a width within the tolerance of the
    // applied one is the applied one, so a move writes no rounded widths.
    auto keptWidth = [&](ColumnID id, double width) {
        auto before = appliedWidth(id);
        // The comparison includes the tolerance itself because a width ending in .5 is rounded by
        // exactly that much: 99.5 is shown as 100 and must come back as 99.5. An applied 120 shown
        // as 121 is a real resize and gives 121.
        if (before && std::fabs(*before - width) <= kColumnWidthTolerance) return *before;
        return width;
    };

    std::vector<ColumnLayout::Column> columns;
    std::optional<double> shownNameWidth;
    for (const ShownSection& section : shown) {
        auto id = columnIDFromRawValue(section.identifier);
        if (!id) continue;
        // The tree puts name ahead of the data columns whatever the layout says, so its visual
        // place tells nothing about its layout index. It is held back here and reinserted below.
        if (mode == TableColumnsMode::tree && *id == ColumnID::name) {
            shownNameWidth = section.width;
            continue;
        }
        columns.push_back({*id, keptWidth(*id, section.width)});
    }
    if (mode == TableColumnsMode::tree) {
        auto at = std::find_if(applied.columns.begin(), applied.columns.end(),
                               [](const auto& c) { return c.id == ColumnID::name; });
        if (at != applied.columns.end()) {
            // Applied size, name, kind and shown name, kind, size leave kind, size; name returns
            // at index 1, giving kind, name, size. The minimum keeps the insertion point within
            // the vector when fewer columns are shown than stood before name.
            size_t slot =
                std::min(static_cast<size_t>(at - applied.columns.begin()), columns.size());
            double width = shownNameWidth ? keptWidth(ColumnID::name, *shownNameWidth) : at->width;
            columns.insert(columns.begin() + static_cast<ptrdiff_t>(slot),
                           ColumnLayout::Column{ColumnID::name, width});
        }
    }
    if (columns == applied.columns) return std::nullopt;
    // Starting from a copy carries over what the header cannot report, such as the titles and the
    // check flag.
    ColumnLayout layout = applied;
    layout.columns = std::move(columns);
    return layout;
}

std::optional<std::vector<QuerySort>> sortFromHeaderClick(std::string_view identifier,
                                                          bool ascending) {
    auto id = columnIDFromRawValue(identifier);
    if (!id) return std::nullopt;
    // The new sort has this single key, so keys of an earlier multi-column sort are not carried
    // along.
    return std::vector<QuerySort>{QuerySort{*id, ascending}};
}

}  // namespace kel
