// The whole content of the Verify Files window: the model's phase (setup,
// a running check, or the last result) in a stack, the model's message
// line under it (a warning symbol and the text, wrapped), and the
// wrong-folder question over it whenever the model asks it. The view keeps
// no state of its own: it follows the model and calls it.
//
// Keys: Return verifies in setup (when Verify is enabled), Esc stops a
// running check.
//
// Threading: main thread. The desktop and the formatter outlive the view;
// the model may go first (its window closing), after which the view is
// only destroyed.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <memory>

#include "model/TimePoint.h"

class QThreadPool;

namespace kel {

class Desktop;
class Prompts;
class ValueFormatter;
class VerifyDonePage;
class VerifyModel;
class VerifyRunningPage;
class VerifySetupPage;

// What the view reaches besides its model.
struct VerifyViewServices {
    // The window's prompts; none: dialogs anchored on the view.
    Prompts* prompts = nullptr;
    // Sizes; none: the shared formatter.
    const ValueFormatter* bytes = nullptr;
    // Copies of many paths are joined here.
    QThreadPool* pool = nullptr;
    // The clock of the rate line; none: the system's.
    std::function<TimePoint()> now;
};

class VerifyView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMinimumWidth = 680;
    static constexpr int kMinimumHeight = 460;

    using Services = VerifyViewServices;

    VerifyView(VerifyModel& model, Desktop& desktop, Services services = {},
               QWidget* parent = nullptr);
    ~VerifyView() override;

    VerifySetupPage* setupPage() const { return setup_; }
    VerifyRunningPage* runningPage() const { return running_; }
    VerifyDonePage* donePage() const { return done_; }
    QWidget* currentPage() const { return stack_->currentWidget(); }
    QWidget* errorLine() const { return errorLine_; }
    QLabel* errorText() const { return errorText_; }

  private:
    void showPhase();
    void showError();
    void askWrongFolder();

    VerifyModel& model_;
    // Null once the model is gone (the shell may release it first).
    QPointer<VerifyModel> modelAlive_;
    std::unique_ptr<Prompts> ownPrompts_;
    Prompts* prompts_;
    QStackedWidget* stack_;
    VerifySetupPage* setup_;
    VerifyRunningPage* running_;
    VerifyDonePage* done_;
    QWidget* errorLine_;
    QLabel* errorText_;
    QShortcut* verifyKey_;
    QShortcut* enterKey_;
    QShortcut* stopKey_;
    bool asking_ = false;
};

}  // namespace kel
