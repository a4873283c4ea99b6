/*
 * Puts the things a widget paints itself into Qt's accessibility tree, where they would otherwise
 * be missing because they aren't widgets. PaintedItemsAccessible stands for the widget and passes
 * questions about children to its PaintedItems, which makes an interface per item on demand and
 * remembers the ids Qt registered them under. An item's interface stores no more than its host,
 * its PaintedItems and an index, and asks for name, place and state afresh at each call. An id's
 * position in the vector is the item's index, and the code depends on that staying so.
 */
#include "app/insights/widgets/PaintedItems.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace kel {

namespace {

// One painted item as an accessible element.
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    PaintedItemAccessible(PaintedItems* items, size_t index)
        : host_(items->itemHost()), items_(items), index_(index) {}

    // The host is tested first because items_ is a bare pointer that may be followed only while
    // the host exists. The index can fall out of range when the items become fewer.
    bool isValid() const override { return host_ && index_ < items_->itemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return host_ && host_->window() ? host_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return host_ ? QAccessible::queryAccessibleInterface(host_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return items_->itemName(index_);
        if (t == QAccessible::Description) return items_->itemDescription(index_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const std::optional<QRect> drawn = items_->itemRect(index_);
        if (!drawn) return {};
        // The corner moves to screen coordinates and the size stays: an item at (10, 20) in a host
        // whose origin is at (100, 200) is reported at (110, 220).
        return {host_->mapToGlobal(drawn->topLeft()), drawn->size()};
    }
    QAccessible::Role role() const override {
        return acts() ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = acts();
        s.invisible = !items_->itemRect(index_);
        s.hotTracked = items_->itemHovered(index_);
        // The item has no focus of its own: moving the hover in a focused host moves the reported
        // focus too.
        s.focused = s.hotTracked && host_->hasFocus();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: with two base classes the action part has its own address, and a plain
        // `this` turned into void* would point at the wrong one.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        return acts() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // Checked again at the press, since the item may have changed since its actions were
        // listed.
        if (name == pressAction() && acts()) items_->activateItem(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    bool acts() const { return isValid() && items_->itemActs(index_); }

    // The items live as long as their host.
    QPointer<QWidget> host_;
    PaintedItems* items_;
    size_t index_;
};

}  // namespace

// The registered interfaces point back at this object, so they go with it.
PaintedItems::~PaintedItems() {
    forgetItemInterfaces(0);
}

// Fills the gap up to `index`, so that positions match items: asking for item 3 first makes 0, 1,
// 2 and 3. Qt owns the registered interfaces; the vector holds their ids.
QAccessibleInterface* PaintedItems::itemInterface(size_t index) {
    if (index >= itemCount()) return nullptr;
    while (interfaces_.size() <= index)
        interfaces_.push_back(QAccessible::registerAccessibleInterface(
            new PaintedItemAccessible(this, interfaces_.size())));
    return QAccessible::accessibleInterface(interfaces_[index]);
}

// An item whose interface hasn't been made yet can't match, so the answer for an unknown interface
// is -1.
int PaintedItems::indexOfItemInterface(const QAccessibleInterface* item) const {
    for (size_t i = 0; i < interfaces_.size(); ++i)
        if (QAccessible::accessibleInterface(interfaces_[i]) == item) return int(i);
    return -1;
}

// Removes from the back, so the ids before `from` keep their positions: with five interfaces and
// `from` 2, items 4, 3 and 2 go. A `from` at or past the end removes nothing.
void PaintedItems::forgetItemInterfaces(size_t from) {
    while (interfaces_.size() > from) {
        QAccessible::deleteAccessibleInterface(interfaces_.back());
        interfaces_.pop_back();
    }
}

PaintedItemsAccessible::PaintedItemsAccessible(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role) {}

PaintedItems* PaintedItemsAccessible::items() const {
    // A cast across from QWidget to an unrelated base, which needs the run-time type; it gives
    // null for a widget that doesn't implement PaintedItems.
    return dynamic_cast<PaintedItems*>(widget());
}

int PaintedItemsAccessible::childCount() const {
    PaintedItems* painted = items();
    return painted ? int(painted->itemCount()) : 0;
}

QAccessibleInterface* PaintedItemsAccessible::child(int index) const {
    PaintedItems* painted = items();
    // A negative index would become a huge one as size_t, so it is refused first; itemInterface()
    // checks the upper end.
    return painted && index >= 0 ? painted->itemInterface(size_t(index)) : nullptr;
}

int PaintedItemsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    PaintedItems* painted = items();
    return painted ? painted->indexOfItemInterface(child) : -1;
}

QAccessibleInterface* PaintedItemsAccessible::childAt(int x, int y) const {
    PaintedItems* painted = items();
    if (!painted) return nullptr;
    // Qt asks in screen coordinates, while itemAt() works in those of the widget.
    const std::optional<size_t> at = painted->itemAt(widget()->mapFromGlobal(QPoint(x, y)));
    return at ? child(int(*at)) : nullptr;
}

}  // namespace kel
