// Shows the application model's presented error as an alert: the error's
// message as the title and its detail as the text, both verbatim, with one
// "OK" button. Dismissing clears the error only while it is still the one
// shown (same id), so an error that arrived meanwhile is not lost unseen:
// it shows next. The same failure repeated later shows again.
//
// Threading: main thread. The model and the prompts must outlive it.
#pragma once

#include <QObject>

#include <optional>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"

namespace kel {

class ErrorAlertPresenter : public QObject {
    Q_OBJECT

  public:
    ErrorAlertPresenter(AppModel& app, Prompts& prompts, QObject* parent = nullptr);

    // The error whose alert is open, if any.
    const std::optional<Uuid>& shownError() const { return shown_; }

  private:
    void present();
    void dismissed(const Uuid& id);

    AppModel& app_;
    Prompts& prompts_;
    std::optional<Uuid> shown_;
};

}  // namespace kel
