#include "app/verify/widgets/VerifyIcons.h"

#include "app/window/widgets/WindowIcons.h"

// The bundled SVGs live in this static library; the registration must be
// named from code the program links, or the linker leaves them out.
static void registerVerifyIcons() {
    Q_INIT_RESOURCE(VerifyIcons);
}

namespace kel {

namespace {

constexpr WindowIconEntry kVerifyIcons[] = {
    {"checkmark.circle.fill", "", ":/kelvane/verify/status-ok.svg"},
    {"exclamationmark.circle.fill", "", ":/kelvane/verify/status-changed.svg"},
    {"minus.circle.fill", "", ":/kelvane/verify/status-missing.svg"},
    {"plus.circle.fill", "", ":/kelvane/verify/status-new.svg"},
    {"questionmark.circle.fill", "", ":/kelvane/verify/status-unreadable.svg"},
    {"list.bullet.rectangle", "view-list-details", ":/kelvane/verify/list-rectangle.svg"},
    {"checkmark.seal.fill", "", ":/kelvane/verify/seal-fill.svg"},
    {"exclamationmark.triangle.fill", "", ":/kelvane/verify/triangle-fill.svg"},
    {"stop.circle.fill", "", ":/kelvane/verify/stop-circle-fill.svg"},
    {"arrow.right", "", ":/kelvane/verify/arrow-right.svg"},
    {"line.3.horizontal.decrease.circle", "", ":/kelvane/verify/filter-circle.svg"},
};

}  // namespace

QIcon verifyIcon(std::string_view symbol) {
    static const bool registered = (registerVerifyIcons(), true);
    (void)registered;
    return symbolIconFrom(kVerifyIcons, symbol);
}

}  // namespace kel
