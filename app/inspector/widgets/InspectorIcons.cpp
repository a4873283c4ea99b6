#include "app/inspector/widgets/InspectorIcons.h"

#include "app/window/widgets/WindowIcons.h"

// The bundled SVGs live in this static library; the registration must be
// named from code the program links, or the linker leaves them out.
static void registerInspectorIcons() {
    Q_INIT_RESOURCE(InspectorIcons);
}

namespace kel {

namespace {

constexpr WindowIconEntry kInspectorIcons[] = {
    {"doc.text.magnifyingglass", "system-search", ":/kelvane/inspector/no-selection.svg"},
    {"doc.on.doc", "edit-copy", ":/kelvane/inspector/items.svg"},
    {"circle", "", ":/kelvane/inspector/circle.svg"},
    {"circle.dashed", "", ":/kelvane/inspector/circle-dashed.svg"},
    {"map", "find-location", ":/kelvane/inspector/map.svg"},
    {"mappin", "mark-location", ":/kelvane/inspector/place.svg"},
};

}  // namespace

QIcon inspectorIcon(std::string_view symbol) {
    static const bool registered = (registerInspectorIcons(), true);
    (void)registered;
    return symbolIconFrom(kInspectorIcons, symbol);
}

}  // namespace kel
