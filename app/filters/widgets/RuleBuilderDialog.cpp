/*
 * Presents the rule builder as a window-modal dialog whose rules live in a RuleBuilderController;
 * the widgets send edits to it and are refreshed from it by signals. Closing is a small protocol
 * built on decided_, which records that the outcome is settled, so that the controller is not
 * cancelled after a confirm or a save. Whatever the route, finishing clears the application
 * model's rule builder request. The install function at the end watches that request and opens a
 * dialog for it, so opening and closing both pass through the application model.
 */
#include "app/filters/widgets/RuleBuilderDialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/filters/widgets/FilterIcons.h"
#include "app/filters/widgets/RuleRows.h"
#include "app/model/AppModel.h"

namespace kel {

RuleBuilderDialog::RuleBuilderDialog(AppModel& app, RuleBuilderTarget target, Prompts& prompts,
                                     std::unique_ptr<DelayTimer> timer, QWidget* parent)
    : QDialog(parent),
      app_(app),
      prompts_(prompts),
      controller_(new RuleBuilderController(app, target, prompts, std::move(timer), this)) {
    setObjectName("ruleBuilder");
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(kMinimumWidth);
    resize(kIdealWidth, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    title_ = new QLabel(this);
    QFont headline = title_->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    title_->setFont(headline);
    column->addWidget(title_);

    auto* matchRow = new QHBoxLayout;
    matchRow->setSpacing(6);
    matchRow->addWidget(new QLabel("Show items that match", this));
    match_ = new MatchPicker(this);
    // The root's id is read when a choice is made, not when the handler is connected, so it
    // belongs to the root held at that moment.
    connect(match_, &MatchPicker::matchChosen, this,
            [this](RuleGroup::Match m) { controller_->setMatch(controller_->root().id, m); });
    matchRow->addWidget(match_);
    matchRow->addWidget(new QLabel("of these rules:", this));
    matchRow->addStretch(1);
    column->addLayout(matchRow);

    rulesArea_ = new QScrollArea(this);
    rulesArea_->setWidgetResizable(true);
    rulesArea_->setFrameShape(QFrame::StyledPanel);
    rulesArea_->setMinimumHeight(kRulesMinHeight);
    rulesArea_->setMaximumHeight(kRulesMaxHeight);
    rulesArea_->setBackgroundRole(QPalette::Base);
    auto* rules = new QWidget(rulesArea_);
    rules->setBackgroundRole(QPalette::Base);
    auto* rulesColumn = new QVBoxLayout(rules);
    rulesColumn->setContentsMargins(0, 0, 0, 0);
    rulesColumn->setSpacing(0);
    rootItems_ = new GroupItems(*controller_, 0, rules);
    rulesColumn->addWidget(rootItems_);
    // Serves the empty state: syncRows() shows it only while the root has no items, and hides the
    // rows' widget then.
    addRule_ = new QPushButton(filterIcon("list-add"), "Add Rule", rules);
    addRule_->setFlat(true);
    connect(addRule_, &QPushButton::clicked, this,
            [this] { controller_->appendRule(controller_->root().id); });
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(10, 10, 10, 10);
    addRow->addWidget(addRule_);
    addRow->addStretch(1);
    rulesColumn->addLayout(addRow);
    rulesColumn->addStretch(1);
    rulesArea_->setWidget(rules);
    column->addWidget(rulesArea_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    auto* counts = new QVBoxLayout;
    counts->setSpacing(2);
    // In the window's own font, as every other count is.
    count_ = new QLabel(this);
    count_->setObjectName("ruleCount");
    count_->setForegroundRole(QPalette::PlaceholderText);
    searchNote_ = new QLabel(this);
    QFont caption = searchNote_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    searchNote_->setFont(caption);
    searchNote_->setForegroundRole(QPalette::PlaceholderText);
    counts->addWidget(count_);
    counts->addWidget(searchNote_);
    bottom->addLayout(counts);
    bottom->addStretch(1);
    clear_ = new QPushButton("Clear", this);
    clear_->setToolTip("Remove every rule");
    // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
    // would take Return. Clear, Save and Cancel opt out so that Return there stays with Apply.
    clear_->setAutoDefault(false);
    connect(clear_, &QPushButton::clicked, controller_, &RuleBuilderController::clear);
    bottom->addWidget(clear_);
    save_ = new QPushButton("Save as Smart Filter\u2026", this);
    save_->setToolTip("Keep these rules in the sidebar\u2019s Smart Filters");
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, &RuleBuilderDialog::askToSave);
    bottom->addWidget(save_);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &RuleBuilderDialog::reject);
    bottom->addWidget(cancel_);
    apply_ = new QPushButton(controller_->isOpenList() ? "Apply" : "Done", this);
    apply_->setDefault(true);
    // Does not close the dialog itself; that waits for the controller's closeRequested, so a
    // confirm that does not ask to close leaves the rules on screen.
    connect(apply_, &QPushButton::clicked, this, [this] { controller_->confirm(); });
    bottom->addWidget(apply_);
    column->addLayout(bottom);

    // The count needs an open list to count in, so it depends on both the target and the list,
    // while Save depends on the target alone.
    const bool forList = controller_->isOpenList() && app_.openList();
    count_->setVisible(forList);
    searchNote_->setVisible(forList);
    save_->setVisible(controller_->isOpenList());

    // Both signals lead to the same full refresh, since the rows show the rules and their visible
    // problems together.
    connect(controller_, &RuleBuilderController::rootChanged, this, &RuleBuilderDialog::syncRows);
    connect(controller_, &RuleBuilderController::problemsShownChanged, this,
            &RuleBuilderDialog::syncRows);
    connect(controller_, &RuleBuilderController::countChanged, this, &RuleBuilderDialog::syncCount);
    connect(controller_, &RuleBuilderController::closeRequested, this, [this] {
        // Set before accept(), because accept() emits finished and the handler below would
        // otherwise cancel what was just confirmed.
        decided_ = true;
        accept();
    });
    // The common end of every way out. If nothing has settled the outcome yet, it cancels, with
    // decided_ set first so that a close request raised by cancel() finds it settled. Clearing the
    // request afterwards lets a later one open a new dialog.
    connect(this, &QDialog::finished, this, [this] {
        if (!decided_) {
            decided_ = true;
            controller_->cancel();
        }
        app_.setRuleBuilder(std::nullopt);
    });

    // Loaded after the connections are made and before the title is read. The two sync calls below
    // fill the widgets whether or not loading emitted any signal.
    controller_->load();
    title_->setText(QString::fromStdString(controller_->title()));
    setWindowTitle(title_->text());
    syncRows();
    syncCount();
}

// Copies the controller's whole state into the widgets, so it can run after any change and in any
// order with other refreshes. Layouts are settled after the visibility changes, which alter the
// sizes they work from.
void RuleBuilderDialog::syncRows() {
    const RuleGroup& root = controller_->root();
    match_->setMatch(root.match);
    rootItems_->sync(root, controller_->visibleProblems());
    rootItems_->setVisible(!root.items.empty());
    addRule_->setVisible(root.items.empty());
    settleRuleLayouts();
    clear_->setEnabled(controller_->canClear());
    save_->setEnabled(controller_->canSave());
}

void RuleBuilderDialog::settleRuleLayouts() {
    // A change deep in nested groups would otherwise reach the outer
    // layouts one event-loop turn per level, showing the groups squashed
    // to their old sizes meanwhile. Children come after their parents in
    // findChildren(), so walking it backwards settles the deepest first.
    QWidget* rules = rulesArea_->widget();
    const QList<QWidget*> widgets = rules->findChildren<QWidget*>();
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if (QLayout* layout = (*it)->layout()) layout->activate();
    // findChildren() does not include the widget it is called on, so the outermost layout is
    // activated here, after those inside it.
    rules->layout()->activate();
}

void RuleBuilderDialog::syncCount() {
    count_->setText(QString::fromStdString(controller_->countLine()));
    const std::string note = controller_->searchNote();
    searchNote_->setText(QString::fromStdString(note));
    // An empty note is hidden so that it leaves no gap under the count. The open list is checked
    // again on each refresh, as it may have changed since the dialog was built.
    searchNote_->setVisible(controller_->isOpenList() && app_.openList() && !note.empty());
}

void RuleBuilderDialog::askToSave() {
    // The controller can refuse the save, in which case no name is asked for and the dialog stays
    // as it is.
    if (!controller_->requestSave()) return;
    // The name sheet never confirms a blank name; a cancelled sheet, or a
    // name the store refuses, leaves the dialog open with its rules.
    QPointer<RuleBuilderDialog> self(this);
    prompts_.askName({"Save Smart Filter", "Name", controller_->suggestedName(), "Save"},
                     [self](std::optional<std::string> name) {
                         // The answer may come after the dialog has been deleted, which the
                         // QPointer shows as null; an absent name means the sheet was cancelled.
                         if (!self || !name) return;
                         // Only a successful save settles the outcome. decided_ goes first, so
                         // that finishing does not cancel the rules just saved.
                         if (self->controller_->saveAsSmartFilter(*name)) {
                             self->decided_ = true;
                             self->accept();
                         }
                     });
}

// Cancel, Escape and the window's close button arrive here. The first call hands the decision to
// the controller, whose closeRequested ends the dialog through accept(); a call made once the
// outcome is settled takes the ordinary QDialog path.
void RuleBuilderDialog::reject() {
    if (!decided_) {
        decided_ = true;
        controller_->cancel();  // asks to close: accept() below would run twice
        return;
    }
    QDialog::reject();
}

// Connects the request in the application model to a dialog on `window`. The lambda keeps
// references to `app` and `prompts`, so both must outlive the connection, which ends with
// `window`.
void installRuleBuilder(AppModel& app, Prompts& prompts, QWidget* window) {
    auto present = [&app, &prompts, window] {
        // The request also changes when a dialog finishes and clears it; with nothing requested
        // there is nothing to open.
        if (!app.ruleBuilder()) return;
        // One at a time; a closed one may still wait for its deletion.
        for (auto* open :
             window->findChildren<RuleBuilderDialog*>(QString(), Qt::FindDirectChildrenOnly))
            if (open->isVisible()) return;
        auto* dialog =
            new RuleBuilderDialog(app, *app.ruleBuilder(), prompts, DelayTimer::make(), window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    };
    QObject::connect(&app, &AppModel::ruleBuilderChanged, window, present);
    // Run once by hand for a request made before the connection existed.
    present();
}

}  // namespace kel
