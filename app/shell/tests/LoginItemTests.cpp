/*
 * Takes a login item through its life on disk: the item is a desktop entry file, and its state is
 * read back from that file. The first two tests work in a temporary folder, while the last finds
 * the user's real location, only as a path, by pointing XDG_CONFIG_HOME elsewhere for a moment.
 */
#include <gtest/gtest.h>

#include "app/shell/LoginItem.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

TEST(LoginItem, EnablingWritesAnEntryThatStartsTheProgramHiddenAndDisablingRemovesIt) {
    testing::TemporaryFolder temp;
    LoginItem item{temp.file("config").appending("autostart").appending("kelvane.desktop")};
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.disable(), std::nullopt);  // nothing to remove is no failure

    ASSERT_EQ(item.enable(), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    const std::string text = testing::readFile(item.entry);
    // The line breaks on both sides make sure that this is a whole line of the entry, with nothing
    // after --login.
    EXPECT_NE(text.find("\nExec=kelvane-app --login\n"), std::string::npos);
    EXPECT_EQ(text, LoginItem::entryText());

    ASSERT_EQ(item.disable(), std::nullopt);
    EXPECT_FALSE(item.isEnabled());
}

TEST(LoginItem, AnEntrySwitchedOffInTheDesktopsSettingsIsOff) {
    testing::TemporaryFolder temp;
    LoginItem item{temp.file("kelvane.desktop")};
    // The value of a key decides, not its presence: Hidden=false leaves the entry on. An entry
    // with neither key is on too.
    const std::pair<std::string, bool> cases[] = {
        {"[Desktop Entry]\nExec=kelvane-app --login\n", true},
        {"[Desktop Entry]\nExec=kelvane-app --login\nHidden=true\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
    };
    for (const auto& [text, enabled] : cases) {
        testing::writeFile(item.entry, text);
        EXPECT_EQ(item.isEnabled(), enabled) << text;
    }
    // Enabling again switches it back on.
    ASSERT_EQ(item.enable(), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
}

TEST(LoginItem, TheUsersEntryIsInTheAutostartFolderOfTheConfigFolder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the text getenv returned; afterwards config is only
    // compared with null, to choose between restoring and unsetting.
    const std::string saved = config ? config : "";
    ::setenv("XDG_CONFIG_HOME", "/home/me/.cfg", 1);
    EXPECT_EQ(LoginItem::forUser().entry.bytes(), "/home/me/.cfg/autostart/kelvane.desktop");
    if (config) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace kel
