// The field that takes a list row's title while its name is edited inline:
// placeholder "Name", no frame, the focus when shown. It reports exactly
// once, however the editing ends: Return and the loss of focus commit (a
// blank text reports false), Escape cancels (false). Its text is the
// caller's draft, kept up to date through `edited`.
//
// Threading: main thread.
#pragma once

#include <QLineEdit>

#include <functional>

namespace kel {

class RenameField : public QLineEdit {
    Q_OBJECT

  public:
    RenameField(const QString& text, std::function<void(bool commit)> done,
                QWidget* parent = nullptr);

    bool hasFinished() const { return finished_; }
    // The one place that reports.
    void finish(bool commit);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    std::function<void(bool)> done_;
    bool finished_ = false;
};

}  // namespace kel
