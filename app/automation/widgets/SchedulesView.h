// The Schedules window's content, over a SchedulesModel: the list of
// schedules (230 px, one row each: symbol, folder name, timing or "Off
// (…)"), the add menu and the delete button under it, the first-scan line,
// the detail pane (the selected schedule's editor, else the empty state
// with "New Schedule"), and the login bar ("Open Kelvane at login").
// Confirmations and panels go through Prompts (its own dialogs unless one
// is given); "Show" reveals through the Desktop.
//
// The editor is made anew when the selected id changes, never while the
// same schedule stays selected, so an edit in progress is never reloaded.
//
// Threading: main thread. The runner, the application model and the
// desktop outlive the view.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "app/automation/LoginItemSwitch.h"
#include "app/automation/SchedulesModel.h"

class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace kel {

class AppModel;
class Desktop;
class Prompts;
class ScheduleEditor;
class ScheduleListModel;

class SchedulesView : public QWidget {
    Q_OBJECT

  public:
    struct Services {
        Desktop* desktop = nullptr;
        // Its own dialogs when null.
        Prompts* prompts = nullptr;
        LoginItemControl login;
        // The library's folders; the application model's when empty.
        LibraryFolders folders;
    };

    SchedulesView(ScheduleRunner& runner, AppModel& app, std::optional<Uuid> selection,
                  Services services, QWidget* parent = nullptr);
    ~SchedulesView() override;

    SchedulesModel& model() { return *model_; }
    // The editor shown, or null for the empty state.
    ScheduleEditor* editor() const { return editor_; }
    QListView* list() const { return list_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildList(QWidget* column);
    void buildLoginBar(QWidget* bar);
    void fillNewScheduleMenu(QMenu* menu);
    void refreshRows();
    void refreshSelection();
    void refreshDetail();
    void refreshFirstScan();
    void refreshLogin();
    void askDelete();

    AppModel& app_;
    Services services_;
    std::unique_ptr<Prompts> ownPrompts_;
    Prompts* prompts_;
    std::unique_ptr<SchedulesModel> model_;
    ScheduleListModel* rows_ = nullptr;
    QListView* list_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* delete_ = nullptr;
    QWidget* firstScan_ = nullptr;
    QProgressBar* firstScanProgress_ = nullptr;
    QLabel* firstScanText_ = nullptr;
    QVBoxLayout* detail_ = nullptr;
    QWidget* detailWidget_ = nullptr;
    ScheduleEditor* editor_ = nullptr;
    std::optional<Uuid> editorFor_;
    bool detailBuilt_ = false;
    // The next editor takes the keyboard (a schedule added from the menus).
    bool focusNewEditor_ = false;
    QCheckBox* login_ = nullptr;
    QLabel* loginMessage_ = nullptr;
};

}  // namespace kel
