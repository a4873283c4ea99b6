/*
 * Builds the copy dialog and carries the copy from the pickers to the final alert. The
 * controller's settings are the one state the pickers share: a change by the user is written
 * there, and the widgets are then redrawn from it together with the list's current counts.
 * Choosing a folder dismisses the sheet and starts the job, whose result comes back through a
 * callback. Callbacks that can run after the sheet is gone hold weak pointers to the controller
 * and the list and check them first.
 */
#include "app/export/widgets/CopyFilesSheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/export/widgets/CopyFilesTexts.h"
#include "app/window/Desktop.h"
#include "app/window/Prompts.h"

namespace kel {

namespace {

using Organize = CopyFilesSettings::Organize;
using DateStyle = CopyFilesSettings::DateStyle;
using Conflict = CopyFilesSettings::Conflict;
using Files = CopyFilesSettings::Files;

// These arrays set the order in the menus. Each item carries its enum value as data, so reordering
// them does not change what a choice stores.
constexpr Organize kOrganizeOrder[] = {
    Organize::flat,       Organize::keepStructure,  Organize::byKind,        Organize::byExtension,
    Organize::byFirstTag, Organize::byDateModified, Organize::byDateCreated, Organize::byDateAdded};
constexpr DateStyle kDateStyleOrder[] = {DateStyle::year, DateStyle::month, DateStyle::full};
constexpr Conflict kConflictOrder[] = {Conflict::skip, Conflict::keepBoth, Conflict::replace};

QString copyText(const std::string& text) {
    return QString::fromStdString(text);
}

// Selects the item whose data is `value`.
void selectValue(QComboBox* box, int value) {
    // findData gives -1 for a value no item carries, and the box then stays as it is. Skipping an
    // index that is already current avoids a needless change.
    const int index = box->findData(value);
    if (index >= 0 && index != box->currentIndex()) box->setCurrentIndex(index);
}

}  // namespace

CopyFilesSheet::CopyFilesSheet(ExportController& exports, ListViewModel& list, QWidget* parent)
    : QDialog(parent), exports_(exports), list_(&list) {
    setObjectName("copyFilesSheet");
    setWindowTitle(kTitle);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* title = new QLabel(kTitle, this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);

    form_ = new QFormLayout;
    form_->setLabelAlignment(Qt::AlignRight);
    form_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    files_ = new QComboBox(this);
    files_->setObjectName("files");
    // The texts stay blank here because they contain counts; refresh fills them in by position, so
    // checked must remain item 0 and selected item 1.
    files_->addItem(QString(), int(Files::checked));
    files_->addItem(QString(), int(Files::selected));
    organize_ = new QComboBox(this);
    organize_->setObjectName("organize");
    for (Organize organize : kOrganizeOrder)
        organize_->addItem(copyText(copyOrganizeTitle(organize)), int(organize));
    dateStyle_ = new QComboBox(this);
    dateStyle_->setObjectName("dateStyle");
    for (DateStyle style : kDateStyleOrder)
        dateStyle_->addItem(copyText(copyDateStyleTitle(style)), int(style));
    conflict_ = new QComboBox(this);
    conflict_->setObjectName("conflict");
    for (Conflict conflict : kConflictOrder)
        conflict_->addItem(copyText(copyConflictTitle(conflict)), int(conflict));
    form_->addRow("Files:", files_);
    form_->addRow("Organize:", organize_);
    form_->addRow("Folders by:", dateStyle_);
    form_->addRow("If a file exists:", conflict_);
    column->addLayout(form_);

    footnote_ = new QLabel(this);
    footnote_->setObjectName("footnote");
    footnote_->setWordWrap(true);
    footnote_->setTextFormat(Qt::PlainText);
    QFont calloutFont = footnote_->font();
    calloutFont.setPointSizeF(calloutFont.pointSizeF() * 0.92);
    footnote_->setFont(calloutFont);
    footnote_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(footnote_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    // A dialog button with auto-default takes over Enter when it has the focus. Turning that off
    // leaves "Choose Folder…" as the default button.
    cancel_->setAutoDefault(false);
    choose_ = new QPushButton("Choose Folder\u2026", this);
    choose_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(choose_);
    column->addLayout(buttons);

    // Connected after the boxes are filled: adding the first item to an empty box makes it current
    // and emits this signal, which would run writeSettings before the sheet is complete and
    // overwrite the kept choices.
    for (QComboBox* box : {files_, organize_, dateStyle_, conflict_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { writeSettings(); });
    connect(cancel_, &QPushButton::clicked, this, &CopyFilesSheet::reject);
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (list_ && choose_->isEnabled()) chooseCopyDestination(exports_, *list_);
    });
    // The counts can change while the sheet is open, so both signals redraw it. With the sheet as
    // context, the connections end when it is destroyed.
    connect(&list, &ListViewModel::checkedChanged, this, [this] { refresh(); });
    connect(&list, &ListViewModel::selectionChanged, this, [this] { refresh(); });
    // It opens on what there is to copy.
    CopyFilesSettings settings = exports_.copySettings();
    const Files opening = copyFilesOpeningChoice(settings.files, int64_t(list.checked().size()),
                                                 int64_t(list.selection().size()));
    // The opening choice goes to the controller before the first refresh, since refresh reads the
    // settings from there and would otherwise show the old choice.
    if (opening != settings.files) {
        settings.files = opening;
        exports_.setCopySettings(settings);
    }
    refresh();
}

bool CopyFilesSheet::showsDateStyle() const {
    return form_->isRowVisible(dateStyle_);
}

// Cancel and Escape both arrive here. The pickers have already written their values, so there is
// nothing to save or roll back; the controller just has to learn that the sheet is closed.
void CopyFilesSheet::reject() {
    QDialog::reject();
    exports_.dismissSheet();
}

void CopyFilesSheet::writeSettings() {
    // refresh moves the pickers itself, and each move emits the change signal. Without this guard
    // the first move would write the other pickers' old values over the settings being shown.
    if (refreshing_) return;
    CopyFilesSettings settings = exports_.copySettings();
    settings.files = Files(files_->currentData().toInt());
    settings.organize = Organize(organize_->currentData().toInt());
    settings.dateStyle = DateStyle(dateStyle_->currentData().toInt());
    settings.conflict = Conflict(conflict_->currentData().toInt());
    exports_.setCopySettings(settings);
    refresh();
}

// Redraws everything from the controller and the list. A list that has been destroyed counts as
// zero rows, which disables the button.
void CopyFilesSheet::refresh() {
    refreshing_ = true;
    const CopyFilesSettings& settings = exports_.copySettings();
    const int64_t checked = list_ ? int64_t(list_->checked().size()) : 0;
    const int64_t selected = list_ ? int64_t(list_->selection().size()) : 0;
    files_->setItemText(0, copyText(copyFilesChoiceTitle(Files::checked, checked)));
    files_->setItemText(1, copyText(copyFilesChoiceTitle(Files::selected, selected)));
    selectValue(files_, int(settings.files));
    selectValue(organize_, int(settings.organize));
    selectValue(dateStyle_, int(settings.dateStyle));
    selectValue(conflict_, int(settings.conflict));
    // Hidden, the date style keeps its value for the next date organisation.
    form_->setRowVisible(dateStyle_, CopyFilesSettings::usesDateFolders(settings.organize));
    // The count follows the chosen group alone. With 0 checked and 3 selected rows, the choice
    // "checked" gives 0: the footnote then says what to do first and the button is disabled until
    // the count or choice changes.
    const int64_t count = copyCountFor(settings.files, checked, selected);
    footnote_->setText(copyText(copyFilesFootnote(count, settings)));
    choose_->setEnabled(count > 0);
    refreshing_ = false;
    // The hidden row and the wrapped footnote both change the height the sheet needs.
    adjustSize();
}

void chooseCopyDestination(ExportController& exports, ListViewModel& list) {
    Prompts* prompts = exports.prompts();
    // Without prompts there is no way to ask for a folder, so nothing happens and the sheet stays
    // open.
    if (!prompts) return;
    OpenPanel panel;
    panel.message = "Choose the folder to copy the files into.";
    panel.prompt = "Copy";
    panel.chooseFolders = true;
    panel.chooseFiles = false;
    panel.multiple = false;
    // The answer arrives through a callback, by which time the controller or the list may have
    // been destroyed. The weak pointers then read as null and the answer is dropped.
    QPointer<ExportController> controller(&exports);
    QPointer<ListViewModel> target(&list);
    prompts->chooseItems(panel, [controller, target](OpenPanelAnswer answer) {
        // Cancelled: the sheet stays.
        if (!answer || answer->empty() || !controller || !target) return;
        const FilePath destination = answer->front();
        // From here on the work uses the controller and the list, not the sheet, so the copy does
        // not depend on the dialog staying alive.
        controller->dismissSheet();
        runCopyFilesJob(*controller, *target, destination,
                        [controller](ExportController::Result<CopyFilesSummary> result) {
                            // A failure was shown by the job runner already.
                            if (controller && std::holds_alternative<CopyFilesSummary>(result))
                                showCopySummary(*controller, std::get<CopyFilesSummary>(result));
                        });
    });
}

Alert copySummaryAlert(const CopyFilesSummary& summary) {
    Alert alert;
    alert.message = copyFilesHeadline(summary);
    alert.informativeText = copyFilesDetails(summary);
    // The order matters: showCopySummary recognises "Show in File Manager" as the second button.
    alert.buttons = {"OK", "Show in File Manager"};
    alert.warning = !summary.failures.empty();
    return alert;
}

void showCopySummary(ExportController& exports, const CopyFilesSummary& summary) {
    Prompts* prompts = exports.prompts();
    if (!prompts) return;
    QPointer<ExportController> controller(&exports);
    // Copied out because the summary is a reference that may no longer be valid when the alert is
    // answered.
    const FilePath destination = summary.destination;
    prompts->alert(copySummaryAlert(summary), [controller, destination](AlertAnswer answer) {
        // Any other answer just ends the alert, and so does a missing desktop.
        if (answer.button != AlertAnswer::kSecondButton || !controller) return;
        if (Desktop* desktop = controller->desktop()) desktop->reveal(destination);
    });
}

}  // namespace kel
