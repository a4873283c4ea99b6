#include "app/table/widgets/TableIcons.h"

#include <QString>

// The SVGs live in this static library; the registration must be named
// from code the program links, or the linker leaves them out.
static void registerTableIcons() {
    Q_INIT_RESOURCE(TableIcons);
}

namespace kel {

QIcon bundledIcon(const char* name) {
    static const bool registered = (registerTableIcons(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/kelvane/table/%1.svg").arg(QLatin1String(name)));
}

QIcon warningIcon() {
    return QIcon::fromTheme(QStringLiteral("dialog-warning"), bundledIcon("warning"));
}

}  // namespace kel
