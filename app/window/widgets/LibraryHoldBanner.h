// The strip under the toolbar that says why the library can only be read
// for now (AppModel::LibraryHold): another Kelvane command is writing it,
// or its disk is full. Hidden while the library is open as usual; it goes
// by itself once the model has switched to the library.
//
// Threading: main thread. The model must outlive it.
#pragma once

#include <QFrame>
#include <QLabel>

namespace kel {

class AppModel;

class LibraryHoldBanner : public QFrame {
    Q_OBJECT

  public:
    explicit LibraryHoldBanner(AppModel& app, QWidget* parent = nullptr);

    // The shown text (tests).
    QString text() const { return label_->text(); }

  private:
    void refresh();

    AppModel& app_;
    QLabel* label_;
};

}  // namespace kel
