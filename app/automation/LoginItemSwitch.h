// The Schedules window's "Open Kelvane at login" switch: the login item's
// status as last read, the message of the last failed change, and the
// change itself. The program hands in the login item as functions (the
// autostart entry of app/shell/LoginItem.h), so this decides without
// touching the disk in tests.
//
// The status is read when the switch is made, on refresh() (each time the
// window appears) and after every change; the switch shows the status, not
// what was asked for, so a failed change leaves it where the entry is.
//
// Threading: main thread.
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace kel {

// What the login item is, as the window shows it. `requiresApproval` has no
// counterpart on this desktop: an autostart entry needs no approval.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

struct LoginItemControl {
    // Whether the entry exists and isn't switched off in the desktop's
    // settings.
    std::function<bool()> isEnabled;
    // Whether the program the entry starts can be found.
    std::function<bool()> programFound;
    // Writes (true) or removes (false) the entry; one sentence on failure.
    std::function<std::optional<std::string>(bool)> setEnabled;
};

class LoginItemSwitch : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kFailure = "Kelvane couldn\u2019t change its login item.";
    static constexpr const char* kExplanation =
        "Schedules run while Kelvane is open. Closing its window is fine; quitting stops them.";
    static constexpr const char* kHelp =
        "Schedules run while Kelvane is open, with or without a window";

    explicit LoginItemSwitch(LoginItemControl control, QObject* parent = nullptr);

    LoginItemStatus status() const { return status_; }
    // The switch shows on for an enabled item (and one awaiting approval).
    bool isOn() const;
    // Only while an approval is awaited; never on this desktop.
    bool showsApproval() const { return status_ == LoginItemStatus::requiresApproval; }
    // The failure of the last change, its sentence and the login item's own
    // detail on a second line; none after a change that worked.
    const std::optional<std::string>& loginError() const { return loginError_; }
    // What the bar's trailing text says: the error, else the explanation.
    std::string message() const { return loginError_ ? *loginError_ : kExplanation; }

    // Reads the status again.
    void refresh();
    // The switch turned by the user.
    void setOpenAtLogin(bool on);

  signals:
    void changed();

  private:
    LoginItemStatus readStatus() const;

    LoginItemControl control_;
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    std::optional<std::string> loginError_;
};

}  // namespace kel
