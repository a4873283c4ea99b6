#include "app/window/ErrorAlertPresenter.h"

#include <QPointer>

#include "platform/Log.h"

namespace kel {

ErrorAlertPresenter::ErrorAlertPresenter(AppModel& app, Prompts& prompts, QObject* parent)
    : QObject(parent), app_(app), prompts_(prompts) {
    connect(&app_, &AppModel::presentedErrorChanged, this, &ErrorAlertPresenter::present);
    present();
}

void ErrorAlertPresenter::present() {
    const std::optional<PresentedError>& error = app_.presentedError();
    // One alert at a time: a newer error waits for the open one.
    if (!error || shown_) return;
    shown_ = error->id;
    // The log keeps what the user was told, for a report of a failure
    // and for tests that drive the window from outside.
    log::info("alert", error->message + " " + error->detail);
    Alert alert;
    alert.message = error->message;
    alert.informativeText = error->detail;
    alert.buttons = {"OK"};
    QPointer<ErrorAlertPresenter> self(this);
    const Uuid id = error->id;
    prompts_.alert(alert, [self, id](AlertAnswer) {
        if (self) self->dismissed(id);
    });
}

void ErrorAlertPresenter::dismissed(const Uuid& id) {
    shown_.reset();
    const std::optional<PresentedError>& error = app_.presentedError();
    if (error && error->id == id) {
        app_.setPresentedError(std::nullopt);
        return;
    }
    present();
}

}  // namespace kel
