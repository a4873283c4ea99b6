// One count tile of the done view: the status's symbol and name, its count
// below, on a rounded fill in the status colour while on (faint grey while
// off) with an outline while on. The whole tile is a toggle button; the
// tile does not change itself, the model's shown statuses do
// (setState).
//
// Accessibility: named "NAME, COUNT"; checked while on.
//
// Threading: main thread.
#pragma once

#include <QAbstractButton>

#include <cstdint>

#include "analysis/verify/VerifyResult.h"

namespace kel {

class StatusTile : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kInsetX = 12;
    static constexpr int kInsetY = 8;
    static constexpr int kLineSpacing = 2;
    static constexpr qreal kRadius = 10;
    static constexpr int kSymbolSize = 14;

    explicit StatusTile(VerifyResult::Status status, QWidget* parent = nullptr);

    VerifyResult::Status status() const { return status_; }
    int64_t count() const { return count_; }
    void setState(int64_t count, bool isOn);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Clicks toggle through the model, not the button's own check state.
    void nextCheckState() override {}

  private:
    VerifyResult::Status status_;
    int64_t count_ = 0;
};

}  // namespace kel
