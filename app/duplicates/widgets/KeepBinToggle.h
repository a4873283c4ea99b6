// The keep/Trash switch at the start of a copy row: a painted capsule 58
// pixels wide, red at 0.85 with the bin symbol and "Trash" while the copy is
// marked, green at 0.75 with a check mark and "Keep" while it is kept,
// white text in caption size, semibold. A click asks for the opposite
// mark through `changeRequested`; the row decides and sets `marked`.
//
// Threading: main thread.
#pragma once

#include <QAbstractButton>

namespace kel {

class KeepBinToggle : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kWidth = 58;

    explicit KeepBinToggle(QWidget* parent = nullptr);

    bool isMarked() const { return marked_; }
    void setMarked(bool marked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    // The mark a click asks for: the opposite of the shown one.
    void changeRequested(bool marked);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();

    bool marked_ = false;
};

}  // namespace kel
