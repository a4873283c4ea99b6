// The right pane of the Profiles tab: one preset's name, icon, next-scan
// row, kind, seven scan options and column set, each change written to
// the profile store at once through the editor model (no Save step).
//
// Threading: main thread. The stores outlive the editor.
#pragma once

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kel {

class ColumnLayoutStore;
class ProfileEditorModel;
class ProfileStore;
struct ScanPreset;

class ProfileEditor : public QWidget {
    Q_OBJECT

  public:
    ProfileEditor(ProfileStore& profiles, ColumnLayoutStore& columns, const ScanPreset& preset,
                  QWidget* parent = nullptr);

    ProfileEditorModel& model() { return *model_; }
    QLineEdit& name() { return *name_; }
    QComboBox& icon() { return *icon_; }
    QComboBox& kind() { return *kind_; }
    QComboBox& columnSet() { return *columnSet_; }
    QCheckBox& option(size_t i) { return *options_[i]; }
    QLabel& nextScanText() { return *nextScanText_; }
    QPushButton& useForNextScan() { return *useForNextScan_; }
    // Its controls in the order Tab walks them.
    std::vector<QWidget*> focusChain() const;

  private:
    void showNextScan();
    void fillColumnSets();

    ProfileEditorModel* model_;
    QLineEdit* name_;
    QComboBox* icon_;
    QLabel* nextScanText_;
    QPushButton* useForNextScan_;
    QComboBox* kind_;
    std::vector<QCheckBox*> options_;
    QComboBox* columnSet_;
};

}  // namespace kel
