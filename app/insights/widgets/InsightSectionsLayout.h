// The sections area of the Insights screen: the user's shown, available
// sections as full-width blocks and grids (InsightsLayout.h), each section
// drawn from the model's statistics, cards and column breakdowns:
// - wide: the summary tiles (an adaptive grid, columns of at least 170, 12
//   apart), the scan history panel, the "Folder map" panel (its accessory
//   "Enclosing Folder" while the list is scoped; a FolderTreemap, or a
//   sentence when there are fewer than two blocks) and the suggestions;
// - grids: an adaptive grid (columns of at least 340, 14 apart, cells at
//   their tops) of panels: the breakdown bars of kinds, extensions,
//   largest folders, cameras, lenses, video codecs and columns with their
//   measure menus and empty texts, a spinner for a column not worked out
//   yet, files by year with its "Date" picker, and last used.
//
// Widgets are kept: blocks by their id and panels by their section's id,
// moved rather than made again when the arrangement changes, and updated
// in place (bars take new rows, the map new blocks) when the figures, the
// measures or the titles change, so the scroll position and the hovered
// bar or block survive an update. A content that can't change in place is
// made again only when what it shows changed. Changes are gathered and
// applied once per turn of the event loop.
//
// Grid panels are made lazily: a panel outside the scroll area's view (and
// the half view above and below it) is a titled panel holding an empty
// space of about its height; its rows are worked out, its content made or
// updated only once it comes into view or the keyboard reaches it. A
// panel out of view keeps what it showed until then. When panels above the
// first one in view change their heights, the view scrolls by the
// difference, so what is shown stays put.
//
// The folder map's blocks are made once per statistics and measure, not
// at every redraw.
//
// Whenever the blocks shown change it logs them: "The Insights screen shows
// tiles, treemap, grid.kinds".
//
// Threading: main thread; made by the InsightsView whose sections area it
// fills, and lives as long as that view.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/insights/InsightsLayout.h"
#include "app/insights/TreemapBlocks.h"

class QToolButton;

namespace kel {

class BreakdownBars;
class FolderTreemap;
class InsightPanel;
class InsightsModel;
class InsightsView;

class InsightSectionsLayout : public QObject {
    Q_OBJECT

  public:
    static constexpr int kGridColumn = 340;
    static constexpr int kGridGap = 14;
    static constexpr int kTileColumn = 170;
    static constexpr int kTileGap = 12;
    static constexpr int64_t kMediaLimit = 12;

    explicit InsightSectionsLayout(InsightsView& view);
    ~InsightSectionsLayout() override;

    // Applies every change gathered so far now (tests; the event loop does
    // it otherwise).
    void refreshNow();

    const std::vector<InsightsBlock>& blocks() const { return blocks_; }
    InsightsAvailability availability() const;
    // The widget of a block, by its id, and of a shown section, by the
    // section's id; null when not laid out.
    QWidget* blockWidget(const std::string& id) const;
    QWidget* sectionWidget(const std::string& id) const;
    // The folder map, when the map section shows one.
    FolderTreemap* folderMap() const;
    QToolButton* enclosingFolderButton() const;
    // The folder map's blocks for the present statistics and measure.
    const std::vector<TreemapBlock>& treemapBlocks();
    // How many times a section's widget was made (tests of in-place
    // updates).
    int madeCount() const { return made_; }
    // Whether the section's content is up to date with the figures (false
    // for a grid panel out of view since they changed).
    bool isCurrent(const std::string& id) const;

    // Scopes the list to the folder at `path`, looked up on the pool.
    void openFolder(const std::string& path);

  private:
    struct Slot;

    void schedule();
    void logBlocks();
    void scheduleInView();
    // Brings the grid panels in view up to date.
    void updateInView();
    bool inView(const QWidget* widget, int margin) const;
    std::string sectionTitle(const InsightSection& section) const;
    void makePlaceholder(Slot& slot);
    // Makes the panel whose placeholder `space` took the focus, and gives
    // the focus on to its content.
    void makeFocused(QPointer<QWidget> space, Qt::FocusReason reason);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchModel(InsightsModel* model);
    void placeBlocks();
    QWidget* gridWidget(const InsightsBlock& block);
    Slot& slotFor(const InsightSection& section);
    void updateSection(Slot& slot);
    void updateTiles(Slot& slot);
    void updateHistory(Slot& slot);
    void updateTreemap(Slot& slot);
    void updateSuggestions(Slot& slot);
    void updateYears(Slot& slot);
    void updateLastUsed(Slot& slot);
    void updateColumn(Slot& slot);
    void updateBars(Slot& slot, const std::string& title, const std::string& key,
                    std::vector<BreakdownRow> rows, std::optional<int64_t> limit,
                    const std::string& emptyText);
    InsightPanel* panelOf(Slot& slot, const std::string& title);

    InsightsView& view_;
    // The scroll area's viewport, told apart in events that may come while
    // the view is being destroyed.
    QWidget* viewport_ = nullptr;
    QPointer<InsightsModel> model_;
    bool scheduled_ = false;
    bool inViewScheduled_ = false;
    uint64_t statsSerial_ = 1;
    uint64_t cardsSerial_ = 1;
    uint64_t breakdownsSerial_ = 1;
    int made_ = 0;

    std::vector<InsightsBlock> blocks_;
    std::string loggedBlocks_;
    std::map<std::string, QPointer<QWidget>> grids_;
    std::map<std::string, std::unique_ptr<Slot>> slots_;

    // The treemap memo: blocks of one statistics serial and measure.
    std::vector<TreemapBlock> treemapBlocks_;
    std::optional<std::pair<uint64_t, InsightsMeasure>> treemapKey_;
};

}  // namespace kel
