/*
 * Gives the settings tabs their shared label colour, font adjustments and icons. An icon goes from
 * a symbol name through a fixed table to a QIcon, and for the tinted form on to pixmaps in one
 * colour. The first lookup also registers the bundled icon resources.
 */
#include "app/settings/widgets/SettingsLook.h"

#include <QFontDatabase>

#include <array>

#include "app/window/widgets/WindowIcons.h"

// Stands outside the namespace because Q_INIT_RESOURCE can't be used inside one.
static void initSettingsIcons() {
    Q_INIT_RESOURCE(SettingsIcons);
}

namespace kel {

QLabel* secondaryLabel(const QString& text, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    label->setWordWrap(wrap);
    return label;
}

void useCalloutFont(QWidget* widget) {
    QFont font = widget->font();
    // A 10 point font becomes 9, while 7.5 stops at the floor of 7.
    font.setPointSizeF(std::max(font.pointSizeF() - 1, 7.0));
    widget->setFont(font);
}

void useMonospacedDigits(QWidget* widget) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    QFont font = widget->font();
    font.setFeature(QFont::Tag("tnum"), 1);
    widget->setFont(font);
#else
    // The desktop's sans fonts draw digits of equal width already; older Qt
    // can't ask for the OpenType feature.
    (void)widget;
#endif
}

QIcon settingsIcon(std::string_view symbol) {
    // A local static is initialised once, so the resources are registered on the first call,
    // before any ":/" path is looked up.
    static const bool registered = (initSettingsIcons(), true);
    (void)registered;
    static constexpr std::array<WindowIconEntry, 7> table = {{
        {"gearshape", "preferences-system", ":/kelvane/settings/gear.svg"},
        {"slider.horizontal.3", "preferences-other", ":/kelvane/settings/sliders.svg"},
        {"server.rack", "network-server", ":/kelvane/settings/server.svg"},
        {"briefcase", "", ":/kelvane/settings/briefcase.svg"},
        {"plus.square.on.square", "edit-copy", ":/kelvane/settings/duplicate.svg"},
        {"minus", "list-remove", ":/kelvane/settings/minus.svg"},
        {"ellipsis.circle", "view-more", ":/kelvane/settings/more.svg"},
    }};
    return symbolIconFrom(table, symbol);
}

QIcon tintedSettingsIcon(std::string_view symbol, const QColor& color) {
    const QIcon plain = settingsIcon(symbol);
    QIcon icon;
    // Pixmaps for both densities keep the icon sharp on normal and high-density screens.
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(tintedIcon(plain, 16, ratio, color));
    return icon;
}

}  // namespace kel
