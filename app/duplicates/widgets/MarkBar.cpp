/*
 * Builds the bar's widgets once, then works out what they show in one function that runs on each
 * phase, revision or list signal. The menu's choices go to the model as auto-select rules or as an
 * empty set of marks, and their effect comes back to the bar through the model's signals. The move
 * button asks the model for a plan and passes it on to the callback. The folder submenu is filled
 * from the model's copy folders and again at every opening.
 */
#include "app/duplicates/widgets/MarkBar.h"

#include <QHBoxLayout>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "model/ExceptionText.h"

namespace kel {

MarkBar::MarkBar(DuplicatesModel& model, Prompts* prompts, Confirm onConfirm, QWidget* parent)
    : QWidget(parent), model_(model), prompts_(prompts), onConfirm_(std::move(onConfirm)) {
    setObjectName("markBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    autoSelect_ = new QToolButton(this);
    autoSelect_->setObjectName("autoSelect");
    autoSelect_->setText(DuplicatesTexts::kAutoSelect);
    autoSelect_->setToolTip(DuplicatesTexts::kAutoSelectToolTip);
    // The button has no action of its own, so a click anywhere on it opens the menu.
    autoSelect_->setPopupMode(QToolButton::InstantPopup);
    autoSelect_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    giveMenuArrowRoom(autoSelect_);
    menu_ = new QMenu(autoSelect_);
    const std::pair<const char*, KeepRule> rules[] = {
        {DuplicatesTexts::kKeepNewest, KeepRule::newest},
        {DuplicatesTexts::kKeepOldest, KeepRule::oldest},
        {DuplicatesTexts::kKeepNearestTop, KeepRule::nearestTopFolder}};
    // `rule` is captured by value because the array is gone when the constructor returns.
    for (const auto& [title, rule] : rules)
        menu_->addAction(title, this,
                         [this, rule] { model_.autoSelect(AutoSelectRule::keep(rule)); });
    keepIn_ = menu_->addMenu(DuplicatesTexts::kKeepCopiesIn);
    // The folders follow the report: listed afresh each time it opens.
    connect(keepIn_, &QMenu::aboutToShow, this, &MarkBar::rebuildFolders);
    // Filled here too, so the submenu has its entries before it first opens.
    rebuildFolders();
    menu_->addSeparator();
    clear_ = menu_->addAction(DuplicatesTexts::kClearSelection, this, [this] {
        model_.setMarked(DuplicatesModel::RecordSet{});
        if (model_.notice()) model_.setNotice(std::nullopt);
    });
    autoSelect_->setMenu(menu_);
    row->addWidget(autoSelect_);
    row->addStretch(1);

    summary_ = new QLabel(this);
    summary_->setObjectName("markedSummary");
    // The interface fonts' digits are of one width already (Qt 6.4 has no
    // font features to ask for it).
    summary_->setFont(calloutFont(font()));
    QPalette palette = summary_->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor(palette));
    summary_->setPalette(palette);
    row->addWidget(summary_);

    move_ = new QPushButton(DuplicatesTexts::kMoveToBin, this);
    move_->setObjectName("moveToBin");
    row->addWidget(move_);
    connect(move_, &QPushButton::clicked, this, &MarkBar::requestMove);

    connect(&model_, &DuplicatesModel::phaseChanged, this, &MarkBar::follow);
    connect(&model_, &DuplicatesModel::revisionChanged, this, &MarkBar::follow);
    // Without a list the bar follows the model alone.
    if (ListViewModel* list = model_.list()) {
        connect(list, &ListViewModel::isScanningChanged, this, &MarkBar::follow);
        connect(list, &ListViewModel::isReadOnlyChanged, this, &MarkBar::follow);
    }
    // Sets the first state, as no signal has come yet. It must stay last because `follow` uses the
    // widgets made above.
    follow();
}

void MarkBar::follow() {
    const bool settled = model_.phase().isIdleOrReady();
    const ListViewModel* list = model_.list();
    const bool readOnly = list && list->isReadOnly();
    const bool scanning = list && list->isScanning();
    const int64_t marked = int64_t(model_.marked().size());
    autoSelect_->setEnabled(settled);
    clear_->setEnabled(marked > 0);
    summary_->setVisible(marked > 0);
    if (marked > 0)
        summary_->setText(
            qt(markedSummaryText(marked, model_.markedBytes(), ValueFormatter::shared())));
    // Without a list `scanning` and `readOnly` are both false, so the test of `list` itself is
    // what keeps the button disabled then.
    move_->setEnabled(marked > 0 && settled && list && !scanning && !readOnly);
    move_->setToolTip(readOnly ? DuplicatesTexts::kOlderScanToolTip : QString());
}

void MarkBar::rebuildFolders() {
    // Clearing a menu also deletes the actions it owns, so repeated openings don't pile up
    // entries.
    keepIn_->clear();
    for (const CopyFolder& entry : model_.copyFolders(DuplicatesTexts::kCopyFolderItems)) {
        // The label of a path directly inside names the folder itself.
        const FilePath label = model_.folderLabel(entry.folder.appending("x"));
        // The action keeps its own copy of the folder, because `entry` ends with the loop. A
        // folder with two copies gets a title such as "root/a (2)".
        keepIn_->addAction(
            qt(copyFolderItemTitle(label.text(), entry.copies, ValueFormatter::shared())), this,
            [this, folder = entry.folder] {
                model_.autoSelect(AutoSelectRule::keepCopiesIn(folder));
            });
    }
    keepIn_->addSeparator();
    QAction* choose =
        keepIn_->addAction(DuplicatesTexts::kChooseFolder, this, &MarkBar::chooseFolder);
    choose->setEnabled(prompts_ != nullptr);
}

void MarkBar::chooseFolder() {
    if (!prompts_) return;
    OpenPanel panel;
    panel.message = DuplicatesTexts::kKeepCopiesHereMessage;
    panel.prompt = DuplicatesTexts::kKeepCopiesHere;
    panel.chooseFiles = false;
    panel.chooseFolders = true;
    panel.multiple = false;
    // The panel starts at the list's first root, or at its default place when no root is known.
    if (const ListViewModel* list = model_.list())
        if (list->info() && !list->info()->roots.empty())
            panel.directory = list->info()->roots.front();
    // If the answer comes after the bar is destroyed, `weak` is null and the answer is dropped.
    QPointer<MarkBar> weak(this);
    prompts_->chooseItems(panel, [weak](OpenPanelAnswer answer) {
        if (weak) weak->keepChosenFolder(answer);
    });
}

void MarkBar::keepChosenFolder(const OpenPanelAnswer& answer) {
    // A missing or empty answer leaves the marks as they are.
    if (!answer || answer->empty()) return;
    model_.autoSelect(AutoSelectRule::keepCopiesIn(keptFolderPath(answer->front())));
}

void MarkBar::requestMove() {
    std::optional<KeepPlan> plan;
    // Making the plan can throw. The reason must be read inside the handler, where
    // `current_exception` still holds it.
    try {
        plan = model_.binPlan();
    } catch (...) {
        model_.app().presentError(DuplicatesTexts::kCantMove,
                                  exceptionText(std::current_exception()));
        return;
    }
    // No plan or an empty callback ends the request silently.
    if (plan && onConfirm_) onConfirm_(std::move(*plan));
}

}  // namespace kel
