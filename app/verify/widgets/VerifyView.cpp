/*
 * Hosts the setup, running and result pages in a stack and keeps them in step with the model. The
 * model's signals lead to showPhase, showError and askWrongFolder, which read the model's current
 * values themselves; the constructor calls the same three once to pick up what the model already
 * holds. Key presses and the answers to the wrong-folder question go back as calls to the model.
 * The prompts are shared with the model, so their lifetime matters when the view goes.
 */
#include "app/verify/widgets/VerifyView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/values/ValueFormatter.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/widgets/VerifyDonePage.h"
#include "app/verify/widgets/VerifyIcons.h"
#include "app/verify/widgets/VerifyRunningPage.h"
#include "app/verify/widgets/VerifySetupPage.h"
#include "app/verify/widgets/VerifyStatusColor.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

// Starts with a space because it is appended straight to the model's prompt.
constexpr const char* kWrongFolderTail =
    " It may be the wrong folder, or a drive that isn\u2019t connected.";

}  // namespace

VerifyView::VerifyView(VerifyModel& model, Desktop& desktop, Services services, QWidget* parent)
    : QWidget(parent), model_(model), modelAlive_(&model) {
    setObjectName("verifyView");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Settled before the pages are built, since the done page takes the prompts by reference.
    // ownPrompts_ stays null when the caller supplied some, which later tells the destructor
    // whether the model holds a pointer that dies with the view.
    if (!services.prompts) {
        ownPrompts_ = std::make_unique<DialogPrompts>(this);
        services.prompts = ownPrompts_.get();
    }
    prompts_ = services.prompts;
    model_.setPrompts(prompts_);
    const ValueFormatter& bytes = services.bytes ? *services.bytes : ValueFormatter::shared();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stack_ = new QStackedWidget(this);
    setup_ = new VerifySetupPage(model_, stack_);
    running_ = new VerifyRunningPage(model_, bytes, services.now, stack_);
    done_ = new VerifyDonePage(model_, bytes, desktop, *prompts_, services.pool, stack_);
    stack_->addWidget(setup_);
    stack_->addWidget(running_);
    stack_->addWidget(done_);
    column->addWidget(stack_, 1);

    errorLine_ = new QWidget(this);
    errorLine_->setObjectName("errorLine");
    auto* errorRow = new QHBoxLayout(errorLine_);
    errorRow->setContentsMargins(24, 0, 24, 16);
    errorRow->setSpacing(6);
    auto* warning = new QLabel(errorLine_);
    warning->setPixmap(tintedIcon(verifyIcon("exclamationmark.triangle.fill"), 16,
                                  devicePixelRatioF(),
                                  verifyStatusColor(VerifyResult::Status::changed, palette())));
    errorRow->addWidget(warning, 0, Qt::AlignTop);
    errorText_ = new QLabel(errorLine_);
    errorText_->setObjectName("errorText");
    errorText_->setWordWrap(true);
    // Keeps Qt from reading a message with angle brackets in it, say from a file name, as rich
    // text.
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorRow->addWidget(errorText_, 1);
    column->addWidget(errorLine_);

    verifyKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enterKey_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
    for (QShortcut* key : {verifyKey_, enterKey_}) {
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, setup_, &VerifySetupPage::verifyIfReady);
    }
    stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(stopKey_, &QShortcut::activated, this, [this] {
        if (model_.phase().isRunning()) model_.stop();
    });

    connect(&model_, &VerifyModel::phaseChanged, this, &VerifyView::showPhase);
    connect(&model_, &VerifyModel::errorTextChanged, this, &VerifyView::showError);
    connect(&model_, &VerifyModel::wrongFolderPromptChanged, this, &VerifyView::askWrongFolder);
    showPhase();
    showError();
    askWrongFolder();
}

// Once the model is destroyed model_ dangles, and modelAlive_ reading null is what keeps this from
// touching it. ownPrompts_ is released after this body, so the model lets go of the prompts while
// they still exist.
VerifyView::~VerifyView() {
    // A model that outlives the view must not reach prompts that go with
    // it; the shell releases its model first, though.
    if (ownPrompts_ && modelAlive_) model_.setPrompts(nullptr);
}

void VerifyView::showPhase() {
    const VerifyPhase& phase = model_.phase();
    // The casts give the branches one common type; a phase neither running nor done falls to the
    // setup page.
    QWidget* page = phase.isRunning() ? static_cast<QWidget*>(running_)
                    : phase.isDone()  ? static_cast<QWidget*>(done_)
                                      : static_cast<QWidget*>(setup_);
    stack_->setCurrentWidget(page);
    verifyKey_->setEnabled(phase.isSetup());
    enterKey_->setEnabled(phase.isSetup());
    stopKey_->setEnabled(phase.isRunning());
}

void VerifyView::showError() {
    const std::optional<std::string>& text = model_.errorText();
    errorText_->setText(text ? QString::fromStdString(*text) : QString());
    // A hidden line takes no room in the column, so the stack gets the full height.
    errorLine_->setVisible(text.has_value());
}

void VerifyView::askWrongFolder() {
    // Asked on the next turn of the event loop: the model sets the question
    // in the middle of its own start, which an answer must not reenter.
    QTimer::singleShot(0, this, [this] {
        // Read only now, as the question may have been withdrawn since the signal. Two signals in
        // a row queue two turns, but asking_ lets only the first open an alert.
        const std::optional<std::string>& prompt = model_.wrongFolderPrompt();
        if (!prompt || asking_) return;
        asking_ = true;
        Alert alert;
        alert.message = "Verify this folder?";
        alert.informativeText = *prompt + kWrongFolderTail;
        alert.buttons = {"Choose Another Folder\u2026", "Verify Anyway", "Cancel"};
        // The answer may come after the view is gone; the callback then finds null and does
        // nothing.
        QPointer<VerifyView> self(this);
        prompts_->alert(alert, [self](AlertAnswer answer) {
            if (!self) return;
            // Cleared before the model is called, so a new question raised by those calls isn't
            // turned away.
            self->asking_ = false;
            // Any answer, a dismissal included, clears the question first.
            self->model_.setWrongFolderPrompt(std::nullopt);
            if (answer.button == AlertAnswer::kFirstButton)
                self->model_.chooseFolder();
            else if (answer.button == AlertAnswer::kSecondButton)
                self->model_.verify(true);
        });
    });
}

}  // namespace kel
