// The list screen's breadcrumb row while a folder scope is set: the home
// button (the whole list), then for each folder above the scope folder a
// chevron and a borderless button with its name, then a chevron and the
// scope folder's name in medium weight, and a spacer. Items are centred
// with 4 px between them, padded 12 × 6 px, on the window's colour. All
// it does is set the list's scope; it follows the scope folder and its
// parents as the list reads them (BreadcrumbItems).
//
// Threading: main thread. The list must outlive it.
#pragma once

#include <QWidget>

#include <vector>

#include "app/list/ListViewModel.h"
#include "app/window/BreadcrumbItems.h"

class QHBoxLayout;
class QToolButton;

namespace kel {

class BreadcrumbBar : public QWidget {
    Q_OBJECT

  public:
    explicit BreadcrumbBar(ListViewModel& list, QWidget* parent = nullptr);

    const std::vector<BreadcrumbItem>& items() const { return items_; }
    QToolButton* homeButton() const { return home_; }
    // The ancestor buttons, outermost first.
    const std::vector<QToolButton*>& ancestorButtons() const { return ancestors_; }

  public slots:
    void refresh();

  private:
    ListViewModel& list_;
    QHBoxLayout* row_;
    QToolButton* home_;
    std::vector<QToolButton*> ancestors_;
    std::vector<QWidget*> rest_;
    std::vector<BreadcrumbItem> items_;
};

}  // namespace kel
