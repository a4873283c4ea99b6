// The Insights tab of the settings window: which sections the Insights
// screen shows and in which order, the breakdowns by column the user adds
// and removes, and the way back to the default arrangement. Every edit
// goes straight to the application's InsightSectionStore (which saves it),
// and the pane follows the store's changes at once, whoever makes them.
//
// Layout (device-independent pixels), 20 in from every edge, 10 apart:
// - the text on what the pane does, secondary, wrapping;
// - the section list, at least 280 high, alternating rows: per section a
//   check box titled with the kind's title (a breakdown's column registry
//   title, not the table's) and, for a breakdown, "Breakdown" and a remove
//   button ("Remove this breakdown", named "Remove " + title). Rows are
//   dragged into a new order; Ctrl+Up and Ctrl+Down move the selected row;
//   Space checks or unchecks it; the list has the keyboard when the pane
//   shows;
// - "Add Breakdown", a menu made each time it opens (breakdownMenu): per
//   column group a disabled title, then its columns titled as the table
//   titles them; typing a title's first letters picks it; then a flexible
//   space and "Restore Defaults";
// - the footnote on cameras, lenses and video codecs, caption, secondary.
//
// Threading: main thread. The application model outlives the pane.
#pragma once

#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>

#include "app/insights/InsightSectionsModel.h"

namespace kel {

class AppModel;

class InsightsSettingsView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kInset = 20;
    static constexpr int kSpacing = 10;
    static constexpr int kHeight = 460;
    static constexpr int kListMinimumHeight = 280;

    explicit InsightsSettingsView(AppModel& app, QWidget* parent = nullptr);

    InsightSectionsModel* model() const { return model_; }
    QTreeView* sectionList() const { return list_; }
    QPushButton* addBreakdownButton() const { return add_; }
    QMenu* addBreakdownMenu() const { return menu_; }
    QPushButton* restoreDefaultsButton() const { return restore_; }
    // The remove button of a breakdown's row; null for a built-in section.
    QWidget* removeButton(int row) const;
    // The selected section's id; empty when none.
    std::string selectedID() const;
    void selectID(const std::string& id);

    // Fills the "Add Breakdown" menu from the store and the column layout
    // as they are now (done whenever it opens).
    void rebuildMenu();
    // Moves the selected row one up (-1) or down (+1).
    void moveSelected(int step);

    QSize sizeHint() const override;

  protected:
    // The section list takes the keyboard whenever the pane comes on screen.
    void showEvent(QShowEvent* event) override;

  private:
    void placeRemoveButtons();

    AppModel& app_;
    InsightSectionsModel* model_;
    QTreeView* list_;
    QPushButton* add_;
    QMenu* menu_;
    QPushButton* restore_;
};

}  // namespace kel
