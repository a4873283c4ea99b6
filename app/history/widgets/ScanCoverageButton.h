// What a scan included, from the list screen's status bar: a flat button
// with the symbol "info.circle" and, for a custom profile, "Scanned with
// NAME"; a click opens (and a second closes) the popover "What this scan
// includes", a 360 px popup under the button: the profile's name, how
// many items the scan checked and listed, what the profile left out (or
// that nothing was), how to list everything, and the buttons "Scan Again
// With" (for the newest scan of a tracked folder) and "Scan Settings…",
// which closes the popover and opens the settings window on its profiles.
//
// Threading: main thread. The model outlives the button.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include "app/model/AppModel.h"
#include "app/window/StatusBarContent.h"

namespace kel {

class ScanCoveragePopover : public QFrame {
    Q_OBJECT

  public:
    // `anchor` is the button that opens it: a click on it closes the
    // popover without opening it again.
    ScanCoveragePopover(AppModel& app, const CoverageInputs& inputs,
                        std::function<void()> openSettings, QWidget* anchor);

    QPushButton* scanSettingsButton() const { return scanSettings_; }
    // Null without a tracked folder.
    QToolButton* scanAgainWithButton() const { return scanAgainWith_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // "Scan Settings…" takes the keyboard focus: Space presses it.
    void showEvent(QShowEvent* event) override;

  private:
    void addLine(const std::string& symbol, const std::string& text, QLayout* lines);

    QPointer<QWidget> anchor_;
    QPushButton* scanSettings_ = nullptr;
    QToolButton* scanAgainWith_ = nullptr;
};

class ScanCoverageButton : public QToolButton {
    Q_OBJECT

  public:
    ScanCoverageButton(AppModel& app, CoverageInputs inputs, std::function<void()> openSettings,
                       QWidget* parent = nullptr);

    const CoverageInputs& inputs() const { return inputs_; }
    // The popover while it is shown.
    ScanCoveragePopover* popover() const { return popover_; }
    bool isShown() const { return popover_ && popover_->isVisible(); }
    void setShown(bool shown);

  private:
    AppModel& app_;
    const CoverageInputs inputs_;
    std::function<void()> openSettings_;
    QPointer<ScanCoveragePopover> popover_;
};

}  // namespace kel
