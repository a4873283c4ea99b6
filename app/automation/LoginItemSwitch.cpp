/*
 * Keeps the switch in step with the login item by reading the item's state back after each change
 * instead of assuming the request worked.
 */
#include "app/automation/LoginItemSwitch.h"

#include "platform/Log.h"

namespace kel {

LoginItemSwitch::LoginItemSwitch(LoginItemControl control, QObject* parent)
    : QObject(parent), control_(std::move(control)), status_(readStatus()) {}

bool LoginItemSwitch::isOn() const {
    return status_ == LoginItemStatus::enabled || status_ == LoginItemStatus::requiresApproval;
}

LoginItemStatus LoginItemSwitch::readStatus() const {
    // Asked first, so an enabled entry shows as enabled even when its program can't be found.
    if (control_.isEnabled && control_.isEnabled()) return LoginItemStatus::enabled;
    if (control_.programFound && !control_.programFound()) return LoginItemStatus::notFound;
    return LoginItemStatus::notRegistered;
}

void LoginItemSwitch::refresh() {
    const LoginItemStatus status = readStatus();
    if (status == status_) return;
    status_ = status;
    emit changed();
}

void LoginItemSwitch::setOpenAtLogin(bool on) {
    std::optional<std::string> failure =
        control_.setEnabled ? control_.setEnabled(on) : std::optional<std::string>();
    if (failure) {
        log::error("schedule", std::string(kFailure) + " " + *failure);
        loginError_ = std::string(kFailure) + "\n" + *failure;
    } else {
        loginError_.reset();
    }
    status_ = readStatus();
    // Emitted even when the status is the same, because the error message may have changed.
    emit changed();
}

}  // namespace kel
