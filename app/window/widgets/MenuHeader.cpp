/*
 * Puts a bold title among a menu's items, as a label inside a disabled widget action. The label's
 * left margin is computed from the style's metrics to line up with the items' texts. Its colour is
 * written into its own palette by follow(), first from addMenuHeader() and then on each palette or
 * parent change.
 */
#include "app/window/widgets/MenuHeader.h"

#include <QEvent>
#include <QLabel>

#include <QMenu>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>
#include <algorithm>

#include "app/window/widgets/TextColor.h"

namespace kel {

namespace {

// Where the items' texts start: the style's check column and margins, as
// it measures a checkable item.
int itemTextIndent(QMenu* menu) {
    QStyleOptionMenuItem item;
    item.initFrom(menu);
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.checkType = QStyleOptionMenuItem::Exclusive;
    // Set whether or not the menu has checkable items, so the measure includes the check column.
    item.menuHasCheckableItems = true;
    item.maxIconWidth = 0;
    const QStyle* style = menu->style();
    const int check = style->pixelMetric(QStyle::PM_IndicatorWidth, &item, menu);
    const int hMargin = style->pixelMetric(QStyle::PM_MenuHMargin, &item, menu);
    // With a margin of 2 and an indicator of 13, for example, the text starts at 23.
    return std::max(8, hMargin + check + 8);
}

// Disabled, so that the keyboard passes over it, yet in the colour of an
// enabled muted text, taken again when the menu's palette changes.
class MenuHeaderLabel : public QLabel {
  public:
    using QLabel::QLabel;
    void follow() {
        const QWidget* menu = parentWidget();
        const QColor muted = mutedTextColor(menu ? menu->palette() : palette());
        QPalette own = palette();
        bool same = true;
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            same = same && own.color(group, QPalette::WindowText) == muted;
        // setPalette() below sends a PaletteChange that leads back here; stopping once the colour
        // is in place ends that loop.
        if (same) return;
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            own.setColor(group, QPalette::WindowText, muted);
        // The label is drawn from the Disabled group while its action is disabled, so that group
        // has to carry the colour too.
        setPalette(own);
    }

  protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // A new parent counts as well, since the colour is derived from the parent's palette.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            follow();
    }
};

}  // namespace

QAction* addMenuHeader(QMenu* menu, const QString& title) {
    auto* label = new MenuHeaderLabel(title, menu);
    label->setObjectName("menuHeader");
    label->setTextFormat(Qt::PlainText);
    QFont bold = menu->font();
    bold.setBold(true);
    label->setFont(bold);
    // A font height of 16 gives 4 pixels above and 3 below; a height of 8 gives the least, 3 and
    // 2.
    const int gap = std::max(3, label->fontMetrics().height() / 4);
    label->setContentsMargins(itemTextIndent(menu), gap, 8, gap / 2 + 1);
    label->follow();
    // The menu owns the action and the action its label, so clearing the menu deletes both.
    auto* action = new QWidgetAction(menu);
    action->setText(title);
    action->setDefaultWidget(label);
    action->setEnabled(false);
    menu->addAction(action);
    return action;
}

}  // namespace kel
