// The bars above an open scan of a tracked folder (HistoryBars.h says what
// they show): one frame, a row 8 px apart in the callout font, 12 px of
// inset left and right and 5 px above and below, on the window colour.
// OlderScanBar while the open list is an older scan; ChangeNoticeBar while
// the rescan's notice is there.
//
// Threading: main thread. The model outlives the bars; the older-scan bar
// follows its list's record while both live.
#pragma once

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "app/model/AppModel.h"
#include "app/window/widgets/ElidedLabel.h"

namespace kel {

class HistoryBar : public QWidget {
    Q_OBJECT

  public:
    explicit HistoryBar(QWidget* parent = nullptr);

  protected:
    QHBoxLayout* row() const { return row_; }
    // The bar's text: one line, cut at its end, the first to give way.
    ElidedLabel* addText();
    // A flexible space of at least 4 px, then a small button.
    QPushButton* addButton(const char* title);

  private:
    QHBoxLayout* row_;
};

class OlderScanBar : public HistoryBar {
    Q_OBJECT

  public:
    OlderScanBar(AppModel& app, ListViewModel& list, QWidget* parent = nullptr);

    ElidedLabel* subtitle() const { return subtitle_; }
    QPushButton* showLatestButton() const { return showLatest_; }

  private:
    void showSubtitle();

    AppModel& app_;
    QPointer<ListViewModel> list_;
    ElidedLabel* subtitle_;
    QPushButton* showLatest_;
};

class ChangeNoticeBar : public HistoryBar {
    Q_OBJECT

  public:
    ChangeNoticeBar(AppModel& app, const ChangeNotice& notice, QWidget* parent = nullptr);

    ElidedLabel* text() const { return text_; }
    QPushButton* viewChangesButton() const { return viewChanges_; }
    QToolButton* dismissButton() const { return dismiss_; }

  private:
    AppModel& app_;
    ChangeNotice notice_;
    ElidedLabel* text_;
    QPushButton* viewChanges_;
    QToolButton* dismiss_;
};

}  // namespace kel
