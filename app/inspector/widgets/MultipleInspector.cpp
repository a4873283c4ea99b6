/*
 * Lays out an icon and three centred lines once, then refills them in place for each selection.
 * The labels are blank until the first setDetails, which may be called again as totals arrive.
 */
#include "app/inspector/widgets/MultipleInspector.h"

#include <QVBoxLayout>

#include "app/inspector/InspectorTexts.h"
#include "app/inspector/widgets/InspectorIcons.h"
#include "app/inspector/widgets/InspectorStyle.h"
#include "app/values/ValueFormatter.h"

namespace kel {

MultipleInspector::MultipleInspector(QWidget* parent) : QWidget(parent) {
    setObjectName("multipleInspector");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    column->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_);
    count_ = inspectorLabel({}, InspectorFont::headline, false, this);
    count_->setObjectName("count");
    summary_ = inspectorLabel({}, InspectorFont::callout, true, this);
    summary_->setObjectName("summary");
    summary_->setWordWrap(true);
    bytes_ = inspectorLabel({}, InspectorFont::largeTitle, false, this);
    bytes_->setObjectName("bytes");
    for (QLabel* label : {count_, summary_, bytes_}) {
        label->setAlignment(Qt::AlignCenter);
        // A line stays even while its text is blank (totals being counted),
        // so the count doesn't move when they arrive.
        label->setText("0");
        // Measured per label after its style is applied, so the large title reserves more than the
        // summary. As a minimum rather than a fixed height, it still lets a wrapped summary grow.
        label->setMinimumHeight(label->sizeHint().height());
        label->setText({});
        column->addWidget(label);
    }
    column->addStretch(1);
}

void MultipleInspector::setDetails(const MultipleDetails& details) {
    // Drawn on each call rather than in the constructor, so the icon takes the palette and pixel
    // ratio in force when the details are set.
    icon_->setPixmap(tintedIcon(inspectorIcon("doc.on.doc"), 40, devicePixelRatioF(),
                                palette().color(QPalette::PlaceholderText)));
    count_->setText(QString::fromStdString(itemsSelectedText(details)));
    summary_->setText(QString::fromStdString(multipleSummary(details)));
    bytes_->setText(QString::fromStdString(multipleBytesText(details, ValueFormatter::shared())));
}

}  // namespace kel
