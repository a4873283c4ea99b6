/*
 * Shows a place as an icon with its coordinates on a painted area, above a button that hands a map
 * link to the desktop. The coordinates are fixed at construction, so another place needs a new
 * widget.
 */
#include "app/inspector/widgets/LocationMap.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/inspector/LocationTexts.h"
#include "app/inspector/widgets/InspectorIcons.h"
#include "app/inspector/widgets/InspectorStyle.h"

namespace kel {

namespace {

// The rounded area in the palette's fill.
class MapArea : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::AlternateBase));
        // The half pixel inset keeps the smoothed edge inside the widget: an area 200 px wide is
        // painted from 0.5 to 199.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

}  // namespace

LocationMap::LocationMap(double latitude, double longitude, Desktop& desktop, QWidget* parent)
    : QWidget(parent), latitude_(latitude), longitude_(longitude), desktop_(desktop) {
    setObjectName("locationMap");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // One text serves both the accessible name and the visible label, so the two can't differ.
    const QString coordinates = QString::fromStdString(coordinateText(latitude, longitude));
    area_ = new MapArea(this);
    area_->setObjectName("mapArea");
    area_->setFixedHeight(140);
    area_->setAccessibleName("Map of " + coordinates);
    auto* inside = new QVBoxLayout(area_);
    inside->setSpacing(4);
    // This stretch and the one after the text share the spare height, which centres the icon and
    // coordinates in the 140 px.
    inside->addStretch(1);
    auto* icon = new QLabel(area_);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(tintedIcon(inspectorIcon("mappin"), 28, devicePixelRatioF(),
                               palette().color(QPalette::PlaceholderText)));
    inside->addWidget(icon);
    QLabel* text = inspectorLabel(coordinates, InspectorFont::caption, true, area_);
    text->setObjectName("coordinates");
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inside->addWidget(text);
    inside->addStretch(1);
    column->addWidget(area_);
    open_ = new QPushButton("Open in OpenStreetMap", this);
    open_->setObjectName("openInMap");
    connect(open_, &QPushButton::clicked, this, &LocationMap::openInMap);
    auto* row = new QHBoxLayout();
    row->addWidget(open_);
    // Takes up the rest of the row, so the button keeps its natural width at the leading edge.
    row->addStretch(1);
    column->addLayout(row);
}

void LocationMap::openInMap() {
    // The link is built from the stored numbers, not from the rounded label: a longitude of
    // 2.294481 reads 2.29448 on screen but goes into the link in full.
    desktop_.openLink(openStreetMapLink(latitude_, longitude_));
}

}  // namespace kel
