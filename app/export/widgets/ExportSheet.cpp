/*
 * Lets the user choose format, rows, columns and format options for an export, with a live preview
 * beside them. The export controller holds the settings: a control edits them through change, and
 * settingsChanged brings them back into the controls through showSettings, with showing_ keeping
 * that refresh from being taken for an edit. The same signals, along with changes to the list and
 * its columns, renew the preview key, and the scheduler delivers content to the preview pane.
 * Export hands the current settings and the list to the controller. The list is held by a pointer
 * that is tested before use, since it may go away first.
 */
#include "app/export/widgets/ExportSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/export/ExportController.h"
#include "app/export/ExportPreview.h"
#include "app/export/widgets/ExportPreviewView.h"
#include "app/export/widgets/FormatCards.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/model/Posting.h"
#include "app/values/ValueFormatter.h"
#include "app/window/widgets/WindowIcons.h"
#include "model/ShownText.h"
#include "store/FileStore.h"

namespace kel {
namespace {

QString groupedCount(int64_t count) {
    return QString::fromStdString(ValueFormatter::shared().groupedText(count));
}

// The minimum height is worked out for the wrapped text at kNoteWidth, after the smaller font is
// set, because the height depends on both. Code that changes the text later has to set the height
// again, as showSettings does.
QLabel* sheetNote(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setMaximumWidth(ExportSheet::kNoteWidth);
    QFont font = note->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    note->setFont(font);
    QPalette muted = note->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    note->setPalette(muted);
    // An empty note has no height for a width (-1): it takes none.
    note->setMinimumHeight(std::max(0, note->heightForWidth(ExportSheet::kNoteWidth)));
    return note;
}

QFormLayout* sheetForm(QWidget* parent) {
    auto* form = new QFormLayout(parent);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return form;
}

constexpr const char* kThumbnailsNote =
    "Thumbnails are read from every file, so large lists take longer.";
constexpr const char* kLinksNote =
    "Links cost memory in Excel; turn them off for very large lists.";
constexpr const char* kContactNote = "Images and videos only, with their name and details.";

}  // namespace

ExportSheet::ExportSheet(AppModel& app, ListViewModel& list, QWidget* parent)
    : QDialog(parent), app_(app), list_(&list) {
    setWindowTitle(QStringLiteral("Export"));
    setWindowModality(Qt::WindowModal);
    setAccessibleName(QStringLiteral("Export"));

    // The callback reads settings, columns and list when the scheduler calls it, so a job is built
    // from the state of that moment and not from when the key was set.
    scheduler_ = new ExportPreviewScheduler(
        &ListViewModel::backgroundPool(), [this] { return makePreviewJob(); }, this);
    // The preview's wait starts with the sheet, not after its controls are made.
    updatePreviewKey();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto* header = new QLabel(headerText(list, &app), this);
    QFont headerFont = header->font();
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.25);
    headerFont.setWeight(QFont::DemiBold);
    header->setFont(headerFont);
    // The header holds a file name; as plain text, characters such as < or & in it are shown and
    // not read as markup.
    header->setTextFormat(Qt::PlainText);
    layout->addWidget(header);

    cards_ = new FormatCards(this);
    layout->addWidget(cards_);
    connect(cards_, &FormatCards::chosen, this,
            [this](ExportKind kind) { change([kind](ExportSettings& s) { s.kind = kind; }); });

    auto* middle = new QHBoxLayout();
    middle->setSpacing(18);
    auto* options = new QWidget(this);
    options->setFixedWidth(kOptionsWidth);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(12);
    optionsLayout->addWidget(makeCommonSection());
    optionsLayout->addWidget(makeWorkbookSection());
    optionsLayout->addWidget(makeContactSection());
    optionsLayout->addStretch(1);
    middle->addWidget(options);
    auto* previewColumn = new QVBoxLayout();
    previewColumn->setSpacing(6);
    auto* previewTitle = new QLabel(QStringLiteral("Preview"), this);
    QFont headline = previewTitle->font();
    headline.setBold(true);
    previewTitle->setFont(headline);
    previewColumn->addWidget(previewTitle);
    preview_ = new ExportPreviewView(this);
    // With the horizontal size hint ignored, wide preview contents cannot widen the sheet; the
    // pane takes what the fixed options column leaves.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    previewColumn->addWidget(preview_, 1);
    middle->addLayout(previewColumn, 1);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout();
    warningRow_ = new QWidget(this);
    auto* warningLayout = new QHBoxLayout(warningRow_);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(6);
    auto* warningIcon = new QLabel(warningRow_);
    warningIcon->setPixmap(symbolIcon("exclamationmark.triangle").pixmap(16, 16));
    warningLayout->addWidget(warningIcon);
    warning_ = new QLabel(warningRow_);
    QPalette muted = warning_->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    warning_->setPalette(muted);
    warningLayout->addWidget(warning_);
    bottom->addWidget(warningRow_);
    bottom->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog are auto-default, so a focused Cancel would take over the Return
    // key. Turning it off here leaves Return to Export.
    cancel_->setAutoDefault(false);
    export_ = new QPushButton(QStringLiteral("Export\u2026"), this);
    export_->setDefault(true);
    bottom->addWidget(cancel_);
    bottom->addWidget(export_);
    layout->addLayout(bottom);

    // Escape rejects the dialog, which the presenter turns into a closed sheet.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(export_, &QPushButton::clicked, this, [this] {
        if (!list_ || !export_->isEnabled()) return;
        // The controller closes the sheet once a file is chosen; a cancelled
        // save panel leaves it open with its choices.
        app_.exports().exportFromSheet(app_.exports().settings(), *list_);
    });

    ExportController& exports = app_.exports();
    // Controls and preview follow this signal and not the control that was used, so a settings
    // change from outside the sheet shows up too.
    connect(&exports, &ExportController::settingsChanged, this, [this] {
        showSettings();
        updatePreviewKey();
    });
    connect(&exports, &ExportController::jobChanged, this, &ExportSheet::updateBottomBar);
    connect(&list, &ListViewModel::totalsChanged, this, &ExportSheet::updateRowTexts);
    // The checked count appears in the rows menu, and it also decides whether the export is
    // blocked, so both have to be renewed.
    connect(&list, &ListViewModel::checkedChanged, this, [this] {
        updateRowTexts();
        updateBottomBar();
    });
    connect(&list, &ListViewModel::versionChanged, this, &ExportSheet::updatePreviewKey);
    // The layout matters twice: its column count is part of the first entry's text, and the layout
    // itself is part of the preview key.
    connect(&app_.columns(), &ColumnLayoutStore::currentLayoutChanged, this, [this] {
        fillColumnSets();
        updatePreviewKey();
    });
    connect(&app_.columns(), &ColumnLayoutStore::savedSetsChanged, this,
            &ExportSheet::fillColumnSets);
    connect(scheduler_, &ExportPreviewScheduler::contentChanged, this,
            [this] { preview_->setContent(scheduler_->content()); });

    // Runs only after every control exists, because it ends in showSettings, which writes to all
    // of them.
    fillColumnSets();
    showSettings();
    updatePreviewKey();
    countAllRows();

    // 860 × 600, or what a smaller window leaves; the preview gives way first.
    QSize size(kWidth, kHeight);
    // In an 800 × 560 window the room is 776 × 536, and the sheet takes that size. If the sheet's
    // minimum size hint is larger than the room, the hint wins, still capped at kWidth × kHeight.
    if (parent && parent->window()) {
        const QSize room = parent->window()->size() - QSize(24, 24);
        size = size.boundedTo(room.expandedTo(minimumSizeHint()));
    }
    resize(size);
}

ExportSheet::~ExportSheet() = default;

QString ExportSheet::headerText(const ListViewModel& list, const AppModel* app) {
    return QStringLiteral("Export \u201c") +
           QString::fromStdString(shownName(defaultExportFileName(list, app))) +
           QStringLiteral("\u201d");
}

// An empty result means the export may go ahead. updateBottomBar shows any other text and disables
// the Export button.
QString ExportSheet::blockingWarning(const ExportSettings& settings, const ListViewModel& list) {
    if (settings.rows == ExportRowScope::checked && list.checked().empty())
        return QStringLiteral("No rows are checked.");
    return {};
}

QWidget* ExportSheet::makeCommonSection() {
    auto* section = new QWidget(this);
    common_ = sheetForm(section);

    rows_ = new QComboBox(section);
    // The texts are filled in by updateRowTexts, which addresses these entries as 0, 1 and 2, so
    // their order must stay in step with it.
    rows_->addItem(QString(), int(ExportRowScope::view));
    rows_->addItem(QString(), int(ExportRowScope::all));
    rows_->addItem(QString(), int(ExportRowScope::checked));
    common_->addRow(QStringLiteral("Rows:"), rows_);
    // QComboBox sends activated only when the user picks an entry, not for setCurrentIndex, so
    // showSettings does not come back through here.
    connect(rows_, &QComboBox::activated, this, [this](int index) {
        const auto scope = ExportRowScope(rows_->itemData(index).toInt());
        change([scope](ExportSettings& s) { s.rows = scope; });
    });

    columns_ = new QComboBox(section);
    common_->addRow(QStringLiteral("Columns:"), columns_);
    connect(columns_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = columns_->itemData(index);
        // The entry for the current columns carries no data, and the setting then becomes empty;
        // the other entries carry the name of their set.
        std::optional<std::string> set;
        if (data.isValid()) set = data.toString().toStdString();
        change([set](ExportSettings& s) { s.columnSet = set; });
    });

    sizes_ = new QComboBox(section);
    // Added without data, which stands for no unit of its own. The separator below takes up an
    // index too, so units are found by their data and not by position.
    sizes_->addItem(QStringLiteral("As in the list"));
    sizes_->insertSeparator(1);
    // Indexed by the numeric value of SizeUnit, so the names must keep the order of that enum.
    const char* unitNames[] = {"Automatic", "Bytes", "KB", "MB", "GB"};
    for (SizeUnit unit : kAllSizeUnits)
        sizes_->addItem(QString::fromLatin1(unitNames[size_t(unit)]), int(unit));
    common_->addRow(QStringLiteral("Sizes:"), sizes_);
    connect(sizes_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = sizes_->itemData(index);
        std::optional<SizeUnit> unit;
        if (data.isValid()) unit = SizeUnit(data.toInt());
        change([unit](ExportSettings& s) { s.sizeUnit = unit; });
    });

    title_ = new QLineEdit(section);
    if (list_)
        title_->setPlaceholderText(QString::fromStdString(defaultExportFileName(*list_, &app_)));
    title_->setAccessibleName(QStringLiteral("Title"));
    common_->addRow(QStringLiteral("Title:"), title_);
    // textEdited reports typing only; the setText call in showSettings does not trigger it.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::string title = text.toStdString();
        change([title](ExportSettings& s) { s.title = title; });
    });
    return section;
}

QWidget* ExportSheet::makeWorkbookSection() {
    workbook_ = new QWidget(this);
    auto* layout = new QVBoxLayout(workbook_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Makes a check box bound to one bool of ExportSettings through a member pointer, so the
    // switches share a single handler.
    auto addSwitch = [&](const char* label, bool ExportSettings::*field) {
        auto* box = new QCheckBox(QString::fromUtf8(label), workbook_);
        layout->addWidget(box);
        // Unlike activated, toggled also fires when showSettings calls setChecked, so the flag has
        // to stop that from being written back.
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (showing_) return;
            change([field, on](ExportSettings& s) { s.*field = on; });
        });
        return box;
    };
    thumbnails_ = addSwitch("Thumbnails", &ExportSettings::thumbnails);
    summary_ = addSwitch("Summary sheet", &ExportSettings::summarySheet);
    perKind_ = addSwitch("One sheet per kind", &ExportSettings::sheetPerKind);
    freeze_ = addSwitch("Freeze the header row", &ExportSettings::freezeHeader);
    filter_ = addSwitch("Filter buttons in the header", &ExportSettings::autoFilter);
    auto* linksRow = new QWidget(workbook_);
    QFormLayout* linksForm = sheetForm(linksRow);
    links_ = new QComboBox(linksRow);
    links_->addItem(QStringLiteral("None"), int(ExportLinks::none));
    links_->addItem(QStringLiteral("Names and paths"), int(ExportLinks::namesAndPaths));
    linksForm->addRow(QStringLiteral("Links to files:"), links_);
    layout->addWidget(linksRow);
    connect(links_, &QComboBox::activated, this, [this](int index) {
        const auto links = ExportLinks(links_->itemData(index).toInt());
        change([links](ExportSettings& s) { s.links = links; });
    });
    // Starts out empty; showSettings chooses the text and sets the matching height.
    workbookNote_ = sheetNote(QString(), workbook_);
    layout->addWidget(workbookNote_);
    return workbook_;
}

QWidget* ExportSheet::makeContactSection() {
    contact_ = new QWidget(this);
    auto* layout = new QVBoxLayout(contact_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* row = new QWidget(contact_);
    QFormLayout* form = sheetForm(row);
    perRow_ = new QComboBox(row);
    // The range 3 to 6 is repeated in the clamp in showSettings, and the two have to change
    // together, or the stored value may find no entry.
    for (int columns = 3; columns <= 6; ++columns)
        perRow_->addItem(QString::number(columns) + QStringLiteral(" thumbnails"), columns);
    form->addRow(QStringLiteral("Per row:"), perRow_);
    layout->addWidget(row);
    layout->addWidget(sheetNote(QString::fromUtf8(kContactNote), contact_));
    connect(perRow_, &QComboBox::activated, this, [this](int index) {
        const int64_t columns = perRow_->itemData(index).toInt();
        change([columns](ExportSettings& s) { s.contactColumns = columns; });
    });
    return contact_;
}

// Rebuilds the whole menu: the current columns, then the presets, then the saved sets if there are
// some. Clearing it loses the selected entry, so showSettings is called at the end to select the
// one the settings name.
void ExportSheet::fillColumnSets() {
    const ColumnLayoutStore& layouts = app_.columns();
    columns_->clear();
    columns_->addItem(
        QStringLiteral("Current columns (%1)").arg(layouts.currentLayout().columns.size()));
    columns_->insertSeparator(columns_->count());
    for (const auto& [name, layout] : ColumnLayout::presets())
        columns_->addItem(QString::fromStdString(name), QString::fromStdString(name));
    if (!layouts.savedSets().empty()) {
        columns_->insertSeparator(columns_->count());
        // std::map orders by bytes, which for UTF-8 is code point order.
        for (const auto& [name, layout] : layouts.savedSets())
            columns_->addItem(QString::fromStdString(name), QString::fromStdString(name));
    }
    showSettings();
}

// Copies the settings into the controls and shows only the options that fit the chosen kind. While
// showing_ is true, change ignores edits, so half-updated controls cannot overwrite the settings
// they are being filled from.
void ExportSheet::showSettings() {
    const ExportSettings& s = app_.exports().settings();
    showing_ = true;
    cards_->setSelection(s.kind);
    rows_->setCurrentIndex(rows_->findData(int(s.rows)));
    // A named set that is not in the menu is shown as the current columns, entry 0. The stored
    // setting is left as it is.
    int columnIndex = 0;
    if (s.columnSet) {
        const int found = columns_->findData(QString::fromStdString(*s.columnSet));
        columnIndex = found >= 0 ? found : 0;
    }
    columns_->setCurrentIndex(columnIndex);
    sizes_->setCurrentIndex(s.sizeUnit ? sizes_->findData(int(*s.sizeUnit)) : 0);
    // setText moves the cursor to the end, so the field is left alone when it already holds this
    // title; otherwise typing in the middle would make the cursor jump.
    if (title_->text().toStdString() != s.title) title_->setText(QString::fromStdString(s.title));
    thumbnails_->setChecked(s.thumbnails);
    summary_->setChecked(s.summarySheet);
    perKind_->setChecked(s.sheetPerKind);
    freeze_->setChecked(s.freezeHeader);
    filter_->setChecked(s.autoFilter);
    links_->setCurrentIndex(links_->findData(int(s.links)));
    workbookNote_->setText(QString::fromUtf8(s.thumbnails ? kThumbnailsNote : kLinksNote));
    // The two notes can wrap to different heights, so the minimum is worked out again for the new
    // text.
    workbookNote_->setMinimumHeight(std::max(0, workbookNote_->heightForWidth(kNoteWidth)));
    // Only the shown entry is clamped: a stored 8 appears as 6 thumbnails and a stored 1 as 3,
    // while the setting keeps its number.
    const int perRow = perRow_->findData(int(std::clamp<int64_t>(s.contactColumns, 3, 6)));
    perRow_->setCurrentIndex(perRow);

    const bool titled = s.kind == ExportKind::html || s.kind == ExportKind::pdf ||
                        s.kind == ExportKind::contactSheet;
    common_->setRowVisible(columns_, s.kind != ExportKind::contactSheet);
    common_->setRowVisible(title_, titled);
    workbook_->setVisible(s.kind == ExportKind::xlsx);
    contact_->setVisible(s.kind == ExportKind::contactSheet);
    // Cleared before the calls below, which write only texts, visibility and the button's state
    // and so cause no edit.
    showing_ = false;
    updateRowTexts();
    updateBottomBar();
}

// The workbook and contact sections are widgets of their own, while the other fields are rows of
// the common form. isHidden is used because isVisible would be false for everything until the
// dialog itself is on screen.
bool ExportSheet::isRowShown(QWidget* field) const {
    if (field == workbook_ || field == contact_) return !field->isHidden();
    QFormLayout::ItemRole role;
    // getWidgetPosition leaves the row at -1 for a widget that is not in the form, and the result
    // is then false.
    int row = -1;
    common_->getWidgetPosition(field, &row, &role);
    return row >= 0 && common_->isRowVisible(row);
}

void ExportSheet::updateRowTexts() {
    if (!list_) return;
    // Totals that are not known yet count as 0 here; totalsChanged brings the real number.
    const int64_t view = list_->totals() ? list_->totals()->count : 0;
    rows_->setItemText(0, QStringLiteral("Current view (%1)").arg(groupedCount(view)));
    // No number is shown until the background count from countAllRows has arrived.
    rows_->setItemText(1, allCount_ ? QStringLiteral("All rows (%1)").arg(groupedCount(*allCount_))
                                    : QStringLiteral("All rows"));
    rows_->setItemText(
        2, QStringLiteral("Checked rows (%1)").arg(groupedCount(int64_t(list_->checked().size()))));
}

void ExportSheet::updateBottomBar() {
    if (!list_) return;
    const QString warning = blockingWarning(app_.exports().settings(), *list_);
    warning_->setText(warning);
    warningRow_->setVisible(!warning.isEmpty());
    // Two independent reasons disable Export: a warning, which is shown beside it, and a running
    // job, which adds no text here.
    export_->setEnabled(warning.isEmpty() && !app_.exports().isBusy());
}

// The key combines what the preview is made from: the settings, the list's version and the current
// column layout. Whatever changes one of these must lead here, or the preview stays on its old
// content.
void ExportSheet::updatePreviewKey() {
    if (!list_) return;
    scheduler_->setKey(
        {app_.exports().settings(), list_->version(), app_.columns().currentLayout()});
}

// The single way from a control to the settings: the edit is applied to a copy, and the complete
// result is handed to the controller, so fields the edit does not touch keep their values.
void ExportSheet::change(const std::function<void(ExportSettings&)>& edit) {
    if (showing_) return;
    ExportSettings settings = app_.exports().settings();
    edit(settings);
    app_.exports().setSettings(settings);
}

void ExportSheet::countAllRows() {
    if (!list_) return;
    const ExportRows rows = makeExportRows(*list_, ExportRowScope::all);
    // The counting lambda captures just the store and the view and never the sheet, because it
    // runs on the background pool. The second lambda takes the result and does touch the sheet's
    // members.
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [store = rows.store, view = rows.all] { return store->views().viewTotals(view).count; },
        [this](BackgroundResult<int64_t> result) {
            // A failed count leaves the option without a number.
            if (!result.value) return;
            allCount_ = *result.value;
            updateRowTexts();
            emit allCountChanged();
        });
}

// Gathers everything the preview needs while the sheet and list can be read, then returns a
// closure that owns its request and reads. The closure refers to neither the sheet nor the
// settings, so it can run on the pool after they have changed. Without a list the job is empty.
ExportPreviewScheduler::Job ExportSheet::makePreviewJob() {
    if (!list_) return {};
    const ExportSettings settings = app_.exports().settings();
    const ColumnLayout layout = exportColumnLayout(app_.columns(), settings);
    ExportPreviewRequest request;
    request.kind = settings.kind;
    request.scope = settings.rows;
    request.options = makeExportOptions(*list_, layout, settings, app_.preferences(), &app_);
    // Title and size unit come from the finished options and not from the raw settings, so the
    // contact sheet uses the same values as the other formats.
    request.contact = {request.options.title, settings.contactColumns, request.options.sizeUnit};
    ExportPreviewReads reads = ExportPreviewReads::ofList(*list_, settings.rows);
    return [request = std::move(request), reads = std::move(reads)] {
        return buildExportPreview(request, reads);
    };
}

}  // namespace kel
