// The overlay of an empty result: "No Files Found" with the magnifying
// glass, why (the search rule, the filters), and "Search Inside Names" and
// "Clear Filters" as they apply. It covers the layout on the window's
// background and hides itself whenever the list no longer qualifies.
//
// Threading: main thread. The list must outlive it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/list/ListViewModel.h"

namespace kel {

class NoMatchesView : public QWidget {
    Q_OBJECT

  public:
    NoMatchesView(ListViewModel& list, QWidget* parent = nullptr);

    QLabel* descriptionLabel() const { return description_; }
    QPushButton* searchInsideNamesButton() const { return searchInside_; }
    QPushButton* clearFiltersButton() const { return clear_; }

  public slots:
    void refresh();

  private:
    ListViewModel& list_;
    QLabel* description_;
    QPushButton* searchInside_;
    QPushButton* clear_;
};

}  // namespace kel
