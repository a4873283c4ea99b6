/*
 * Checks how a run's notification is turned into a desktop notification, sent over D-Bus, and how
 * the user's choice on it comes back. One test looks at the conversion alone; the others post
 * through an announcer on a private bus, with or without a fake notification server behind it.
 * Replies and signals arrive through the Qt event loop, so these tests pump it with waitUntil
 * before they look at any result. They skip themselves when the bus can't be reached.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QJsonArray>

#include "app/shell/DBusRunAnnouncer.h"
#include "platform/dbus/tests/PrivateBus.h"

namespace kel {
namespace {

using testing::PrivateBus;

// Calls `done` once more after the loop, so a condition met in the last pass before the 20 second
// deadline still counts. `done` runs many times and should have no side effects.
template <typename Done>
bool waitUntil(Done done) {
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// One call of the announcer's handler, kept so that a test can check it after the event loop has
// run.
struct Answer {
    std::optional<std::string> report;
    std::string action;
    std::optional<int64_t> folder;
};

RunNotification notificationOf(std::string report) {
    RunNotification notification;
    notification.identifier = "6B1F4C1E-0000-4000-8000-000000000001";
    notification.title = "Photos scanned";
    notification.body = "3 items, 12 bytes. Report saved.";
    notification.folder = 7;
    notification.report = std::move(report);
    // The category goes with the report: an empty report leaves it unset, and the tests then
    // expect the default action alone.
    if (!notification.report.empty()) notification.category = RunAnnouncer::kCategory;
    return notification;
}

// The fake server's user choosing `key` on notification `id`.
void invoke(PrivateBus& bus, uint id, const QString& key) {
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/kelvane/FakeDesktop",
                                       "org.kelvane.FakeDesktop", "Invoke");
    // The arguments are positional in D-Bus: the unsigned id first, then the key.
    call << id << key;
    bus.connection().call(call);
}

TEST(DBusRunAnnouncer, ActionsOnlyWithAReport) {
    const DesktopNotification withReport =
        DBusRunAnnouncer::desktopNotification(notificationOf("/r/Photos 2026-03-05 0930.csv"));
    EXPECT_EQ(withReport.appName, "Kelvane");
    EXPECT_EQ(withReport.icon, "kelvane");
    EXPECT_EQ(withReport.desktopEntry, "kelvane");
    EXPECT_EQ(withReport.summary, "Photos scanned");
    EXPECT_EQ(withReport.body, "3 items, 12 bytes. Report saved.");
    ASSERT_EQ(withReport.actions.size(), 3u);
    EXPECT_EQ(withReport.actions[0].first, "default");
    EXPECT_EQ(withReport.actions[1],
              std::make_pair(std::string("schedule.open"), std::string("Open Report")));
    EXPECT_EQ(withReport.actions[2],
              std::make_pair(std::string("schedule.reveal"), std::string("Show in File Manager")));
    const DesktopNotification without = DBusRunAnnouncer::desktopNotification(notificationOf(""));
    ASSERT_EQ(without.actions.size(), 1u);
    EXPECT_EQ(without.actions[0].first, "default");
}

TEST(DBusRunAnnouncer, TheUsersAnswerReachesTheHandlerWithTheRunsReportAndFolder) {
    PrivateBus bus(QStringLiteral(KEL_FAKE_DESKTOP));
    if (!bus.isConnected()) GTEST_SKIP() << "no dbus-daemon";
    DBusRunAnnouncer announcer(std::make_unique<DesktopNotifications>(bus.connection(), nullptr));
    std::vector<Answer> answers;
    announcer.setUp([&](std::optional<std::string> report, const std::string& action,
                        std::optional<int64_t> folder) {
        answers.push_back({std::move(report), action, folder});
    });
    announcer.post(notificationOf("/r/Photos.csv"));
    announcer.post(notificationOf(""));
    // Posting returns before the server has replied; a notification counts as open only later, so
    // the log is read after both are in.
    ASSERT_TRUE(waitUntil([&] { return announcer.openCount() == 2; }));
    const QVector<QJsonObject> log = bus.log();
    ASSERT_EQ(log.size(), 2);
    const uint first = uint(log[0]["id"].toInt());
    const uint second = uint(log[1]["id"].toInt());
    EXPECT_EQ(log[0]["summary"].toString(), "Photos scanned");
    // The actions travel as one flat list of alternating keys and labels: three pairs make 6
    // strings, the default pair alone makes 2.
    EXPECT_EQ(log[0]["actions"].toArray().size(), 6);
    EXPECT_EQ(log[1]["actions"].toArray().size(), 2);

    invoke(bus, first, "schedule.reveal");
    // The answer also closes the notification, so the open count falls from 2 to 1.
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1 && announcer.openCount() == 1; }));
    EXPECT_EQ(answers[0].report, "/r/Photos.csv");
    EXPECT_EQ(answers[0].action, "schedule.reveal");
    EXPECT_EQ(answers[0].folder, 7);

    // A click on the notification itself: no action; an empty report is none.
    invoke(bus, second, "default");
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2 && announcer.openCount() == 0; }));
    EXPECT_EQ(answers[1].report, std::nullopt);
    EXPECT_EQ(answers[1].action, "");
    EXPECT_EQ(answers[1].folder, 7);

    // A notification this process didn't post (or that closed) does nothing.
    invoke(bus, first, "schedule.open");
    invoke(bus, 999, "default");
    // Posted after the two stray choices, so that waiting for it to open keeps the event loop
    // running while their signals could still reach the handler.
    announcer.post(notificationOf(""));
    ASSERT_TRUE(waitUntil([&] { return announcer.openCount() == 1; }));
    EXPECT_EQ(answers.size(), 2u);
}

TEST(DBusRunAnnouncer, WithoutAServerNothingIsKept) {
    PrivateBus bus;
    if (!bus.isConnected()) GTEST_SKIP() << "no dbus-daemon";
    auto notifications = std::make_unique<DesktopNotifications>(bus.connection(), nullptr);
    // The announcer takes ownership in the move below; this pointer stays valid as long as the
    // announcer lives.
    DesktopNotifications* raw = notifications.get();
    DBusRunAnnouncer announcer(std::move(notifications));
    bool answered = false;
    // Sent ahead of the announcer's post on the same connection: its callback shows that the bus
    // has answered, even though no server took the notification.
    raw->notify({}, [&](std::optional<uint32_t>) { answered = true; });
    announcer.post(notificationOf("/r/Photos.csv"));
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(announcer.openCount(), 0u);
}

}  // namespace
}  // namespace kel
