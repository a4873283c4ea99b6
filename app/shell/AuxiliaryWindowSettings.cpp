#include "app/shell/AuxiliaryWindowSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kel {

const std::vector<AuxiliaryWindowSpec>& auxiliaryWindowSpecs() {
    static const std::vector<AuxiliaryWindowSpec> specs = [] {
        std::vector<AuxiliaryWindowSpec> all(5);
        all[0].id = auxiliary::kWhatsNew;
        all[0].title = "What's New";
        all[0].fitToContent = true;
        all[1].id = auxiliary::kIntro;
        all[1].title = "Welcome to Kelvane";
        all[1].contentSize = QSize(920, 600);
        all[1].overParent = true;
        all[1].closeButtonOnly = true;
        all[2].id = auxiliary::kVerify;
        all[2].title = "Verify Files";
        all[2].contentSize = QSize(860, 600);
        all[2].minimumSize = QSize(640, 420);
        all[2].overParent = true;
        all[2].frameKey = "VerifyFilesWindow";
        all[2].resizable = all[2].minimizable = true;
        all[3].id = auxiliary::kSchedules;
        all[3].title = "Schedules";
        all[3].contentSize = QSize(900, 600);
        all[3].minimumSize = QSize(720, 480);
        all[3].overParent = true;
        all[3].frameKey = "SchedulesWindow";
        all[3].resizable = all[3].minimizable = true;
        all[4].id = auxiliary::kMoreApps;
        all[4].title = "More Apps";
        all[4].fitToContent = true;
        return all;
    }();
    return specs;
}

std::optional<AuxiliaryWindowSpec> auxiliaryWindowSpec(const std::string& id) {
    for (const AuxiliaryWindowSpec& spec : auxiliaryWindowSpecs())
        if (spec.id == id) return spec;
    return std::nullopt;
}

std::optional<size_t> chooseAuxiliaryParent(const std::vector<ParentCandidate>& windows) {
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].isMainWindow && windows[i].isVisible) return i;
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].isActive && windows[i].isVisible) return i;
    std::optional<size_t> largest;
    int64_t largestArea = -1;
    for (size_t i = 0; i < windows.size(); ++i) {
        const ParentCandidate& w = windows[i];
        if (!w.isVisible || w.isAuxiliary) continue;
        const int64_t area = int64_t(w.frame.width()) * w.frame.height();
        if (area > largestArea) {
            largest = i;
            largestArea = area;
        }
    }
    return largest;
}

QPoint placeOverParent(QSize window, const QRect& parent, const std::optional<QRect>& available) {
    // Centres from the parent's exact middle (QRect's right() and bottom()
    // are one short of the edge).
    const double midX = parent.x() + parent.width() / 2.0;
    const double midY = parent.y() + parent.height() / 2.0;
    int x = int(std::lround(midX - window.width() / 2.0));
    int y = int(std::lround(midY - window.height() / 2.0));
    if (!available) return {x, y};
    const QRect& v = *available;
    // Across, the left bound first, so a window wider than the area ends at
    // its right edge. Down, the top bound last: with y growing downwards
    // that keeps a window taller than the area with its title bar on
    // screen, at the area's top.
    x = std::min(std::max(x, v.x()), v.x() + v.width() - window.width());
    y = std::max(std::min(y, v.y() + v.height() - window.height()), v.y());
    return {x, y};
}

SrgbColor whatsNewBackgroundColor(int windowLightness) {
    return introBackgroundColor(windowLightness);
}

}  // namespace kel
