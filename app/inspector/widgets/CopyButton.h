// One other copy of the inspected file in the "Duplicates" section: its
// name over its place (elided at the head), drawn plainly, the whole row
// clickable, its path as the tool tip.
//
// Threading: main thread.
#pragma once

#include <QAbstractButton>

namespace kel {

class CopyButton : public QAbstractButton {
    Q_OBJECT

  public:
    CopyButton(const QString& name, const QString& place, const QString& path,
               QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    const QString& place() const { return place_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QFont captionFont() const;

    QString name_;
    QString place_;
    bool hovered_ = false;
};

}  // namespace kel
