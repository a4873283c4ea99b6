// The Help menu's items, the feedback mail and its diagnostic line.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "app/shell/ExtrasCommands.h"

namespace kel {
namespace {

// The line is built from the version, the build and the kernel release alone, so that a table can
// cover it without asking the running system.
TEST(ExtrasCommands, DiagnosticLine) {
    struct Case {
        std::optional<std::string> version;
        std::optional<std::string> build;
        std::string kernel;
        std::string line;
    };
    // An absent version or build shows as "?". The kernel release is cut to three numbers:
    // "5.10.0-27-amd64" loses its suffix and gives 5.10.0, "6.1" is filled up to 6.1.0, and an
    // empty release gives 0.0.0.
    const Case cases[] = {
        {"4.0.2", "312", "6.1.0", "Kelvane 4.0.2 (312), Direct, Linux 6.1.0"},
        {std::nullopt, std::nullopt, "6.8.0", "Kelvane ? (?), Direct, Linux 6.8.0"},
        {"4.0.2", std::nullopt, "6.1", "Kelvane 4.0.2 (?), Direct, Linux 6.1.0"},
        {"1.0", "7", "5.10.0-27-amd64", "Kelvane 1.0 (7), Direct, Linux 5.10.0"},
        {"1.0", "7", "6.12.9+bpo-amd64", "Kelvane 1.0 (7), Direct, Linux 6.12.9"},
        {"1.0", "7", "6", "Kelvane 1.0 (7), Direct, Linux 6.0.0"},
        {"1.0", "7", "", "Kelvane 1.0 (7), Direct, Linux 0.0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedbackDiagnosticLine({c.version, c.build}, c.kernel), c.line) << c.kernel;
}

TEST(ExtrasCommands, FeedbackMail) {
    for (const std::string line :
         {"Kelvane 4.0.2 (312), Direct, Linux 6.1.0", "Kelvane ? (?), Direct, Linux 5.10.0"}) {
        // The second line has question marks and parentheses, which must come through the link's
        // query unharmed.
        const QUrl url = feedbackMailURL(line);
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path().toStdString(), kFeedbackAddress);
        const QUrlQuery query(url);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        // The items are checked by position, so the subject has to come before the body.
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0].first, "subject");
        EXPECT_EQ(items[0].second, "Kelvane feedback");
        EXPECT_EQ(items[1].first, "body");
        const std::string body = items[1].second.toStdString();
        EXPECT_EQ(body, "\n\n\n--\n" + line);
        // Nothing follows the diagnostic line, not even a line break.
        EXPECT_EQ(body.back(), line.back());
        // Line breaks and spaces are percent-encoded in the link.
        const QString encoded = url.toString(QUrl::FullyEncoded);
        // Spaces must be %20, since a mail program may show a "+" as a plus sign. The body starts
        // with three %0A for the user's text, then "--" and a fourth %0A before the line.
        EXPECT_TRUE(encoded.startsWith(QString("mailto:") + kFeedbackAddress +
                                       "?subject=Kelvane%20feedback&body=%0A%0A%0A--%0AKelvane%20"))
            << encoded.toStdString();
        EXPECT_FALSE(encoded.contains(' '));
        EXPECT_FALSE(encoded.contains('\n'));
    }
}

TEST(ExtrasCommands, HelpMenu) {
    std::vector<std::string> calls;
    // Captured by reference in hasOtherApps, so changing it later changes what the next helpMenu
    // call sees.
    bool otherApps = false;
    ExtrasHooks hooks;
    hooks.openIntroWindow = [&] { calls.push_back("tour"); };
    hooks.showWhatsNew = [&] { calls.push_back("whats new"); };
    hooks.openMoreAppsWindow = [&] { calls.push_back("more apps"); };
    hooks.showAbout = [&] { calls.push_back("about"); };
    hooks.openLink = [&](const QUrl& url) { calls.push_back(url.toString().toStdString()); };
    hooks.hasOtherApps = [&] { return otherApps; };
    hooks.canCheckForUpdates = [] { return false; };
    hooks.identity = [] { return BuildIdentity{"2.1", std::nullopt}; };
    hooks.kernelRelease = [] { return std::string("6.1"); };

    // Reduces a menu to its titles, with "-" for a separator, and checks on the way that no entry
    // has a shortcut.
    auto shape = [](const MenuModel& menu) {
        std::vector<std::string> out;
        for (const MenuEntry& entry : menu) {
            EXPECT_TRUE(entry.shortcut.empty());
            out.push_back(entry.kind == MenuEntry::Kind::separator ? "-" : entry.title);
        }
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(shape(helpMenu(hooks)),
              (Texts{"Welcome Tour", "What's New", "-", "Send Feedback\u2026", "-",
                     "Kelvane Website", "-", "About Kelvane", "Check for Updates\u2026"}));
    // A menu is a snapshot of the hooks' answers, so it is built again to get the "More Apps"
    // entry.
    otherApps = true;
    const MenuModel menu = helpMenu(hooks);
    EXPECT_EQ(shape(menu),
              (Texts{"Welcome Tour", "What's New", "-", "Send Feedback\u2026", "More Apps\u2026",
                     "-", "Kelvane Website", "-", "About Kelvane", "Check for Updates\u2026"}));
    // With canCheckForUpdates false the entry stays in the menu, but disabled.
    EXPECT_FALSE(findMenuEntry(menu, "Check for Updates\u2026")->enabled);
    // The order here fixes the indexes below: feedback is run last, so its link is calls[5], and
    // the website's is calls[3].
    for (const char* title : {"Welcome Tour", "What's New", "More Apps\u2026", "Kelvane Website",
                              "About Kelvane", "Send Feedback\u2026"})
        findMenuEntry(menu, title)->run();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "tour");
    EXPECT_EQ(calls[1], "whats new");
    EXPECT_EQ(calls[2], "more apps");
    EXPECT_EQ(calls[3], kProductWebPage);
    EXPECT_EQ(calls[4], "about");
    // The mail takes its details from the hooks: version 2.1, no build and kernel "6.1" become
    // "2.1 (?)" and "Linux 6.1.0".
    const QUrl mail(QString::fromStdString(calls[5]));
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("body", QUrl::FullyDecoded).toStdString(),
              "\n\n\n--\nKelvane 2.1 (?), Direct, Linux 6.1.0");
}

}  // namespace
}  // namespace kel
