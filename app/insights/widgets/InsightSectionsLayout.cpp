/*
 * Keeps the widgets of the Insights screen's sections in step with the figures, the chosen
 * measure, the list's scope and the sections set to be visible. Signals and events only queue
 * work: a full refresh picks the blocks, drops and creates slots and places the widgets, and a
 * lighter pass then fills the grid panels near the viewport. Wide sections are filled during the
 * refresh itself, while a grid panel begins as a placeholder of estimated height. Serial numbers
 * raised by the model's signals go into text keys, and a section whose key is unchanged keeps its
 * content. Filling a section needs a model with stats, so the entry points check for that first.
 */
#include "app/insights/widgets/InsightSectionsLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/history/widgets/InsightPanel.h"
#include "app/history/widgets/InsightStyle.h"
#include "app/history/widgets/ProgressSpinner.h"
#include "app/history/widgets/ScanHistoryPanel.h"
#include "app/history/widgets/StatTile.h"
#include "app/insights/FolderNavigation.h"
#include "app/insights/InsightFilters.h"
#include "app/insights/InsightsActions.h"
#include "app/insights/InsightsContentTexts.h"
#include "app/insights/InsightsModel.h"
#include "app/insights/widgets/BreakdownBars.h"
#include "app/insights/widgets/ColumnChart.h"
#include "app/insights/widgets/FolderTreemap.h"
#include "app/insights/widgets/InsightsContents.h"
#include "app/insights/widgets/InsightsView.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/EnclosingFolder.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/model/InsightSectionStore.h"
#include "app/window/widgets/AdaptiveGridLayout.h"
#include "app/window/widgets/IconSegmentedPicker.h"
#include "app/window/widgets/WindowIcons.h"
#include "platform/Log.h"

namespace kel {

namespace {

// Plain text format keeps characters such as "<" in a folder or column name from being read as
// markup. The secondary colour is worked out from the label's own palette and set on that label
// alone.
QLabel* sectionsSecondaryText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, insightSecondaryColor(colors));
    label->setPalette(colors);
    return label;
}

// Joins numbers into a key that is compared for equality. The slash after each number keeps
// neighbours apart: 12 and 3 give "12/3/", while 1 and 23 give "1/23/"; without it both would read
// "123".
std::string sectionsSerialText(std::initializer_list<uint64_t> parts) {
    std::string text;
    for (uint64_t part : parts) text += std::to_string(part) + "/";
    return text;
}

}  // namespace

// One shown section's widget and the parts of it updated in place.
struct InsightSectionsLayout::Slot {
    // Set once when the slot is made; its id is also the slot's key in slots_.
    InsightSection section;
    QPointer<QWidget> widget;  // the panel, or a wide section's own widget
    InsightPanel* panel = nullptr;
    // Bars and text stand for alternative contents of a panel, so at most one of the two is set,
    // and both are null while a column shows its spinner. Whoever replaces the content must reset
    // the pointer to the old one.
    BreakdownBars* bars = nullptr;
    QLabel* text = nullptr;  // an empty text or the folder map's sentence
    FolderTreemap* map = nullptr;
    // Set while the list has a scope and null otherwise; updateTreemap compares the two to see
    // whether the accessory must change.
    QToolButton* enclosing = nullptr;
    IconSegmentedPicker* picker = nullptr;
    AdaptiveGridLayout* tiles = nullptr;
    ScanHistoryPanel* history = nullptr;
    // In the order of the contents they show, so that tiles can be refilled by index.
    std::vector<StatTile*> tileWidgets;
    std::string contentKey;    // what a content made anew showed
    std::string accessoryKey;  // what the accessory was made for
    bool grid = false;         // a grid panel, made when it comes into view
    bool current = false;      // its content follows the present figures
};

// The view is the QObject parent, so this object goes away with it and view_ stays a plain
// reference. Nothing is laid out here: the first refresh comes from a queued call after the view
// is shown or one of these signals arrives.
InsightSectionsLayout::InsightSectionsLayout(InsightsView& view) : QObject(&view), view_(view) {
    view.installEventFilter(this);
    viewport_ = view.scrollArea()->viewport();
    viewport_->installEventFilter(this);
    connect(view.scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &InsightSectionsLayout::scheduleInView);
    connect(&view, &InsightsView::resultsChanged, this, &InsightSectionsLayout::schedule);
    ListViewModel& list = view.list();
    // The four signals need the same reaction, and the queued refresh merges them when several
    // arrive for one change.
    for (auto signal : {&ListViewModel::scopeChanged, &ListViewModel::scopeFolderChanged,
                        &ListViewModel::infoChanged, &ListViewModel::isScanningChanged})
        connect(&list, signal, this, &InsightSectionsLayout::schedule);
}

// Defined here, where Slot is a complete type, because slots_ owns its slots through unique_ptr
// and destroying them needs the full definition.
InsightSectionsLayout::~InsightSectionsLayout() = default;

// Watches the view, the viewport and each placeholder. It reacts on the side and passes the event
// on, so the watched widgets still handle it themselves.
bool InsightSectionsLayout::eventFilter(QObject* watched, QEvent* event) {
    // A kept model has its figures at once when the view comes on screen.
    if (watched == &view_ && event->type() == QEvent::Show) schedule();
    // A taller view may show panels not made yet.
    if (watched == viewport_ && event->type() == QEvent::Resize) scheduleInView();
    // Placeholders are told apart by their object name, so the name given in makePlaceholder must
    // stay the same as this one.
    if (event->type() == QEvent::FocusIn && watched->objectName() == "sectionPlaceholder") {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        QPointer<QWidget> space(static_cast<QWidget*>(watched));
        // Not while the focus event is delivered: the content replaces it.
        QMetaObject::invokeMethod(
            this, [this, space, reason] { makeFocused(space, reason); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

// Makes the panel whose placeholder took the keyboard focus and moves the focus into the new
// content. By the time this queued call runs the placeholder may be gone, or its panel filled by
// scrolling; then no slot matches and nothing happens.
void InsightSectionsLayout::makeFocused(QPointer<QWidget> space, Qt::FocusReason reason) {
    if (!space || !model_ || !model_->stats()) return;
    for (auto& [id, slot] : slots_) {
        if (!slot->panel || slot->panel->content() != space) continue;
        // Read before the content is replaced, as is the neighbour in the focus chain below:
        // afterwards the placeholder can no longer answer either question. If the focus has moved
        // elsewhere meanwhile, the panel is still made but the focus is left alone.
        const bool focused = space->hasFocus();
        const bool back = reason == Qt::BacktabFocusReason;
        // Where the keyboard goes on when the content takes none.
        QPointer<QWidget> after = back ? space->previousInFocusChain() : space->nextInFocusChain();
        updateSection(*slot);
        slot->current = true;
        if (!focused) return;
        QWidget* next = slot->panel->content();
        if (!next || !(next->focusPolicy() & Qt::TabFocus)) next = after;
        // Walks in the direction the user was tabbing, past widgets that are hidden, disabled or
        // not reachable by Tab. The focus chain is a ring, so the step limit ends the walk when no
        // widget in it qualifies.
        for (int steps = 0; next && steps < 10000; ++steps) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled())
                break;
            next = back ? next->previousInFocusChain() : next->nextInFocusChain();
        }
        if (!next) return;
        next->setFocus(reason);
        view_.scrollArea()->ensureWidgetVisible(next);
        return;
    }
}

// Queues one updateInView for a burst of scroll and resize events. The flag is tested again when
// the call arrives, so a pass that ran in between, such as the one ending a refresh, turns it into
// a no-op.
void InsightSectionsLayout::scheduleInView() {
    if (inViewScheduled_) return;
    inViewScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (inViewScheduled_) updateInView();
        },
        Qt::QueuedConnection);
}

// Works like scheduleInView but for the full refresh. Running from the event loop also means that
// widgets are not replaced inside the signal handler that asked for it.
void InsightSectionsLayout::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (scheduled_) refreshNow();
        },
        Qt::QueuedConnection);
}

// Moves the connections from the previous model to this one; null is allowed and just leaves
// nothing connected. It does not schedule a refresh, since its caller is one.
void InsightSectionsLayout::watchModel(InsightsModel* model) {
    if (model == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    // Raising the serials makes keys built for the previous model differ, so content of the old
    // figures is not taken for current.
    ++statsSerial_;
    ++cardsSerial_;
    ++breakdownsSerial_;
    if (!model) return;
    // The serial goes up at once although the refresh is queued, so a key built in between already
    // counts the new figures.
    connect(model, &InsightsModel::statsChanged, this, [this] {
        ++statsSerial_;
        schedule();
    });
    connect(model, &InsightsModel::cardsChanged, this, [this] {
        ++cardsSerial_;
        schedule();
    });
    connect(model, &InsightsModel::columnBreakdownsChanged, this, [this] {
        ++breakdownsSerial_;
        schedule();
    });
}

// Rebuilds the blocks only when the stats serial or the measure has changed. The result refers to
// a member, so a later call with another key changes what the caller holds. Without stats the list
// is empty.
const std::vector<TreemapBlock>& InsightSectionsLayout::treemapBlocks() {
    const std::pair<uint64_t, InsightsMeasure> key{statsSerial_, view_.measure()};
    if (treemapKey_ != key) {
        treemapKey_ = key;
        treemapBlocks_ = model_ && model_->stats()
                             ? makeTreemapBlocks(*model_->stats(), view_.measure())
                             : std::vector<TreemapBlock>{};
    }
    return treemapBlocks_;
}

// Collects the facts that decide which sections can be laid out. Without a model, or before its
// stats arrive, the flags that depend on them keep their defaults.
InsightsAvailability InsightSectionsLayout::availability() const {
    InsightsAvailability a;
    const ListViewModel& list = view_.list();
    a.historyAvailable = historyAvailable(list.info());
    // The cast lets this const method fill the treemap cache, which the folder map section then
    // reuses during the same refresh.
    a.treemapBlocks = const_cast<InsightSectionsLayout*>(this)->treemapBlocks().size();
    a.scoped = list.scope().has_value();
    if (model_) {
        a.hasCards = !model_->cards().empty();
        if (const std::optional<FolderStats>& stats = model_->stats()) {
            a.hasCameras = !stats->cameras.empty();
            a.hasLenses = !stats->lenses.empty();
            a.hasCodecs = !stats->videoCodecs.empty();
        }
    }
    return a;
}

// Runs the whole update in a fixed order: model, blocks, removal of old slots, contents, placing,
// and last the panels in view. Clearing the flag first lets a signal that arrives during the work
// queue another refresh.
void InsightSectionsLayout::refreshNow() {
    scheduled_ = false;
    watchModel(view_.model());
    // Until a model has stats the earlier blocks and widgets stay as they are, so the screen does
    // not go blank while new figures are worked out.
    if (!model_ || !model_->stats()) return;
    blocks_ = insightsBlocks(view_.app().insightSections().visibleSections(), availability());
    logBlocks();

    // Drop the widgets of sections no longer laid out.
    std::map<std::string, bool> shown;
    // Sections are gathered by their own id and not by block, so a section that moves from one
    // block to another keeps its slot and its widget.
    for (const InsightsBlock& block : blocks_)
        for (const InsightSection& section : block.sections) shown[section.id()] = true;
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (shown.count(it->first)) {
            ++it;
            continue;
        }
        // The widget leaves its parent now, so it no longer takes part in the layout, but it is
        // deleted from the event loop because one of its own handlers may still be running.
        if (QWidget* w = it->second->widget) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        it = slots_.erase(it);
    }
    // Wide sections follow at once; grid panels once they are in view.
    for (const InsightsBlock& block : blocks_)
        for (const InsightSection& section : block.sections) {
            Slot& slot = slotFor(section);
            slot.grid = block.type == InsightsBlock::Type::grid;
            // Marks the content as stale without touching it: a grid panel goes on showing its
            // earlier content until updateInView reaches it.
            slot.current = false;
            if (slot.grid) {
                if (!slot.widget) makePlaceholder(slot);
                // A panel kept out of view takes its new title at once.
                slot.panel->setTitle(QString::fromStdString(sectionTitle(section)));
            } else {
                updateSection(slot);
                slot.current = true;
            }
        }
    // Placing has to come before the pass over the panels in view, since a widget has a position
    // in the viewport only once it sits in the sections area.
    placeBlocks();
    updateInView();
}

// Tells the log the blocks shown whenever they change, so a change made in
// the settings can be followed from outside.
void InsightSectionsLayout::logBlocks() {
    std::string shown;
    for (const InsightsBlock& block : blocks_) shown += (shown.empty() ? "" : ", ") + block.id();
    if (shown == loggedBlocks_) return;
    loggedBlocks_ = shown;
    log::info("insights", "The Insights screen shows " + (shown.empty() ? "nothing" : shown));
}

// False for an unknown id, for a panel that is still a placeholder, and for one that has been out
// of view since the last refresh.
bool InsightSectionsLayout::isCurrent(const std::string& id) const {
    auto slot = slots_.find(id);
    return slot != slots_.end() && slot->second->current;
}

// Tells whether the widget overlaps the viewport stretched by the margin above and below. With a
// viewport 600 high and a margin of 300, the rows from -300 to 899 count, so a panel whose top is
// at 800 is in view and one at 950 is not.
bool InsightSectionsLayout::inView(const QWidget* widget, int margin) const {
    const QWidget* viewport = view_.scrollArea()->viewport();
    // mapTo needs the target to be an ancestor of the widget, so a widget that is not placed yet
    // is turned away here.
    if (!widget || !viewport->isAncestorOf(widget)) return false;
    const QRect at(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return at.intersects(viewport->rect().adjusted(0, -margin, 0, margin));
}

// Fills the stale panels in and near the view and then corrects the scroll position, so that what
// the user is looking at does not jump. It relies on each section in blocks_ having a slot, which
// refreshNow sees to.
void InsightSectionsLayout::updateInView() {
    inViewScheduled_ = false;
    // A hidden view makes no panels; its next Show event schedules a refresh, which comes back
    // here.
    if (!model_ || !model_->stats() || !view_.isVisible()) return;
    QScrollBar* bar = view_.scrollArea()->verticalScrollBar();
    const QWidget* viewport = view_.scrollArea()->viewport();
    // Half a viewport of margin makes panels shortly before they scroll into sight.
    const int margin = viewport->height() / 2;
    // The first section at the view's top, and where it is: it stays there
    // whatever the panels above it do.
    auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
    // Delivers pending layout requests now, so that the positions read below are those after the
    // last placing and not the ones before it.
    settle();
    QPointer<QWidget> anchor;
    int anchorTop = 0;
    for (const InsightsBlock& block : blocks_)
        for (const InsightSection& section : block.sections) {
            QWidget* widget = slots_.at(section.id())->widget;
            // The first match in block order wins. The margin is 0 here because the anchor must be
            // a section that is really on the screen.
            if (anchor || !inView(widget, 0)) continue;
            anchor = widget;
            anchorTop = widget->mapTo(viewport, QPoint(0, 0)).y();
        }
    // Made panels change heights and so what is in view: a few passes.
    for (int pass = 0; pass < 4; ++pass) {
        bool made = false;
        for (const InsightsBlock& block : blocks_)
            for (const InsightSection& section : block.sections) {
                Slot& slot = *slots_.at(section.id());
                if (slot.current || !inView(slot.widget, margin)) continue;
                updateSection(slot);
                slot.current = true;
                made = true;
            }
        // When a pass makes nothing, the heights are final and further passes would find the same.
        // Panels still stale after the fourth pass wait for the next scroll, resize or refresh.
        if (!made) break;
        settle();
    }
    // If the anchor's top went from 40 to 120, moved is 80, and scrolling 80 further brings it
    // back to 40. At the very top of the page there is nothing to hold, and the view stays at the
    // top.
    if (anchor && bar->value() > 0) {
        const int moved = anchor->mapTo(viewport, QPoint(0, 0)).y() - anchorTop;
        if (moved != 0) bar->setValue(bar->value() + moved);
    }
}

// The text for a section's panel header. Tiles, history and suggestions get an empty one because
// they are widgets of their own and not panels.
std::string InsightSectionsLayout::sectionTitle(const InsightSection& section) const {
    using Case = InsightSection::Kind::Case;
    switch (section.kind.kindCase()) {
        case Case::column:
            // Asked from the current column layout each time, so a changed column title reaches
            // the panel at the next refresh.
            return view_.app().columns().currentLayout().columnTitle(*section.kind.column());
        case Case::kinds:
            return "Kinds";
        case Case::extensions:
            return "Extensions";
        case Case::folders:
            return "Largest folders";
        case Case::cameras:
            return "Cameras";
        case Case::lenses:
            return "Lenses";
        case Case::codecs:
            return "Video codecs";
        case Case::years:
            return "Files by year";
        case Case::lastUsed:
            return "Last used";
        case Case::treemap:
            return "Folder map";
        case Case::tiles:
        case Case::history:
        case Case::suggestions:
            return {};
    }
    return {};
}

// A grid panel not made yet: its title over about the height its rows
// will take, worked out from the numbers of buckets alone.
void InsightSectionsLayout::makePlaceholder(Slot& slot) {
    using Case = InsightSection::Kind::Case;
    InsightPanel* panel = panelOf(slot, sectionTitle(slot.section));
    const FolderStats& stats = *model_->stats();
    // One row is the fallback, also used for a column whose breakdown has not been worked out yet.
    size_t rows = 1;
    int extra = 0;
    switch (slot.section.kind.kindCase()) {
        case Case::kinds:
            rows = stats.byKind.size();
            break;
        case Case::extensions:
            rows = stats.byExtension.size();
            break;
        case Case::folders:
            rows = stats.largestFolders.size();
            break;
        case Case::cameras:
            // Allows for at most one row more than the limit passed to updateBars: with a limit of
            // n, a list of n + 5 cameras is estimated at n + 1 rows and a shorter list at its own
            // length.
            rows = std::min<size_t>(stats.cameras.size(), kMediaLimit + 1);
            break;
        case Case::lenses:
            rows = std::min<size_t>(stats.lenses.size(), kMediaLimit + 1);
            break;
        case Case::codecs:
            rows = std::min<size_t>(stats.videoCodecs.size(), kMediaLimit + 1);
            break;
        case Case::column: {
            const ColumnBreakdown::Result& breakdowns = model_->columnBreakdowns();
            auto found = breakdowns.find(*slot.section.kind.column());
            if (found != breakdowns.end()) rows = found->second.size();
            break;
        }
        case Case::lastUsed:
            rows = stats.ageBuckets.size();
            extra = panel->fontMetrics().height() * 2;
            break;
        case Case::years:
            // The years show a chart and no rows, so the height comes wholly from the chart's
            // fixed height and one line of text.
            rows = 0;
            extra = ColumnChart::kChartHeight + panel->fontMetrics().height();
            break;
        default:
            break;
    }
    auto* space = new QWidget(panel);
    space->setObjectName("sectionPlaceholder");
    // The keyboard reaches a panel not made yet: focused, it is made and
    // hands the focus on to its content.
    space->setFocusPolicy(Qt::TabFocus);
    space->installEventFilter(this);
    // An estimate close to the real height keeps the scroll range steady when the panel is made.
    // The lower bound keeps the placeholder from having no height when there are no buckets.
    space->setFixedHeight(
        std::max(1, BreakdownBars::heightForRows(rows, panel->fontMetrics()) + extra));
    panel->setContent(space);
}

// Finds the widget that stands for a block in the column: a wide block's section widget or a grid
// block's container. Null if the block is not laid out at present.
QWidget* InsightSectionsLayout::blockWidget(const std::string& id) const {
    for (const InsightsBlock& block : blocks_) {
        if (block.id() != id) continue;
        // A wide block has the same id as its section, which placeBlocks relies on too.
        if (block.type == InsightsBlock::Type::wide) return sectionWidget(id);
        auto grid = grids_.find(id);
        return grid == grids_.end() ? nullptr : grid->second.data();
    }
    return nullptr;
}

QWidget* InsightSectionsLayout::sectionWidget(const std::string& id) const {
    auto slot = slots_.find(id);
    return slot == slots_.end() ? nullptr : slot->second->widget.data();
}

// Null while the section shows its sentence in place of the map, as well as when the section is
// not laid out.
FolderTreemap* InsightSectionsLayout::folderMap() const {
    auto slot = slots_.find(InsightSection::Kind(InsightSection::Kind::Case::treemap).id());
    return slot == slots_.end() ? nullptr : slot->second->map;
}

// Null too when the list has no scope, because there is then no folder to go up from.
QToolButton* InsightSectionsLayout::enclosingFolderButton() const {
    auto slot = slots_.find(InsightSection::Kind(InsightSection::Kind::Case::treemap).id());
    return slot == slots_.end() ? nullptr : slot->second->enclosing;
}

void InsightSectionsLayout::openFolder(const std::string& path) {
    openFolderAtPath(view_.list(), path);
}

// ---- Placing blocks ----

QWidget* InsightSectionsLayout::gridWidget(const InsightsBlock& block) {
    // The container is kept by block id and held weakly, so one that was deleted elsewhere is
    // simply made again.
    QPointer<QWidget>& grid = grids_[block.id()];
    if (!grid) {
        grid = new QWidget(view_.sectionsArea());
        grid->setObjectName(QString::fromStdString(block.id()));
        new AdaptiveGridLayout(kGridColumn, kGridGap, grid);
    }
    auto* cells = static_cast<AdaptiveGridLayout*>(grid->layout());
    std::vector<QWidget*> wanted;
    for (const InsightSection& section : block.sections)
        wanted.push_back(slots_.at(section.id())->widget);
    // Compares the cells with the wanted panels in order and leaves the layout alone when they
    // agree, which avoids a needless relayout on each refresh.
    bool same = cells->count() == int(wanted.size());
    for (int i = 0; same && i < cells->count(); ++i)
        same = cells->itemAt(i)->widget() == wanted[size_t(i)];
    if (!same) {
        while (QLayoutItem* item = cells->takeAt(0)) delete item;
        for (QWidget* panel : wanted) {
            // Changing a widget's parent hides it, hence the show below. Emptying the layout
            // deletes just its items; the panels live on and are added again.
            if (panel->parentWidget() != grid) panel->setParent(grid);
            cells->addWidget(panel);
            panel->show();
        }
    }
    return grid;
}

// Puts the blocks into the view's column in order, rebuilding the column only if the widgets or
// their order differ. Each section in blocks_ must have its widget by now.
void InsightSectionsLayout::placeBlocks() {
    std::vector<QWidget*> wanted;
    std::map<std::string, bool> gridIDs;
    for (const InsightsBlock& block : blocks_) {
        if (block.type == InsightsBlock::Type::wide) {
            wanted.push_back(slots_.at(block.id())->widget);
        } else {
            wanted.push_back(gridWidget(block));
            gridIDs[block.id()] = true;
        }
    }
    QVBoxLayout* column = view_.sectionsLayout();
    bool same = column->count() == int(wanted.size());
    for (int i = 0; same && i < column->count(); ++i)
        same = column->itemAt(i)->widget() == wanted[size_t(i)];
    if (!same) {
        while (QLayoutItem* item = column->takeAt(0)) delete item;
        for (QWidget* widget : wanted) {
            if (widget->parentWidget() != view_.sectionsArea())
                widget->setParent(view_.sectionsArea());
            column->addWidget(widget);
            widget->show();
        }
    }
    // Comes last on purpose: by now the panels still shown have moved to their new parents, so
    // deleting an old container does not take them along.
    for (auto it = grids_.begin(); it != grids_.end();) {
        if (gridIDs.count(it->first) && it->second) {
            ++it;
            continue;
        }
        if (QWidget* grid = it->second) {
            grid->hide();
            grid->deleteLater();
        }
        it = grids_.erase(it);
    }
}

// ---- Sections ----

InsightSectionsLayout::Slot& InsightSectionsLayout::slotFor(const InsightSection& section) {
    // Returns the section's slot, made empty on first use. Slots are held by pointer, so a
    // returned reference stays good while others are added.
    std::unique_ptr<Slot>& slot = slots_[section.id()];
    if (!slot) {
        slot = std::make_unique<Slot>();
        slot->section = section;
    }
    return *slot;
}

// Returns the slot's panel, creating it on first use or bringing its title up to date. A new panel
// starts under the sections area and moves into its grid when the blocks are placed.
InsightPanel* InsightSectionsLayout::panelOf(Slot& slot, const std::string& title) {
    if (!slot.panel) {
        slot.panel =
            new InsightPanel(QString::fromStdString(title), nullptr, nullptr, view_.sectionsArea());
        slot.panel->setObjectName(QString::fromStdString("section." + slot.section.id()));
        slot.widget = slot.panel;
        // Counts the section widgets made so far, here and in the sections that have no panel.
        ++made_;
    } else if (slot.panel->title().toStdString() != title) {
        slot.panel->setTitle(QString::fromStdString(title));
    }
    return slot.panel;
}

// Brings one section's content up to date, whether it was a placeholder, a spinner or an earlier
// content. The model must have stats, as they are dereferenced without a check; marking the slot
// current is left to the caller.
void InsightSectionsLayout::updateSection(Slot& slot) {
    using Case = InsightSection::Kind::Case;
    const FolderStats& stats = *model_->stats();
    const InsightsActions actions = InsightsContents::insightsActions(view_);
    switch (slot.section.kind.kindCase()) {
        case Case::tiles:
            return updateTiles(slot);
        case Case::history:
            return updateHistory(slot);
        case Case::treemap:
            return updateTreemap(slot);
        case Case::suggestions:
            return updateSuggestions(slot);
        case Case::years:
            return updateYears(slot);
        case Case::lastUsed:
            return updateLastUsed(slot);
        case Case::column:
            return updateColumn(slot);
        case Case::kinds:
            // The row callbacks hold a copy of the actions because they run on a click, long after
            // this call has returned.
            return updateBars(slot, sectionTitle(slot.section), "kinds",
                              kindRows(actions.orderedBuckets(stats.byKind),
                                       [actions](FileKind kind) { actions.showKind(kind); }),
                              std::nullopt, "Nothing to show.");
        case Case::extensions: {
            std::vector<BreakdownRow> rows;
            for (const FolderStats::Bucket& bucket : actions.orderedBuckets(stats.byExtension))
                rows.push_back(actions.extensionRow(bucket));
            return updateBars(slot, sectionTitle(slot.section), "extensions", std::move(rows),
                              std::nullopt, "Nothing to show.");
        }
        case Case::folders: {
            const std::vector<std::string> roots = rootTexts(view_.list().info());
            // Rows can outlive this object during teardown, so their callback holds a guarded
            // pointer and does nothing once it is null. The roots are copied into the label
            // function for the same reason of lifetime.
            QPointer<InsightSectionsLayout> self(this);
            return updateBars(
                slot, sectionTitle(slot.section), "folders",
                folderRows(
                    stats.largestFolders, view_.measure(),
                    [roots](const std::string& path) { return folderLabel(path, roots); },
                    [self](const std::string& path) {
                        if (self) self->openFolder(path);
                    }),
                std::nullopt, "No subfolders in what\u2019s shown.");
        }
        case Case::cameras:
            return updateBars(slot, sectionTitle(slot.section), "cameras",
                              actions.statRows(stats.cameras, cameraFilter), kMediaLimit,
                              "Nothing to show.");
        case Case::lenses:
            return updateBars(slot, sectionTitle(slot.section), "lenses",
                              actions.statRows(stats.lenses, lensFilter), kMediaLimit,
                              "Nothing to show.");
        case Case::codecs:
            return updateBars(slot, sectionTitle(slot.section), "codecs",
                              actions.statRows(stats.videoCodecs, codecFilter), kMediaLimit,
                              "Nothing to show.");
    }
}

// Shared by the sections made of bars. It updates the existing bars or text in place and replaces
// the panel's content only when it changes between the two.
void InsightSectionsLayout::updateBars(Slot& slot, const std::string& title, const std::string& key,
                                       std::vector<BreakdownRow> rows, std::optional<int64_t> limit,
                                       const std::string& emptyText) {
    InsightPanel* panel = panelOf(slot, title);
    // The measure is looked up by the section's key, so one section's bars may follow a different
    // measure from another's.
    const InsightsMeasure measure = view_.sectionMeasure(key);
    // The menu is made anew only when the rows turn from none to some or back, or the measure
    // changes. This must stay ahead of the ordering below, which moves the rows away.
    const std::string accessoryKey =
        std::string(rows.empty() ? "none" : "menu") + std::string(rawValue(measure));
    if (slot.accessoryKey != accessoryKey) {
        slot.accessoryKey = accessoryKey;
        panel->setAccessory(InsightsContents::measureMenu(view_, rows, key, panel));
    }
    if (rows.empty()) {
        // True for a placeholder or a spinner, which have neither pointer set, and for a panel
        // that showed bars. A label already in place just gets its text again.
        if (!slot.text || slot.bars) {
            slot.bars = nullptr;
            slot.text = sectionsSecondaryText(panel);
            panel->setContent(slot.text);
        }
        slot.text->setText(QString::fromStdString(emptyText));
        return;
    }
    std::vector<BreakdownRow> ordered = orderedRows(std::move(rows), measure, limit);
    if (!slot.bars) {
        slot.text = nullptr;
        slot.bars = new BreakdownBars(std::move(ordered), measure, panel);
        panel->setContent(slot.bars);
    } else {
        slot.bars->setRows(std::move(ordered), measure);
    }
}

// Shows a column's values once their breakdown exists and a spinner until then. The breakdowns
// come with a signal of their own, so this can run with the spinner first and again with the rows.
void InsightSectionsLayout::updateColumn(Slot& slot) {
    const ColumnID column = *slot.section.kind.column();
    const std::string title = sectionTitle(slot.section);
    const ColumnBreakdown::Result& breakdowns = model_->columnBreakdowns();
    auto found = breakdowns.find(column);
    if (found == breakdowns.end()) {
        // Still being worked out: a spinner alone.
        InsightPanel* panel = panelOf(slot, title);
        // Marking the accessory key keeps a running spinner from being replaced on each refresh.
        // Clearing both pointers makes updateBars put in new content when the rows arrive, and its
        // own key then differs from "spinner".
        if (slot.accessoryKey != "spinner") {
            slot.accessoryKey = "spinner";
            slot.bars = nullptr;
            slot.text = nullptr;
            panel->setAccessory(nullptr);
            auto* holder = new QWidget(panel);
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new ProgressSpinner(ProgressSpinner::kSmall, holder));
            row->addStretch(1);
            panel->setContent(holder);
        }
        return;
    }
    const InsightsActions actions = InsightsContents::insightsActions(view_);
    // The prefix keeps a column's key apart from the fixed ones such as "kinds" or "folders".
    updateBars(slot, title, "column:" + std::string(rawValue(column)),
               actions.columnRows(column, found->second), std::nullopt,
               "No " + title + " values in what\u2019s shown.");
}

// Rebuilds the tiles when the stats or the suggestion cards have changed; the cards matter because
// the one for duplicates feeds the tiles.
void InsightSectionsLayout::updateTiles(Slot& slot) {
    const std::string key = sectionsSerialText({statsSerial_, cardsSerial_});
    if (!slot.widget) {
        slot.widget = new QWidget(view_.sectionsArea());
        slot.widget->setObjectName("section.tiles");
        slot.tiles = new AdaptiveGridLayout(kTileColumn, kTileGap, slot.widget);
        ++made_;
    }
    // A new slot's key is empty and a key made of serials never is, so the first call always fills
    // the section.
    if (slot.contentKey == key) return;
    slot.contentKey = key;
    const Insight* duplicates = nullptr;
    for (const Insight& card : model_->cards())
        if (card.id == Insight::ID::duplicates) {
            duplicates = &card;
            break;
        }
    std::vector<StatTile::Content> tiles =
        InsightsContents::statTiles(view_, *model_->stats(), duplicates);
    // With an unchanged number of tiles the present ones take the new contents in order; otherwise
    // they are discarded and made again.
    if (tiles.size() == slot.tileWidgets.size()) {
        for (size_t i = 0; i < tiles.size(); ++i)
            slot.tileWidgets[i]->setContent(std::move(tiles[i]));
        return;
    }
    while (QLayoutItem* item = slot.tiles->takeAt(0)) delete item;
    for (StatTile* tile : slot.tileWidgets) tile->deleteLater();
    slot.tileWidgets.clear();
    for (StatTile::Content& content : tiles) {
        auto* tile = new StatTile(std::move(content), slot.widget);
        slot.tiles->addWidget(tile);
        slot.tileWidgets.push_back(tile);
    }
}

// The panel gets the app and the list when it is made, so a refresh has just the measure to pass
// on and needs no content key.
void InsightSectionsLayout::updateHistory(Slot& slot) {
    if (!slot.widget) {
        slot.history =
            new ScanHistoryPanel(view_.app(), view_.list(), view_.measure(), view_.sectionsArea());
        slot.history->setObjectName("section.history");
        slot.widget = slot.history;
        ++made_;
    }
    slot.history->setMeasure(view_.measure());
}

// Shows the folder map, or a sentence when there is too little to map, with a button to the
// enclosing folder while the list is scoped. Map and sentence replace each other, so setting one
// pointer clears the other.
void InsightSectionsLayout::updateTreemap(Slot& slot) {
    InsightPanel* panel = panelOf(slot, sectionTitle(slot.section));
    ListViewModel& list = view_.list();
    // True only when the button is missing but needed, or present but no longer needed. In the
    // second case the null pointer passed to setAccessory takes it away.
    if (list.scope().has_value() != bool(slot.enclosing)) {
        slot.enclosing = nullptr;
        if (list.scope()) {
            slot.enclosing = new QToolButton(panel);
            slot.enclosing->setObjectName("enclosingFolder");
            slot.enclosing->setText("Enclosing Folder");
            slot.enclosing->setIcon(symbolIcon("arrow.up"));
            slot.enclosing->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            slot.enclosing->setAutoRaise(true);
            slot.enclosing->setToolTip("Back up one folder (Ctrl+Up)");
            slot.enclosing->setAccessibleName("Enclosing Folder");
            QPointer<ListViewModel> weak(&list);
            connect(slot.enclosing, &QToolButton::clicked, slot.enclosing, [weak] {
                if (weak) goToEnclosingFolder(*weak);
            });
        }
        panel->setAccessory(slot.enclosing);
    }
    const std::vector<TreemapBlock>& blocks = treemapBlocks();
    // One block alone would fill the map and compare with nothing, so none or one gives the
    // sentence and two or more give the map.
    if (blocks.size() < 2) {
        if (!slot.text) {
            slot.map = nullptr;
            slot.text = sectionsSecondaryText(panel);
            slot.text->setObjectName("folderMapSentence");
            slot.text->setFont(insightFont(slot.text->font(), InsightFont::callout));
            panel->setContent(slot.text);
        }
        const FolderStats::Totals& totals = model_->stats()->totals;
        slot.text->setText(QString::fromStdString(
            folderMapSentence(list.scopeFolder(), totals.files, totals.bytes, totals.links)));
        return;
    }
    if (!slot.map) {
        slot.text = nullptr;
        QPointer<InsightSectionsLayout> self(this);
        slot.map = new FolderTreemap(
            blocks, view_.measure(),
            [self](const std::string& path) {
                if (self) self->openFolder(path);
            },
            panel);
        panel->setContent(slot.map);
    } else {
        slot.map->setBlocks(blocks, view_.measure());
    }
}

// The outer widget stays for the life of the slot, and the cards inside are made anew when the
// cards or the measure change.
void InsightSectionsLayout::updateSuggestions(Slot& slot) {
    if (!slot.widget) {
        slot.widget = new QWidget(view_.sectionsArea());
        slot.widget->setObjectName("section.suggestions");
        auto* column = new QVBoxLayout(slot.widget);
        column->setContentsMargins(0, 0, 0, 0);
        ++made_;
    }
    const std::string key = sectionsSerialText({cardsSerial_, uint64_t(view_.measure())});
    if (slot.contentKey == key) return;
    slot.contentKey = key;
    QLayout* column = slot.widget->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* old = item->widget()) old->deleteLater();
        delete item;
    }
    // With no cards the section's widget stays in place and is simply empty.
    if (!model_->cards().empty())
        column->addWidget(InsightsContents::suggestions(view_, model_->cards(), slot.widget));
}

// The date picker is made once and kept as the accessory, while the chart is replaced when the
// stats, the measure or the chosen date change.
void InsightSectionsLayout::updateYears(Slot& slot) {
    InsightPanel* panel = panelOf(slot, sectionTitle(slot.section));
    if (!slot.picker) {
        slot.picker = new IconSegmentedPicker(panel);
        slot.picker->setObjectName("yearDatePicker");
        slot.picker->setAccessibleName("Date");
        std::vector<IconSegmentedPicker::Segment> segments;
        for (const InsightsContentTexts::YearDateOption& option :
             InsightsContentTexts::yearDateOptions())
            segments.push_back({int(option.value), "", option.title, ""});
        slot.picker->setSegments(std::move(segments));
        slot.picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The chosen value is stored in the view's preferences and not applied to the chart here;
        // the chart follows when the section is next updated. The guarded pointer covers a view
        // that is already gone.
        QPointer<InsightsView> view(&view_);
        connect(slot.picker, &IconSegmentedPicker::valueChosen, slot.picker, [view](int value) {
            if (view) view->preferences().setYearDate(InsightsYearDate(value));
        });
        panel->setAccessory(slot.picker);
    }
    // Done before the key is compared, so the picker shows the present choice even when the chart
    // needs no change.
    slot.picker->setValue(int(view_.yearDate()));
    const std::string key =
        sectionsSerialText({statsSerial_, uint64_t(view_.measure()), uint64_t(view_.yearDate())});
    if (slot.contentKey == key) return;
    slot.contentKey = key;
    const FolderStats& stats = *model_->stats();
    panel->setContent(InsightsContents::yearChart(
        view_,
        view_.yearDate() == InsightsYearDate::created ? stats.byYearCreated : stats.byYearModified,
        panel));
}

// Makes the content anew for new stats or another measure. Like the years, it compares the key
// after the panel is fetched, so a changed title is taken over in either case.
void InsightSectionsLayout::updateLastUsed(Slot& slot) {
    InsightPanel* panel = panelOf(slot, sectionTitle(slot.section));
    const std::string key = sectionsSerialText({statsSerial_, uint64_t(view_.measure())});
    if (slot.contentKey == key) return;
    slot.contentKey = key;
    const FolderStats& stats = *model_->stats();
    panel->setContent(
        InsightsContents::lastUsedContent(view_, lastUsedRows(stats.ageBuckets), stats, panel));
}

}  // namespace kel
