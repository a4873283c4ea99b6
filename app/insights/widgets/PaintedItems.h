// The items a painted widget draws (bars, blocks), each an accessible
// child of the widget: a widget that paints items implements PaintedItems
// and answers the accessibility factory with a PaintedItemsAccessible.
// Every item is named by itemName(), described by itemDescription(), is a
// button when it acts (pressing it runs activateItem()) and static text
// otherwise, is hot-tracked while hovered, focused while hovered and the
// widget has the keyboard, and invisible while it isn't drawn.
//
// The item interfaces are made on first ask and kept (registered) until
// the items change: forgetItemInterfaces() drops those of the items from
// an index on, and the destructor drops them all.
//
// Threading: main thread.
#pragma once

#include <QAccessibleWidget>
#include <QRect>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class QWidget;

namespace kel {

class PaintedItems {
  public:
    PaintedItems() = default;
    PaintedItems(const PaintedItems&) = delete;
    PaintedItems& operator=(const PaintedItems&) = delete;

    // The widget that paints the items (the items' accessible parent).
    virtual QWidget* itemHost() = 0;
    virtual size_t itemCount() const = 0;
    virtual QString itemName(size_t index) const = 0;
    virtual QString itemDescription(size_t index) const = 0;
    // Where the item is drawn, in the host's coordinates; none while it
    // isn't drawn.
    virtual std::optional<QRect> itemRect(size_t index) const = 0;
    virtual std::optional<size_t> itemAt(const QPoint& point) const = 0;
    virtual bool itemActs(size_t index) const = 0;
    virtual bool itemHovered(size_t index) const = 0;
    virtual void activateItem(size_t index) = 0;

    // The interface of item `index`, made on first ask; null out of range.
    QAccessibleInterface* itemInterface(size_t index);
    int indexOfItemInterface(const QAccessibleInterface* item) const;

  protected:
    ~PaintedItems();
    // Drops the interfaces of the items from `from` on.
    void forgetItemInterfaces(size_t from);

  private:
    std::vector<unsigned> interfaces_;
};

// The painting widget as a list (or a group) of its items.
class PaintedItemsAccessible : public QAccessibleWidget {
  public:
    // `widget` implements PaintedItems.
    PaintedItemsAccessible(QWidget* widget, QAccessible::Role role);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

  private:
    PaintedItems* items() const;
};

}  // namespace kel
