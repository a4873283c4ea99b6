// The Schedules window's detail pane: the editor of one schedule, over a
// ScheduleEditorModel (its working copy and every rule). Top to bottom: the
// header (symbol, folder name, "Off" or the timing, the on switch, "Run
// Now"), the off notice with "Turn On", and the cards Folder, When, Report,
// Notify and Last runs. Every control writes into the model at once; the
// model writes the schedule back to the store.
//
// Panels go through Prompts; "Show" on a run reveals its report through the
// Desktop; "Other Folder…" runs the runner's folder panel and first scan.
//
// Threading: main thread. The runner, the model, the prompts and the
// desktop outlive the editor.
#pragma once

#include <QScrollArea>

#include <memory>

#include "app/automation/ScheduleEditorModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;

namespace kel {

class AppModel;
class Desktop;
class Prompts;

class ScheduleEditor : public QScrollArea {
    Q_OBJECT

  public:
    struct Services {
        Prompts* prompts = nullptr;
        Desktop* desktop = nullptr;
        // The application model "Other Folder…" scans into; none: the
        // button does nothing.
        AppModel* app = nullptr;
    };

    ScheduleEditor(std::unique_ptr<ScheduleEditorModel> model, Services services,
                   QWidget* parent = nullptr);
    ~ScheduleEditor() override;

    ScheduleEditorModel& model() { return *model_; }
    // The keyboard goes to the "Export" picker: what a new schedule needs
    // next.
    void focusReport();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void build();
    void refresh();
    void refreshRuns();
    void chooseDestination();
    void chooseOtherFolder();

    std::unique_ptr<ScheduleEditorModel> model_;
    Services services_;

    QLabel* headerIcon_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* caption_ = nullptr;
    QCheckBox* onSwitch_ = nullptr;
    QPushButton* runNow_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* turnOn_ = nullptr;
    QComboBox* folder_ = nullptr;
    QPushButton* otherFolder_ = nullptr;
    QProgressBar* scanning_ = nullptr;
    QLabel* scanningText_ = nullptr;
    QComboBox* repeat_ = nullptr;
    QComboBox* day_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QLabel* next_ = nullptr;
    QComboBox* format_ = nullptr;
    QLabel* in_ = nullptr;
    QLabel* destination_ = nullptr;
    QPushButton* choose_ = nullptr;
    QWidget* keepRow_ = nullptr;
    QComboBox* keep_ = nullptr;
    QLabel* note_ = nullptr;
    QCheckBox* notifies_ = nullptr;
    QVBoxLayout* runs_ = nullptr;
    std::vector<ScheduleEditorModel::RunRow> shownRuns_;
    bool runsShown_ = false;
};

}  // namespace kel
