/*
 * Turns a list of blocks into a painted treemap, a legend of chips and a caption. setBlocks
 * derives the values, total and largest value, relayout turns the values into rectangles for the
 * width that Area reports from its resizeEvent, and rebuildLegend makes a chip for each block that
 * isLabelled rejects. Area and Chip keep no block data: they read the map's vectors by index, so
 * blocks_, values_ and rects_ must stay parallel. Pointer, keyboard and chips all hover through
 * setHovered and leave, which share one id in hovered_, and they all open through activate.
 */
#include "app/insights/widgets/FolderTreemap.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "app/history/widgets/InsightStyle.h"
#include "app/insights/SquarifiedLayout.h"
#include "app/insights/widgets/FlowRow.h"
#include "app/insights/widgets/PaintedItems.h"
#include "app/values/ValueFormatter.h"

namespace kel {

namespace {

constexpr double kBlockRadius = 4;
constexpr double kOutlineWidth = 1.5;
constexpr double kLabelInset = 6;
constexpr int kChipDot = 8;
constexpr int kChipGap = 5;
constexpr int kChipSideInset = 7;
constexpr int kChipTopInset = 3;
constexpr double kChipRadius = 5;

QString treemapText(const std::string& text) {
    return QString::fromStdString(text);
}

// Replaces the colour's own alpha instead of scaling it. The clamp keeps a computed strength
// inside the range setAlphaF accepts.
QColor treemapAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// The fill of a block (and a chip's dot) of the files beside the folders:
// the secondary text colour, stronger on a dark window, where a faint grey
// disappears into the background.
QColor treemapOtherFill(const QPalette& colors) {
    // Lightness runs from 0 to 255, so a window grey of 32 counts as dark and gets 0.5, while one
    // of 240 gets 0.22.
    const bool dark = colors.color(QPalette::Window).lightness() < 128;
    return treemapAlpha(insightSecondaryColor(colors), dark ? 0.5 : 0.22);
}

// Measuring and painting of a size must both go through this font, or the text could come out
// wider than the room reserved for it.
QFont treemapDigitsFont(QFont font) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    font.setFeature(QFont::Tag("tnum"), 1);
#endif
    // Older Qt can't ask for the feature; the desktop's sans fonts draw
    // digits of equal width already.
    return font;
}

// The part of a hovered block's outline that lies outside its inset
// rectangle is nothing, but antialiasing reaches half a pixel beyond it.
QRect treemapRepaintRect(const QRectF& r) {
    // toAlignedRect rounds outwards, then one pixel is added on each side: a 20 by 20 block at
    // (10.5, 10.5) becomes 21 by 21 at (10, 10) and then 23 by 23 at (9, 9).
    return r.toAlignedRect().adjusted(-1, -1, 1, 1);
}

}  // namespace

// ---- The map area ----

class FolderTreemap::Area : public QWidget, public PaintedItems {
  public:
    explicit Area(FolderTreemap* map) : QWidget(map), map_(map) {
        setObjectName("folderMapArea");
        // Without tracking, move events arrive only while a button is held, and blocks would not
        // hover.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // The height never changes, so relayout needs only the width.
        setFixedHeight(kMapHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName("Folder map");
    }

    QSize sizeHint() const override { return {400, kMapHeight}; }
    // A zero minimum width lets the window get narrower than the 400 that sizeHint prefers.
    QSize minimumSizeHint() const override { return {0, kMapHeight}; }

    // Gives the map a way to this step when its blocks are replaced; setBlocks passes the new
    // number of blocks as `from`.
    void forgetInterfaces(size_t from) { forgetItemInterfaces(from); }

    FolderTreemap* map() const { return map_; }

    // The blocks as accessible items.
    QWidget* itemHost() override { return this; }
    // Counts every block, also those too small to be drawn; itemRect answers nullopt for these.
    size_t itemCount() const override { return map_->blocks_.size(); }
    QString itemName(size_t index) const override {
        return treemapText(treemapAccessibleLabel(map_->blocks_[index], map_->measure_));
    }
    QString itemDescription(size_t index) const override {
        return treemapText(treemapToolTip(map_->blocks_[index], map_->measure_));
    }
    std::optional<QRect> itemRect(size_t index) const override {
        const std::optional<QRectF> drawn = map_->drawnRect(index);
        if (!drawn) return std::nullopt;
        return drawn->toAlignedRect();
    }
    std::optional<size_t> itemAt(const QPoint& point) const override {
        return map_->blockAt(point);
    }
    // A block acts exactly when it has a path, the same test that activate makes, so an item that
    // offers the action also has something to open.
    bool itemActs(size_t index) const override { return bool(map_->blocks_[index].path); }
    bool itemHovered(size_t index) const override {
        return map_->hovered_ && *map_->hovered_ == map_->blocks_[index].id;
    }
    void activateItem(size_t index) override { map_->activate(index); }

  protected:
    // The only place where the map learns its width. Until the first resize the width is 0 and no
    // block is listed in the legend.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        map_->relayout(width());
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        const QColor accent = insightAccentColor(colors);
        const QColor secondary = insightSecondaryColor(colors);
        const QColor primary = colors.color(QPalette::WindowText);
        const QFont nameFont = [&] {
            QFont f = insightFont(font(), InsightFont::callout);
            f.setWeight(QFont::DemiBold);
            return f;
        }();
        const QFont valueFont = treemapDigitsFont(insightFont(font(), InsightFont::caption));
        const QFontMetricsF nameMetrics(nameFont), valueMetrics(valueFont);
        for (size_t i = 0; i < map_->blocks_.size(); ++i) {
            const std::optional<QRectF> drawn = map_->drawnRect(i);
            // Skips blocks outside the area to repaint, so a hover, which updates only the
            // rectangles of the old and the new block, does not paint the whole map again. The
            // test uses the same enlarged rectangle as setHovered.
            if (!drawn || !event->rect().intersects(treemapRepaintRect(*drawn))) continue;
            const QRectF r = *drawn;
            const Block& block = map_->blocks_[i];
            QPainterPath shape;
            shape.addRoundedRect(r, kBlockRadius, kBlockRadius);
            // The value over the largest one, so the biggest folder gets alpha 0.78, one half as
            // large 0.53, and one near zero still shows at about 0.28.
            const double strength = map_->values_[i] / map_->largest_;
            painter.fillPath(shape, block.path ? treemapAlpha(accent, strength * 0.5 + 0.28)
                                               : treemapOtherFill(colors));
            if (map_->hovered_ && *map_->hovered_ == block.id) {
                // A pen is centred on its path, so the outline moves in by half its width, 0.75,
                // to stay within the fill. The radius shrinks by the same amount, to 3.25, which
                // keeps the corners parallel.
                const double half = kOutlineWidth / 2;
                painter.setPen(QPen(treemapAlpha(primary, 0.55), kOutlineWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(r.adjusted(half, half, -half, -half), kBlockRadius - half,
                                        kBlockRadius - half);
            }
            // The same test fills the legend, so a block has its name either here or on a chip.
            if (!map_->isLabelled(i)) continue;
            const QRectF text = r.adjusted(kLabelInset, kLabelInset, -kLabelInset, -kLabelInset);
            painter.setPen(primary);
            painter.setFont(nameFont);
            const QRectF nameLine(text.left(), text.top(), text.width(), nameMetrics.height());
            painter.drawText(
                nameLine, Qt::AlignLeft | Qt::AlignTop,
                nameMetrics.elidedText(treemapText(block.name), Qt::ElideRight, text.width()));
            // Measures the inset rectangle, not the text area: a block 46 high shows its name
            // alone, one 47 high shows its value too.
            if (r.height() > kValueHeight) {
                painter.setPen(secondary);
                painter.setFont(valueFont);
                const QRectF valueLine(text.left(), nameLine.bottom() + 1, text.width(),
                                       valueMetrics.height());
                painter.drawText(
                    valueLine, Qt::AlignLeft | Qt::AlignTop,
                    valueMetrics.elidedText(treemapText(treemapValueText(block, map_->measure_)),
                                            Qt::ElideRight, text.width()));
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const std::optional<size_t> at = map_->blockAt(event->position());
        // The id is remembered besides being hovered, because keys or a chip may hover another
        // block while the pointer stays here; leavePointed needs to know which one the pointer
        // set.
        if (at) {
            pointed_ = map_->blocks_[*at].id;
            map_->setHovered(pointed_);
            setCursor(map_->blocks_[*at].path ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else {
            leavePointed();
        }
        QWidget::mouseMoveEvent(event);
    }

    void leaveEvent(QEvent* event) override {
        leavePointed();
        QWidget::leaveEvent(event);
    }

    // Remembers the block under a left press. Any other button clears it, so the release that
    // follows opens nothing.
    void mousePressEvent(QMouseEvent* event) override {
        pressed_.reset();
        if (event->button() == Qt::LeftButton) pressed_ = map_->blockAt(event->position());
        QWidget::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // The press is taken and cleared first, since activate runs a callback that may replace
        // the blocks or this widget. No member is used after that call.
        const std::optional<size_t> pressed = pressed_;
        pressed_.reset();
        // Opens only when press and release hit the same block. A press in the gap between blocks
        // leaves `pressed` empty and never matches.
        if (event->button() == Qt::LeftButton && pressed &&
            map_->blockAt(event->position()) == pressed) {
            map_->activate(*pressed);
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const size_t n = map_->blocks_.size();
        if (n == 0) {
            QWidget::keyPressEvent(event);
            return;
        }
        // A hovered id that no block has any more counts as no current block, so the arrows start
        // afresh from an end.
        const std::optional<size_t> current =
            map_->hovered_ ? map_->indexOf(*map_->hovered_) : std::nullopt;
        std::optional<size_t> next;
        switch (event->key()) {
            case Qt::Key_Right:
            case Qt::Key_Down:
                // Stops at the last block without wrapping: with 3 blocks, index 2 gives min(3, 2)
                // = 2. With no current block it starts at the first.
                next = current ? std::min(*current + 1, n - 1) : 0;
                break;
            case Qt::Key_Left:
            case Qt::Key_Up:
                // The test for 0 comes before the subtraction because the index is unsigned and
                // would wrap to a huge number. With no current block it starts at the last.
                next = current ? (*current > 0 ? *current - 1 : 0) : n - 1;
                break;
            case Qt::Key_Home:
                next = 0;
                break;
            case Qt::Key_End:
                next = n - 1;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                if (current) map_->activate(*current);
                // Accepted even when no block is hovered, so the key does not go on to a parent
                // widget.
                event->accept();
                return;
            default:
                QWidget::keyPressEvent(event);
                return;
        }
        // `next` is set on every path that gets here, as the other cases return, and it is below
        // n, which is not zero.
        map_->setHovered(map_->blocks_[*next].id);
        event->accept();
    }

    // Only focus that arrives by Tab or Backtab picks a block; focus from a click leaves the hover
    // to the pointer. A block that is already hovered and still exists is kept.
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        // The keyboard starts on the first block.
        if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) &&
            !map_->blocks_.empty() && !(map_->hovered_ && map_->indexOf(*map_->hovered_)))
            map_->setHovered(map_->blocks_.front().id);
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const std::optional<size_t> at = map_->blockAt(help->pos());
            if (!at) {
                QToolTip::hideText();
            } else {
                // The rectangle makes Qt hide the tip once the pointer leaves the block, so a
                // neighbour gets its own tip. drawnRect can be dereferenced here because blockAt
                // returns only drawn blocks.
                QToolTip::showText(help->globalPos(),
                                   treemapText(treemapToolTip(map_->blocks_[*at], map_->measure_)),
                                   this, treemapRepaintRect(*map_->drawnRect(*at)));
            }
            return true;
        }
        return QWidget::event(event);
    }

  private:
    // Ends the hover the pointer began, and only that one. With the pointer on A and the arrow
    // keys moved on to B, leaving passes A to the map, which sees B hovered and keeps it.
    void leavePointed() {
        if (pointed_) map_->leave(*pointed_);
        pointed_.reset();
        unsetCursor();
    }

    FolderTreemap* map_;
    // The id of the block the pointer last set, which may differ from the map's hovered_.
    std::optional<std::string> pointed_;
    // The index under a left press that is not released yet.
    std::optional<size_t> pressed_;
};

// ---- A legend chip ----

class FolderTreemap::Chip : public QWidget {
  public:
    // The tool tip, accessible name and cursor are worked out once from the block at `index`. A
    // chip therefore can't follow changed blocks, and setBlocks makes new chips instead.
    Chip(FolderTreemap* map, size_t index, QWidget* parent)
        : QWidget(parent), map_(map), index_(index) {
        setObjectName("folderMapChip");
        setAttribute(Qt::WA_Hover);
        setFont(insightFont(map->font(), InsightFont::caption));
        const Block& b = block();
        setToolTip(treemapText(treemapToolTip(b, map->measure_)));
        setAccessibleName(treemapText(treemapAccessibleLabel(b, map->measure_)));
        if (b.path) setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    const Block& block() const { return map_->blocks_[index_]; }
    size_t index() const { return index_; }
    FolderTreemap* map() const { return map_; }
    QString nameText() const { return treemapText(block().name); }
    // Always the byte count, whichever measure the map uses; the tool tip and the accessible name
    // go by the measure.
    QString sizeText() const {
        return treemapText(ValueFormatter::shared().byteCountText(block().bytes));
    }

    // The sum of the parts paintEvent draws, in the same order: with a name 60 wide and a size 40
    // wide it is 7 + 8 + 5 + 60 + 5 + 40 + 7 = 132. Changing an offset in one of the two needs the
    // same change in the other.
    QSize sizeHint() const override {
        const QFontMetrics names(font()), sizes(treemapDigitsFont(font()));
        const int height = std::max(kChipDot, names.height()) + 2 * kChipTopInset;
        const int width = kChipSideInset + kChipDot + kChipGap +
                          names.horizontalAdvance(nameText()) + kChipGap +
                          sizes.horizontalAdvance(sizeText()) + kChipSideInset;
        return {width, height};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        const QColor secondary = insightSecondaryColor(colors);
        // Compares ids, so the chip is also tinted when its block is hovered from the map or the
        // keyboard.
        const bool hovered = map_->hovered_ && *map_->hovered_ == block().id;
        painter.setPen(Qt::NoPen);
        painter.setBrush(treemapAlpha(secondary, hovered ? 0.22 : 0.1));
        painter.drawRoundedRect(QRectF(rect()), kChipRadius, kChipRadius);
        const int mid = height() / 2;
        painter.setBrush(block().path ? treemapAlpha(insightAccentColor(colors), 0.58)
                                      : treemapOtherFill(colors));
        painter.drawEllipse(QRectF(kChipSideInset, mid - kChipDot / 2.0, kChipDot, kChipDot));
        int x = kChipSideInset + kChipDot + kChipGap;
        const QFontMetrics names(font());
        painter.setPen(colors.color(QPalette::WindowText));
        painter.drawText(QRect(x, 0, names.horizontalAdvance(nameText()), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, nameText());
        x += names.horizontalAdvance(nameText()) + kChipGap;
        painter.setPen(secondary);
        painter.setFont(treemapDigitsFont(font()));
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         sizeText());
    }

    void enterEvent(QEnterEvent* event) override {
        map_->setHovered(block().id);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        // Passes its own id, so a hover that something else has taken over meanwhile is left
        // alone.
        map_->leave(block().id);
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that got the press, even when the pointer has moved
        // away, so this check drops a press dragged off the chip.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            map_->activate(index_);
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

  private:
    FolderTreemap* map_;
    size_t index_;
};

// Gives a folder's chip the role of a button with a press action, and any other chip that of plain
// text without actions. The press goes through a callback, so this class needs no access to the
// map.
class FolderTreemap::ChipAccessible : public QAccessibleWidget {
  public:
    ChipAccessible(QWidget* widget, bool folder, std::function<void()> press)
        : QAccessibleWidget(widget, folder ? QAccessible::Button : QAccessible::StaticText),
          folder_(folder),
          press_(std::move(press)) {}
    QStringList actionNames() const override {
        return folder_ ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (folder_ && name == pressAction()) press_();
    }

  private:
    bool folder_;
    std::function<void()> press_;
};

// ---- The caption line ----

class FolderTreemap::Caption : public QWidget {
  public:
    explicit Caption(QWidget* parent) : QWidget(parent) {
        setObjectName("folderMapCaption");
        // Ignoring the width keeps a long caption from widening the map; paintEvent elides it to
        // the room there is.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        // Hover changes may give the same text again, which then costs neither a repaint nor an
        // accessibility update.
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);
        update();
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override { return {0, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(insightSecondaryColor(palette()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

  private:
    QString text_;
};

// ---- Accessibility factory ----

QAccessibleInterface* FolderTreemap::makeAccessible(const QString&, QObject* object) {
    // Area and Chip have no Q_OBJECT, so Qt's class name can't tell them from a plain QWidget. The
    // cast on the object does, and the name is left unused.
    if (auto* area = dynamic_cast<Area*>(object))
        return new PaintedItemsAccessible(area, QAccessible::Grouping);
    if (auto* chip = dynamic_cast<Chip*>(object)) {
        QPointer<QWidget> weak(chip);
        FolderTreemap* map = chip->map();
        const size_t index = chip->index();
        QPointer<FolderTreemap> weakMap(map);
        // The interface keeps a guarded pointer to the map and an index instead of the block
        // itself. When the map is gone the press does nothing, and activate checks the index
        // against the current blocks.
        return new ChipAccessible(chip, bool(chip->block().path), [weakMap, index] {
            if (weakMap) weakMap->activate(index);
        });
    }
    // Null tells Qt to go on to its other factories for this object.
    return nullptr;
}

// ---- FolderTreemap ----

FolderTreemap::FolderTreemap(std::vector<Block> blocks, InsightsMeasure measure, Open open,
                             QWidget* parent)
    : QWidget(parent), measure_(measure), open_(std::move(open)) {
    // A static initialiser runs once per process, so several maps share one factory. It comes
    // before the first Area exists.
    static const bool installed = [] {
        QAccessible::installFactory(&FolderTreemap::makeAccessible);
        return true;
    }();
    (void)installed;
    setObjectName("folderTreemap");
    setAccessibleName("Folder map");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnGap);
    area_ = new Area(this);
    column->addWidget(area_);
    legend_ = new QWidget(this);
    legend_->setObjectName("folderMapLegend");
    legendRow_ = new FlowRow(kLegendGap, legend_);
    auto* smaller = new QLabel("Smaller:", legend_);
    smaller->setObjectName("folderMapSmaller");
    smaller->setFont(insightFont(font(), InsightFont::caption));
    QPalette dim = smaller->palette();
    dim.setColor(QPalette::WindowText, insightSecondaryColor(dim));
    smaller->setPalette(dim);
    // The heading is the first item of the row and stays there; rebuildLegend takes out and adds
    // only chips behind it.
    legendRow_->addWidget(smaller);
    legend_->hide();
    column->addWidget(legend_);
    caption_ = new Caption(this);
    caption_->setFont(insightFont(font(), InsightFont::caption));
    column->addWidget(caption_);
    // Must come last, because it uses the area, the legend and the caption made above.
    setBlocks(std::move(blocks), measure);
}

FolderTreemap::~FolderTreemap() = default;

QWidget* FolderTreemap::mapArea() const {
    return area_;
}

void FolderTreemap::setBlocks(std::vector<Block> blocks, InsightsMeasure measure) {
    // Compared before the move below, which would leave nothing to compare with.
    const bool same = blocks == blocks_ && measure == measure_;
    blocks_ = std::move(blocks);
    measure_ = measure;
    // Equal blocks keep their layout and chips. The second test lets the constructor's call
    // through for an empty list, which equals the initial blocks_ although nothing has been set up
    // yet.
    if (same && !values_.empty()) return;
    area_->forgetInterfaces(blocks_.size());
    values_.clear();
    values_.reserve(blocks_.size());
    total_ = 0;
    largest_ = 0;
    for (const Block& b : blocks_) {
        const double v = double(b.value(measure_));
        values_.push_back(v);
        total_ = total_ + v;
        largest_ = std::max(largest_, v);
    }
    if (values_.empty()) largest_ = 1;
    // Laid out again at the last measured width; the chips show the new
    // blocks even when the same ones are unlabelled.
    rects_.clear();
    // Cleared because the indexes now mean other blocks. If the new list is empty too, relayout
    // sees no change and skips the legend, so the call to rebuildLegend below is what removes the
    // old chips.
    unlabelled_.clear();
    const double width = width_;
    // No real width is -1, so relayout can't take its early way out and works with the new values
    // at the old width.
    width_ = -1;
    relayout(width);
    rebuildLegend();
    refreshCaption();
    area_->update();
}

void FolderTreemap::relayout(double width) {
    // The count is compared as well, since cleared rectangles need a new layout even at an
    // unchanged width.
    if (width == width_ && rects_.size() == values_.size()) return;
    width_ = width;
    rects_ = squarifiedLayout(values_, QRectF(0, 0, width_, kMapHeight));
    std::vector<size_t> unlabelled;
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (width_ > 0 && !isLabelled(i)) unlabelled.push_back(i);
    // Chips are made again only when the set of unlabelled blocks changes, so most steps of a
    // window resize can keep the ones there are.
    if (unlabelled != unlabelled_) {
        unlabelled_ = std::move(unlabelled);
        rebuildLegend();
    }
    area_->update();
}

std::optional<QRectF> FolderTreemap::drawnRect(size_t index) const {
    if (index >= rects_.size()) return std::nullopt;
    const QRectF& r = rects_[index];
    // Needs more than 2 each way because the inset takes 1 from every side: 3 by 3 is drawn as 1
    // by 1, while 2 by 10 would have no width left and is not drawn.
    if (!(r.width() > 2 && r.height() > 2)) return std::nullopt;
    return r.adjusted(1, 1, -1, -1);
}

bool FolderTreemap::isLabelled(size_t index) const {
    if (index >= rects_.size()) return false;
    // The limits apply after the inset: a layout rectangle 66 wide leaves 64 and gets no name, one
    // 67 wide leaves 65 and does if it is also higher than 32.
    const QRectF r = rects_[index].adjusted(1, 1, -1, -1);
    return r.width() > kLabelWidth && r.height() > kLabelHeight;
}

// Tests the inset rectangles, so a point in the gap between two blocks belongs to neither.
std::optional<size_t> FolderTreemap::blockAt(const QPointF& point) const {
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const std::optional<QRectF> r = drawnRect(i);
        if (r && r->contains(point)) return i;
    }
    return std::nullopt;
}

// The first block wins if an id occurs twice.
std::optional<size_t> FolderTreemap::indexOf(const std::string& id) const {
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].id == id) return i;
    return std::nullopt;
}

void FolderTreemap::rebuildLegend() {
    for (Chip* chip : chips_) {
        legendRow_->removeWidget(chip);
        // Deleted later, not at once, because a click on a chip can end up here through the open
        // callback while that chip is still handling its event. Hiding it takes it off the screen
        // until then.
        chip->deleteLater();
        chip->hide();
    }
    chips_.clear();
    for (size_t i : unlabelled_) {
        auto* chip = new Chip(this, i, legend_);
        legendRow_->addWidget(chip);
        chips_.push_back(chip);
    }
    legend_->setVisible(!unlabelled_.empty());
    legendRow_->invalidate();
    // The legend's height may have changed, so the parent layout has to ask for the new size.
    updateGeometry();
}

void FolderTreemap::setHovered(std::optional<std::string> id) {
    if (id == hovered_) return;
    // Looked up while hovered_ still holds the old id; both indexes are needed to repaint the
    // block that loses the outline and the one that gains it.
    const std::optional<size_t> before = hovered_ ? indexOf(*hovered_) : std::nullopt;
    hovered_ = std::move(id);
    const std::optional<size_t> after = hovered_ ? indexOf(*hovered_) : std::nullopt;
    for (std::optional<size_t> index : {before, after}) {
        // Without an index nothing was hovered, or the id belongs to no current block, and there
        // is nothing to repaint.
        if (!index) continue;
        if (const std::optional<QRectF> r = drawnRect(*index))
            area_->update(treemapRepaintRect(*r));
        for (Chip* chip : chips_)
            if (chip->index() == *index) chip->update();
    }
    refreshCaption();
}

void FolderTreemap::leave(const std::string& id) {
    if (hovered_ && *hovered_ == id) setHovered(std::nullopt);
}

void FolderTreemap::activate(size_t index) {
    // Ignores an index past the end, a block without a path and an empty callback, so callers need
    // not check first.
    if (index >= blocks_.size() || !blocks_[index].path || !open_) return;
    // The callback may replace these blocks, or this widget: run copies.
    const Open open = open_;
    const std::string path = *blocks_[index].path;
    open(path);
}

// The whole text, also when the caption is painted elided.
QString FolderTreemap::captionText() const {
    return caption_->text();
}

void FolderTreemap::refreshCaption() {
    // A null block stands for no hover and for a hovered id without a block. The total passed on
    // is at least 1, also for an empty map or one where all values are zero.
    const std::optional<size_t> index = hovered_ ? indexOf(*hovered_) : std::nullopt;
    caption_->setText(treemapText(
        treemapHelpText(index ? &blocks_[*index] : nullptr, measure_, std::max(total_, 1.0))));
}

}  // namespace kel
