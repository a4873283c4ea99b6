// A one-line label that shortens its text with "…" where it doesn't fit
// (in the middle or at the end) and can shrink below its text's width.
//
// Threading: main thread.
#pragma once

#include <QLabel>

namespace kel {

class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();

    Qt::TextElideMode mode_;
    QString full_;
};

}  // namespace kel
