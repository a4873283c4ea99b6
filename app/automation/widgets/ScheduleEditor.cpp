/*
 * Shows one schedule as a scrolling column of cards and passes the user's edits to the model.
 * `build()` creates the widgets and wires their signals to model setters; `refresh()` copies the
 * model's state into them and runs again on each `changed` signal. The model holds the truth and
 * the widgets keep no state of their own, so the whole content can be thrown away and rebuilt when
 * the palette or style changes. Signals are blocked while `refresh()` fills the input controls, or
 * its writes would return to the model as edits.
 */
#include "app/automation/widgets/ScheduleEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/automation/widgets/ScheduleCard.h"
#include "app/automation/widgets/ScheduleLook.h"
#include "app/export/ExportRows.h"
#include "app/model/AppModel.h"
#include "app/verify/widgets/VerifyStyle.h"
#include "app/window/Desktop.h"
#include "app/window/PanelFolders.h"
#include "app/window/Prompts.h"
#include "app/window/RecentFolderLocation.h"

namespace kel {
namespace {

// One line cut in the middle when it is too long ("~/Reports/…/2026").
class MiddleElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // A plain QLabel asks for the full width of its text, so a long path would push the card wider
    // than the view, where no horizontal scroll bar can reach it. A minimum of 40 pixels lets the
    // layout squeeze the label; the height stays QLabel's.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

  protected:
    // The text is shortened only while drawing, to the width of the moment. `text()` keeps the
    // whole path, which the tooltip relies on.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

// Secondary text: the palette's placeholder shade, so it follows a change
// of theme by itself.
QLabel* secondaryLabel(const QString& text, VerifyTextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(verifyFont(parent->font(), style));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QHBoxLayout* controlRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    return row;
}

// An unset HOME and an empty one both give an empty path.
FilePath homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? FilePath(home) : FilePath();
}

}  // namespace

// `build()` must come first, because `refresh()` writes through the widget pointers it sets. The
// editor owns the model, while the pointers in `services` may be null and are checked before each
// use.
ScheduleEditor::ScheduleEditor(std::unique_ptr<ScheduleEditorModel> model, Services services,
                               QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)), services_(services) {
    setObjectName(QStringLiteral("scheduleEditor"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    build();
    refresh();
    connect(model_.get(), &ScheduleEditorModel::changed, this, &ScheduleEditor::refresh);
}

ScheduleEditor::~ScheduleEditor() = default;

void ScheduleEditor::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::StyleChange) return;
    // Symbols and tints are drawn in the palette's colours: draw them anew.
    // Everything shown lives in the model, so nothing is lost.
    const int scrolled = verticalScrollBar()->value();
    // `takeWidget()` hands the content over to the caller, so it has to be deleted here. That
    // destroys the old controls together with their connections, and the member pointers dangle
    // until `build()` sets them again; nothing may call `refresh()` in between.
    delete takeWidget();
    // The run rows went with the old content. Without this reset `refreshRuns()` would find the
    // same rows as before, return early and leave the new card empty.
    runsShown_ = false;
    build();
    refresh();
    verticalScrollBar()->setValue(scrolled);
}

// Creates the controls with their fixed texts only; whatever depends on the schedule stays blank
// until `refresh()`, which must follow. The method overwrites the member pointers, so a second
// call is allowed only after the old content has been deleted.
void ScheduleEditor::build() {
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);

    // The header.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    headerIcon_ = new QLabel(content);
    header->addWidget(headerIcon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new QLabel(content);
    name_->setFont(verifyFont(font(), VerifyTextStyle::title3Semibold));
    caption_ = secondaryLabel({}, VerifyTextStyle::body, content);
    texts->addWidget(name_);
    texts->addWidget(caption_);
    header->addLayout(texts);
    header->addStretch(1);
    onSwitch_ = new QCheckBox(content);
    onSwitch_->setAccessibleName(QStringLiteral("On"));
    header->addWidget(onSwitch_);
    runNow_ = new QPushButton(content);
    runNow_->setToolTip(QStringLiteral("Scan the folder and save the report now"));
    header->addWidget(runNow_);
    stack->addLayout(header);
    // `toggled` fires for changes made in code as well as by the user, so `refresh()` has to block
    // this switch while setting it. `clicked`, used for the buttons, has no such echo.
    connect(onSwitch_, &QCheckBox::toggled, this, [this](bool on) { model_->setEnabled(on); });
    connect(runNow_, &QPushButton::clicked, this, [this] { model_->runNow(); });

    // The off notice.
    auto* notice = new ScheduleNotice(content);
    notice_ = notice;
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 12, 12, 12);
    noticeRow->setSpacing(10);
    auto* pause = new QLabel(notice);
    const int pauseSize =
        QFontMetrics(verifyFont(font(), VerifyTextStyle::title3Semibold)).height();
    pause->setPixmap(scheduleSymbol("pause.circle.fill", pauseSize, devicePixelRatioF(),
                                    secondaryColor(palette())));
    noticeRow->addWidget(pause);
    noticeText_ = new QLabel(notice);
    noticeText_->setWordWrap(true);
    noticeRow->addWidget(noticeText_, 1);
    turnOn_ = new QPushButton(QStringLiteral("&Turn On"), notice);
    turnOn_->setDefault(true);
    turnOn_->setAutoDefault(false);
    noticeRow->addWidget(turnOn_);
    stack->addWidget(notice);
    connect(turnOn_, &QPushButton::clicked, this, [this] { model_->setEnabled(true); });

    // Folder.
    auto* folderCard = new ScheduleCard(QStringLiteral("Folder"), "folder", content);
    auto* folderRow = controlRow();
    folder_ = new QComboBox(folderCard);
    folder_->setAccessibleName(QStringLiteral("Folder"));
    folder_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    otherFolder_ = new QPushButton(QStringLiteral("&Other Folder\u2026"), folderCard);
    otherFolder_->setToolTip(QStringLiteral(
        "Choose a folder that isn\u2019t in your library yet. It is scanned once now."));
    scanning_ = new QProgressBar(folderCard);
    // A range of 0 to 0 turns the bar into a busy indicator, which shows activity without a
    // percentage.
    scanning_->setRange(0, 0);
    scanning_->setMaximumSize(60, 12);
    scanning_->setTextVisible(false);
    scanningText_ = secondaryLabel({}, VerifyTextStyle::body, folderCard);
    folderRow->addWidget(folder_);
    folderRow->addWidget(otherFolder_);
    folderRow->addWidget(scanning_);
    folderRow->addWidget(scanningText_);
    folderRow->addStretch(1);
    folderCard->body()->addLayout(folderRow);
    auto* folderNote = secondaryLabel(
        QStringLiteral("Scanned with its own settings, like Scan Again. Its history keeps each "
                       "scan, so you can see what changed."),
        VerifyTextStyle::callout, folderCard);
    folderNote->setWordWrap(true);
    folderCard->body()->addWidget(folderNote);
    stack->addWidget(folderCard);
    // The row number is looked up in the model's current list of folders, and the range check
    // ignores a row which that list no longer has.
    connect(folder_, &QComboBox::activated, this, [this](int index) {
        const std::vector<LibraryFolder> folders = model_->folderChoices();
        if (index >= 0 && size_t(index) < folders.size()) model_->setFolder(folders[index].id);
    });
    connect(otherFolder_, &QPushButton::clicked, this, &ScheduleEditor::chooseOtherFolder);

    // When.
    auto* whenCard = new ScheduleCard(QStringLiteral("When"), "clock", content);
    auto* whenRow = controlRow();
    repeat_ = new QComboBox(whenCard);
    repeat_->setAccessibleName(QStringLiteral("Repeat"));
    // These entries must stand in the order of `ScheduleEditorModel::Repeat`: the handler casts
    // the row to the enum and `refresh()` casts the enum back to a row.
    repeat_->addItems(
        {QStringLiteral("Every day"), QStringLiteral("Every week"), QStringLiteral("Every month")});
    day_ = new QComboBox(whenCard);
    day_->setAccessibleName(QStringLiteral("Day"));
    day_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    time_ = new QTimeEdit(whenCard);
    time_->setAccessibleName(QStringLiteral("Time"));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    whenRow->addWidget(repeat_);
    whenRow->addWidget(day_);
    whenRow->addWidget(new QLabel(QStringLiteral("at"), whenCard));
    whenRow->addWidget(time_);
    whenRow->addStretch(1);
    whenCard->body()->addLayout(whenRow);
    next_ = secondaryLabel({}, VerifyTextStyle::callout, whenCard);
    whenCard->body()->addWidget(next_);
    stack->addWidget(whenCard);
    connect(repeat_, &QComboBox::activated, this, [this](int index) {
        model_->setRepeat(static_cast<ScheduleEditorModel::Repeat>(index));
    });
    // The model gets the value stored with the row, not the row number, so the choices need not
    // start at 0 or be consecutive.
    connect(day_, &QComboBox::activated, this,
            [this](int index) { model_->setDay(day_->itemData(index).toInt()); });
    // `timeChanged` also fires when code sets the time, so `refresh()` blocks it.
    connect(time_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { model_->setTime(time.hour(), time.minute()); });

    // Report.
    auto* reportCard = new ScheduleCard(QStringLiteral("Report"), "doc.richtext", content);
    auto* reportRow = controlRow();
    format_ = new QComboBox(reportCard);
    format_->setAccessibleName(QStringLiteral("Export"));
    // Only the real formats carry data. The first entry and the separator behind it have none,
    // which is how the handler below tells them apart from a format.
    format_->addItem(QStringLiteral("Don\u2019t save a report"));
    format_->insertSeparator(1);
    for (ExportFormat format : ScheduleEditorModel::formatChoices())
        format_->addItem(QString::fromUtf8(exportFormatTitle(format).data(),
                                           qsizetype(exportFormatTitle(format).size())),
                         int(format));
    in_ = secondaryLabel(QStringLiteral("in"), VerifyTextStyle::body, reportCard);
    destination_ = new MiddleElidedLabel(reportCard);
    destination_->setObjectName(QStringLiteral("reportsFolder"));
    destination_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    choose_ = new QPushButton(QStringLiteral("&Choose\u2026"), reportCard);
    reportRow->addWidget(format_);
    reportRow->addWidget(in_);
    reportRow->addWidget(destination_, 1);
    reportRow->addWidget(choose_);
    reportCard->body()->addLayout(reportRow);
    // The label and its box share one widget so that a single `setVisible()` hides the whole row.
    keepRow_ = new QWidget(reportCard);
    auto* keepLayout = new QHBoxLayout(keepRow_);
    keepLayout->setContentsMargins(0, 0, 0, 0);
    keepLayout->setSpacing(10);
    auto* keepLabel = new QLabel(QStringLiteral("Keep"), keepRow_);
    keep_ = new QComboBox(keepRow_);
    keep_->setAccessibleName(QStringLiteral("Keep"));
    keep_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    keepLabel->setBuddy(keep_);
    keepLayout->addWidget(keepLabel);
    keepLayout->addWidget(keep_);
    keepLayout->addStretch(1);
    reportCard->body()->addWidget(keepRow_);
    note_ = secondaryLabel({}, VerifyTextStyle::callout, reportCard);
    note_->setWordWrap(true);
    reportCard->body()->addWidget(note_);
    stack->addWidget(reportCard);
    // Row 0 means no report and clears the format. A row with data is turned back into the
    // `ExportFormat` that was stored as an int.
    connect(format_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = format_->itemData(index);
        model_->setFormat(index == 0 || !data.isValid()
                              ? std::nullopt
                              : std::optional<ExportFormat>(ExportFormat(data.toInt())));
    });
    connect(choose_, &QPushButton::clicked, this, &ScheduleEditor::chooseDestination);
    // The separator has no data and is ignored. A stored 0 is valid data and does reach the model.
    connect(keep_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = keep_->itemData(index);
        if (data.isValid()) model_->setKeep(data.toInt());
    });

    // Notify.
    auto* notifyCard = new ScheduleCard(QStringLiteral("Notify"), "bell", content);
    notifies_ = new QCheckBox(QStringLiteral("Send a notification with what changed"), notifyCard);
    notifyCard->body()->addWidget(notifies_);
    stack->addWidget(notifyCard);
    connect(notifies_, &QCheckBox::toggled, this, [this](bool on) { model_->setNotifies(on); });

    // Last runs.
    auto* runsCard =
        new ScheduleCard(QStringLiteral("Last runs"), "list.bullet.rectangle", content);
    runs_ = new QVBoxLayout;
    runs_->setSpacing(0);
    runsCard->body()->addLayout(runs_);
    stack->addWidget(runsCard);
    stack->addStretch(1);
    // The content goes in last, once its layout is complete, because a scroll area wants the
    // layout in place before `setWidget()`. From here on the scroll area owns it.
    setWidget(content);
}

void ScheduleEditor::focusReport() {
    format_->setFocus(Qt::OtherFocusReason);
}

// Rewrites the controls from the model, whatever changed, so callers need not say what did. Lists
// are cleared and filled again before their index is set, since clearing drops the selection.
void ScheduleEditor::refresh() {
    const ScheduleEditorModel& m = *model_;
    const Schedule& schedule = m.schedule();
    const int iconSize = 28;
    headerIcon_->setPixmap(
        scheduleSymbol(SchedulesModel::kScheduleSymbol, iconSize, devicePixelRatioF(),
                       schedule.isEnabled ? scheduleAccent(palette()) : secondaryColor(palette())));
    name_->setText(qText(m.folderName()));
    caption_->setText(qText(m.caption()));
    {
        // Without the blocker `setChecked()` would emit `toggled` and call `setEnabled()` on the
        // model from inside its own update.
        const QSignalBlocker block(onSwitch_);
        onSwitch_->setChecked(schedule.isEnabled);
    }
    onSwitch_->setEnabled(m.switchEnabled());
    onSwitch_->setToolTip(qText(m.switchHelp()));
    // Alt+R presses it, as the underlined letter shows.
    runNow_->setText(QStringLiteral("&") + qText(m.runNowTitle()));
    runNow_->setEnabled(m.runNowEnabled());

    const std::optional<std::string> notice = m.offNotice();
    notice_->setVisible(notice.has_value());
    if (notice) noticeText_->setText(qText(*notice));
    turnOn_->setEnabled(m.turnOnEnabled());
    turnOn_->setToolTip(qText(m.turnOnHelp()));

    {
        const QSignalBlocker block(folder_);
        folder_->clear();
        for (const LibraryFolder& folder : m.folderChoices())
            folder_->addItem(qText(folder.name), qlonglong(folder.id));
        // No index means the schedule's folder is not among the choices; -1 then leaves the box
        // without a selection instead of pointing at some other folder.
        const std::optional<size_t> index = m.folderIndex();
        folder_->setCurrentIndex(index ? int(*index) : -1);
    }
    otherFolder_->setEnabled(m.otherFolderEnabled());
    const std::optional<std::string> scanning = m.scanningText();
    scanning_->setVisible(scanning.has_value());
    scanningText_->setVisible(scanning.has_value());
    if (scanning) scanningText_->setText(qText(*scanning));

    {
        const QSignalBlocker block(repeat_);
        repeat_->setCurrentIndex(int(m.repeat()));
    }
    {
        const QSignalBlocker block(day_);
        day_->clear();
        for (const ScheduleEditorModel::Choice& choice : m.dayChoices())
            day_->addItem(qText(choice.title), choice.value);
        const std::optional<size_t> index = m.dayIndex();
        day_->setCurrentIndex(index ? int(*index) : -1);
        // A daily schedule has no day to pick, so the box is hidden, though it is still filled.
        day_->setVisible(m.repeat() != ScheduleEditorModel::Repeat::daily);
    }
    {
        const QSignalBlocker block(time_);
        time_->setTime(QTime(schedule.hour, schedule.minute));
    }
    const std::optional<std::string> next = m.nextText();
    next_->setVisible(next.has_value());
    if (next) next_->setText(qText(*next));

    {
        const QSignalBlocker block(format_);
        const std::optional<size_t> index = m.formatIndex();
        // The separator takes place 1.
        format_->setCurrentIndex(!index ? -1 : *index == 0 ? 0 : int(*index) + 1);
    }
    const bool details = m.showsReportDetails();
    in_->setVisible(details);
    destination_->setVisible(details);
    choose_->setVisible(details);
    keepRow_->setVisible(details);
    note_->setVisible(details);
    // The destination, the keep choices and the note are filled only while they show. When hidden
    // they keep their old contents, which are replaced before they are seen again.
    if (details) {
        if (const std::optional<std::string>& path = m.destination()) {
            destination_->setText(qText(abbreviatingHome(FilePath(*path), homeFolder()).text()));
            setTextColor(destination_, palette().color(QPalette::WindowText));
        } else {
            destination_->setText(QString::fromUtf8(ScheduleEditorModel::kNoFolderChosen));
            setTextColor(destination_, scheduleWarning(palette()));
        }
        // The label may draw its path cut in the middle; the tooltip gives the uncut text.
        destination_->setToolTip(destination_->text());
        const QSignalBlocker block(keep_);
        keep_->clear();
        for (const ScheduleEditorModel::Choice& choice : m.keepChoices()) {
            keep_->addItem(qText(choice.title), choice.value);
            // The separator goes in right after the entry with value 0, at row 1, so that entry
            // has to be the first. With values 0, 5 and 10 the rows become 0, separator, 5, 10,
            // and model index 2 lands on row 3, as the index line below works out.
            if (choice.value == 0) keep_->insertSeparator(1);
        }
        const std::optional<size_t> index = m.keepIndex();
        keep_->setCurrentIndex(!index ? -1 : *index == 0 ? 0 : int(*index) + 1);
        note_->setText(qText(m.namingNote()));
    }
    {
        const QSignalBlocker block(notifies_);
        notifies_->setChecked(schedule.notifies);
    }
    refreshRuns();
}

// Rebuilds the list of runs only when its rows differ from those on show, so an edit elsewhere in
// the editor leaves these widgets alone. `runsShown_` covers the first call: with no runs the new
// rows equal the empty `shownRuns_`, and without the flag "None yet." would never appear.
void ScheduleEditor::refreshRuns() {
    std::vector<ScheduleEditorModel::RunRow> rows = model_->runRows();
    if (runsShown_ && rows == shownRuns_) return;
    runsShown_ = true;
    shownRuns_ = rows;
    // Deleting a layout item does not delete the widget it holds, so both are deleted. `takeAt(0)`
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = runs_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* card = runs_->parentWidget();
    if (rows.empty()) {
        runs_->addWidget(secondaryLabel(QStringLiteral("None yet."), VerifyTextStyle::body, card));
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const ScheduleEditorModel::RunRow& run = rows[i];
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("runRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(10);
        auto* symbol = new QLabel(row);
        const int size = QFontMetrics(font()).height();
        symbol->setPixmap(
            scheduleSymbol(run.done ? "checkmark.circle.fill" : "exclamationmark.triangle.fill",
                           size, devicePixelRatioF(),
                           run.done ? scheduleSuccess(palette()) : scheduleWarning(palette())));
        layout->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* when = new QLabel(qText(run.when), row);
        when->setFont(verifyFont(font(), VerifyTextStyle::calloutMedium));
        auto* summary = secondaryLabel(qText(run.summary), VerifyTextStyle::callout, row);
        summary->setWordWrap(true);
        texts->addWidget(when);
        texts->addWidget(summary);
        layout->addLayout(texts, 1);
        if (run.reportPath) {
            auto* show = new QPushButton(QStringLiteral("Show"), row);
            show->setFlat(true);
            show->setCursor(Qt::PointingHandCursor);
            show->setToolTip(QStringLiteral("Show the report in the file manager"));
            setTextColor(show, palette().color(QPalette::Link));
            QPalette linkPalette = show->palette();
            linkPalette.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
            show->setPalette(linkPalette);
            // The path is copied into the handler because `run` refers to the local `rows`, which
            // are gone by the time the button is clicked.
            const FilePath report(*run.reportPath);
            connect(show, &QPushButton::clicked, this, [this, report] {
                if (services_.desktop) services_.desktop->reveal(report);
            });
            layout->addWidget(show, 0, Qt::AlignTop);
        }
        runs_->addWidget(row);
        // Dividers go between rows only: three runs get two, and a single run gets none.
        if (i + 1 < rows.size()) {
            auto* divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setObjectName(QStringLiteral("runDivider"));
            divider->setForegroundRole(QPalette::Mid);
            runs_->addWidget(divider);
        }
    }
}

// Asks for a single existing folder and passes it to the model, whose `changed` signal brings the
// new path on screen. Without the prompts service it does nothing. Without the app the panel gets
// no starting folder and the choice is not remembered, but it is still applied.
void ScheduleEditor::chooseDestination() {
    if (!services_.prompts) return;
    OpenPanel panel;
    panel.message = "Choose the folder the reports go to.";
    panel.prompt = "Choose";
    panel.chooseFolders = true;
    panel.chooseFiles = false;
    panel.multiple = false;
    if (services_.app)
        panel.directory =
            rememberedPanelFolder(services_.app->preferences(), PanelFolderKind::reportFolders);
    // The answer arrives through a callback, and the editor may have been destroyed by then. The
    // QPointer turns null in that case, so it must be tested before anything else is touched.
    QPointer<ScheduleEditor> self(this);
    services_.prompts->chooseItems(panel, [self](OpenPanelAnswer answer) {
        // A missing answer and an empty list both leave the destination as it was.
        if (!self || !answer || answer->empty()) return;
        if (self->services_.app)
            rememberPanelFolder(self->services_.app->preferences(), PanelFolderKind::reportFolders,
                                answer->front(), true);
        self->model_->setDestination(answer->front());
    });
}

// The model runs the whole choice, using the app; without an app the button does nothing. Progress
// comes back through `scanningText()`, which `refresh()` shows beside the button.
void ScheduleEditor::chooseOtherFolder() {
    if (services_.app) model_->chooseOtherFolder(*services_.app);
}

}  // namespace kel
