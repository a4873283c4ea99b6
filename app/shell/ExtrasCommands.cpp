/*
 * Builds the Help menu from a set of hooks, together with the texts and links its entries need.
 * Send Feedback joins most of the functions here: build identity and kernel release become one
 * diagnostic line, which goes into a mailto link handed to the openLink hook. An entry whose
 * action hook is empty still appears but does nothing when chosen.
 */
#include "app/shell/ExtrasCommands.h"

#include <QUrlQuery>

#include <sys/utsname.h>

#include "app/shell/WhatsNew.h"

namespace kel {

BuildIdentity BuildIdentity::current() {
    BuildIdentity identity;
    identity.version = WhatsNew::currentVersion();
#ifdef KELVANE_BUILD
    identity.build = std::string(KELVANE_BUILD);
#endif
    // An empty string counts as absent, so the diagnostic line shows "?" instead of a blank.
    if (identity.version && identity.version->empty()) identity.version.reset();
    if (identity.build && identity.build->empty()) identity.build.reset();
    return identity;
}

// Reads up to three runs of digits joined by dots and leaves the rest at "0". For "4.19-rc3" it
// takes 4, steps over the dot, takes 19 and stops at the dash, giving "4.19.0". Text that doesn't
// start with a digit, the empty string included, gives "0.0.0".
std::string kernelVersionText(std::string_view release) {
    std::string numbers[3] = {"0", "0", "0"};
    size_t at = 0;
    for (int piece = 0; piece < 3; ++piece) {
        size_t end = at;
        while (end < release.size() && release[end] >= '0' && release[end] <= '9') ++end;
        if (end == at) break;
        numbers[piece] = std::string(release.substr(at, end - at));
        // Only a dot goes on to the next number ("5.10.0-27": the dash ends).
        if (end >= release.size() || release[end] != '.') break;
        at = end + 1;
    }
    return numbers[0] + "." + numbers[1] + "." + numbers[2];
}

std::string runningKernelRelease() {
    struct utsname names {};
    if (uname(&names) != 0) return {};
    return names.release;
}

std::string feedbackDiagnosticLine(const BuildIdentity& identity, std::string_view kernelRelease) {
    return "Kelvane " + identity.version.value_or("?") + " (" + identity.build.value_or("?") +
           "), Direct, Linux " + kernelVersionText(kernelRelease);
}

QUrl feedbackMailURL(const std::string& diagnosticLine) {
    QUrl url;
    url.setScheme("mailto");
    url.setPath(kFeedbackAddress);
    // Encoded in the standard way: line breaks and spaces percent-encoded
    // when the link is written out (QUrl::FullyEncoded).
    QUrlQuery query;
    query.addQueryItem("subject", "Kelvane feedback");
    query.addQueryItem("body", "\n\n\n--\n" + QString::fromStdString(diagnosticLine));
    url.setQuery(query);
    return url;
}

QUrl productWebPageURL() {
    static const QUrl url(kProductWebPage);
    return url;
}

MenuModel helpMenu(const ExtrasHooks& hooks) {
    auto call = [](const std::function<void()>& hook) {
        return [hook] {
            if (hook) hook();
        };
    };
    MenuModel menu;
    menu.push_back(MenuEntry::action("Welcome Tour", call(hooks.openIntroWindow)));
    menu.push_back(MenuEntry::action("What's New", call(hooks.showWhatsNew)));
    menu.push_back(MenuEntry::separator());
    // The hooks are captured by value, so the entry works after the caller's struct is gone.
    // Identity and kernel release are asked for on the click, not when the menu is built; without
    // those hooks the line reads "?" and "0.0.0".
    menu.push_back(MenuEntry::action("Send Feedback\u2026", [hooks] {
        if (!hooks.openLink) return;
        const BuildIdentity identity = hooks.identity ? hooks.identity() : BuildIdentity{};
        const std::string release = hooks.kernelRelease ? hooks.kernelRelease() : std::string();
        hooks.openLink(feedbackMailURL(feedbackDiagnosticLine(identity, release)));
    }));
    // Asked once while building, as is canCheckForUpdates below: a later change shows only in a
    // newly built menu. An empty hook counts as no.
    if (hooks.hasOtherApps && hooks.hasOtherApps())
        menu.push_back(MenuEntry::action("More Apps\u2026", call(hooks.openMoreAppsWindow)));
    menu.push_back(MenuEntry::separator());
    auto openLink = hooks.openLink;
    menu.push_back(MenuEntry::action("Kelvane Website", [openLink] {
        if (openLink) openLink(productWebPageURL());
    }));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::action("About Kelvane", call(hooks.showAbout)));
    menu.push_back(MenuEntry::action("Check for Updates\u2026", call(hooks.checkForUpdates),
                                     hooks.canCheckForUpdates && hooks.canCheckForUpdates()));
    return menu;
}

}  // namespace kel
