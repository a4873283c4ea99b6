// The set detail beside the set list: for the focused set a header (an
// 88-pixel thumbnail of the previewed copy, left out where the header is
// narrow; its name, "3 identical copies,
// 1.2 MB each" and what the marks free; the "Keep One" menu) over the list
// of its copies (CopyRow, at most 500, then "And 3 more copies. Show in
// List to see them all."); "No Set Selected" without one.
//
// Selecting a copy previews it: the header shows it and the open list
// selects its row (and clears its folder selection when it has one). When
// the detail goes (the screen is left), the list no longer selects the
// copy it selected, so the inspector doesn't go on showing it.
// Showing another set previews its first copy and reads the records of its
// copies on the pool (CopyDetails); the rows take them when they arrive.
//
// Threading: main thread. The model, the pictures and the desktop must
// outlive it.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QWidget>

#include "app/duplicates/CopyDetails.h"
#include "app/duplicates/DuplicatesModel.h"
#include "app/duplicates/widgets/CopyRow.h"
#include "app/duplicates/widgets/CopyThumbnail.h"
#include "app/window/Desktop.h"

namespace kel {

class DuplicateSetDetail : public QWidget {
    Q_OBJECT

  public:
    DuplicateSetDetail(DuplicatesModel& model, CopyThumbnailImages& images, Desktop& desktop,
                       QWidget* parent = nullptr);
    ~DuplicateSetDetail() override;

    // The shown set, none without one.
    const DuplicateGroup* shownGroup() const { return group_.get(); }
    const std::optional<int64_t>& previewed() const { return previewed_; }
    void setPreviewed(std::optional<int64_t> record);

    QToolButton* keepOneButton() const { return keepOne_; }
    QListWidget* copiesList() const { return copies_; }
    CopyRow* rowAt(int index) const;
    QLabel* freesLabel() const { return frees_; }
    const CopyDetails& details() const { return details_; }

    // "Keep One" by a rule, and "Keep All Copies".
    void keepOne(KeepRule rule);
    void keepAll();

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitRowsToWidth();
    void showFocusedSet();
    void followHeader();
    void applyRecords();

    DuplicatesModel& model_;
    CopyThumbnailImages& images_;
    Desktop& desktop_;
    CopyDetails details_;
    std::shared_ptr<const DuplicateGroup> group_;
    std::optional<int64_t> previewed_;
    // The list and row this detail selected, while that list lives.
    QPointer<ListViewModel> selectedIn_;
    std::optional<RowID> selectedRow_;
    QStackedLayout* pages_;
    CopyThumbnail* thumbnail_;
    QLabel* name_;
    QLabel* copiesText_;
    QLabel* frees_;
    QToolButton* keepOne_;
    QListWidget* copies_;
};

}  // namespace kel
