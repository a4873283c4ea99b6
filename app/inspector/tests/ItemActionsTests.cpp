// Open and Reveal of the inspector's item: the desktop is asked inside
// scoped access while the item exists; an item gone since the scan gets
// one alert and no desktop call.
#include <gtest/gtest.h>

#include "app/inspector/ItemActions.h"
#include "app/list/ListViewModel.h"
#include "app/model/FolderAccess.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/window/tests/support/FakePrompts.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

TEST(ItemActions, ActsOnAnItemThatExistsAndSaysSoForOneThatIsGone) {
    testing::TempTree tree;
    const FilePath kept = tree.file("kept.txt", "k");
    const FilePath gone = tree.path("gone.txt");
    FolderAccess access(Preferences::inMemory());
    testing::FakePrompts prompts;
    testing::FakeDesktop desktop;
    QObject receiver;
    struct Case {
        ItemAction action;
        FilePath item;
        std::string call;  // empty: the alert instead
    };
    const Case cases[] = {
        {ItemAction::open, kept, "open " + kept.bytes()},
        {ItemAction::reveal, kept, "reveal " + kept.bytes()},
        {ItemAction::open, gone, ""},
        {ItemAction::reveal, gone, ""},
    };
    for (const Case& c : cases) {
        // Leftovers from the row before would end the wait below at once and be taken for this
        // row's result.
        desktop.calls.clear();
        prompts.alerts.clear();
        // An answer is queued for every row, even where no alert is expected. The clear at the end
        // of the loop drops an unused one, so answers do not pile up from row to row.
        prompts.alertAnswers.push_back({AlertAnswer::kFirstButton, {}});
        actOnItem(c.action, c.item, tree.root(), access, desktop, prompts,
                  ListViewModel::backgroundPool(), &receiver);
        // The outcome arrives through the event loop, so the test pumps until there is one. Either
        // kind ends the wait, which lets a wrong outcome fail in the checks below instead of as a
        // timeout.
        ASSERT_TRUE(
            testing::pumpUntil([&] { return !desktop.calls.empty() || !prompts.alerts.empty(); }));
        if (c.call.empty()) {
            EXPECT_TRUE(desktop.calls.empty());
            ASSERT_EQ(prompts.alerts.size(), 1u);
            EXPECT_EQ(prompts.alerts[0], missingItemAlert(gone));
            // The message names the last path component only, in curly quotes.
            EXPECT_EQ(prompts.alerts[0].message, "\u201cgone.txt\u201d can\u2019t be found.");
        } else {
            // Comparing the whole list also proves that the desktop was called just once.
            EXPECT_EQ(desktop.calls, std::vector<std::string>{c.call});
            EXPECT_TRUE(prompts.alerts.empty());
        }
        prompts.alertAnswers.clear();
    }
}

TEST(ItemActions, NothingHappensOnceTheReceiverIsGone) {
    testing::TempTree tree;
    const FilePath kept = tree.file("kept.txt", "k");
    FolderAccess access(Preferences::inMemory());
    testing::FakePrompts prompts;
    testing::FakeDesktop desktop;
    {
        // The receiver dies at the end of this block, before the test pumps the event loop.
        QObject receiver;
        actOnItem(ItemAction::open, kept, std::nullopt, access, desktop, prompts,
                  ListViewModel::backgroundPool(), &receiver);
    }
    // The background work must finish first, and the pump then delivers whatever it posted.
    // Without both steps the empty call list would prove nothing, since a late call could still be
    // on its way.
    ListViewModel::backgroundPool().waitForDone();
    testing::pumpFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(desktop.calls.empty());
}

}  // namespace
}  // namespace kel
