/*
 * Builds a two-column grid of titles and values, and in a separate pass gives several such grids
 * one common title width. The two functions are linked only by object names: the builder names its
 * widgets "grid" and "title", and the aligner searches for those names. The aligner sees only what
 * already sits under the body, so it has to run after the grids are added.
 */
#include "app/inspector/widgets/InspectorGrid.h"

#include <QGridLayout>

#include <algorithm>

#include "app/inspector/widgets/ClampedLabel.h"
#include "app/inspector/widgets/InspectorStyle.h"

namespace kel {

namespace {

// The most characters of the title column, about "Date Last Opened".
constexpr int kTitleColumnChars = 16;

}  // namespace

QWidget* inspectorGrid(const std::vector<InspectorGridRow>& rows, int rowSpacing, int maximumLines,
                       bool selectable, QWidget* parent) {
    auto* grid = new QWidget(parent);
    grid->setObjectName("grid");
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(rowSpacing);
    int row = 0;
    for (const InspectorGridRow& entry : rows) {
        QLabel* title = inspectorLabel(entry.title, InspectorFont::callout, true, grid);
        title->setObjectName("title");
        title->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto* value = new ClampedLabel(maximumLines, grid);
        value->setObjectName("value");
        value->setFullText(entry.value);
        value->setAccessibleName(entry.title);
        if (selectable)
            value->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
        layout->addWidget(title, row, 0, Qt::AlignRight | Qt::AlignTop);
        layout->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
    // Extra width goes to the values alone, so the title column stays as narrow as its titles or
    // its set minimum.
    layout->setColumnStretch(1, 1);
    return grid;
}

int alignInspectorGrids(QWidget* body) {
    std::vector<QGridLayout*> grids;
    std::vector<QLabel*> titles;
    int widest = 0;
    int most = 0;
    for (QWidget* grid : body->findChildren<QWidget*>("grid")) {
        auto* layout = qobject_cast<QGridLayout*>(grid->layout());
        if (!layout) continue;
        grids.push_back(layout);
        // The search for grids is recursive but this one takes direct children only, so a grid
        // nested in another doesn't have its titles counted twice.
        for (QLabel* title : grid->findChildren<QLabel*>("title", Qt::FindDirectChildrenOnly)) {
            titles.push_back(title);
            widest = std::max(widest, title->sizeHint().width());
            // The cap follows the font: at an average of 7 px a character it is 7 * 16 = 112 px.
            // Titles up to 130 px wide then give a column of 112, titles up to 80 px a column of
            // 80. Without titles both values stay 0.
            most = std::max(most, title->fontMetrics().averageCharWidth() * kTitleColumnChars);
        }
    }
    // One long title ("Lens Serial Number") wraps rather than pushing
    // every value of the pane to the right.
    const int width = std::min(widest, most);
    for (QLabel* title : titles) {
        if (title->sizeHint().width() > width) title->setWordWrap(true);
        title->setMaximumWidth(width);
    }
    // The maximum on the labels only limits them; this minimum is what widens the column of a grid
    // whose own titles are all short.
    for (QGridLayout* layout : grids) layout->setColumnMinimumWidth(0, width);
    return width;
}

}  // namespace kel
