// The export sheet: a window-modal dialog over the main window in which the
// user picks the format and options of an export of the open list, watches
// a live preview, and starts the export.
//
// Top to bottom: the header "Export “name”", the eight format cards, the
// options column (rows, columns, sizes, title; the workbook's switches or
// the contact sheet's thumbnails per row) beside the preview, and a bottom
// bar with the warning "No rows are checked.", "Cancel" (Escape) and
// "Export…" (Return, disabled while the warning shows or a job runs).
//
// Every control writes the controller's settings at once, which saves them,
// so the sheet keeps nothing of its own and a cancelled sheet keeps its
// changes; controls of another kind stay hidden with their values. The
// preview follows the settings, the list's version and the column layout
// (ExportPreviewScheduler); all rows are counted once, on the pool.
//
// The sheet is 860 × 600 and shrinks to fit a smaller window, the preview
// giving way first.
//
// Threading: main thread.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <optional>

#include "app/export/ExportPreviewScheduler.h"
#include "app/model/AppModel.h"

namespace kel {

class FormatCards;
class ExportPreviewView;

class ExportSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 860;
    static constexpr int kHeight = 600;
    static constexpr int kOptionsWidth = 330;
    static constexpr int kNoteWidth = 230;

    ExportSheet(AppModel& app, ListViewModel& list, QWidget* parent = nullptr);
    ~ExportSheet() override;

    // "Export “name”".
    static QString headerText(const ListViewModel& list, const AppModel* app = nullptr);
    // The warning of the bottom bar, empty when there is none.
    static QString blockingWarning(const ExportSettings& settings, const ListViewModel& list);

    // For tests.
    FormatCards* formatCards() const { return cards_; }
    ExportPreviewView* previewView() const { return preview_; }
    ExportPreviewScheduler& scheduler() { return *scheduler_; }
    QComboBox* rowsPicker() const { return rows_; }
    QComboBox* columnsPicker() const { return columns_; }
    QComboBox* sizesPicker() const { return sizes_; }
    QLineEdit* titleField() const { return title_; }
    QComboBox* perRowPicker() const { return perRow_; }
    QCheckBox* thumbnailsSwitch() const { return thumbnails_; }
    QLabel* workbookNote() const { return workbookNote_; }
    QWidget* workbookSection() const { return workbook_; }
    QWidget* contactSection() const { return contact_; }
    QLabel* warningLabel() const { return warning_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* cancelButton() const { return cancel_; }
    std::optional<int64_t> allCount() const { return allCount_; }
    bool isRowShown(QWidget* field) const;

  signals:
    void allCountChanged();

  private:
    QWidget* makeCommonSection();
    QWidget* makeWorkbookSection();
    QWidget* makeContactSection();
    void fillColumnSets();
    // Shows the controller's settings in every control.
    void showSettings();
    void updateRowTexts();
    void updateBottomBar();
    void updatePreviewKey();
    void change(const std::function<void(ExportSettings&)>& edit);
    void countAllRows();
    ExportPreviewScheduler::Job makePreviewJob();

    AppModel& app_;
    QPointer<ListViewModel> list_;
    std::optional<int64_t> allCount_;
    bool showing_ = false;

    ExportPreviewScheduler* scheduler_ = nullptr;
    FormatCards* cards_ = nullptr;
    ExportPreviewView* preview_ = nullptr;
    QFormLayout* common_ = nullptr;
    QComboBox* rows_ = nullptr;
    QComboBox* columns_ = nullptr;
    QComboBox* sizes_ = nullptr;
    QLineEdit* title_ = nullptr;
    QWidget* workbook_ = nullptr;
    QCheckBox* thumbnails_ = nullptr;
    QCheckBox* summary_ = nullptr;
    QCheckBox* perKind_ = nullptr;
    QCheckBox* freeze_ = nullptr;
    QCheckBox* filter_ = nullptr;
    QComboBox* links_ = nullptr;
    QLabel* workbookNote_ = nullptr;
    QWidget* contact_ = nullptr;
    QComboBox* perRow_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* export_ = nullptr;
};

}  // namespace kel
