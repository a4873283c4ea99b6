// The preview's access bookkeeping: another file stops the old access
// before the new one opens, the same file opens nothing, and going stops
// what is open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/inspector/PreviewAccess.h"
#include "app/model/FolderAccess.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

TEST(PreviewAccess, SwitchSameFileAndClose) {
    testing::TemporaryFolder temp;
    const FilePath one = temp.file("one"), two = temp.file("two");
    ::mkdir(one.c_str(), 0755);
    ::mkdir(two.c_str(), 0755);
    FolderAccess folders(Preferences::inMemory());
    folders.remember({one, two});
    std::vector<std::string> events;
    ScopedAccess::Hooks hooks;
    hooks.start = [&](const FilePath& f) {
        events.push_back("start " + std::string(f.lastComponent()));
        return true;
    };
    hooks.stop = [&](const FilePath& f) {
        events.push_back("stop " + std::string(f.lastComponent()));
    };
    {
        PreviewAccess access(folders, hooks);
        EXPECT_TRUE(access.show(one.appending("a.jpg"), one));
        EXPECT_FALSE(access.show(one.appending("a.jpg"), one));  // the same file: nothing
        EXPECT_TRUE(access.show(two.appending("b.txt"), two));
        EXPECT_EQ(access.shown(), two.appending("b.txt"));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"start one", "stop one", "start two", "stop two"}));
}

}  // namespace
}  // namespace kel
