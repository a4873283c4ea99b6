/*
 * Tests posting a desktop notification in three settings: with a fake server on a private bus, on
 * a bus without a server, and without a bus. Each test posts the same notification and keeps what
 * the callback reports. Where the answer has to travel over the bus, waitFor runs the event loop
 * until it is in.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QJsonArray>

#include "platform/dbus/DesktopNotifications.h"
#include "platform/dbus/tests/PrivateBus.h"

namespace kel {
namespace {

using testing::PrivateBus;

// Runs the event loop until `done` holds or 20 s passed.
template <typename Done>
bool waitFor(Done done) {
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asks once more after the loop, so a condition met in the last round of events still counts
    // as success.
    return done();
}

// The sample shared by the tests. Its "default" action has an empty label, which must still be
// sent as a string of its own so that ids and labels stay in pairs.
DesktopNotification reportNotification() {
    DesktopNotification note;
    note.appName = "Kelvane";
    note.icon = "kelvane";
    note.summary = "Photos scanned";
    note.body = "12 items, 4 KB. Report saved.";
    note.actions = {{"default", ""},
                    {"schedule.open", "Open Report"},
                    {"schedule.reveal", "Show in File Manager"}};
    note.desktopEntry = "kelvane";
    return note;
}

TEST(DesktopNotifications, PostsToTheServerAndHearsTheChosenAction) {
    PrivateBus bus(QStringLiteral(KEL_FAKE_DESKTOP));
    if (!bus.isConnected()) GTEST_SKIP() << "no dbus-daemon";
    DesktopNotifications notifications(bus.connection(), nullptr);
    // The outer optional tells whether the callback has run, the inner one whether the server gave
    // an id. An empty inner value is therefore an answer, not a pending state.
    std::optional<std::optional<uint32_t>> posted;
    notifications.notify(reportNotification(), [&](std::optional<uint32_t> id) { posted = id; });
    ASSERT_TRUE(waitFor([&] { return posted.has_value(); }));
    ASSERT_TRUE(posted->has_value());

    const QVector<QJsonObject> log = bus.log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0]["app"].toString(), "Kelvane");
    EXPECT_EQ(log[0]["icon"].toString(), "kelvane");
    EXPECT_EQ(log[0]["summary"].toString(), "Photos scanned");
    EXPECT_EQ(log[0]["body"].toString(), "12 items, 4 KB. Report saved.");
    // Three actions become six strings, id and label in turn, in the order they were added.
    EXPECT_EQ(log[0]["actions"].toArray(),
              QJsonArray({"default", "", "schedule.open", "Open Report", "schedule.reveal",
                          "Show in File Manager"}));
    EXPECT_EQ(log[0]["hints"].toObject()["desktop-entry"].toString(), "kelvane");

    // Both signals are connected before the click is simulated, so neither can be missed.
    std::vector<std::pair<uint, QString>> invoked;
    std::vector<uint> closed;
    QObject::connect(&notifications, &DesktopNotifications::actionInvoked,
                     [&](uint id, const QString& key) { invoked.emplace_back(id, key); });
    QObject::connect(&notifications, &DesktopNotifications::closed,
                     [&](uint id) { closed.push_back(id); });
    QDBusMessage invoke =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/kelvane/FakeDesktop",
                                       "org.kelvane.FakeDesktop", "Invoke");
    // The first dereference takes the callback's answer, the second the id in it. The cast gives
    // the argument the unsigned type that the fake's Invoke slot takes.
    invoke << uint(**posted) << QStringLiteral("schedule.reveal");
    bus.connection().call(invoke);
    // Waiting for the close is enough: the fake emits ActionInvoked first, and D-Bus keeps the
    // order of one sender's messages, so the action has been heard by then.
    ASSERT_TRUE(waitFor([&] { return !closed.empty(); }));
    ASSERT_EQ(invoked.size(), 1u);
    EXPECT_EQ(invoked[0].first, **posted);
    EXPECT_EQ(invoked[0].second, "schedule.reveal");
    EXPECT_EQ(closed[0], **posted);
}

// The bus works but nobody owns the notification service's name, so the refusal comes as an answer
// that has to be waited for.
TEST(DesktopNotifications, WithoutAServerNothingIsPosted) {
    PrivateBus bus;
    if (!bus.isConnected()) GTEST_SKIP() << "no dbus-daemon";
    DesktopNotifications notifications(bus.connection(), nullptr);
    std::optional<std::optional<uint32_t>> posted;
    notifications.notify(reportNotification(), [&](std::optional<uint32_t> id) { posted = id; });
    ASSERT_TRUE(waitFor([&] { return posted.has_value(); }));
    EXPECT_FALSE(posted->has_value());
}

TEST(DesktopNotifications, WithoutABusNothingIsPosted) {
    DesktopNotifications notifications(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kelvane-test-bus"),
                                      QStringLiteral("kel-no-bus")),
        nullptr);
    std::optional<std::optional<uint32_t>> posted;
    notifications.notify(reportNotification(), [&](std::optional<uint32_t> id) { posted = id; });
    // No event loop runs before this check: without a connection the callback must be called
    // before notify() returns.
    ASSERT_TRUE(posted.has_value());
    EXPECT_FALSE(posted->has_value());
}

}  // namespace
}  // namespace kel
