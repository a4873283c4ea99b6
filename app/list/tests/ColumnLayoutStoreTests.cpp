/*
 * Exercises ColumnLayoutStore over in-memory preferences: what it loads, which layout is current,
 * how column sets are applied and saved, and when it writes. A change updates the store and its
 * signals at once but only schedules a save, which runs when the event loop turns. Tests therefore
 * change the store, look at its state, call turnEventLoop() and then compare write counts. A
 * baseline count is taken after a turn, so that earlier pending saves do not leak into it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/list/ColumnLayoutStore.h"

namespace kel {
namespace {

using C = ColumnID;
using Owner = ColumnLayoutOwner;

// Counts the emissions of one signal.
struct SignalCount {
    // The connection captures `this` and has no context object to end it, so the counter must stay
    // at one address and the store must not emit after the counter is gone. The tests declare the
    // store first and the counter after it.
    template <typename Signal>
    SignalCount(ColumnLayoutStore* store, Signal signal) {
        QObject::connect(store, signal, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// Delivers the pending deferred save, if there is one. Without this call a test sees a scheduled
// save but a write count that has not moved.
void turnEventLoop() {
    QCoreApplication::processEvents();
}

// Stored layouts are data values. The same JSON as a text value is ignored on loading, as a row of
// LoadCases checks.
PreferenceValue dataOf(const std::string& text) {
    return PreferenceValue::data(text);
}

const std::string kGood =
    R"({"columns":[{"id":"name","width":10},{"id":"size","width":20}],"titles":{}})";
const std::string kOther = R"({"columns":[{"id":"kind","width":30}],"titles":{"kind":"K"}})";
// Well-formed JSON whose column id is unknown, so it fails as a layout and not as JSON.
const std::string kBadID = R"({"columns":[{"id":"zork","width":10}],"titles":{}})";

// A set that is neither a preset nor saved, which lets the tests tell the three sources of sets
// apart.
const std::vector<ColumnLayout::NamedLayout>& extras() {
    static const std::vector<ColumnLayout::NamedLayout> sets = {
        {"Documents", ColumnLayout::presetColumns({C::name, C::numberOfPages})}};
    return sets;
}

// Held by pointer so that a test can destroy the store early while the preferences, shared with
// the test, stay readable.
std::unique_ptr<ColumnLayoutStore> storeOver(const std::shared_ptr<Preferences>& prefs) {
    return std::make_unique<ColumnLayoutStore>(prefs, extras());
}

TEST(ColumnLayoutStore, OwnerKeys) {
    EXPECT_EQ(Owner::list(ListID(5)).key(), "l5");
    EXPECT_EQ(Owner::folder(TrackedFolderID(-3)).key(), "f-3");
    struct Row {
        const char* key;
        std::optional<Owner> owner;
    };
    // A key is a lower-case l or f followed by a whole signed 64-bit number. Reading is looser
    // than writing: "l+7" and "l007" both mean list 7, though key() writes plain digits. At the
    // limits INT64_MAX is accepted, and one more gives no owner instead of wrapping round.
    const Row rows[] = {
        {"l5", Owner{Owner::Kind::list, 5}},
        {"f12", Owner{Owner::Kind::folder, 12}},
        {"l-7", Owner{Owner::Kind::list, -7}},
        {"l+7", Owner{Owner::Kind::list, 7}},
        {"l007", Owner{Owner::Kind::list, 7}},
        {"l9223372036854775807", Owner{Owner::Kind::list, INT64_MAX}},
        {"l-9223372036854775808", Owner{Owner::Kind::list, INT64_MIN}},
        {"l", std::nullopt},
        {"L5", std::nullopt},
        {"l 5", std::nullopt},
        {"l5x", std::nullopt},
        {"l-", std::nullopt},
        {"x5", std::nullopt},
        {"", std::nullopt},
        {"l99999999999999999999", std::nullopt},
        {"l9223372036854775808", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(Owner::fromKey(row.key), row.owner) << row.key;
}

// Each row holds stored preferences and everything the store should make of them. A bad entry
// inside an object is dropped alone while its neighbours load; a value that cannot be read as a
// whole gives the default layout or an empty map.
TEST(ColumnLayoutStore, LoadCases) {
    ColumnLayout good = ColumnLayout::fromJsonText(kGood);
    ColumnLayout other = ColumnLayout::fromJsonText(kOther);
    struct Row {
        const char* name;
        PreferenceValue::Dictionary prefs;
        ColumnLayout app;
        std::map<Owner, ColumnLayout> own;
        std::map<std::string, ColumnLayout> sets;
        std::optional<std::string> active;
    };
    const Owner l1{Owner::Kind::list, 1}, f2{Owner::Kind::folder, 2};
    // The two set keys are never merged. ColumnSets is read only when ColumnSets4 is absent: in
    // the "sets data that is no object" row the newer key holds [1,2], and the set named Old still
    // does not appear.
    const std::vector<Row> rows = {
        {"no keys", {}, ColumnLayout::defaultLayout(), {}, {}, std::nullopt},
        {"app layout", {{"ColumnLayout", dataOf(kGood)}}, good, {}, {}, std::nullopt},
        {"empty columns",
         {{"ColumnLayout", dataOf(R"({"columns":[],"titles":{}})")}},
         ColumnLayout::defaultLayout(),
         {},
         {},
         std::nullopt},
        {"unknown id",
         {{"ColumnLayout", dataOf(kBadID)}},
         ColumnLayout::defaultLayout(),
         {},
         {},
         std::nullopt},
        {"text under a data key",
         {{"ColumnLayout", PreferenceValue(kGood)},
          {"ColumnLayoutsByOwner", PreferenceValue("{\"l1\":" + kGood + "}")},
          {"ColumnSets4", PreferenceValue(int64_t(3))}},
         ColumnLayout::defaultLayout(),
         {},
         {},
         std::nullopt},
        {"owners, a bad key dropped alone",
         {{"ColumnLayoutsByOwner", dataOf("{\"l1\":" + kGood + ",\"L5\":" + kGood +
                                          ",\"f2\":" + kOther + ",\"l1x\":" + kOther + "}")}},
         ColumnLayout::defaultLayout(),
         {{l1, good}, {f2, other}},
         {},
         std::nullopt},
        {"a bad own layout dropped alone",
         {{"ColumnLayoutsByOwner", dataOf("{\"l1\":" + kGood + ",\"f2\":" + kBadID + "}")}},
         ColumnLayout::defaultLayout(),
         {{l1, good}},
         {},
         std::nullopt},
        {"a bad saved set dropped alone",
         {{"ColumnSets4", dataOf("{\"Mine\":" + kGood + ",\"New\":" + kBadID + "}")}},
         ColumnLayout::defaultLayout(),
         {},
         {{"Mine", good}},
         std::nullopt},
        {"sets data that is no object",
         {{"ColumnSets4", dataOf("[1,2]")}, {"ColumnSets", dataOf("{\"Old\":" + kGood + "}")}},
         ColumnLayout::defaultLayout(),
         {},
         {},
         std::nullopt},
        {"older sets key",
         {{"ColumnSets", dataOf("{\"Old\":" + kGood + "}")}, {"ActiveColumnSet", "Old"}},
         ColumnLayout::defaultLayout(),
         {},
         {{"Old", good}},
         "Old"},
        {"newer sets key wins",
         {{"ColumnSets4", dataOf("{\"New\":" + kOther + "}")},
          {"ColumnSets", dataOf("{\"Old\":" + kGood + "}")}},
         ColumnLayout::defaultLayout(),
         {},
         {{"New", other}},
         std::nullopt},
        {"sets may be empty layouts",
         {{"ColumnSets4", dataOf(R"({"Empty":{"columns":[],"titles":{}}})")}},
         ColumnLayout::defaultLayout(),
         {},
         {{"Empty", ColumnLayout{}}},
         std::nullopt},
    };
    for (const Row& row : rows) {
        auto prefs = Preferences::inMemory(row.prefs);
        auto store = storeOver(prefs);
        EXPECT_EQ(store->appLayout(), row.app) << row.name;
        EXPECT_EQ(store->ownLayouts(), row.own) << row.name;
        EXPECT_EQ(store->savedSets(), row.sets) << row.name;
        EXPECT_EQ(store->activeSetName(), row.active) << row.name;
        EXPECT_FALSE(store->activeOwner()) << row.name;
        turnEventLoop();
        // Loading must not write, even when it dropped entries or read the older key. The stored
        // data stays as it was until something is saved.
        EXPECT_EQ(prefs->writeCount(), 0) << row.name;
    }
}

TEST(ColumnLayoutStore, OlderSetsAreWrittenUnderTheNewKeyAndBadOwnersDisappear) {
    auto prefs = Preferences::inMemory(
        {{"ColumnSets", dataOf("{\"Old\":" + kGood + "}")},
         {"ColumnLayoutsByOwner", dataOf("{\"l1\":" + kGood + ",\"bogus\":" + kGood + "}")}});
    auto store = storeOver(prefs);
    // save() writes straight away, so the preferences can be read without turning the event loop.
    store->save();
    auto sets = ColumnLayout::fromJson(parseJson(*prefs->data("ColumnSets4"))["Old"]);
    EXPECT_EQ(sets, ColumnLayout::fromJsonText(kGood));
    Json owners = parseJson(*prefs->data("ColumnLayoutsByOwner"));
    EXPECT_TRUE(owners.contains("l1"));
    // The bad owner was dropped on loading, and a save writes the whole map anew, so the entry
    // vanishes from the preferences too.
    EXPECT_FALSE(owners.contains("bogus"));
}

TEST(ColumnLayoutStore, EverySaveWritesTheThreeDataKeysInOneWrite) {
    auto prefs = Preferences::inMemory({{"ActiveColumnSet", "Gone"}});
    auto store = storeOver(prefs);
    store->setActiveSetName(std::nullopt);
    store->save();
    // Three data keys are set and the active name is removed, yet it counts as one write. Saving
    // key by key would raise this number.
    EXPECT_EQ(prefs->writeCount(), 1);
    EXPECT_EQ(prefs->data("ColumnLayoutsByOwner"), "{}");
    EXPECT_EQ(prefs->data("ColumnSets4"), "{}");
    EXPECT_EQ(ColumnLayout::fromJsonText(*prefs->data("ColumnLayout")),
              ColumnLayout::defaultLayout());
    EXPECT_FALSE(prefs->contains("ActiveColumnSet"));
    // Removing a key counts as a write of that key.
    EXPECT_EQ(prefs->writeCount("ActiveColumnSet"), 1);
}

TEST(ColumnLayoutStore, ABurstOfChangesSavesOnce) {
    auto prefs = Preferences::inMemory();
    auto store = storeOver(prefs);
    SignalCount current(store.get(), &ColumnLayoutStore::currentLayoutChanged);
    // The signal fires for each width, so views follow a drag live, while the three changes share
    // one pending save. Only the last width, 320, reaches the preferences.
    for (double width : {300.0, 310.0, 320.0}) {
        ColumnLayout layout = store->currentLayout();
        layout.columns[0].width = width;
        store->setCurrentLayout(layout);
    }
    EXPECT_EQ(current.count(), 3);
    EXPECT_TRUE(store->saveScheduled());
    EXPECT_EQ(prefs->writeCount(), 0);
    turnEventLoop();
    EXPECT_EQ(prefs->writeCount(), 1);
    EXPECT_FALSE(store->saveScheduled());
    EXPECT_EQ(ColumnLayout::fromJsonText(*prefs->data("ColumnLayout")).columns[0].width, 320);

    // An equal layout neither notifies nor schedules.
    store->setCurrentLayout(store->currentLayout());
    EXPECT_FALSE(store->saveScheduled());
    turnEventLoop();
    EXPECT_EQ(prefs->writeCount(), 1);
    EXPECT_EQ(current.count(), 3);
}

TEST(ColumnLayoutStore, AStoreDestroyedWithAPendingSaveWritesNothing) {
    auto prefs = Preferences::inMemory();
    auto store = storeOver(prefs);
    store->updateColumn(C::md5);
    EXPECT_TRUE(store->saveScheduled());
    // Destroying the store cancels its pending save; the change to md5 is lost. Code that needs
    // the last change kept has to call save() first.
    store.reset();
    turnEventLoop();
    EXPECT_EQ(prefs->writeCount(), 0);
}

TEST(ColumnLayoutStore, CurrentLayoutFollowsTheActiveOwner) {
    auto prefs = Preferences::inMemory();
    auto store = storeOver(prefs);
    const Owner l1 = Owner::list(ListID(1)), l2 = Owner::list(ListID(2));
    // Gives list 1 an own layout while no owner is active. The counters are connected afterwards,
    // so this step is not part of their counts.
    store->applyColumnSet("Music", l1);
    SignalCount current(store.get(), &ColumnLayoutStore::currentLayoutChanged);
    SignalCount owner(store.get(), &ColumnLayoutStore::activeOwnerChanged);
    store->setActiveOwner(l1);
    // Setting the same owner again must emit neither signal, hence the counts of one below.
    store->setActiveOwner(l1);
    EXPECT_EQ(owner.count(), 1);
    EXPECT_EQ(current.count(), 1);
    // Presets are addressed by position here and further down: index 3 is Music and index 4 is
    // Video. Reordering the presets breaks these expectations.
    EXPECT_EQ(store->currentLayout().columnIDs(), ColumnLayout::presets()[3].second.columnIDs());

    // A resize goes into the own layout.
    ColumnLayout resized = store->currentLayout();
    resized.columns[0].width = 1;
    store->setCurrentLayout(resized);
    EXPECT_EQ(store->ownLayouts().at(l1), resized);
    EXPECT_EQ(store->appLayout(), ColumnLayout::defaultLayout());

    // Without an own layout the write goes to the app layout; no own layout
    // is made.
    store->setActiveOwner(l2);
    ColumnLayout wide = store->currentLayout();
    wide.columns[0].width = 999;
    store->setCurrentLayout(wide);
    EXPECT_EQ(store->appLayout(), wide);
    EXPECT_FALSE(store->hasOwnLayout(l2));
    // An owner without a layout of its own reads the app layout, so it sees the new width at once,
    // while list 1 keeps its own.
    EXPECT_EQ(store->layoutForOwner(l2), wide);
    EXPECT_EQ(store->layoutForOwner(l1), resized);
}

TEST(ColumnLayoutStore, UpdateColumn) {
    auto prefs = Preferences::inMemory();
    auto store = storeOver(prefs);
    // The second argument decides the place: md5 lands at index 1.
    store->updateColumn(C::md5, C::name);
    EXPECT_EQ(store->currentLayout().columnIDs()[1], C::md5);
    // The call is a toggle. The column is shown now, so the same call hides it and the layout is
    // the default one again.
    store->updateColumn(C::md5);
    EXPECT_EQ(store->currentLayout(), ColumnLayout::defaultLayout());
    turnEventLoop();
    int64_t writes = prefs->writeCount();

    // The only column of the layout: nothing changes, nothing is saved.
    ColumnLayout single = ColumnLayout::presetColumns({C::name});
    store->setCurrentLayout(single);
    turnEventLoop();
    // Taken after the event loop has turned, so the save of the one-column layout is already
    // counted.
    writes = prefs->writeCount();
    store->updateColumn(C::name);
    EXPECT_FALSE(store->saveScheduled());
    turnEventLoop();
    EXPECT_EQ(prefs->writeCount(), writes);
    EXPECT_EQ(store->currentLayout(), single);
}

// Each row applies Music with a different choice of target. In the second row the set is meant for
// the active owner alone, but there is none, so it acts as for all: the app layout is replaced and
// the own layouts are cleared.
TEST(ColumnLayoutStore, UseColumnSet) {
    const Owner l1 = Owner::list(ListID(1)), l2 = Owner::list(ListID(2));
    struct Row {
        const char* name;
        bool activeOwner;
        bool onlyForOwner;
        bool appReplaced;
    };
    const Row rows[] = {
        {"for the active owner", true, true, false},
        {"for the active owner without one", false, true, true},
        {"for all", true, false, true},
    };
    for (const Row& row : rows) {
        auto prefs = Preferences::inMemory();
        auto store = storeOver(prefs);
        // An own layout of an owner that is not active, there to show whether the call removes
        // other owners' layouts or leaves them.
        store->applyColumnSet("Video", l2);
        ColumnLayout titled = store->appLayout();
        titled.titles["size"] = "Bytes";
        titled.checkColumn = true;
        // No owner is active yet, so the titles and the check flag go into the app layout. List 1
        // has no own layout, so that is also the current one when it becomes active.
        store->setCurrentLayout(titled);
        if (row.activeOwner) store->setActiveOwner(l1);
        store->useColumnSet("Music", row.onlyForOwner);
        ColumnLayout music = ColumnLayout::presets()[3].second;
        // A set supplies columns and widths; the titles and the check flag stay those of the
        // current layout.
        music.titles = titled.titles;
        music.checkColumn = true;
        EXPECT_EQ(store->activeSetName(), "Music") << row.name;
        if (row.appReplaced) {
            EXPECT_EQ(store->appLayout(), music) << row.name;
            EXPECT_TRUE(store->ownLayouts().empty()) << row.name;
        } else {
            EXPECT_EQ(store->ownLayouts().at(l1), music) << row.name;
            EXPECT_TRUE(store->hasOwnLayout(l2)) << row.name;
            EXPECT_EQ(store->appLayout(), titled) << row.name;
        }
        turnEventLoop();
        // Everything since the store was made falls within one turn of the event loop, so it ends
        // in a single write.
        EXPECT_EQ(prefs->writeCount(), 1) << row.name;
        EXPECT_EQ(prefs->string("ActiveColumnSet"), "Music") << row.name;
    }
    // An unknown set changes nothing.
    auto prefs = Preferences::inMemory();
    auto store = storeOver(prefs);
    // Set names are matched with case, so "music" is not the preset Music.
    store->useColumnSet("music", false);
    EXPECT_FALSE(store->saveScheduled());
    EXPECT_FALSE(store->activeSetName());
}

TEST(ColumnLayoutStore, ResolvingSetNames) {
    // saveColumnSet refuses the name of a preset, so a saved set called Music has to come in
    // through the preferences.
    auto prefs = Preferences::inMemory(
        {{"ColumnSets4", dataOf("{\"Music\":" + kGood + ",\"Mine\":" + kOther + "}")}});
    auto store = storeOver(prefs);
    EXPECT_EQ(store->columnSetNamed("Music"), ColumnLayout::fromJsonText(kGood));  // saved first
    EXPECT_EQ(store->columnSetNamed("Video"), ColumnLayout::presets()[4].second);
    EXPECT_EQ(store->columnSetNamed("Documents"), extras()[0].second);
    EXPECT_FALSE(store->columnSetNamed("video"));  // case counts
    EXPECT_FALSE(store->columnSetNamed("Nothing"));

    // The applied set takes the current titles and check flag, also when
    // the current layout belongs to another owner.
    const Owner l1 = Owner::list(ListID(1)), l9 = Owner::list(ListID(9));
    store->applyColumnSet("Basic", l1);
    store->setActiveOwner(l1);
    ColumnLayout current = store->currentLayout();
    current.titles["name"] = "File";
    current.checkColumn = false;
    store->setCurrentLayout(current);
    // List 9 is not active. The titles and flag it receives come from the current layout, which is
    // list 1's, and not from anything of its own.
    store->applyColumnSet("Mine", l9);
    ColumnLayout expected = ColumnLayout::fromJsonText(kOther);
    // The stored set carries the title K for kind, and that is dropped: the current titles replace
    // the set's and are not merged with them.
    expected.titles = {{"name", "File"}};
    expected.checkColumn = false;
    EXPECT_EQ(store->ownLayouts().at(l9), expected);
    EXPECT_EQ(store->activeSetName(), "Mine");
}

// A layout matches a preset when it has the same columns in the same order. Widths do not count,
// so 7 still matches, but swapping two columns or hiding one ends the match.
TEST(ColumnLayoutStore, MatchingSetName) {
    auto prefs = Preferences::inMemory();
    auto store = storeOver(prefs);
    EXPECT_FALSE(store->matchingSetName());
    store->useColumnSet("Auditor", false);
    EXPECT_EQ(store->matchingSetName(), "Auditor");
    ColumnLayout resized = store->currentLayout();
    resized.columns[2].width = 7;
    store->setCurrentLayout(resized);
    EXPECT_EQ(store->matchingSetName(), "Auditor");
    ColumnLayout moved = resized;
    std::swap(moved.columns[0], moved.columns[1]);
    store->setCurrentLayout(moved);
    EXPECT_FALSE(store->matchingSetName());
    // Goes back to the matching order first, so that the next mismatch comes from the hidden
    // column alone.
    store->setCurrentLayout(resized);
    store->updateColumn(C::sha256);  // hidden
    EXPECT_FALSE(store->matchingSetName());
    // The extra sets are not consulted.
    store->useColumnSet("Documents", false);
    EXPECT_FALSE(store->matchingSetName());
}

TEST(ColumnLayoutStore, SavingAndDeletingSets) {
    auto prefs = Preferences::inMemory();
    auto store = storeOver(prefs);
    EXPECT_TRUE(ColumnLayoutStore::isPresetName("basic"));
    EXPECT_TRUE(ColumnLayoutStore::isPresetName("PHOTOGRAPHER"));
    // The name check ignores case but not surrounding spaces; trimming is done by saveColumnSet,
    // which stores "  Mine \n" as "Mine".
    EXPECT_FALSE(ColumnLayoutStore::isPresetName(" Basic"));
    EXPECT_FALSE(ColumnLayoutStore::isPresetName("Documents"));

    // Refused are preset names in any case and names that are blank once trimmed. A refusal
    // schedules no save.
    for (const char* refused : {"basic", "  \n", "", "Video"}) {
        store->saveColumnSet(refused);
        EXPECT_FALSE(store->saveScheduled()) << refused;
    }
    EXPECT_TRUE(store->savedSets().empty());
    store->saveColumnSet("  Mine \n");
    EXPECT_EQ(store->savedSets().count("Mine"), 1u);
    EXPECT_EQ(store->activeSetName(), "Mine");
    ColumnLayout changed = store->currentLayout();
    changed.checkColumn = true;
    store->setCurrentLayout(changed);
    // Saving under an existing name of one's own replaces that set.
    store->saveColumnSet("Mine");
    EXPECT_EQ(store->savedSets().at("Mine"), changed);
    turnEventLoop();

    int64_t writes = prefs->writeCount();
    store->deleteColumnSet("Nothing");
    turnEventLoop();
    // Deleting an unknown name still costs one write, unlike the other calls without effect in
    // these tests, and it leaves the active name alone.
    EXPECT_EQ(prefs->writeCount(), writes + 1);
    EXPECT_EQ(store->activeSetName(), "Mine");
    store->deleteColumnSet("mine");  // exact names only
    EXPECT_EQ(store->savedSets().size(), 1u);
    store->deleteColumnSet("Mine");
    EXPECT_TRUE(store->savedSets().empty());
    // Deleting the active set clears the active name as well, so no name is left pointing at a
    // missing set. The next save then removes its key.
    EXPECT_FALSE(store->activeSetName());
    turnEventLoop();
    EXPECT_FALSE(prefs->contains("ActiveColumnSet"));
}

TEST(ColumnLayoutStore, OwnerOperations) {
    auto prefs = Preferences::inMemory();
    auto store = storeOver(prefs);
    const Owner l1 = Owner::list(ListID(1)), l2 = Owner::list(ListID(2)),
                f3 = Owner::folder(TrackedFolderID(3)), f1 = Owner::folder(TrackedFolderID(1));

    EXPECT_FALSE(store->copyOwnLayout(l1, l2));  // no own layout
    store->applyColumnSet("Music", l1);
    turnEventLoop();
    int64_t writes = prefs->writeCount();
    // Copying onto itself reports false and schedules nothing, although the owner has a layout.
    EXPECT_FALSE(store->copyOwnLayout(l1, l1));
    EXPECT_FALSE(store->saveScheduled());
    EXPECT_TRUE(store->copyOwnLayout(l1, f3));
    EXPECT_EQ(store->ownLayouts().at(f3), store->ownLayouts().at(l1));
    turnEventLoop();
    EXPECT_EQ(prefs->writeCount(), writes + 1);

    store->removeOwnLayout(l2);
    EXPECT_FALSE(store->saveScheduled());
    store->removeOwnLayout(f3);
    EXPECT_FALSE(store->hasOwnLayout(f3));
    EXPECT_TRUE(store->saveScheduled());
    turnEventLoop();

    // useAppLayoutForActiveOwner / useActiveOwnerLayoutForAll
    store->useAppLayoutForActiveOwner();
    EXPECT_FALSE(store->saveScheduled());
    store->setActiveOwner(l1);
    // Adds a second own layout, so the empty map below shows that the call clears every owner's
    // layout and not just the active one's.
    store->copyOwnLayout(l1, f1);
    store->useActiveOwnerLayoutForAll();
    EXPECT_EQ(store->appLayout().columnIDs(), ColumnLayout::presets()[3].second.columnIDs());
    EXPECT_TRUE(store->ownLayouts().empty());
    store->applyColumnSet("Video", l1);
    store->useAppLayoutForActiveOwner();
    EXPECT_FALSE(store->hasOwnLayout(l1));
    turnEventLoop();

    // Pruning keeps the owners in the sets; empty sets remove every one.
    store->applyColumnSet("Video", l1);
    store->applyColumnSet("Video", l2);
    store->applyColumnSet("Video", f3);
    turnEventLoop();
    writes = prefs->writeCount();
    // All three owners are kept, so nothing changes and nothing is scheduled.
    store->pruneOwnLayouts({ListID(1), ListID(2)}, {TrackedFolderID(3)});
    EXPECT_FALSE(store->saveScheduled());
    // Lists and folders are checked against separate sets. List 1 and folder 3 go because neither
    // id is in its set; keeping folder 1 does not save list 1. Only list 2 remains.
    store->pruneOwnLayouts({ListID(2)}, {TrackedFolderID(1)});
    EXPECT_EQ(store->ownLayouts().size(), 1u);
    EXPECT_TRUE(store->hasOwnLayout(l2));
    store->pruneOwnLayouts({}, {});
    EXPECT_TRUE(store->ownLayouts().empty());
    turnEventLoop();
    // The first prune wrote nothing and the other two share one pending save, so the count rises
    // by one.
    EXPECT_EQ(prefs->writeCount(), writes + 1);
}

}  // namespace
}  // namespace kel
