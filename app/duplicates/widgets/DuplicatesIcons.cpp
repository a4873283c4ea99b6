#include "app/duplicates/widgets/DuplicatesIcons.h"

#include "app/window/widgets/WindowIcons.h"

// The bundled SVGs live in this static library; the registration must be
// named from code the program links, or the linker leaves them out.
static void registerDuplicatesIcons() {
    Q_INIT_RESOURCE(DuplicatesIcons);
}

namespace kel {

namespace {

struct DuplicatesIconEntry {
    std::string_view symbol;
    const char* themeName;
    const char* resource;
};

constexpr DuplicatesIconEntry kDuplicatesIcons[] = {
    {"checkmark.circle", "emblem-ok-symbolic", ":/kelvane/duplicates/checkmark-circle.svg"},
};

}  // namespace

QIcon duplicatesIcon(std::string_view symbol) {
    static const bool registered = (registerDuplicatesIcons(), true);
    (void)registered;
    for (const DuplicatesIconEntry& entry : kDuplicatesIcons) {
        if (entry.symbol != symbol) continue;
        return QIcon::fromTheme(QString::fromLatin1(entry.themeName),
                                QIcon(QString::fromLatin1(entry.resource)));
    }
    return symbolIcon(symbol);
}

}  // namespace kel
