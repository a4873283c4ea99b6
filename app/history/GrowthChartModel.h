// What the growth chart draws of a tracked folder's finished scans, oldest
// first: one value per scan (its total bytes or its item count, by the
// Insights measure), the vertical range, the labels of both axes, the hover
// card's lines, the hint under the chart, and the scan under the pointer.
//
// The range: from the floor lo - max(1, 0.25 (hi - lo), 0.01 hi), not below
// 0, to the ceiling hi + max(1, 0.15 (hi - lo), 0.01 hi), lo and hi being
// the smallest and largest value (0 and 1 without scans). The x axis runs
// from -0.3 to n - 0.7, the scans at 0 … n - 1; about six of them get a
// label, always the last.
//
// `hovered` is the only state: it follows the pointer (rounded to the
// nearest scan, halves away from zero, clamped to the scans), moves with
// the arrow keys, and is cleared when the pointer leaves or the scans'
// ids change. A click on a hovered scan other than the viewed one hands it
// to the owner.
//
// Threading: main thread.
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/history/InsightsMeasure.h"
#include "model/Calendar.h"
#include "model/TimePoint.h"
#include "store/types/StoreTypes.h"

namespace kel {

class GrowthChartModel : public QObject {
    Q_OBJECT

  public:
    using Select = std::function<void(const KelvaneInfo&)>;

    // The x axis's margin beside the first and the last scan.
    static constexpr double kAxisMargin = 0.3;

    explicit GrowthChartModel(QObject* parent = nullptr);

    // Clears `hovered` when the scans' ids differ from the present ones.
    void setScans(std::vector<KelvaneInfo> scans, ListID current);
    void setMeasure(InsightsMeasure measure);
    void setSelect(Select select) { select_ = std::move(select); }
    // The moment and calendar that "Today" and the day texts are read
    // against; the present and the user's calendar when not set (tests).
    void setClock(std::optional<TimePoint> now, std::optional<Calendar> calendar = std::nullopt);

    const std::vector<KelvaneInfo>& scans() const { return scans_; }
    ListID current() const { return current_; }
    InsightsMeasure measure() const { return measure_; }
    int count() const { return int(scans_.size()); }
    bool isIndex(int index) const { return index >= 0 && index < count(); }

    double value(int index) const;
    // The plotted range of values.
    double floor() const;
    double ceiling() const;
    // About four round values inside floor … ceiling, for grid lines.
    std::vector<double> yTicks() const;
    // The x axis runs from xStart() to xEnd().
    double xStart() const { return -kAxisMargin; }
    double xEnd() const { return count() - 1 + kAxisMargin; }

    // The indices that get an x label, the last always among them.
    static std::vector<int> xTicks(int n);
    static double floorOf(double lo, double hi);
    static double ceilingOf(double lo, double hi);

    // "Today" for a scan of today, else its day; nothing for an axis value
    // that is not a scan's index.
    std::optional<std::string> xLabel(double axisValue) const;
    // Counts compact ("1.2K"); bytes as a byte text, zero in the unit of
    // the tick nearest it ("0 bytes" beside "50 bytes", "0 MB" beside "2 MB").
    std::string yLabelText(double value) const;
    // Bytes as a byte text; counts grouped and " items".
    std::string valueText(double value) const;
    // The change from one scan to another in the measure: "No change",
    // "+1,234 items", "-5 items", "+1.2 MB", "-340 KB".
    std::string changeText(int earlier, int later) const;

    // "Across 5 scans".
    std::string titleText() const;
    std::string hintText() const;
    // The hover card of a scan: its date and time; "1,204 items, 3.2 MB";
    // and, after the first scan, the change " from the scan before".
    std::string cardDateText(int index) const;
    std::string cardFiguresText(int index) const;
    std::optional<std::string> cardChangeText(int index) const;

    std::string accessibleLabel() const;
    std::string accessibleValue() const;

    std::optional<int> hovered() const { return hovered_; }
    // The pointer at an axis value; no value (the chart has no plot area)
    // leaves `hovered` as it is.
    void trackHover(std::optional<double> axisValue);
    void endHover();
    // The arrow keys: the next scan left or right (the viewed one first
    // when nothing is hovered).
    void moveHover(int step);
    // Hands the hovered scan to the owner unless it is the viewed one;
    // true when it did.
    bool clickHovered();

  signals:
    void changed();

  private:
    void setHovered(std::optional<int> hovered);
    TimePoint now() const;
    Calendar calendar() const;
    std::string dayText(TimePoint date) const;

    std::vector<KelvaneInfo> scans_;
    ListID current_{0};
    InsightsMeasure measure_ = InsightsMeasure::bytes;
    Select select_;
    std::optional<int> hovered_;
    std::optional<TimePoint> now_;
    std::optional<Calendar> calendar_;
};

}  // namespace kel
