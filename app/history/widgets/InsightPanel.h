// The framed box that holds one section of the Insights screen: a title
// row (the title in the headline style, a flexible space, an accessory such
// as a measure picker) above the section's content.
//
// Layout (device-independent pixels): 14 inside on every side, 10 between
// the title row and the content; the panel takes the width it is given and
// keeps its content at the top. Its outline is a rounded rectangle (radius
// 10) stroked 1 wide inside its edge in the separator colour, not filled.
//
// The accessory and the content can be replaced in place, so a section
// that updates keeps its panel (and what lies around it).
//
// Threading: main thread.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace kel {

class InsightPanel : public QWidget {
    Q_OBJECT

  public:
    // Takes `accessory` and `content` (either may be null).
    InsightPanel(const QString& title, QWidget* accessory, QWidget* content,
                 QWidget* parent = nullptr);

    QString title() const { return title_->text(); }
    void setTitle(const QString& title);
    QWidget* accessory() const { return accessory_; }
    QWidget* content() const { return content_; }
    // Put in place of the present one, which is deleted.
    void setAccessory(QWidget* accessory);
    void setContent(QWidget* content);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QLabel* title_;
    QHBoxLayout* titleRow_;
    QVBoxLayout* column_;
    QWidget* accessory_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace kel
