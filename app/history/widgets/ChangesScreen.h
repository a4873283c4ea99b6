// The changes screen: "Comparing…" while the comparison runs, "These scans
// can't be compared" with the reason when it failed, and otherwise the
// notices, one card per kind of change (a click shows that kind alone or
// adds it to the shown kinds), the changes as a table or as a tree of
// folders ("List" or "Tree" in the layout picker), and the status line with
// the counts. "No changes" replaces the table when the scans list the same
// files, and a no-results line when the filter leaves nothing once it has
// finished. "Done" (or Esc) closes the comparison.
//
// The screen holds no state of its own: it reads the comparison model and
// is rebuilt in place when the model notifies.
//
// Threading: main thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/model/AppModel.h"
#include "app/window/Desktop.h"
#include "app/window/Prompts.h"
#include "model/SizeUnit.h"

class QLabel;
class QStackedWidget;
class QTableView;
class QVBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace kel {

class ChangesExportMenu;
class ChangesTableModel;
class ChangesTreeView;
class IconSegmentedPicker;

class ChangesScreen : public QWidget {
    Q_OBJECT

  public:
    // The prompts and the desktop must outlive the screen.
    ChangesScreen(AppModel& app, ComparisonModel& comparison, SizeUnit unit, Prompts& prompts,
                  Desktop& desktop, QWidget* parent = nullptr);

    QTableView* table() const { return table_; }
    ChangesTableModel* tableModel() const { return tableModel_; }
    // Made the first time the tree layout shows.
    ChangesTreeView* treeView() const { return tree_; }
    IconSegmentedPicker* layoutPicker() const { return picker_; }
    ChangesExportMenu* exportMenu() const { return exportMenu_; }

  private:
    void updateState();
    void updateResults();
    void close();
    void showTableMenu(const QPoint& at);

    AppModel& app_;
    QPointer<ComparisonModel> comparison_;
    SizeUnit unit_;
    Prompts& prompts_;
    Desktop& desktop_;
    IconSegmentedPicker* picker_;
    ChangesExportMenu* exportMenu_;
    QStackedWidget* states_;
    QLabel* errorText_;
    QWidget* notices_;
    QVBoxLayout* noticeRows_;
    QHBoxLayout* cardRow_;
    std::vector<QPushButton*> cards_;
    QStackedWidget* area_;
    QLabel* noResults_;
    QTableView* table_;
    ChangesTableModel* tableModel_;
    ChangesTreeView* tree_ = nullptr;
    QLabel* counts_;
};

}  // namespace kel
