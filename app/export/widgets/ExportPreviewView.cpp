/*
 * Shows one preview content at a time by switching between five pages of a stacked layout:
 * loading, text, table, page picture and message. setContent keeps a copy of the content, fills
 * the page for its kind and brings that page to the front; tables go through showTable, which
 * rebuilds the grid each time. The view paints the rounded frame itself, and the pages sit on top
 * of it inside a one-pixel margin.
 */
#include "app/export/widgets/ExportPreviewView.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/table/widgets/FileIcons.h"
#include "app/values/ValueFormatter.h"

namespace kel {
namespace {

QColor previewMutedColour(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

// For monospaced text the system's fixed font replaces the font passed in, so weight and style of
// the argument are lost; otherwise only the size changes.
QFont previewFont(QFont font, bool monospaced) {
    if (monospaced) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(monospaced ? 9.5 : 10);
    return font;
}

}  // namespace

void PreviewPageImage::setImage(const QImage& image) {
    image_ = image;
    update();
}

void PreviewPageImage::paintEvent(QPaintEvent*) {
    // A null image has no size to scale, so nothing is painted until setImage brings a picture.
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 6 pixels taken off leave 3 on each side. A 600 × 800 image in a 200 × 260 widget gets
    // 194 × 254 of room, is fitted to 190 × 254 and starts at (5, 3). Images smaller than the room
    // are enlarged too.
    const QSize fitted = image_.size().scaled(size() - QSize(6, 6), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    // A soft shadow under the page.
    QColor shadow(0, 0, 0, 40);
    // The shadow reaches 1 pixel past the page at each side and 3 below it, which the margin of
    // the fit just holds. It is filled first so that the page covers all but this edge.
    painter.fillRect(target.translated(0, 2).adjusted(-1, 0, 1, 1), shadow);
    painter.drawImage(target, image_);
}

ExportPreviewView::ExportPreviewView(QWidget* parent) : QWidget(parent) {
    stack_ = new QStackedLayout(this);
    // Keeps the pages off the outline that paintEvent draws along the edge.
    stack_->setContentsMargins(1, 1, 1, 1);

    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(previewFont(font(), true));
    text_->document()->setDocumentMargin(8);
    text_->setAccessibleName(QStringLiteral("Preview"));
    stack_->addWidget(text_);

    tablePage_ = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(tablePage_);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    table_ = new QTableWidget(tablePage_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setShowGrid(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->setFont(previewFont(font(), false));
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->horizontalHeader()->setHighlightSections(false);
    // Row height follows the table's own font, so the font has to be set before this line.
    table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(table_->font()).height() + 4);
    table_->setAccessibleName(QStringLiteral("Preview"));
    tableLayout->addWidget(table_, 1);
    footer_ = new QLabel(tablePage_);
    footer_->setContentsMargins(8, 2, 8, 6);
    // One muted palette serves the footer, the page caption and the message.
    QPalette muted = footer_->palette();
    muted.setColor(QPalette::WindowText, previewMutedColour(palette()));
    footer_->setPalette(muted);
    tableLayout->addWidget(footer_);
    stack_->addWidget(tablePage_);

    pagePage_ = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pagePage_);
    pageLayout->setContentsMargins(8, 8, 8, 8);
    pageLayout->setSpacing(4);
    pageImage_ = new PreviewPageImage(pagePage_);
    pageLayout->addWidget(pageImage_, 1);
    pageCaption_ = new QLabel(pagePage_);
    pageCaption_->setAlignment(Qt::AlignCenter);
    pageCaption_->setPalette(muted);
    pageLayout->addWidget(pageCaption_);
    stack_->addWidget(pagePage_);

    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setPalette(muted);
    message_->setContentsMargins(12, 12, 12, 12);
    stack_->addWidget(message_);

    loadingPage_ = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loadingPage_);
    auto* busy = new QProgressBar(loadingPage_);
    // An equal minimum and maximum of 0 turns QProgressBar into a busy indicator without a value.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(120);
    busy->setAccessibleName(QStringLiteral("Loading preview"));
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    stack_->addWidget(loadingPage_);
    // The loading page stays in front until the first setContent.
    stack_->setCurrentWidget(loadingPage_);
    setMinimumSize(120, 120);
}

void ExportPreviewView::setContent(const ExportPreviewContent& content) {
    // The copy backs content(), so a caller can read back what was last set. Pages that are not in
    // front keep their earlier contents.
    content_ = content;
    using Kind = ExportPreviewContent::Kind;
    switch (content.kind) {
        case Kind::loading:
            stack_->setCurrentWidget(loadingPage_);
            break;
        case Kind::text:
            text_->setPlainText(QString::fromStdString(content.text));
            stack_->setCurrentWidget(text_);
            break;
        case Kind::table:
            showTable(content);
            stack_->setCurrentWidget(tablePage_);
            break;
        case Kind::page:
            pageImage_->setImage(content.page);
            pageCaption_->setText(QString::fromStdString(content.text));
            stack_->setCurrentWidget(pagePage_);
            break;
        case Kind::message:
            message_->setText(QString::fromStdString(content.text));
            stack_->setCurrentWidget(message_);
            break;
    }
}

// Fills the grid from scratch. When icons are present they are looked up by row index, so there
// must be an entry for every row, even if that entry is empty.
void ExportPreviewView::showTable(const ExportPreviewContent& content) {
    const bool icons = content.icons.has_value();
    // Shift for the text columns: with icons the first text goes to table column 1, without them
    // to column 0.
    const int first = icons ? 1 : 0;
    // clear() drops items and header labels but keeps the table's dimensions, so both counts are
    // set again below, before any item is placed.
    table_->clear();
    table_->setColumnCount(int(content.headers.size()) + first);
    table_->setRowCount(int(content.rows.size()));
    QStringList headers;
    if (icons) headers << QStringLiteral("Preview");
    for (const std::string& header : content.headers) headers << QString::fromStdString(header);
    table_->setHorizontalHeaderLabels(headers);
    QFont bold = table_->horizontalHeader()->font();
    bold.setBold(true);
    table_->horizontalHeader()->setFont(bold);
    for (int row = 0; row < int(content.rows.size()); ++row) {
        if (icons) {
            auto* cell = new QTableWidgetItem();
            if (const auto& artwork = content.icons->at(size_t(row)))
                cell->setIcon(FileIcons::shared().fileIcon(*artwork));
            table_->setItem(row, 0, cell);
        }
        const auto& texts = content.rows[size_t(row)];
        // A row with fewer texts than headers leaves its last cells empty.
        for (int column = 0; column < int(texts.size()); ++column)
            table_->setItem(row, column + first,
                            new QTableWidgetItem(QString::fromStdString(texts[size_t(column)])));
    }
    // Widths are first fitted to the contents and then cut back, so short columns stay narrow and
    // long ones stop at kCellWidth, 220 pixels.
    table_->resizeColumnsToContents();
    for (int column = 0; column < table_->columnCount(); ++column)
        if (table_->columnWidth(column) > kCellWidth) table_->setColumnWidth(column, kCellWidth);
    // Rows that exist but are not in the preview: a total of 1,000 with 50 rows given leaves 950,
    // shown as "and 950 more rows". At 0 the footer is hidden and its old text stays unseen.
    const int64_t left = content.total - int64_t(content.rows.size());
    footer_->setVisible(left > 0);
    if (left > 0)
        footer_->setText(
            QStringLiteral("and %1 more rows")
                .arg(QString::fromStdString(ValueFormatter::shared().groupedText(left))));
}

void ExportPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // Half a pixel of inset puts the centre of the one-pixel pen in the middle of the edge pixels,
    // so the straight sides come out sharp and are not cut off.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(frame, palette().color(QPalette::Base));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(frame);
}

}  // namespace kel
