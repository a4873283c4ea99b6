// The shell's decisions without windows: What's New's content and launch
// rule, what opens after launch, the review counter, the update command's
// source, where auxiliary windows go and which schedule a folder shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/shell/AuxiliaryWindowSettings.h"
#include "app/shell/LaunchExtras.h"
#include "app/shell/OtherApps.h"
#include "app/shell/ReviewPrompter.h"
#include "app/shell/ScheduleDirectory.h"
#include "app/shell/Updater.h"
#include "app/shell/WhatsNew.h"

namespace kel {
namespace {

// Empty parts between dots are dropped before the first two are joined: "4..1" gives "4.1" and
// ".5." gives "5". A single part stays alone, without an added ".0".
TEST(WhatsNew, MajorMinor) {
    const std::pair<const char*, const char*> rows[] = {
        {"4.0.2", "4.0"}, {"4", "4"}, {"4..1", "4.1"}, {"", ""}, {"4.0", "4.0"}, {".5.", "5"},
    };
    for (const auto& [version, expected] : rows)
        EXPECT_EQ(WhatsNew::majorMinor(version), expected) << version;
}

TEST(WhatsNew, TheReleaseAsThisDesktopWordsIt) {
    ASSERT_EQ(WhatsNew::releases().size(), 1u);
    const WhatsNew::Release& r = WhatsNew::releases()[0];
    EXPECT_EQ(r.version, "4.0");
    EXPECT_EQ(r.headline, "Meet the new Kelvane");
    // Stops the test on another count, because the checks below index cards up to 9.
    ASSERT_EQ(r.cards.size(), 10u);
    EXPECT_EQ(r.cards[6].title, "Command line and schedules");
    EXPECT_EQ(r.cards[6].detail,
              "Scan and export from the command line, or scan a folder every day, week or month "
              "and save a report each time.");
    EXPECT_EQ(r.cards[9].detail,
              "Everything stays on your computer. There's no account, and no data is collected.");
    EXPECT_EQ(r.cards[4].detail.back(), '.');
    EXPECT_EQ(r.cards[7].detail.back(), '.');
    EXPECT_EQ(r.cards[0].tag, "New");
    EXPECT_EQ(r.cards[4].tag, "New");
    for (const WhatsNew::Card& card : r.cards) {
        EXPECT_EQ(card.detail.find("Mac"), std::string::npos) << card.title;
        EXPECT_EQ(card.detail.find("Shortcuts"), std::string::npos) << card.title;
        EXPECT_EQ(card.icon.find('.'), std::string::npos) << "a theme name: " << card.icon;
    }
    EXPECT_EQ(WhatsNew::currentVersion(), "4.0.0");
    // A version without notes of its own falls back to the first release, so 4.2 gets the notes
    // for 4.0. The launch rule below is stricter and shows nothing for 4.2.
    EXPECT_EQ(WhatsNew::release("4.2")->version, "4.0");  // the menu shows the first
    EXPECT_EQ(WhatsNew::release("4.0.9")->version, "4.0");
}

TEST(WhatsNew, LaunchRule) {
    struct Row {
        std::optional<std::string> stored;
        std::string version;
        bool shown;
        std::optional<std::string> storedAfter;
    };
    // The stored text is the major and minor version of the last notes shown. With "3.9" stored,
    // 4.0 has notes and differs, so they're shown and "4.0" is recorded. For 4.0.3 with "4.0"
    // stored, the shortened versions match and nothing happens.
    const Row rows[] = {
        {"4.0", "4.0.3", false, "4.0"},
        {std::nullopt, "4.0", true, "4.0"},
        {"3.9", "4.0", true, "4.0"},
        {"3.9", "4.2", false, "3.9"},  // no notes for 4.2: nothing recorded
        {std::nullopt, "", false, std::nullopt},
        {"4.0", "4.0", false, "4.0"},
    };
    for (const Row& row : rows) {
        PreferenceValue::Dictionary values;
        // Left out rather than stored empty, so a row without a value tests preferences that lack
        // the key.
        if (row.stored) values[WhatsNew::kShownVersionKey] = *row.stored;
        auto preferences = Preferences::inMemory(values);
        EXPECT_EQ(WhatsNew::shouldShowWhatsNew(*preferences, row.version), row.shown)
            << row.version;
        EXPECT_EQ(preferences->string(WhatsNew::kShownVersionKey), row.storedAfter);
        // Shown once: the next launch of the same release shows nothing.
        EXPECT_FALSE(WhatsNew::shouldShowWhatsNew(*preferences, row.version));
    }
}

TEST(LaunchExtras, WhatOpensAfterLaunch) {
    struct Row {
        std::optional<std::string> intro;
        std::optional<std::string> whatsNew;
        LaunchWindow first;
        LaunchWindow second;
    };
    // The tour wins over What's New when both are due, and one launch opens at most one window.
    const Row rows[] = {
        // First launch ever: the tour, and What's New never for this release.
        {std::nullopt, std::nullopt, LaunchWindow::intro, LaunchWindow::none},
        // An update, tour seen: What's New once.
        {"4", "3.9", LaunchWindow::whatsNew, LaunchWindow::none},
        {"4", std::nullopt, LaunchWindow::whatsNew, LaunchWindow::none},
        // An older tour seen: the new tour, What's New recorded silently.
        {"3", "3.9", LaunchWindow::intro, LaunchWindow::none},
        // Everything seen.
        {"4", "4.0", LaunchWindow::none, LaunchWindow::none},
        {std::nullopt, "4.0", LaunchWindow::intro, LaunchWindow::none},
    };
    for (const Row& row : rows) {
        PreferenceValue::Dictionary values;
        if (row.intro) values["IntroShownVersion"] = *row.intro;
        if (row.whatsNew) values[WhatsNew::kShownVersionKey] = *row.whatsNew;
        auto preferences = Preferences::inMemory(values);
        // The call also records: whichever window it returns, both versions are stored as seen,
        // "4" for the tour and "4.0" for What's New. That's why the second call below returns none
        // in each row, even where What's New was passed over for the tour.
        EXPECT_EQ(launchWindowDue(*preferences, "4.0.0"), row.first);
        EXPECT_EQ(preferences->string("IntroShownVersion"), "4");
        EXPECT_EQ(preferences->string(WhatsNew::kShownVersionKey), "4.0");
        EXPECT_EQ(launchWindowDue(*preferences, "4.0.0"), row.second);
    }
}

TEST(LaunchExtras, RunsOnceAfterItsDelay) {
    auto preferences = Preferences::inMemory();
    std::vector<LaunchWindow> opened;
    LaunchExtras extras(*preferences, "4.0.0", [&](LaunchWindow w) { opened.push_back(w); });
    QElapsedTimer clock;
    clock.start();
    // The clock is already running here, so its reading covers the whole delay.
    extras.start(std::chrono::milliseconds(60));
    extras.start(std::chrono::milliseconds(0));  // a second start changes nothing
    while (!extras.hasRun() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Allows 5 ms of slack below the 60 ms delay. Had the second start replaced the first with its
    // zero delay, the loop would normally end well before this.
    EXPECT_GE(clock.elapsed(), 55);
    EXPECT_EQ(opened, std::vector<LaunchWindow>{LaunchWindow::intro});
}

TEST(ReviewPrompter, CountsSuccessesAndNotesTheVersionFromTheFifth) {
    auto preferences = Preferences::inMemory();
    // The prompter asks for its preferences through a function that returns a plain pointer; the
    // test keeps ownership, so the store must outlive the calls.
    Preferences* store = preferences.get();
    ReviewPrompter fresh([store] { return store; }, "4.0.0");
    for (int i = 1; i <= 4; ++i) {
        fresh.recordSuccessfulExport();
        EXPECT_EQ(preferences->integer(ReviewPrompter::kCountKey), i);
        EXPECT_FALSE(preferences->contains(ReviewPrompter::kVersionKey));
    }
    fresh.recordSuccessfulExport();
    EXPECT_EQ(preferences->integer(ReviewPrompter::kCountKey), 5);
    EXPECT_EQ(preferences->string(ReviewPrompter::kVersionKey), "4.0.0");
    // Counts writes, not values: a sixth success with the same version must leave the noted
    // version unwritten, which comparing the text alone couldn't show.
    const int64_t writes = preferences->writeCount(ReviewPrompter::kVersionKey);
    fresh.recordSuccessfulExport();
    EXPECT_EQ(preferences->writeCount(ReviewPrompter::kVersionKey), writes);

    // Twelve already, an older version noted: the current one replaces it.
    auto older = Preferences::inMemory(
        {{ReviewPrompter::kCountKey, 12}, {ReviewPrompter::kVersionKey, "3.9"}});
    Preferences* olderStore = older.get();
    // One success is enough here, as the count of 12 is already past the fifth: it becomes 13 and
    // "3.9" gives way to "4.0.0".
    ReviewPrompter(std::function<Preferences*()>([olderStore] { return olderStore; }), "4.0.0")
        .recordSuccessfulExport();
    EXPECT_EQ(older->integer(ReviewPrompter::kCountKey), 13);
    EXPECT_EQ(older->string(ReviewPrompter::kVersionKey), "4.0.0");

    // No version: the empty text, which the preferences keep as no value.
    auto unversioned = Preferences::inMemory({{ReviewPrompter::kCountKey, 4}});
    Preferences* unversionedStore = unversioned.get();
    ReviewPrompter none([unversionedStore] { return unversionedStore; }, "");
    none.recordSuccessfulExport();
    // The count goes from 4 to 6, so both calls are at or past the point where a version would be
    // noted.
    none.recordSuccessfulExport();
    EXPECT_EQ(unversioned->integer(ReviewPrompter::kCountKey), 6);
    EXPECT_FALSE(unversioned->contains(ReviewPrompter::kVersionKey));

    // The flag: an observable value, nothing more.
    int changes = 0;
    QObject::connect(&fresh, &ReviewPrompter::wantsReviewChanged, [&] { ++changes; });
    fresh.setWantsReview(true);
    fresh.setWantsReview(true);
    EXPECT_EQ(changes, 1);
}

// An update source driven by hand. set calls the base class's changed callback even when the value
// stays the same, so any filtering of repeats has to happen in Updater.
class FakeUpdateSource : public UpdateSource {
  public:
    bool can = false;
    int checks = 0;
    bool canCheck() const override { return can; }
    void checkNow() override { ++checks; }
    void set(bool value) {
        can = value;
        if (changed) changed();
    }
};

TEST(Updater, FollowsItsSource) {
    Updater none;
    EXPECT_FALSE(none.canCheckForUpdates());
    none.checkNow();  // nothing to check with

    auto source = std::make_unique<FakeUpdateSource>();
    // Taken before the move below, which leaves source empty; the updater then owns the object and
    // keeps it alive for this pointer.
    FakeUpdateSource* fake = source.get();
    Updater updater(std::move(source));
    std::vector<bool> seen;
    QObject::connect(&updater, &Updater::canCheckForUpdatesChanged,
                     [&](bool can) { seen.push_back(can); });
    // The source can't check yet, so the updater must not pass the call on.
    updater.checkNow();
    EXPECT_EQ(fake->checks, 0);
    fake->set(true);
    updater.checkNow();
    EXPECT_EQ(fake->checks, 1);
    // Repeats the value already set. The signal isn't sent again, so seen holds one true and one
    // false after three calls to set.
    fake->set(true);
    fake->set(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(AuxiliaryWindows, PlaceOverParent) {
    const QRect screen(0, 0, 1400, 900);
    struct Row {
        const char* name;
        QSize window;
        QRect parent;
        std::optional<QRect> available;
        QPoint expected;
    };
    // The window is centred on its parent, then moved inside the available area. In the first row
    // x is 100 + (1000 - 400) / 2 = 400 and y is 100 + (700 - 300) / 2 = 300. Near the right edge,
    // 1300 + (300 - 400) / 2 = 1250 is pulled back to 1400 - 400 = 1000. For the window larger
    // than the screen, the right edge wins across, giving 1400 - 1600 = -200, and the top wins
    // down, giving 0.
    const Row rows[] = {
        {"centred", {400, 300}, {100, 100, 1000, 700}, screen, {400, 300}},
        {"no screen: not clamped", {400, 300}, {-300, -200, 200, 100}, std::nullopt, {-400, -300}},
        {"near the left edge", {400, 300}, {-300, 100, 200, 700}, screen, {0, 300}},
        {"near the right edge", {400, 300}, {1300, 100, 300, 700}, screen, {1000, 300}},
        {"near the top", {400, 300}, {100, -400, 1000, 500}, screen, {400, 0}},
        {"near the bottom", {400, 300}, {100, 800, 1000, 400}, screen, {400, 600}},
        // Larger than the screen: its right edge, and its top (title bar).
        {"larger than the screen", {1600, 1000}, {100, 100, 1000, 700}, screen, {-200, 0}},
        {"a screen not at the origin",
         {400, 300},
         {1500, 0, 600, 400},
         QRect(1400, 30, 1000, 800),
         {1600, 50}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(placeOverParent(row.window, row.parent, row.available), row.expected) << row.name;
}

TEST(AuxiliaryWindows, ParentChoiceSpecsAndBackground) {
    auto candidate = [](bool main, bool active, bool visible, bool auxiliary, int w, int h) {
        return ParentCandidate{main, active, visible, auxiliary, QRect(0, 0, w, h)};
    };
    // A visible main window comes first, even when another window is active and larger.
    EXPECT_EQ(chooseAuxiliaryParent({candidate(false, true, true, false, 10, 10),
                                     candidate(true, false, true, false, 5, 5)}),
              1u);
    // The main window is hidden, so the active one is taken, although it's auxiliary itself.
    EXPECT_EQ(chooseAuxiliaryParent({candidate(true, false, false, false, 50, 50),
                                     candidate(false, true, true, true, 5, 5)}),
              1u);
    // With no main or active window the largest visible one that isn't auxiliary wins. 20 by 20
    // and 40 by 10 both cover 400; the larger 90 by 90 is auxiliary and the 99 by 99 is hidden, so
    // neither counts.
    EXPECT_EQ(chooseAuxiliaryParent({candidate(false, false, true, true, 90, 90),
                                     candidate(false, false, true, false, 20, 20),
                                     candidate(false, false, true, false, 40, 10),
                                     candidate(false, false, false, false, 99, 99)}),
              1u);  // the first of the equal areas
    // An auxiliary window that isn't active can't be a parent, so there is none.
    EXPECT_EQ(chooseAuxiliaryParent({candidate(false, false, true, true, 90, 90)}), std::nullopt);

    const std::pair<const char*, QSize> sizes[] = {
        {"intro", {920, 600}}, {"verify", {860, 600}}, {"schedules", {900, 600}}};
    for (const auto& [id, size] : sizes) EXPECT_EQ(auxiliaryWindowSpec(id)->contentSize, size);
    EXPECT_EQ(auxiliaryWindowSpec("intro")->title, "Welcome to Kelvane");
    EXPECT_TRUE(auxiliaryWindowSpec("intro")->closeButtonOnly);
    EXPECT_EQ(auxiliaryWindowSpec("verify")->frameKey, "VerifyFilesWindow");
    EXPECT_EQ(auxiliaryWindowSpec("verify")->minimumSize, QSize(640, 420));
    EXPECT_EQ(auxiliaryWindowSpec("schedules")->frameKey, "SchedulesWindow");
    EXPECT_EQ(auxiliaryWindowSpec("schedules")->minimumSize, QSize(720, 480));
    EXPECT_TRUE(auxiliaryWindowSpec("whats-new")->fitToContent);
    EXPECT_EQ(auxiliaryWindowSpec("more-apps")->title, "More Apps");
    // An id without a window of this kind gives nothing, so callers need to check before reading
    // the result.
    EXPECT_FALSE(auxiliaryWindowSpec("settings"));

    // A low argument gives the near-black background and a high one the near-white.
    EXPECT_EQ(whatsNewBackgroundColor(30), (SrgbColor{0.086, 0.086, 0.090}));
    EXPECT_EQ(whatsNewBackgroundColor(239), (SrgbColor{0.961, 0.953, 0.937}));
    EXPECT_TRUE(shippedOtherApps().apps.empty());
    EXPECT_TRUE(shippedOtherApps().allAppsLink.empty());
}

// A directory held in a vector, whose order is the order schedules() reports. add appends a
// schedule that is switched off and returns its new id, so the tests can tell an added entry from
// those they put in as enabled.
class FakeSchedules : public ScheduleDirectory {
  public:
    std::vector<ScheduleEntry> entries;
    std::vector<Uuid> requested;
    std::vector<ScheduleEntry> schedules() const override { return entries; }
    Uuid add(TrackedFolderID folder) override {
        entries.push_back({Uuid::random(), folder, false});
        return entries.back().id;
    }
    void requestSelection(const Uuid& id) override { requested.push_back(id); }
};

TEST(ScheduleDirectory, AFolderShowsItsFirstScheduleOrExactlyOneNew) {
    FakeSchedules schedules;
    schedules.entries = {{Uuid::random(), TrackedFolderID(2), true},
                         {Uuid::random(), TrackedFolderID(1), true},
                         {Uuid::random(), TrackedFolderID(2), false}};
    // Folder 2 has two schedules, at 0 and 2; the earlier one is chosen and nothing is added.
    EXPECT_EQ(scheduleForFolder(schedules, TrackedFolderID(2)), schedules.entries[0].id);
    EXPECT_EQ(schedules.entries.size(), 3u);
    // Folder 7 has none, so this call adds one. The same call further down must find that entry
    // again, leaving four entries and not five.
    const Uuid added = scheduleForFolder(schedules, TrackedFolderID(7));
    // Guards the reads of entries[3] that follow.
    ASSERT_EQ(schedules.entries.size(), 4u);
    EXPECT_EQ(schedules.entries[3].id, added);
    EXPECT_FALSE(schedules.entries[3].isEnabled);
    EXPECT_EQ(scheduleForFolder(schedules, TrackedFolderID(7)), added);
    EXPECT_EQ(schedules.entries.size(), 4u);
}

}  // namespace
}  // namespace kel
