#include "app/inspector/widgets/InspectorGrid.h"

#include <QGridLayout>

#include "app/inspector/widgets/ClampedLabel.h"
#include "app/inspector/widgets/InspectorStyle.h"

namespace kel {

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
    layout->setColumnStretch(1, 1);
    return grid;
}

}  // namespace kel
