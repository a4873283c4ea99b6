// "About Kelvane": the application's icon, its name, the version and build,
// and one credits line, the word "Website" in small secondary text,
// centred, that opens the product's web page through the desktop (whether
// it opened is not looked at). A plain window, not modal; the shell keeps
// at most one and raises it when asked again.
//
// Threading: main thread. The desktop outlives the window.
#pragma once

#include <QDialog>

#include "app/shell/ExtrasCommands.h"
#include "app/window/Desktop.h"

namespace kel {

class AboutWindow : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 260;

    AboutWindow(const BuildIdentity& identity, Desktop& desktop, QWidget* parent = nullptr);

    // "Version 4.0.2 (312)"; without a build, "Version 4.0.2"; without a
    // version, empty. Never a placeholder for what isn't known.
    static QString versionLine(const BuildIdentity& identity);
};

}  // namespace kel
