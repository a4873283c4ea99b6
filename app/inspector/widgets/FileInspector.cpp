/*
 * Shows one file in the inspector and lets the user act on it. setDetails stores the details and
 * the open list, starts the preview again unless it already shows that file, then calls rebuild,
 * which makes a fresh body from details_ and swaps it in under the preview. A changed column
 * layout goes straight to rebuild and leaves the preview alone. Open and Reveal pass the file's
 * url and scan root to actOnItem, while a click on a copy changes the selection of the list.
 */
#include "app/inspector/widgets/FileInspector.h"

#include <QHBoxLayout>

#include <algorithm>

#include "app/inspector/InspectorTexts.h"
#include "app/inspector/ItemActions.h"
#include "app/inspector/PreviewAccess.h"
#include "app/inspector/widgets/ClampedLabel.h"
#include "app/inspector/widgets/CopyButton.h"
#include "app/inspector/widgets/FileHistoryView.h"
#include "app/inspector/widgets/InspectorBlocks.h"
#include "app/inspector/widgets/InspectorGrid.h"
#include "app/inspector/widgets/InspectorIcons.h"
#include "app/inspector/widgets/InspectorSection.h"
#include "app/inspector/widgets/InspectorStyle.h"
#include "app/inspector/widgets/LocationMap.h"
#include "app/model/AppModel.h"
#include "app/table/widgets/FilePreview.h"
#include "app/table/widgets/PreviewPanel.h"
#include "app/values/ValueFormatter.h"

namespace kel {

FileInspector::FileInspector(AppModel& app, Prompts& prompts, Desktop& desktop, QWidget* parent)
    : QWidget(parent), app_(app), prompts_(prompts), desktop_(desktop) {
    setObjectName("fileInspector");
    column_ = makeInspectorColumn(this);
    preview_ = new FilePreview(this);
    preview_->setFixedHeight(200);
    column_->addWidget(preview_);
    previewAccess_ = std::make_unique<PreviewAccess>(app_.folderAccess());
    // The column layout's titles name the metadata rows.
    connect(&app_.columns(), &ColumnLayoutStore::currentLayoutChanged, this, [this] { rebuild(); });
}

FileInspector::~FileInspector() {
    // preview_ is a child widget, deleted by the QWidget destructor only after this body has run,
    // so clear() can still use it here.
    clear();
}

// details_ survives clear(), so comparing row and url is not enough and previewShown_ must be true
// as well. File A set twice in a row keeps its preview, but A, then clear(), then A again gives
// samePreview false and asks for access once more.
void FileInspector::setDetails(const FileDetails& details, ListViewModel* list) {
    // The same file again (its copies filled in, its data read again)
    // keeps its preview.
    const bool samePreview = previewShown_ && details_ && details_->rowID == details.rowID &&
                             details_->record.url == details.record.url;
    previewShown_ = true;
    // Overwritten only now, because samePreview had to be compared with the previous details.
    details_ = details;
    list_ = list;
    const FileRecord& record = details_->record;
    // Access comes first: the preview is given the file only once show has returned true.
    if (!samePreview && previewAccess_->show(record.url, record.scanRoot))
        preview_->showFile(record.url);
    preview_->setAccessibleName("Preview of " + inspectorText(record.name()));
    rebuild();
}

// Leaves details_ and the body as they are, so a layout change after this still rebuilds the rows
// without starting the preview.
void FileInspector::clear() {
    previewShown_ = false;
    previewAccess_->stop();
    preview_->clear();
}

void FileInspector::rebuild() {
    // The column layout can change before the first setDetails, when there is nothing to build
    // from. The make methods below read details_ unchecked and rely on this test.
    if (!details_) return;
    QVBoxLayout* parts = nullptr;
    QWidget* body = makeInspectorBody(this, "fileBody", parts);
    parts->addWidget(makeHeader(body));
    parts->addWidget(makeActions(body));
    const std::optional<double> latitude =
        inspectorCoordinate(details_->record, ColumnID::latitude);
    const std::optional<double> longitude =
        inspectorCoordinate(details_->record, ColumnID::longitude);
    // A map needs both coordinates, so a file with only a latitude gets no section. The test is
    // for presence, not value: a coordinate of 0 still counts.
    if (latitude && longitude)
        parts->addWidget(new InspectorSection(
            "Location", new LocationMap(*latitude, *longitude, desktop_), body));
    const std::vector<FileVersion>& history = details_->history;
    // One version is no history, and versions that all lack a row would give nothing to open.
    // Three versions of which one has a row pass; three without any do not.
    if (history.size() >= 2 && std::any_of(history.begin(), history.end(),
                                           [](const FileVersion& v) { return v.row.has_value(); }))
        parts->addWidget(new InspectorSection(
            "History", new FileHistoryView(app_, history, details_->rowID, details_->record.path()),
            body));
    if (!details_->siblings.empty()) parts->addWidget(makeDuplicates(body));
    const ValueFormatter& formatter = ValueFormatter::shared();
    for (const InspectorRows& section :
         fileSections(details_->record, app_.columns().currentLayout(), formatter)) {
        std::vector<InspectorGridRow> rows;
        for (const InspectorRow& row : section.rows)
            rows.push_back({inspectorText(row.title), inspectorText(row.value)});
        auto* block = new InspectorSection(
            QString::fromUtf8(inspectorSectionTitle(section.group).data(),
                              qsizetype(inspectorSectionTitle(section.group).size())),
            inspectorGrid(rows, 4, 4, true, nullptr), body);
        parts->addWidget(block);
    }
    // Runs after the last section is added, so that the grids of the whole body are there to be
    // aligned together.
    alignInspectorGrids(body);
    // body_ is passed by reference and points to the new body afterwards.
    replaceInspectorBody(column_, body_, body);
}

QWidget* FileInspector::makeHeader(QWidget* parent) {
    const FileRecord& record = details_->record;
    const InspectorHeader made =
        makeInspectorHeader(inspectorText(record.name()), 3, nullptr, parent);
    QWidget* header = made.widget;
    QVBoxLayout* lines = made.lines;
    made.name->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QLabel* subtitle = inspectorLabel(inspectorText(fileSubtitle(record, ValueFormatter::shared())),
                                      InspectorFont::callout, true, header);
    subtitle->setObjectName("subtitle");
    lines->addWidget(subtitle);
    // An empty explanation means there is nothing to tell, and the note is left out altogether.
    const std::string issues = record.issues.explanation();
    if (!issues.empty()) {
        auto* note = new QWidget(header);
        note->setObjectName("issues");
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(0, 4, 0, 0);
        row->setSpacing(5);
        auto* icon = new QLabel(note);
        const qreal ratio = devicePixelRatioF();
        icon->setPixmap(tintedIcon(inspectorIcon("exclamationmark.triangle"), 14, ratio,
                                   palette().color(QPalette::PlaceholderText)));
        // Keeps the icon beside the first line when the text wraps over several.
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel* text = inspectorLabel(inspectorText(issues), InspectorFont::callout, true, note);
        text->setObjectName("issuesText");
        text->setWordWrap(true);
        row->addWidget(text, 1);
        lines->addWidget(note);
    }
    return header;
}

// The callbacks read details_ when clicked, not when the buttons are made. Preview captures
// nothing, as the panel it toggles does not belong to this inspector.
QWidget* FileInspector::makeActions(QWidget* parent) {
    return makeInspectorButtons(
        {{"Open", "open", {}, [this] { open(); }},
         {"Reveal", "reveal", "Show in File Manager", [this] { reveal(); }},
         {"Preview", "preview", "Preview the selection (Space)", [] { togglePreviewPanel(); }}},
        parent);
}

QWidget* FileInspector::makeDuplicates(QWidget* parent) {
    auto* copies = new QWidget();
    auto* column = new QVBoxLayout(copies);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The figure is taken from otherCopies, not from the length of siblings, which the buttons
    // below are made from.
    QLabel* count = inspectorLabel(inspectorText(copiesText(details_->otherCopies)),
                                   InspectorFont::callout, true, copies);
    count->setObjectName("copiesText");
    count->setWordWrap(true);
    column->addWidget(count);
    const std::string root = details_->record.scanRoot.text();
    for (const InspectorSibling& sibling : details_->siblings) {
        const FilePath path(sibling.path);
        auto* button = new CopyButton(inspectorText(std::string(path.name())),
                                      inspectorText(copyRelativePath(sibling.path, root)),
                                      inspectorText(sibling.path), copies);
        // The sibling is captured by value, since the loop variable refers into details_, which
        // the next setDetails overwrites while the button may still exist.
        connect(button, &CopyButton::clicked, this, [this, sibling] { selectCopy(sibling); });
        column->addWidget(button);
    }
    return new InspectorSection("Duplicates", copies, parent);
}

// list_ is a QPointer and turns null when the list is destroyed, so a late click does nothing.
// This inspector keeps showing the old file until setDetails is called again.
void FileInspector::selectCopy(const InspectorSibling& copy) {
    if (!list_) return;
    list_->setSelection({copy.id});
    list_->scheduleRefresh();
}

void FileInspector::open() {
    if (!details_) return;
    // The scan root goes along with the url because the item is reached through folder access;
    // FolderInspector passes the folder itself for both.
    actOnItem(ItemAction::open, details_->record.url, details_->record.scanRoot,
              app_.folderAccess(), desktop_, prompts_, ListViewModel::backgroundPool(), this);
}

void FileInspector::reveal() {
    if (!details_) return;
    actOnItem(ItemAction::reveal, details_->record.url, details_->record.scanRoot,
              app_.folderAccess(), desktop_, prompts_, ListViewModel::backgroundPool(), this);
}

}  // namespace kel
