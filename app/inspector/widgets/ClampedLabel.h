// A wrapping label that shows at most a number of lines: text that needs
// more is cut at the end of the last line with "…". The full text stays
// the label's tool tip when it was cut. Its height is that of its lines as
// drawn, fallback fonts included (a name with CJK in it stands taller).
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
    // The height of the shown text's lines at `width`, as laid out in the
    // fonts they are drawn in.
    int linesHeight(int width) const;

    int maximumLines_;
    QString full_;
    bool clamped_ = false;
};

}  // namespace kel
