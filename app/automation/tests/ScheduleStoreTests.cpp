/*
 * Checks how a schedule store loads, changes, trims and saves its data, using in-memory
 * preferences and a clock moved by hand. StoreFixture owns both, and the stores it loads share its
 * preferences, so loading again shows what was persisted. Side effects are measured by counting
 * change callbacks and preference writes. The fixture must outlive its stores, whose callbacks
 * point back into it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/automation/ScheduleStore.h"

namespace kel {
namespace {

struct StoreFixture {
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    TimePoint clock = TimePoint::fromReferenceSeconds(800000000);
    int changes = 0;

    // The callback is attached after loading, so nothing done during the load is counted.
    std::unique_ptr<ScheduleStore> load() {
        auto store = ScheduleStore::load(preferences, [this] { return clock; });
        store->onChange = [this] { ++changes; };
        return store;
    }
    void storeRaw(const char* key, const std::string& json) {
        preferences->set(key, PreferenceValue::data(json));
    }
    Json stored(const char* key) const { return parseJson(*preferences->data(key)); }
};

// The run ends five seconds after it starts: started = 10 gives an end of 15.
ScheduleRun runOf(const Uuid& schedule, double started, std::optional<std::string> report = {}) {
    return {Uuid::random(),
            schedule,
            TimePoint::fromReferenceSeconds(started),
            TimePoint::fromReferenceSeconds(started + 5),
            ScheduleRun::Outcome::done,
            "1 items, 1 KB.",
            std::move(report)};
}

TEST(ScheduleStore, EmptyPreferencesThenFirstAddWritesBothKeys) {
    StoreFixture f;
    auto store = f.load();
    EXPECT_TRUE(store->schedules().empty());
    EXPECT_TRUE(store->runs().empty());
    Schedule a = store->add(4);
    Schedule b = store->add(4);
    EXPECT_EQ(f.changes, 2);
    EXPECT_NE(a.id, b.id);
    for (const Schedule& s : {a, b}) {
        EXPECT_EQ(s.folderID, 4);
        EXPECT_FALSE(s.isEnabled);
        EXPECT_EQ(s.frequency, Schedule::Frequency::daily());
        EXPECT_EQ(s.hour, 9);
        EXPECT_EQ(s.minute, 0);
        EXPECT_EQ(s.keepReports, 10);
        EXPECT_TRUE(s.notifies);
        EXPECT_EQ(s.created, f.clock);
        EXPECT_FALSE(s.exportFormat || s.destinationPath || s.timingChanged);
    }
    // A save writes both arrays, the empty one too.
    EXPECT_EQ(f.stored(ScheduleStore::kRunsKey), Json::array());
    EXPECT_EQ(f.stored(ScheduleStore::kSchedulesKey).size(), 2u);
    EXPECT_EQ(f.load()->schedules(), store->schedules());
}

TEST(ScheduleStore, OneBadElementEmptiesOnlyItsArray) {
    StoreFixture f;
    Schedule good = Schedule::makeNew(1, f.clock);
    Json bad = toJson(good);
    // Decoding has no default for keepReports, so this element is unreadable and takes the intact
    // one beside it along.
    bad.erase("keepReports");
    f.storeRaw(ScheduleStore::kSchedulesKey, Json::array({toJson(good), bad}).dump());
    Uuid id = Uuid::random();
    f.storeRaw(ScheduleStore::kRunsKey, Json::array({toJson(runOf(id, 10))}).dump());
    auto store = f.load();
    EXPECT_TRUE(store->schedules().empty());
    EXPECT_EQ(store->runs().size(), 1u);
    // Nothing is written back until a save replaces the broken value.
    EXPECT_EQ(f.preferences->writeCount(), 2);
    // add saves what is in memory, so the stored array goes from two elements to the new one
    // alone.
    store->add(2);
    EXPECT_EQ(f.stored(ScheduleStore::kSchedulesKey).size(), 1u);

    StoreFixture g;
    ScheduleRun cancelled = runOf(id, 10);
    Json j = toJson(cancelled);
    j["outcome"] = "cancelled";
    g.storeRaw(ScheduleStore::kRunsKey, Json::array({toJson(runOf(id, 11)), j}).dump());
    g.storeRaw(ScheduleStore::kSchedulesKey,
               R"([{"id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","folderID":3,"isEnabled":true,)"
               R"("frequency":{"weekly":{"weekday":2}},"hour":9,"minute":0,"keepReports":3,)"
               R"("notifies":false,"created":1.5}])");
    auto second = g.load();
    EXPECT_TRUE(second->runs().empty());
    ASSERT_EQ(second->schedules().size(), 1u);
    EXPECT_EQ(second->schedules()[0].frequency, Schedule::Frequency::weekly(2));
    EXPECT_FALSE(second->schedules()[0].exportFormat);
    // Saving turns the lower-case id into upper case and leaves absent options out instead of
    // writing null.
    second->save();
    Json written = g.stored(ScheduleStore::kSchedulesKey)[0];
    EXPECT_EQ(written["id"], "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
    EXPECT_FALSE(written.contains("exportFormat") || written.contains("destinationPath") ||
                 written.contains("timingChanged"));

    StoreFixture h;
    h.preferences->set(ScheduleStore::kSchedulesKey, PreferenceValue(std::string("[]")));
    EXPECT_TRUE(h.load()->schedules().empty()) << "text is not a data value";
}

TEST(ScheduleStore, UpdateStampsTimingChangesAndAsksOnTurningOn) {
    StoreFixture f;
    auto store = f.load();
    Schedule s = store->add(1);
    int before = f.changes;
    int64_t writes = f.preferences->writeCount();

    store->update(s);  // identical
    // The hour differs too, so it is the unmatched id, not equal content, that makes update ignore
    // this.
    Schedule unknown = s;
    unknown.id = Uuid::random();
    unknown.hour = 3;
    store->update(unknown);
    EXPECT_EQ(f.changes, before);
    EXPECT_EQ(f.preferences->writeCount(), writes);

    int turnedOn = 0;
    // Runs inside update before the new value is stored, so the handler still sees the schedule
    // switched off.
    store->onTurnedOn = [&] {
        ++turnedOn;
        EXPECT_FALSE(store->schedules()[0].isEnabled) << "asked before it is stored";
    };
    f.clock = f.clock.advanced(60);
    Schedule on = s;
    on.isEnabled = true;
    store->update(on);
    EXPECT_EQ(turnedOn, 1);
    EXPECT_EQ(store->schedules()[0].timingChanged, f.clock);

    f.clock = f.clock.advanced(60);
    Schedule report = store->schedules()[0];
    report.exportFormat = "csv";
    // The caller's missing stamp must not erase the stored one. The clock has moved 60 seconds
    // since turning on, hence the kept stamp is the clock minus 60.
    report.timingChanged.reset();
    store->update(report);
    EXPECT_EQ(store->schedules()[0].timingChanged, f.clock.advanced(-60)) << "not a timing change";
    EXPECT_EQ(store->schedules()[0].exportFormat, "csv");

    Schedule hour = store->schedules()[0];
    hour.hour = 10;
    store->update(hour);
    EXPECT_EQ(store->schedules()[0].timingChanged, f.clock);

    f.clock = f.clock.advanced(60);
    Schedule off = store->schedules()[0];
    // Turning off is a timing change and gets a stamp, but does not call onTurnedOn.
    off.isEnabled = false;
    store->update(off);
    EXPECT_EQ(turnedOn, 1);
    EXPECT_EQ(store->schedules()[0].timingChanged, f.clock);
}

TEST(ScheduleStore, RunsAreTrimmedToThirtyPerSchedule) {
    StoreFixture f;
    Uuid a = Uuid::random(), b = Uuid::random();
    std::vector<ScheduleRun> runs;
    // Newest first, from 1000 down to 961; keeping 30 leaves 1000 to 971.
    for (int i = 0; i < 40; ++i) runs.push_back(runOf(b, 1000 - i));
    auto store = f.load();
    store->setRuns(runs);
    for (int i = 0; i < 30; ++i) store->recordRun(runOf(a, i));
    EXPECT_EQ(store->runsFor(a).size(), 30u);
    EXPECT_EQ(store->runsFor(b).size(), 30u) << "another schedule's long history is cut too";
    EXPECT_EQ(store->runsFor(b).back().started, TimePoint::fromReferenceSeconds(971));
    // The starts now run from 29 down to 0, exactly at the limit. A run at 31 pushes out 0 and
    // leaves 1 at the end.
    ScheduleRun oldest = store->runsFor(a).back();
    store->recordRun(runOf(a, 31));
    EXPECT_EQ(store->runsFor(a).size(), 30u);
    EXPECT_NE(store->runsFor(a).back(), oldest);
    EXPECT_EQ(store->lastRunStart(a), TimePoint::fromReferenceSeconds(31));
    EXPECT_EQ(store->runsFor(a).front().started, TimePoint::fromReferenceSeconds(31));
    EXPECT_FALSE(store->lastRunStart(Uuid::random()));
}

TEST(ScheduleStore, DeleteClearAndPruneSaveAsTheyShould) {
    StoreFixture f;
    auto store = f.load();
    Schedule one = store->add(1), two = store->add(2);
    store->recordRun(runOf(one.id, 1, "/r/a.csv"));
    store->recordRun(runOf(two.id, 2, "/r/b.csv"));
    store->recordRun(runOf(one.id, 3, "/r/c.csv"));

    int before = f.changes;
    // An empty set returns without saving, but a non-empty one saves even if no run has a matching
    // path.
    store->clearReportPaths({});
    EXPECT_EQ(f.changes, before);
    store->clearReportPaths({"/elsewhere"});
    EXPECT_EQ(f.changes, before + 1);
    // Runs come newest first, so index 1 is the run started at 1 and index 0 the one at 3. The
    // runs stay; their paths go.
    store->clearReportPaths({"/r/a.csv", "/r/b.csv"});
    EXPECT_FALSE(store->runsFor(one.id)[1].reportPath);
    EXPECT_FALSE(store->runsFor(two.id)[0].reportPath);
    EXPECT_EQ(store->runsFor(one.id)[0].reportPath, "/r/c.csv");

    before = f.changes;
    store->pruneMissingFolders({1, 2});
    EXPECT_EQ(f.changes, before);
    // The set names the folders that still exist; folder 1 is absent, so its schedule goes along
    // with its runs.
    store->pruneMissingFolders({2});
    EXPECT_FALSE(store->scheduleWithID(one.id));
    EXPECT_TRUE(store->runsFor(one.id).empty());
    EXPECT_EQ(store->runsFor(two.id).size(), 1u);
    before = f.changes;
    store->deleteSchedule(Uuid::random());
    EXPECT_EQ(f.changes, before + 1) << "a delete saves even when nothing matched";
}

TEST(ScheduleStore, OnChangeMayChangeTheStoreAgain) {
    StoreFixture f;
    auto store = f.load();
    Schedule keep = store->add(1);
    store->add(2);
    int calls = 0;
    // Replaces the fixture's counter with a handler that re-enters the store. recordRun makes call
    // 1, whose prune removes the schedule of folder 2 and so makes call 2; that prune finds
    // nothing to remove and stays silent, which ends the recursion.
    store->onChange = [&] {
        ++calls;
        store->pruneMissingFolders({1});
    };
    store->recordRun(runOf(keep.id, 1));
    EXPECT_EQ(store->schedules().size(), 1u);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(f.load()->schedules().size(), 1u);
}

}  // namespace
}  // namespace kel
