#include "app/filters/widgets/FilterIcons.h"

#include <QFile>

// Outside the namespace: Q_INIT_RESOURCE declares a function that must be
// named from code the program links, or the linker leaves them out.
static void registerFilterIcons() {
    Q_INIT_RESOURCE(FilterIcons);
}

namespace kel {

QIcon filterIcon(std::string_view themeName) {
    static const bool registered = (registerFilterIcons(), true);
    (void)registered;
    const QString name = QString::fromUtf8(themeName.data(), qsizetype(themeName.size()));
    const QString bundled = ":/filters/icons/" + name + ".svg";
    return QIcon::fromTheme(name, QFile::exists(bundled) ? QIcon(bundled) : QIcon());
}

}  // namespace kel
