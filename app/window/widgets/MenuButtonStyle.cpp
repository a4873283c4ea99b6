#include "app/window/widgets/MenuButtonStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <algorithm>

namespace kel {

namespace {

// Whether the option is of a button whose whole face opens its menu.
bool opensMenuOnClick(const QStyleOption* option) {
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    return button && (button->features & QStyleOptionToolButton::HasMenu) &&
           !(button->features & QStyleOptionToolButton::MenuButtonPopup);
}

class MenuArrowStyle : public QProxyStyle {
  public:
    explicit MenuArrowStyle(QStyle* base) : QProxyStyle(base) {}

    // The room the arrow takes at the right end of the face.
    int arrowRoom(const QStyleOption* option, const QWidget* widget) const {
        return baseStyle()->pixelMetric(PM_MenuButtonIndicator, option, widget) + 2;
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_ToolButton && opensMenuOnClick(option))
            result.rwidth() += arrowRoom(option, widget);
        return result;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control != CC_ToolButton || !opensMenuOnClick(option))
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        const int room = arrowRoom(option, widget);
        // The face alone, without the corner arrow or the label.
        QStyleOptionToolButton face = *button;
        face.features &= ~QStyleOptionToolButton::HasMenu;
        face.text.clear();
        face.icon = QIcon();
        QProxyStyle::drawComplexControl(control, &face, painter, widget);
        // The label in the face less the arrow's room.
        QStyleOptionToolButton label = *button;
        const int frame = baseStyle()->pixelMetric(PM_DefaultFrameWidth, option, widget);
        label.rect = button->rect.adjusted(frame, frame, -frame - room, -frame);
        if (button->state & (State_Sunken | State_On)) {
            label.rect.translate(baseStyle()->pixelMetric(PM_ButtonShiftHorizontal, option, widget),
                                 baseStyle()->pixelMetric(PM_ButtonShiftVertical, option, widget));
        }
        label.state &= ~State_HasFocus;
        drawControl(CE_ToolButtonLabel, &label, painter, widget);
        // The arrow, centred in its room.
        QStyleOption arrow = *button;
        const int side = std::max(6, room - 8);
        arrow.rect = QRect(button->rect.right() - frame - room + (room - side) / 2,
                           button->rect.center().y() - side / 2, side, side);
        drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }
};

MenuArrowStyle* sharedStyle() {
    // One for the process, over the application's own style; it is
    // remade when the application's style changes.
    static QPointer<QStyle> base;
    static MenuArrowStyle* style = nullptr;
    if (!style || base != QApplication::style()) {
        base = QApplication::style();
        style = new MenuArrowStyle(QStyleFactory::create(base ? base->name() : QString()));
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

void giveMenuArrowRoom(QToolButton* button) {
    if (!button) return;
    button->setStyle(sharedStyle());
}

}  // namespace kel
