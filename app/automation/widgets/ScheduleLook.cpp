#include "app/automation/widgets/ScheduleLook.h"

#include "app/verify/widgets/VerifyIcons.h"
#include "app/window/widgets/WindowIcons.h"

// The bundled SVGs live in this static library; the registration must be
// named from code the program links, or the linker leaves them out.
static void registerScheduleIcons() {
    Q_INIT_RESOURCE(ScheduleIcons);
}

namespace kel {
namespace {

constexpr WindowIconEntry kScheduleIcons[] = {
    {"arrow.triangle.2.circlepath", "view-refresh", ":/kelvane/schedules/running.svg"},
    {"minus", "list-remove", ":/kelvane/schedules/minus.svg"},
    {"bell", "", ":/kelvane/schedules/bell.svg"},
    {"pause.circle.fill", "", ":/kelvane/schedules/pause-fill.svg"},
};

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

}  // namespace

QIcon scheduleIcon(std::string_view symbol) {
    static const bool registered = (registerScheduleIcons(), true);
    (void)registered;
    for (const WindowIconEntry& entry : kScheduleIcons)
        if (entry.symbol == symbol) return symbolIconFrom(kScheduleIcons, symbol);
    // Verify Files' filled status symbols and its list symbol, else the
    // window's table.
    return verifyIcon(symbol);
}

QPixmap scheduleSymbol(std::string_view symbol, int size, qreal ratio, const QColor& color) {
    return tintedIcon(scheduleIcon(symbol), size, ratio, color);
}

QColor scheduleAccent(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

QColor scheduleWarning(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0xa6, 0x4d) : QColor(0xd9, 0x6c, 0x00);
}

QColor scheduleSuccess(const QPalette& palette) {
    return isDark(palette) ? QColor(0x5c, 0xd6, 0x7a) : QColor(0x24, 0x9a, 0x41);
}

}  // namespace kel
