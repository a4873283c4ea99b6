// The tour's navigation as its controls and keys drive it: the bounds, the
// direction set before the page, the current page's dot doing nothing,
// Return pressing the page's default button once, and what closes the tour
// with and without asking for a folder.
#include <gtest/gtest.h>

#include <QObject>

#include <string>
#include <vector>

#include "app/onboarding/IntroNotifier.h"
#include "app/onboarding/IntroPage.h"
#include "app/onboarding/IntroTexts.h"
#include "app/onboarding/IntroTour.h"

namespace kel {
namespace {

// A tour with its closes, its folder requests and its page changes
// counted.
struct CountedTour {
    int closes = 0;
    int folderRequests = 0;
    std::vector<std::pair<int, bool>> changes;
    // The callback captures this, so it counts into the struct that owns the tour. The counters
    // are declared above the tour and so exist before anything could close it.
    IntroTour tour{[this] { ++closes; }};
    // Kept because the shared notifier is not owned by this struct. The pageChanged connection
    // needs no handle, since it ends when its sender, the tour, is destroyed.
    QMetaObject::Connection requests;

    CountedTour() {
        QObject::connect(&tour, &IntroTour::pageChanged,
                         [this](int page, bool forward) { changes.emplace_back(page, forward); });
        requests = QObject::connect(&IntroNotifier::shared(), &IntroNotifier::chooseFolder,
                                    [this] { ++folderRequests; });
    }
    // Without this, a folder request in a later test would call the lambda of a destroyed struct
    // and write through a dangling pointer.
    ~CountedTour() { QObject::disconnect(requests); }
};

TEST(IntroPage, EightPagesHeroFeaturesFinish) {
    const std::vector<IntroPage>& pages = IntroPage::all();
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_EQ(pages[0].kind, IntroPage::Kind::hero);
    EXPECT_EQ(pages[7].kind, IntroPage::Kind::finish);
    using I = IntroPage::Illustration;
    // Holds the six feature pages in tour order. Row 0 belongs to page 1, because page 0 is the
    // hero, so the loop below reads features[i - 1].
    const struct {
        I illustration;
        const char* eyebrow;
        const char* symbol;
        const char* title;
    } features[] = {
        {I::scan, "Scan", "plus.viewfinder", "Every file, with every detail"},
        {I::tree, "Tree", "list.bullet.indent", "See the shape of your folders"},
        {I::insights, "Insights", "chart.bar.xaxis", "Answers at a glance"},
        {I::duplicates, "Duplicates", "square.on.square", "Find true copies, free space"},
        {I::history, "History", "clock.arrow.circlepath", "Every scan, remembered"},
        {I::export_, "Share", "square.and.arrow.up", "Filter, then share"},
    };
    for (int i = 1; i <= 6; ++i) {
        const IntroPage& page = pages[size_t(i)];
        EXPECT_EQ(page.kind, IntroPage::Kind::feature) << i;
        EXPECT_EQ(page.illustration, features[i - 1].illustration) << i;
        EXPECT_EQ(page.eyebrow, features[i - 1].eyebrow) << i;
        EXPECT_EQ(page.symbol, features[i - 1].symbol) << i;
        EXPECT_EQ(page.title, features[i - 1].title) << i;
        EXPECT_EQ(page.points.size(), 3u) << i;
    }
    EXPECT_EQ(pages[6].points[2], "Command-line actions and schedules");
    EXPECT_EQ(pages[1].body,
              "Drop a folder, a drive or a few files. The list fills in as the scan runs.");
    // The hero and the finish page carry no title or points in the list.
    for (int page : {0, 7}) {
        EXPECT_TRUE(pages[size_t(page)].title.empty());
        EXPECT_TRUE(pages[size_t(page)].points.empty());
    }
    // Dot names count from one while page indices count from zero, so index 7 reads "Page 8".
    EXPECT_EQ(intro::pageDotName(0), "Page 1");
    EXPECT_EQ(intro::pageDotName(7), "Page 8");
}

TEST(IntroTour, StartsOnTheHeroGoingForward) {
    CountedTour t;
    EXPECT_EQ(t.tour.page(), 0);
    EXPECT_TRUE(t.tour.forward());
    EXPECT_EQ(t.tour.pageCount(), 8);
}

// One row: the path to the start (dot clicks), the action, and what
// follows.
TEST(IntroTour, NavigationCases) {
    // Next and advance run the same call, and back is go() with the page before the current one.
    // They stay apart so that a row says which control it stands for.
    enum class Act { dot, advance, key, next, back };
    struct Row {
        const char* name;
        // These clicks leave a direction behind as well as a page: {4, 3} goes 0, 4, 3 and ends
        // with forward() false.
        std::vector<int> before;  // dots clicked first
        Act act;
        // A page index for dot, a Qt key code for key, and unused for the other acts.
        int arg;
        int page;
        bool forward;
        int changes;  // page changes made by the action
        int closes;
        int folderRequests;
    };
    // In the row with {4, 3}, clicking dot 3 again must leave forward() false and emit nothing, so
    // go() has to turn away the current page before it touches the direction. The rows with dots
    // -1 and 8 ask the same of pages out of range: page 2 and the forward direction from the first
    // click both stay.
    const Row rows[] = {
        {"dot of page 5 from page 1 slides forward", {1}, Act::dot, 5, 5, true, 1, 0, 0},
        {"then the dot of page 2 slides back", {1, 5}, Act::dot, 2, 2, false, 1, 0, 0},
        {"the current page's dot changes nothing, not even the direction",
         {4, 3},
         Act::dot,
         3,
         3,
         false,
         0,
         0,
         0},
        {"a dot before the first page", {2}, Act::dot, -1, 2, true, 0, 0, 0},
        {"a dot after the last page", {2}, Act::dot, 8, 2, true, 0, 0, 0},
        {"Left on the hero page", {}, Act::key, Qt::Key_Left, 0, true, 0, 0, 0},
        {"Right on the finish page", {7}, Act::key, Qt::Key_Right, 7, true, 0, 0, 0},
        {"Right goes on", {3}, Act::key, Qt::Key_Right, 4, true, 1, 0, 0},
        {"Left goes back", {3}, Act::key, Qt::Key_Left, 2, false, 1, 0, 0},
        {"Return on the hero page advances once", {}, Act::key, Qt::Key_Return, 1, true, 1, 0, 0},
        {"Return on a feature page advances once", {4}, Act::key, Qt::Key_Return, 5, true, 1, 0, 0},
        {"Enter is Return", {6}, Act::key, Qt::Key_Enter, 7, true, 1, 0, 0},
        {"Return on the finish page closes and asks for a folder once",
         {7},
         Act::key,
         Qt::Key_Return,
         7,
         true,
         0,
         1,
         1},
        {"Escape closes without asking", {3}, Act::key, Qt::Key_Escape, 3, true, 0, 1, 0},
        {"advance() on the finish page closes", {7}, Act::advance, 0, 7, true, 0, 1, 0},
        {"Back goes one back", {5}, Act::back, 0, 4, false, 1, 0, 0},
        {"Back on the hero page does nothing", {}, Act::back, 0, 0, true, 0, 0, 0},
        {"Next goes on", {1}, Act::next, 0, 2, true, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CountedTour t;
        for (int page : row.before) t.tour.go(page);
        // Drops the changes made on the way to the start, so that the count below covers the
        // action alone. The close and folder counters are not reset, so a click on the way that
        // closed the tour would fail the row.
        t.changes.clear();
        switch (row.act) {
            case Act::dot:
                t.tour.go(row.arg);
                break;
            case Act::advance:
            case Act::next:
                t.tour.advance();
                break;
            case Act::back:
                // On the hero page this asks for page -1, so that row depends on go() refusing
                // indices below zero.
                t.tour.go(t.tour.page() - 1);
                break;
            case Act::key:
                // A key of the tour's own is reported as handled even when it moves nothing, such
                // as Left on the hero page.
                EXPECT_TRUE(t.tour.handleKey(row.arg));
                break;
        }
        EXPECT_EQ(t.tour.page(), row.page);
        EXPECT_EQ(t.tour.forward(), row.forward);
        EXPECT_EQ(int(t.changes.size()), row.changes);
        EXPECT_EQ(t.closes, row.closes);
        EXPECT_EQ(t.folderRequests, row.folderRequests);
    }
}

TEST(IntroTour, TheDirectionIsSetBeforeThePageChanges) {
    CountedTour t;
    t.tour.go(5);
    // Starts as true so that the check below also fails if the slot is never called.
    bool forwardSeen = true;
    QObject::connect(&t.tour, &IntroTour::pageChanged,
                     [&](int, bool) { forwardSeen = t.tour.forward(); });
    // Going from 5 to 2 turns the direction round. A slot that asks forward() during the signal
    // must already get false, or it would slide the new page in from the wrong side.
    t.tour.go(2);
    EXPECT_FALSE(forwardSeen);
    EXPECT_EQ(t.changes.back(), std::make_pair(2, false));
}

TEST(IntroTour, ChoosingAFolderClosesFirstThenAsks) {
    std::vector<std::string> order;
    // A plain tour, since both callbacks must write to one list for their order to show; separate
    // counters would lose it.
    IntroTour tour([&] { order.push_back("close"); });
    auto c = QObject::connect(&IntroNotifier::shared(), &IntroNotifier::chooseFolder,
                              [&] { order.push_back("choose"); });
    tour.go(7);
    tour.chooseFolder();
    // The lambda holds a reference to a local vector, and the shared notifier must not keep it
    // after the test returns.
    QObject::disconnect(c);
    EXPECT_EQ(order, (std::vector<std::string>{"close", "choose"}));
}

TEST(IntroTour, WhatTheControlsShowOnEachPage) {
    CountedTour t;
    for (int page = 0; page < 8; ++page) {
        // The first round asks for the page the tour is already on, which changes nothing. After
        // that, page 0 shows Skip alone, page 3 has all three controls, and page 7 has only Back.
        t.tour.go(page);
        SCOPED_TRACE(page);
        EXPECT_EQ(t.tour.showsNext(), page != 0 && page != 7);
        EXPECT_EQ(t.tour.showsSkip(), page != 7);
        EXPECT_EQ(t.tour.backEnabled(), page != 0);
    }
}

TEST(IntroTour, OtherKeysAreNotTheTours) {
    CountedTour t;
    // False tells the caller that the tour did not take the key.
    EXPECT_FALSE(t.tour.handleKey(Qt::Key_Space));
    EXPECT_FALSE(t.tour.handleKey(Qt::Key_Up));
    EXPECT_EQ(t.tour.page(), 0);
}

}  // namespace
}  // namespace kel
