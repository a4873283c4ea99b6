// The detail column while no list is open: in a vertical scroll area, a
// column at most 760 px wide, centred, of the drop zone (drop folders or
// choose them, with or without a profile), the starter templates and the
// folders scanned recently, one click from a new scan. Every control that
// starts a scan is disabled while one runs; the drop zone still takes
// drops then (they start nothing). A drag of the open list's own rows
// neither highlights anything nor scans.
//
// The recent folders are worked out on the model's pool (their existence
// is asked of the disk) each time the screen is shown and when the lists
// change; the block appears when they arrive, and only when there are any.
//
// Threading: main thread. The model and the prompts must outlive it.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <functional>
#include <vector>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"
#include "app/window/StarterTemplate.h"

class QGridLayout;
class QVBoxLayout;

namespace kel {

class ElidedLabel;

// The dashed drop target at the top of the welcome screen.
class WelcomeDropZone : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kTitle = "List any folder";
    static constexpr const char* kSentence =
        "Drop a folder here, or choose one to see every file with its details.";
    static constexpr const char* kChooseFolder = "Choose Folder\u2026";
    static constexpr const char* kProfileMenu = "Scan with a profile";
    static constexpr const char* kProfileMenuHelp =
        "Scan with Photos, Videos, Full audit or your own profile, for this scan only";
    static constexpr const char* kAccessibleName = "Drop a folder to scan";

    WelcomeDropZone(AppModel& app, Prompts& prompts, std::function<void()> openSettings,
                    QWidget* parent = nullptr);

    bool isTargeted() const { return targeted_; }
    QPushButton* chooseButton() const { return choose_; }
    QToolButton* profileButton() const { return profiles_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void setTargeted(bool targeted);
    void updateSymbol();
    void followScan();

    AppModel& app_;
    bool targeted_ = false;
    QLabel* symbol_;
    QPushButton* choose_;
    QToolButton* profiles_;
};

// One starter template's card: a click asks for folders, a drop of files
// scans them with the template at once.
class TemplateCard : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kMinHeight = 124;

    TemplateCard(const StarterTemplate& starter, AppModel& app, Prompts& prompts,
                 QWidget* parent = nullptr);

    const StarterTemplate& starter() const { return starter_; }
    bool isHovering() const { return hovering_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void updateSymbol();

    StarterTemplate starter_;
    AppModel& app_;
    Prompts& prompts_;
    bool hovering_ = false;
    QLabel* symbol_;
    QLayout* column_;
};

// One recent folder: its icon, name, location and the rescan symbol; a
// click scans it again.
class RecentFolderRow : public QAbstractButton {
    Q_OBJECT

  public:
    RecentFolderRow(const FilePath& folder, const QString& location, QWidget* parent = nullptr);

    const FilePath& folder() const { return folder_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void updateSymbol();

    FilePath folder_;
    QLayout* row_;
    QLabel* again_;
};

class WelcomeView : public QScrollArea {
    Q_OBJECT

  public:
    static constexpr int kMaxWidth = 760;
    static constexpr int kPadding = 32;
    static constexpr int kSpacing = 28;
    static constexpr int kCardMinWidth = 160;
    static constexpr int kCardSpacing = 12;
    static constexpr size_t kRecentLimit = 6;

    WelcomeView(AppModel& app, Prompts& prompts, std::function<void()> openSettings,
                QWidget* parent = nullptr);

    WelcomeDropZone* dropZone() const { return dropZone_; }
    const std::vector<TemplateCard*>& cards() const { return cards_; }
    // The rows shown under "Recent folders" (none: the block is hidden).
    std::vector<RecentFolderRow*> recentRows() const;
    QWidget* recentBlock() const { return recentBlock_; }
    // Asks the model for the recent folders again; `recentFoldersShown`
    // follows when they arrive.
    void refreshRecentFolders();
    // Cards a row of the template grid holds at its current width.
    int templateColumns() const { return columns_; }

  signals:
    void recentFoldersShown();

  protected:
    void showEvent(QShowEvent* event) override;
    // The cards follow the viewport's width, which a vertical scroll bar
    // narrows without resizing the view itself.
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void showRecentFolders(const std::vector<FilePath>& folders);
    void layOutCards();
    void followScan();

    AppModel& app_;
    Prompts& prompts_;
    QWidget* page_;
    QWidget* column_;
    WelcomeDropZone* dropZone_;
    QGridLayout* grid_;
    std::vector<TemplateCard*> cards_;
    int columns_ = 0;
    QWidget* recentBlock_;
    QVBoxLayout* recentRowsLayout_;
    uint64_t recentRequest_ = 0;
    bool secondaryPending_ = false;
};

}  // namespace kel
