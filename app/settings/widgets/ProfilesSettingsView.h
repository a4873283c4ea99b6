// The Profiles tab: the scan presets in the store's order with a checkmark
// on the one the next scan uses, a bar to duplicate, delete (confirmed)
// and restore the built-in presets, and the editor of the selected preset,
// made anew whenever another preset is selected or the store's revision
// changes (the built-ins were restored). Selecting a row only chooses what
// is edited.
//
// Threading: main thread. The model outlives the view.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "model/Uuid.h"

class QListWidget;
class QStackedLayout;
class QToolButton;

namespace kel {

class AppModel;
class ProfileEditor;
class Prompts;

class ProfilesSettingsView : public QWidget {
    Q_OBJECT

  public:
    ProfilesSettingsView(AppModel& app, Prompts* prompts = nullptr, QWidget* parent = nullptr);
    ~ProfilesSettingsView() override;

    const std::optional<Uuid>& editingID() const { return editingID_; }
    void setEditingID(std::optional<Uuid> id);
    // The editor shown, or null (the empty state).
    ProfileEditor* editor() const { return editor_; }
    QListWidget& list() { return *list_; }
    QToolButton& duplicateButton() { return *duplicate_; }
    QToolButton& deleteButton() { return *delete_; }
    QToolButton& moreButton() { return *more_; }

    void duplicateSelected();
    void askToDelete();
    void restoreBuiltIns();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fillList();
    void showEditor();
    void showButtons();

    AppModel& app_;
    std::unique_ptr<Prompts> ownPrompts_;
    Prompts* prompts_;
    std::optional<Uuid> editingID_;
    // The identity of the editor shown: the preset and the revision.
    std::optional<std::pair<Uuid, int64_t>> editorIdentity_;
    QListWidget* list_;
    QToolButton* duplicate_;
    QToolButton* delete_;
    QToolButton* more_;
    QStackedLayout* pane_;
    QWidget* empty_;
    ProfileEditor* editor_ = nullptr;
    bool filling_ = false;
};

}  // namespace kel
