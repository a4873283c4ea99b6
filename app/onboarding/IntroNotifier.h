// What the intro tour hands to the rest of the application: a request to
// choose the first folder to scan, made by the finish page's "Choose a
// Folder…" after the tour has asked its window to close. One notifier for
// the whole process; the main window listens while it is shown and answers
// on a later turn of the event loop.
//
// Threading: main thread.
#pragma once

#include <QObject>

namespace kel {

class IntroNotifier : public QObject {
    Q_OBJECT

  public:
    static IntroNotifier& shared();

    void postChooseFolder() { emit chooseFolder(); }

  signals:
    void chooseFolder();
};

}  // namespace kel
