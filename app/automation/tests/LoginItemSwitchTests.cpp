/*
 * Checks the open-at-login switch against a login item held in memory. Each test hands the fake's
 * control functions to a LoginItemSwitch, makes a change through the switch or directly in the
 * fake, and compares what the switch shows with the fake's fields. The control's lambdas capture
 * the fake by pointer, so the fake is declared before the switch and has to outlive it.
 */
#include <gtest/gtest.h>

#include "app/automation/LoginItemSwitch.h"

namespace kel {
namespace {

// A login item held in memory; `refusal` makes every change fail.
struct FakeLoginItem {
    // The status test fills this struct by position, so enabled has to stay first and programFound
    // second; swapping them would compile without a warning.
    bool enabled = false;
    bool programFound = true;
    std::optional<std::string> refusal;
    int changes = 0;

    LoginItemControl control() {
        return {[this] { return enabled; }, [this] { return programFound; },
                [this](bool on) -> std::optional<std::string> {
                    ++changes;
                    // A refusal returns before enabled is touched, so after a failed change the
                    // entry still holds its old state, which the switch is expected to show.
                    if (refusal) return refusal;
                    enabled = on;
                    return std::nullopt;
                }};
    }
};

TEST(LoginItemSwitch, StatusFollowsTheEntryAndTheProgram) {
    struct Case {
        bool enabled;
        bool programFound;
        LoginItemStatus status;
        bool on;
    };
    // An enabled entry counts as on even when its program is missing; the program only decides
    // between notRegistered and notFound once the entry is off.
    const Case cases[] = {
        {true, true, LoginItemStatus::enabled, true},
        {true, false, LoginItemStatus::enabled, true},
        {false, true, LoginItemStatus::notRegistered, false},
        {false, false, LoginItemStatus::notFound, false},
    };
    for (const Case& c : cases) {
        FakeLoginItem item{c.enabled, c.programFound};
        LoginItemSwitch toggle(item.control());
        EXPECT_EQ(toggle.status(), c.status);
        EXPECT_EQ(toggle.isOn(), c.on);
        EXPECT_FALSE(toggle.showsApproval());
        EXPECT_EQ(toggle.message(), LoginItemSwitch::kExplanation);
    }
}

TEST(LoginItemSwitch, TurningOnAndOffChangesTheEntry) {
    FakeLoginItem item;
    LoginItemSwitch toggle(item.control());
    int changes = 0;
    QObject::connect(&toggle, &LoginItemSwitch::changed, [&] { ++changes; });
    toggle.setOpenAtLogin(true);
    EXPECT_TRUE(item.enabled);
    EXPECT_TRUE(toggle.isOn());
    toggle.setOpenAtLogin(false);
    EXPECT_FALSE(item.enabled);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(toggle.loginError());
}

TEST(LoginItemSwitch, AFailureShowsItsSentenceAndTheRealState) {
    FakeLoginItem item;
    item.refusal = "The login item couldn\u2019t be added: Permission denied.";
    LoginItemSwitch toggle(item.control());
    toggle.setOpenAtLogin(true);
    EXPECT_FALSE(toggle.isOn());
    ASSERT_TRUE(toggle.loginError());
    EXPECT_EQ(*toggle.loginError(),
              "Kelvane couldn\u2019t change its login item.\n"
              "The login item couldn\u2019t be added: Permission denied.");
    EXPECT_EQ(toggle.message(), *toggle.loginError());

    // The next change that works clears it.
    item.refusal.reset();
    toggle.setOpenAtLogin(true);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_FALSE(toggle.loginError());
}

TEST(LoginItemSwitch, RefreshReadsAChangeMadeElsewhere) {
    FakeLoginItem item;
    LoginItemSwitch toggle(item.control());
    item.enabled = true;
    // Still off: the switch keeps the state it read when it was built until refresh() reads the
    // entry again.
    EXPECT_FALSE(toggle.isOn());
    toggle.refresh();
    EXPECT_TRUE(toggle.isOn());
}

}  // namespace
}  // namespace kel
