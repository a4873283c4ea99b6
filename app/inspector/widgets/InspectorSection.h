// A titled block of the file and folder inspectors: the title in the
// subheadline style, semibold and secondary, then the content, 6 px apart,
// both at the leading edge and as wide as the section.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QWidget>

namespace kel {

class InspectorSection : public QWidget {
    Q_OBJECT

  public:
    // Takes `content` as its child.
    InspectorSection(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QString title() const { return title_->text(); }
    QWidget* content() const { return content_; }

  private:
    QLabel* title_;
    QWidget* content_;
};

}  // namespace kel
