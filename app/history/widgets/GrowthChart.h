// The growth chart of the scan history panel: how a tracked folder grew
// across its finished scans (GrowthChartModel), painted.
//
// Top to bottom, 6 apart: the title "Across N scans" (semibold); 28 of
// room (the hover card rises into it and over the title, and the room
// grows when the card would not fit, so the card is never cut); the plot,
// 190 high with the x labels below it and the y labels on the leading
// side; the hint on one line. The plot: an area from the floor up to the
// values, filled with the accent from 0.22 (top) to 0.02 (bottom); the
// accent line through the values, 2 wide; a point per scan, 11 across for
// the viewed and the hovered scan and 8 for the others, ringed 2 wide in
// the accent and filled with the accent (viewed) or the base colour
// (others); about four grid lines; at the hovered scan a dashed rule
// (3 on, 3 off, the secondary colour at 0.5) and the hover card, kept
// inside the chart sideways.
//
// The pointer hovers, a click selects; Left and Right move the hovered
// scan and Return (or Enter) selects it. For accessibility the chart is
// one element named by the model's label, its description the model's
// value.
//
// Threading: main thread.
#pragma once

#include <QWidget>

#include <optional>

#include "app/history/GrowthChartModel.h"

namespace kel {

class GrowthChart : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPlotHeight = 190;
    static constexpr int kRoomAbove = 28;
    static constexpr int kGap = 6;

    explicit GrowthChart(QWidget* parent = nullptr);

    GrowthChartModel& model() { return model_; }
    const GrowthChartModel& model() const { return model_; }

    // The plot's frame, and the x axis value at a widget x (nothing while
    // the plot has no width).
    QRectF plotRect() const;
    std::optional<double> axisValueAt(double x) const;
    // Where a scan's point is drawn.
    QPointF pointAt(int index) const;
    // The hover card's frame, while a scan is hovered.
    std::optional<QRectF> cardRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Frames;
    Frames frames() const;
    QSizeF cardSize(int index) const;
    void paintPlot(QPainter& painter, const Frames& f) const;
    void paintCard(QPainter& painter, int index, const QRectF& card) const;
    void updateAccessibility();

    GrowthChartModel model_;
};

}  // namespace kel
