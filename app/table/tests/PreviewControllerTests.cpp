// The preview's controller: reloads ask the layout for its items and hold
// access until the next reload or the end of control.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/model/FolderAccess.h"
#include "app/table/PreviewController.h"
#include "platform/Preferences.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

// Tests a preview controller by counting what it does to folder access. The fixture remembers one
// real folder and makes each row target lie in it, then gives the controller a factory whose start
// and stop hooks only count. A test sets the items callback first, because beginControl already
// reloads and asks for the items. The counts then show when a scope was opened, replaced or
// dropped.
struct PreviewFixture {
    PreviewFixture() : folderAccess(Preferences::inMemory()) {
        chosen = temp.file("chosen");
        ::mkdir(chosen.c_str(), 0755);
        folderAccess.remember({chosen});
        controller.access = [this](const std::vector<FilePath>& urls,
                                   const std::vector<std::optional<FilePath>>& roots) {
            ScopedAccess::Hooks hooks;
            hooks.start = [this](const FilePath&) {
                ++starts;
                return true;
            };
            hooks.stop = [this](const FilePath&) { ++stops; };
            return std::make_unique<ScopedAccess>(urls, roots, folderAccess, hooks);
        };
        controller.reloaded = [this] { ++reloads; };
    }
    RowTarget target(const std::string& name) {
        RowTarget t;
        t.url = chosen.appending(name);
        t.scanRoot = chosen;
        return t;
    }

    testing::TemporaryFolder temp;
    FilePath chosen;
    FolderAccess folderAccess;
    PreviewController controller;
    int starts = 0, stops = 0, reloads = 0;
};

TEST(PreviewControllerTest, ReloadsReplaceTheItemsAndTheirAccess) {
    PreviewFixture f;
    f.controller.items = [&] { return RowTargets{f.target("a.jpg"), f.target("b.pdf")}; };
    f.controller.beginControl();
    EXPECT_TRUE(f.controller.isControlling());
    EXPECT_EQ(f.controller.urls().size(), 2u);
    EXPECT_EQ(f.controller.item(1), f.chosen.appending("b.pdf"));
    EXPECT_EQ(f.controller.item(2), std::nullopt);
    EXPECT_EQ(f.controller.item(-1), std::nullopt);
    // Both items lie in the one remembered folder, so two urls need a single start.
    EXPECT_EQ(f.starts, 1);
    f.controller.items = [] { return RowTargets{}; };
    f.controller.reload();
    // The reload found no items, so the urls are empty and the scope held for the earlier two is
    // let go, which gives the one stop.
    EXPECT_TRUE(f.controller.urls().empty());
    EXPECT_EQ(f.stops, 1);
    // One reload comes from beginControl and one from the explicit call.
    EXPECT_EQ(f.reloads, 2);
}

TEST(PreviewControllerTest, EndingControlTwiceStopsTheAccessOnce) {
    PreviewFixture f;
    f.controller.items = [&] { return RowTargets{f.target("a.jpg")}; };
    f.controller.beginControl();
    f.controller.endControl();
    f.controller.endControl();
    EXPECT_FALSE(f.controller.isControlling());
    EXPECT_EQ(f.starts, 1);
    EXPECT_EQ(f.stops, 1);
    EXPECT_EQ(f.controller.scope(), nullptr);
}

}  // namespace
}  // namespace kel
