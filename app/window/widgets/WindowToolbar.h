// The window's toolbar, left to right: the Scan button; the list's title
// over its subtitle (or the scan-history title that replaces them); the
// layout picker; "Find Duplicates" and the export menu; the search field;
// the inspector toggle. The list's items show only while the detail column
// shows the list. While it shows the list's duplicates, the title reads
// "Duplicates" over the list's name and "Done" (Esc) leads back to the list.
// While it shows the changes of two scans, the title and subtitle are the
// comparison's, the "List"/"Tree" picker takes the layout picker's place,
// and the changes' export menu and "Done" (Esc) take the list's items'.
//
// Threading: main thread. The model and the prompts must outlive it.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include "app/window/Prompts.h"
#include "app/window/widgets/IconSegmentedPicker.h"
#include "app/window/widgets/ScanButton.h"
#include "app/window/widgets/WindowViews.h"

class QHBoxLayout;

namespace kel {

class WindowToolbar : public QWidget {
    Q_OBJECT

  public:
    WindowToolbar(AppModel& app, Prompts& prompts, const WindowViews& views,
                  QWidget* parent = nullptr);

    ScanButton* scanButton() const { return scan_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    IconSegmentedPicker* layoutPicker() const { return picker_; }
    QToolButton* findDuplicatesButton() const { return duplicates_; }
    QToolButton* duplicatesDoneButton() const { return done_; }
    // The changes screen's items, shown while it shows; the export menu is
    // null at other times.
    IconSegmentedPicker* changesLayoutPicker() const { return changesPicker_; }
    QWidget* changesExportMenu() const { return changesExport_; }
    QToolButton* changesDoneButton() const { return changesDone_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* inspectorToggle() const { return inspector_; }

    // The title the window shows ("" with no list open).
    QString title() const;

  signals:
    void inspectorToggled(bool shown);
    void titleChanged();

  public slots:
    // Follows the open list: its title, picker, items and search.
    void refresh();
    void setInspectorShown(bool shown);

  protected:
    // Escape in a search field that holds text clears it (and wins over
    // the Done button's Escape); in an empty field Escape goes on as before.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watchList();
    void refreshSearch();
    void refreshTitle();

    AppModel& app_;
    const WindowViews& views_;
    QHBoxLayout* row_;
    ScanButton* scan_;
    QWidget* titleBox_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* snapshotTitle_ = nullptr;
    IconSegmentedPicker* picker_;
    QToolButton* duplicates_;
    QToolButton* done_;
    QWidget* exportMenu_ = nullptr;
    IconSegmentedPicker* changesPicker_;
    QWidget* changesExport_ = nullptr;
    QToolButton* changesDone_;
    QLineEdit* search_;
    QToolButton* inspector_;
    QString windowTitle_;
    QPointer<ListViewModel> watched_;
    QPointer<ComparisonModel> watchedComparison_;
    std::vector<QMetaObject::Connection> listConnections_;
};

}  // namespace kel
