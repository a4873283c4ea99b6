// The Help menu and what it links to: the tour, the release notes,
// feedback by e-mail with a line that names this build and the system, the
// maker's other apps, the product's web page, About and the update check.
// None of its items has a shortcut; only "More Apps…" comes and goes (with
// the other apps' list) and "Check for Updates…" follows the updater.
//
// Threading: the texts and links are plain values, safe on any thread; the
// menu model belongs to the main thread.
#pragma once

#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/window/MenuModel.h"

namespace kel {

// The project's own addresses (no third party's).
inline constexpr const char* kFeedbackAddress = "feedback@kelvane.example";
inline constexpr const char* kProductWebPage = "https://kelvane.example/";

// The version and build this program was built as; absent pieces are
// shown as "?".
struct BuildIdentity {
    std::optional<std::string> version;
    std::optional<std::string> build;

    // The running program's.
    static BuildIdentity current();
};

// The first three numbers of a kernel release, missing ones 0:
// "6.1" → "6.1.0", "5.10.0-27-amd64" → "5.10.0".
std::string kernelVersionText(std::string_view release);
// The running kernel's release (uname), "" when it can't be read.
std::string runningKernelRelease();

// "Kelvane 4.0.2 (312), Direct, Linux 6.1.0".
std::string feedbackDiagnosticLine(const BuildIdentity& identity, std::string_view kernelRelease);
// mailto: the feedback address with the subject "Kelvane feedback" and a
// body of three empty lines, "--" and the diagnostic line (no line break
// after it).
QUrl feedbackMailURL(const std::string& diagnosticLine);
QUrl productWebPageURL();

struct ExtrasHooks {
    std::function<void()> openIntroWindow;
    std::function<void()> showWhatsNew;
    std::function<void()> openMoreAppsWindow;
    std::function<void()> showAbout;
    std::function<void()> checkForUpdates;
    // Hands a link to the desktop; whether it opened is not looked at.
    std::function<void(const QUrl&)> openLink;
    // Whether the other apps' list has entries.
    std::function<bool()> hasOtherApps;
    std::function<bool()> canCheckForUpdates;
    // The running build and kernel (tests replace them).
    std::function<BuildIdentity()> identity = &BuildIdentity::current;
    std::function<std::string()> kernelRelease = &runningKernelRelease;
};

// "Welcome Tour", "What's New", separator, "Send Feedback…", "More Apps…"
// (while there are other apps), separator, "Kelvane Website", separator,
// "About Kelvane", "Check for Updates…".
MenuModel helpMenu(const ExtrasHooks& hooks);

}  // namespace kel
