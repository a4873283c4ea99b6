// The one-line strip of filter controls above the open list, in every
// layout: the Kind, Size and Modified menus, the Rules button, then, while
// any filter is active, a divider, the tokens (one per active filter, each
// removable; the rules token opens the rule builder) in a row that scrolls
// without bars, and "Clear All". Everything shown is read from the list
// through FilterBarModel; the tokens are rebuilt once at the end of an
// event-loop turn after any change, so a burst of writes redraws once.
//
// Threading: main thread. The application model and the list must outlive
// it.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

#include "app/filters/FilterBarModel.h"
#include "app/filters/widgets/CustomFilterForms.h"

namespace kel {

// One token: its label (a flat button when it can be clicked to edit) and
// a remove button, on a capsule tinted with the accent colour.
class FilterToken : public QFrame {
    Q_OBJECT

  public:
    FilterToken(const FilterBarModel::TokenInfo& info, bool editable, QWidget* parent = nullptr);

    QWidget* labelWidget() const { return label_; }
    QToolButton* removeButton() const { return remove_; }

  signals:
    void editRequested();
    void removeRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* label_;
    QToolButton* remove_;
};

class FilterBar : public QFrame {
    Q_OBJECT

  public:
    FilterBar(AppModel& app, ListViewModel& list, QWidget* parent = nullptr);

    FilterBarModel& model() const { return *model_; }
    QToolButton* kindButton() const { return kind_; }
    QToolButton* sizeButton() const { return size_; }
    QToolButton* modifiedButton() const { return modified_; }
    QToolButton* rulesButton() const { return rules_; }
    QToolButton* clearAllButton() const { return clearAll_; }
    QList<FilterToken*> tokenWidgets() const;
    // The open custom forms, or null.
    CustomSizeForm* customSizeForm() const { return sizeForm_; }
    CustomDateForm* customDateForm() const { return dateForm_; }

    void openCustomSize();
    void openCustomDate();

  private:
    void scheduleRebuild();
    void rebuild();
    void fillKindMenu();
    void fillSizeMenu();
    void fillModifiedMenu();

    FilterBarModel* model_;
    QToolButton* kind_;
    QToolButton* size_;
    QToolButton* modified_;
    QToolButton* rules_;
    QFrame* divider_;
    QScrollArea* tokenArea_;
    QWidget* tokenRow_;
    QToolButton* clearAll_;
    QPointer<CustomSizeForm> sizeForm_;
    QPointer<CustomDateForm> dateForm_;
    bool rebuildQueued_ = false;
};

}  // namespace kel
