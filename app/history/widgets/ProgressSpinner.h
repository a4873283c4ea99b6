// A spinning progress indicator of a given size (the sidebar's twelve
// spokes, turning while the spinner is on screen).
//
// Threading: main thread.
#pragma once

#include <QTimer>
#include <QWidget>

namespace kel {

class ProgressSpinner : public QWidget {
    Q_OBJECT

  public:
    // The sizes of a regular and a small indicator.
    static constexpr int kRegular = 32;
    static constexpr int kSmall = 16;

    explicit ProgressSpinner(int size, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer turn_;
    int phase_ = 0;
};

}  // namespace kel
