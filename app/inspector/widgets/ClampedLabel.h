// A wrapping label that shows at most a number of lines: text that needs
// more is cut at the end of the last line with "…". The full text stays
// the label's tool tip when it was cut.
//
// Threading: main thread.
#pragma once

#include <QLabel>

namespace kel {

class ClampedLabel : public QLabel {
    Q_OBJECT

  public:
    ClampedLabel(int maximumLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // Whether the shown text was cut.
    bool isClamped() const { return clamped_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The text shown at `width` and whether it was cut.
    QString clampedText(int width, bool* clamped) const;
    void reclamp();

    int maximumLines_;
    QString full_;
    bool clamped_ = false;
};

}  // namespace kel
