// The decisions behind the auxiliary windows (What's New, the intro tour,
// Verify Files, Schedules, More Apps): each one's title, size and style, the
// window a new one is placed over, where it goes over it, and What's New's
// background. The windows themselves are AuxiliaryWindows (widgets/).
//
// Geometry is in device-independent pixels with y growing downwards (Qt's
// screen coordinates).
//
// Threading: any thread; plain values.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

#include "app/onboarding/IntroBackground.h"

namespace kel {

struct AuxiliaryWindowSpec {
    std::string id;
    std::string title;
    // The content's fixed size; empty when the window takes its content's
    // own size (fit to content).
    QSize contentSize;
    QSize minimumSize;
    bool fitToContent = false;
    // Placed centred over the parent window (else centred on the screen).
    bool overParent = false;
    // Where the frame is kept across launches ("" : not kept).
    std::string frameKey;
    bool resizable = false;
    bool minimizable = false;
    // Without minimise and maximise buttons (the intro).
    bool closeButtonOnly = false;
};

namespace auxiliary {
constexpr const char* kWhatsNew = "whats-new";
constexpr const char* kIntro = "intro";
constexpr const char* kVerify = "verify";
constexpr const char* kSchedules = "schedules";
constexpr const char* kMoreApps = "more-apps";
}  // namespace auxiliary

// The five windows, and the settings of one by its identifier (none for an
// identifier that names no window).
const std::vector<AuxiliaryWindowSpec>& auxiliaryWindowSpecs();
std::optional<AuxiliaryWindowSpec> auxiliaryWindowSpec(const std::string& id);

// A window that could be the parent of a new auxiliary window.
struct ParentCandidate {
    bool isMainWindow = false;
    bool isActive = false;
    bool isVisible = false;
    bool isAuxiliary = false;
    QRect frame;
};

// The index of the parent: the main window when it is visible, else the
// active window, else the largest visible window that is not auxiliary (the
// first of equal ones). None when there is no such window.
std::optional<size_t> chooseAuxiliaryParent(const std::vector<ParentCandidate>& windows);

// The top-left corner that centres `window` over `parent`, kept inside the
// screen's available area when there is one. A window larger than the area
// ends at its right edge and at its top, so its title bar stays on screen.
QPoint placeOverParent(QSize window, const QRect& parent, const std::optional<QRect>& available);

// What's New's background: the intro tour's (app/onboarding/IntroBackground.h).
SrgbColor whatsNewBackgroundColor(int windowLightness);

}  // namespace kel
