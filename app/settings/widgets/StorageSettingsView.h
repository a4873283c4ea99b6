// The Storage tab: what the library file takes, an outline of the tracked
// folders with their scans and of the plain lists with estimated sizes,
// "Delete…" with its confirmation, and "Compact Now". The state and every
// decision are the storage model's; the view shows them.
//
// Threading: main thread. The model outlives the view.
#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace kel {

class AppModel;
class Prompts;
class StorageItemModel;
class StorageModel;

class StorageSettingsView : public QWidget {
    Q_OBJECT

  public:
    // `prompts` asks for the delete confirmation; the view's own dialogs
    // when null.
    StorageSettingsView(AppModel& app, Prompts* prompts = nullptr, QWidget* parent = nullptr);
    ~StorageSettingsView() override;

    StorageModel& model() { return *model_; }
    StorageItemModel& items() { return *items_; }
    QTreeView& tree() { return *tree_; }
    QPushButton& compactButton() { return *compact_; }
    QPushButton& deleteButton() { return *delete_; }
    QLabel& title() { return *title_; }
    QLabel& note() { return *note_; }
    QLabel& status() { return *status_; }

    // Asks to delete the selected rows (the "Delete…" button).
    void askToDelete();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showState();
    void showInfo();
    void takeSelection();

    StorageModel* model_;
    std::unique_ptr<Prompts> ownPrompts_;
    Prompts* prompts_;
    StorageItemModel* items_;
    QLabel* title_;
    QLabel* note_;
    QPushButton* compact_;
    QTreeView* tree_;
    QPushButton* delete_;
    QProgressBar* progress_;
    QLabel* status_;
    bool confirming_ = false;
};

}  // namespace kel
