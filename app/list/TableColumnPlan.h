// What a table bound to the column layouts shows: one section per column
// identifier (the 71 columns by raw value, plus five fixed identifiers that
// belong to no layout), the order wanted for a layout, each section's
// title, widths, alignment and first sort direction, the layout written back
// from the user's visual order, and the sort a header click asks for.
//
// The decisions only; the header binding lives with the widgets. Every
// function is pure and may run on any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/list/ColumnLayout.h"
#include "model/Column.h"
#include "model/FileQuery.h"

namespace kel {

// `list` for the list and grouped tables, `tree` for the outline.
enum class TableColumnsMode : uint8_t { list, tree };

// The fixed identifiers, whose cells the table owners make.
inline constexpr std::string_view kCheckedColumn = "checked";
inline constexpr std::string_view kArtworkColumn = "artwork";
inline constexpr std::string_view kTreeFilesColumn = "treeFiles";
inline constexpr std::string_view kShareOfParentColumn = "shareOfParent";
inline constexpr std::string_view kKindMixColumn = "kindMix";
inline constexpr std::array<std::string_view, 5> kFixedColumns = {
    kCheckedColumn, kArtworkColumn, kTreeFilesColumn, kShareOfParentColumn, kKindMixColumn};

// A bound table's model has this many columns: section i < 71 is the column
// numbered i, then the fixed identifiers in the order above. Sections never
// come and go; a layout change only shows, hides, moves and resizes them.
inline constexpr int kTableSectionCount = static_cast<int>(kColumnCount + kFixedColumns.size());

std::optional<int> sectionOfIdentifier(std::string_view identifier);
// Empty for an index outside the sections.
std::string_view identifierOfSection(int section);
bool isFixedColumnIdentifier(std::string_view identifier);

enum class TableColumnAlignment : uint8_t { standard, left, centred, right };
enum class TableColumnResizing : uint8_t { interactive, fixed };

std::string_view rawValue(TableColumnAlignment alignment);
std::string_view rawValue(TableColumnResizing resizing);

// Widths are in points, which the widgets take as device-independent pixels.
inline constexpr double kColumnMinimumWidth = 30;
inline constexpr double kNameColumnMinimumWidth = 80;
// No column is wider than this, whatever a preferences file says.
inline constexpr double kColumnMaximumWidth = 10000;
// Widths closer than this count as equal.
inline constexpr double kColumnWidthTolerance = 0.5;

struct TableSectionPlan {
    std::string identifier;
    std::string title;
    double width = 0;
    double minimumWidth = 0;
    std::optional<double> maximumWidth;
    TableColumnResizing resizing = TableColumnResizing::interactive;
    TableColumnAlignment alignment = TableColumnAlignment::standard;
    std::string toolTip;
    // Ascending or descending on the first click; none for the fixed
    // columns, whose clicks sort nothing.
    std::optional<bool> firstSortAscending;

    bool operator==(const TableSectionPlan&) const = default;
};

// Text columns sort ascending first, every other value type descending.
bool firstSortAscending(ColumnID id);
TableColumnAlignment columnAlignment(ColumnID id);
double minimumColumnWidth(ColumnID id);

// The section of a column for `layout`: its title (override or registry),
// its width (the layout's, else the standard one) kept within its limits,
// the registry title as tool tip.
TableSectionPlan makeDataSection(ColumnID id, const ColumnLayout& layout);
// The fixed section of that identifier; none for any other text.
std::optional<TableSectionPlan> fixedSection(std::string_view identifier);
// Either of the two above.
std::optional<TableSectionPlan> sectionPlan(std::string_view identifier,
                                            const ColumnLayout& layout);

// A width as the section size the widgets use: within [minimum,
// kColumnMaximumWidth] (not-a-number gives the minimum), then rounded.
int sectionWidth(double width, double minimum);

// The identifiers in the order the table shows them:
//   list: "checked" (check flag true), "artwork", the layout's columns;
//   tree: "checked" (check flag true), "name", "treeFiles" (no
//         folderFilesCount in the layout), "shareOfParent", "kindMix", the
//         layout's columns without name.
// A column the layout holds twice is shown once, at its first entry.
std::vector<std::string> wantedIdentifiers(const ColumnLayout& layout, TableColumnsMode mode);

// Every section of the table for `layout`, in the wanted order.
std::vector<TableSectionPlan> plannedColumns(const ColumnLayout& layout, TableColumnsMode mode);

// One shown section, as the user left it.
struct ShownSection {
    std::string identifier;
    double width = 0;
};

// The layout to store after the user moved or resized a section: the data
// columns of `shown` (visual order, hidden sections left out) with their
// widths and the applied titles and check flag. A width within the
// tolerance of the applied one keeps the applied value. In tree mode `name`
// keeps its index in the applied layout (at the end when fewer columns are
// shown) with its shown width. None when the columns equal the applied ones.
std::optional<ColumnLayout> writtenBackLayout(const ColumnLayout& applied,
                                              const std::vector<ShownSection>& shown,
                                              TableColumnsMode mode);

// The one-key sort of a header click, or none for a fixed section or an
// unknown identifier.
std::optional<std::vector<QuerySort>> sortFromHeaderClick(std::string_view identifier,
                                                          bool ascending);

}  // namespace kel
