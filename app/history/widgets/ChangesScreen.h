// The changes screen: "Comparing…" while the comparison runs, "These scans
// can't be compared" with the reason when it failed, and otherwise the
// notices, one card per kind of change (a click shows that kind alone or
// adds it to the shown kinds), the changes as a table or as a tree of
// folders (as the comparison's layout says), and the status line with the
// counts. "No changes" replaces the table when the scans list the same
// files, and a no-results line when the filter leaves nothing once it has
// finished. The layout picker, the export menu and "Done" are the window
// toolbar's while the screen shows.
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
#include "model/SizeUnit.h"

class QLabel;
class QStackedWidget;
class QTableView;
class QVBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace kel {

class ChangesTableModel;
class ChangesTreeView;

class ChangesScreen : public QWidget {
    Q_OBJECT

  public:
    // `unit` is the sizes' unit until "SizeFormat" changes (the application
    // model's displaySettingsChanged). The desktop must outlive the screen.
    ChangesScreen(AppModel& app, ComparisonModel& comparison, SizeUnit unit, Desktop& desktop,
                  QWidget* parent = nullptr);

    QTableView* table() const { return table_; }
    ChangesTableModel* tableModel() const { return tableModel_; }
    // Made the first time the tree layout shows.
    ChangesTreeView* treeView() const { return tree_; }

  private:
    void updateState();
    void updateResults();
    void showTableMenu(const QPoint& at);

    AppModel& app_;
    QPointer<ComparisonModel> comparison_;
    SizeUnit unit_;
    Desktop& desktop_;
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
