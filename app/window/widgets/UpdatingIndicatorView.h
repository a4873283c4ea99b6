// The updating indicator over a layout: while the indicator is shown the
// layout shows at 0.55 opacity and a capsule (spinner and text, 14 × 7
// padding, a separator-coloured border and a soft shadow) floats 34 px
// below the top edge, centred. For accessibility the capsule is one
// element labelled with its text.
//
// Threading: main thread. The content and the indicator must outlive it.
#pragma once

#include <QLabel>
#include <QWidget>

#include "app/window/UpdatingIndicator.h"

namespace kel {

// Fades what lies under it toward the view's background.
class DimVeil : public QWidget {
    Q_OBJECT

  public:
    explicit DimVeil(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class UpdatingCapsule : public QWidget {
    Q_OBJECT

  public:
    explicit UpdatingCapsule(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return label_->text(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* label_;
};

class UpdatingIndicatorView : public QObject {
    Q_OBJECT

  public:
    // Dims `content` and lays the capsule over it, following `indicator`.
    UpdatingIndicatorView(QWidget* content, UpdatingIndicator& indicator);

    UpdatingCapsule* capsule() const { return capsule_; }
    double contentOpacity() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void update();
    void place();

    QWidget* content_;
    UpdatingIndicator& indicator_;
    DimVeil* dim_;
    UpdatingCapsule* capsule_;
};

}  // namespace kel
