// The strip under the Verify Files window's setup that says, before a run,
// what the results will be called: OK, Changed, Missing and New (never
// Unreadable), each with its symbol in its colour, its name and its
// description. The four entries share the width; a description takes at
// most two lines and is then cut short, a name is never cut. Painted on a
// rounded, faintly filled strip. No controls.
//
// Threading: main thread.
#pragma once

#include <QWidget>

namespace kel {

class StatusLegend : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kInset = 12;
    static constexpr int kEntrySpacing = 18;
    static constexpr int kSymbolSpacing = 6;
    static constexpr qreal kRadius = 10;

    explicit StatusLegend(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int symbolSize() const;
    int entryTextWidth(int width) const;
};

}  // namespace kel
