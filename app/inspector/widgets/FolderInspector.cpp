/*
 * Shows one folder of the open list and lets the user open, reveal, measure or list it. Both
 * setDetails and the model's calculatingSizeChanged end in rebuild, which makes a whole new body
 * from details_ and the model's state and swaps it in, so no widget is updated in place. The make
 * methods run only from rebuild and rely on its check that details_ is set. Calculate goes to the
 * model, whose signal comes back here to exchange the button for a busy bar.
 */
#include "app/inspector/widgets/FolderInspector.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "app/inspector/InspectorModel.h"
#include "app/inspector/InspectorTexts.h"
#include "app/inspector/ItemActions.h"
#include "app/inspector/widgets/ClampedLabel.h"
#include "app/inspector/widgets/InspectorBlocks.h"
#include "app/inspector/widgets/InspectorGrid.h"
#include "app/inspector/widgets/InspectorIcons.h"
#include "app/inspector/widgets/InspectorSection.h"
#include "app/inspector/widgets/InspectorStyle.h"
#include "app/inspector/widgets/KindMixBar.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/model/LocaleNumber.h"
#include "app/table/widgets/FileIcons.h"
#include "app/table/widgets/FileKindColor.h"
#include "app/values/KindMix.h"
#include "app/values/ValueFormatter.h"
#include "app/window/widgets/ElidedLabel.h"

namespace kel {

namespace {

QString grouped(int64_t value) {
    return inspectorText(localeGroupedNumber(value));
}

QString byteText(int64_t bytes) {
    return inspectorText(ValueFormatter::shared().byteCountText(bytes));
}

// A missing date becomes an empty string, which lets the Modified section show one date without
// the other.
QString dateText(const std::optional<TimePoint>& date) {
    if (!date) return {};
    return inspectorText(ValueFormatter::shared().text(CellValue::date(*date), ColumnID::date));
}

// A grid of value rows followed by a note in the caption style.
QWidget* gridWithNote(const std::vector<InspectorGridRow>& rows, const QString& note) {
    // The block starts without a parent; the callers hand it to an InspectorSection as its
    // content.
    auto* block = new QWidget();
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(inspectorGrid(rows, 4, 1, false, block));
    QLabel* caption = inspectorLabel(note, InspectorFont::caption, true, block);
    caption->setObjectName("note");
    caption->setWordWrap(true);
    column->addWidget(caption);
    return block;
}

}  // namespace

FolderInspector::FolderInspector(AppModel& app, InspectorModel& model, Prompts& prompts,
                                 Desktop& desktop, QWidget* parent)
    : QWidget(parent), app_(app), model_(model), prompts_(prompts), desktop_(desktop) {
    setObjectName("folderInspector");
    column_ = makeInspectorColumn(this);
    // Only the busy state comes this way. The measured size itself is read from details_, so it
    // appears once setDetails brings it.
    connect(&model_, &InspectorModel::calculatingSizeChanged, this, [this] { rebuild(); });
}

void FolderInspector::setDetails(const FolderDetails& details, ListViewModel* list) {
    details_ = details;
    list_ = list;
    rebuild();
}

void FolderInspector::rebuild() {
    if (!details_) return;
    QVBoxLayout* parts = nullptr;
    QWidget* body = makeInspectorBody(this, "folderBody", parts);
    parts->addWidget(makeHeader(body));
    parts->addWidget(makeActions(body));

    // The totals are optional. Without them the Listed section keeps its three rows with empty
    // values instead of showing zeros, which would read as an empty folder.
    const std::optional<FolderAggregates>& totals = details_->folder.aggregates;
    std::vector<InspectorGridRow> listed{
        {"Files", totals ? grouped(totals->totalFiles) : QString()},
        {"Folders", totals ? grouped(totals->totalFolders) : QString()},
        {"Size", totals ? byteText(totals->totalBytes) : QString()},
    };
    parts->addWidget(new InspectorSection(
        "Listed", gridWithNote(listed, "Totals of the files in this list below the folder."),
        body));
    // Added without a condition, unlike the sections after it, because makeOnDisk has something to
    // show in each state: a size, a busy bar or a button.
    parts->addWidget(new InspectorSection("On disk", makeOnDisk(body), body));
    if (!details_->kinds.empty())
        parts->addWidget(new InspectorSection("Kinds", makeKinds(body), body));
    if (!details_->largest.empty())
        parts->addWidget(new InspectorSection("Largest items", makeLargest(body), body));
    // One date is enough for the section, and dateText leaves the other row's value empty.
    if (totals && (totals->newestModified || totals->oldestModified)) {
        std::vector<InspectorGridRow> dates{{"Newest", dateText(totals->newestModified)},
                                            {"Oldest", dateText(totals->oldestModified)}};
        parts->addWidget(
            new InspectorSection("Modified", inspectorGrid(dates, 4, 2, false, nullptr), body));
    }
    alignInspectorGrids(body);
    replaceInspectorBody(column_, body_, body);
}

QWidget* FolderInspector::makeHeader(QWidget* parent) {
    const FolderNode& folder = details_->folder;
    // Made without a parent, since makeInspectorHeader puts the icon under the header widget.
    auto* icon = new QLabel();
    icon->setObjectName("folderIcon");
    // The pixmap is asked for at the screen's pixel ratio to stay sharp, while the label keeps its
    // fixed 40 by 40 size and scales whatever size comes back.
    icon->setPixmap(FileIcons::shared().folderIcon().pixmap(QSize(40, 40), devicePixelRatioF()));
    icon->setFixedSize(40, 40);
    icon->setScaledContents(true);
    // A folder with an empty name is headed by its path, so the headline does not stay blank.
    const InspectorHeader header = makeInspectorHeader(
        inspectorText(folder.name.empty() ? folder.path.text() : FilePath(folder.name).text()), 2,
        icon, parent);
    // Cuts on the left because the end of the place tells most about where the folder is; the tool
    // tip has the full path.
    auto* place = new ElidedLabel(Qt::ElideLeft, header.widget);
    place->setObjectName("place");
    applyInspectorFont(place, InspectorFont::caption);
    makeSecondary(place);
    place->setFullText(inspectorText(folderPlaceText(folder)));
    place->setToolTip(inspectorText(folder.path.text()));
    header.lines->addWidget(place);
    return header.widget;
}

QWidget* FolderInspector::makeActions(QWidget* parent) {
    return makeInspectorButtons({{"Open", "open", {}, [this] { open(); }},
                                 {"Reveal", "reveal", "Show in File Manager", [this] { reveal(); }},
                                 {"Show in List", "showInList",
                                  "Show only the files in this folder", [this] { showInList(); }}},
                                parent);
}

QWidget* FolderInspector::makeOnDisk(QWidget* parent) {
    // Tests whether a size is present, not whether it is above zero: a measured folder of 0 bytes
    // shows its grid and does not offer Calculate again.
    if (const std::optional<DiskSize>& onDisk = details_->onDisk) {
        return gridWithNote({{"Size", byteText(onDisk->bytes)}, {"Files", grouped(onDisk->files)}},
                            "Everything in the folder, including files this list leaves out.");
    }
    auto* block = new QWidget(parent);
    block->setObjectName("notCalculated");
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* text =
        inspectorLabel("Not calculated by this scan.", InspectorFont::callout, true, block);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    // The bar takes the place of the button while the model is measuring, so a second run cannot
    // be started from here.
    if (model_.calculatingSize()) {
        auto* busy = new QProgressBar(block);
        busy->setObjectName("measuring");
        // A range from 0 to 0 makes QProgressBar show a moving busy indicator, as no share of the
        // work is known.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(48, 10);
        busy->setAccessibleName("Calculating");
        row->addWidget(busy, 0, Qt::AlignVCenter);
    } else {
        auto* calculate = new QPushButton("Calculate", block);
        calculate->setObjectName("calculate");
        connect(calculate, &QPushButton::clicked, this, &FolderInspector::calculate);
        row->addWidget(calculate, 0, Qt::AlignVCenter);
    }
    return block;
}

// Draws the mix twice from the same kinds: as one bar, then as a legend with a coloured dot, name
// and count on each grid line.
QWidget* FolderInspector::makeKinds(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new KindMixBar(details_->kinds, block));
    auto* grid = new QWidget(block);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(3);
    int line = 0;
    for (const auto& [kind, count] : details_->kinds) {
        auto* dot = new QLabel(grid);
        // The pixmap is sized in device pixels and then told its ratio, so painting below uses
        // logical units. At a ratio of 2 it holds 16 by 16 pixels and the 8 by 8 circle still
        // fills it.
        QPixmap disc(QSize(8, 8) * devicePixelRatioF());
        disc.setDevicePixelRatio(devicePixelRatioF());
        // A new QPixmap starts with undefined contents, so the corners around the circle must be
        // cleared first.
        disc.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is handed to the label; a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&disc);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fileKindColor(kind, palette()));
            painter.drawEllipse(QRectF(0, 0, 8, 8));
        }
        dot->setPixmap(disc);
        auto* name = new QWidget(grid);
        auto* nameRow = new QHBoxLayout(name);
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(5);
        nameRow->addWidget(dot, 0, Qt::AlignVCenter);
        std::string_view kindName = kindDisplayName(kind);
        // The name is a string_view, which need not end in a zero, so its length is passed along.
        nameRow->addWidget(
            inspectorLabel(QString::fromUtf8(kindName.data(), qsizetype(kindName.size())),
                           InspectorFont::callout, false, name));
        nameRow->addStretch(1);
        QLabel* number = inspectorLabel(grouped(count), InspectorFont::callout, true, grid);
        number->setObjectName("kindCount");
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(name, line, 0);
        layout->addWidget(number, line, 1, Qt::AlignRight);
        ++line;
    }
    // Column 2 holds no widget and takes the spare width, which keeps the counts close to the
    // names instead of at the far edge.
    layout->setColumnStretch(2, 1);
    column->addWidget(grid);
    return block;
}

QWidget* FolderInspector::makeLargest(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Rows follow the order of details_->largest; nothing is sorted or cut off here.
    for (const InspectorChild& child : details_->largest) {
        auto* row = new QWidget(block);
        row->setObjectName("largestItem");
        row->setToolTip(inspectorText(child.path));
        auto* parts = new QHBoxLayout(row);
        parts->setContentsMargins(0, 0, 0, 0);
        parts->setSpacing(6);
        auto* icon = new QLabel(row);
        // A fixed width, wider than the 14 px icon, makes the names start at the same place
        // whichever icon is used.
        icon->setFixedWidth(18);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(tintedIcon(inspectorIcon(child.isFolder ? "folder" : "doc.text"), 14,
                                   devicePixelRatioF(), secondary));
        parts->addWidget(icon);
        // Cutting in the middle keeps both the start of a name and its extension readable.
        auto* name = new ElidedLabel(Qt::ElideMiddle, row);
        name->setFullText(inspectorText(child.name));
        // The stretch gives the name the spare width and pushes the size to the right edge.
        parts->addWidget(name, 1);
        parts->addSpacing(8);
        parts->addWidget(inspectorLabel(byteText(child.bytes), InspectorFont::callout, true, row));
        column->addWidget(row);
    }
    return block;
}

void FolderInspector::open() {
    if (!details_) return;
    const FilePath& path = details_->folder.path;
    // The folder stands both as the item and as the root for access, where a file passes its scan
    // root.
    actOnItem(ItemAction::open, path, path, app_.folderAccess(), desktop_, prompts_,
              ListViewModel::backgroundPool(), this);
}

void FolderInspector::reveal() {
    if (!details_) return;
    const FilePath& path = details_->folder.path;
    actOnItem(ItemAction::reveal, path, path, app_.folderAccess(), desktop_, prompts_,
              ListViewModel::backgroundPool(), this);
}

// Needs the list as well as the details: list_ turns null when the list is destroyed. The layout
// is set only if it differs, so a list already in that layout just gets the new scope.
void FolderInspector::showInList() {
    if (!list_ || !details_) return;
    list_->setScope(details_->folder.id);
    if (list_->layout() != ListViewModel::Layout::list)
        list_->setLayout(ListViewModel::Layout::list);
}

void FolderInspector::calculate() {
    // Only the folder access is passed; which folder is measured is up to the model. If the busy
    // state changes during this call, rebuild replaces the very button being clicked, which works
    // because the old body is deleted later.
    model_.calculateSize(app_.folderAccess());
}

}  // namespace kel
