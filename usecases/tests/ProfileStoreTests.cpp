/*
 * Checks the preset store against preferences held in memory: loading, selecting, editing,
 * copying, deleting, restoring and taking in a migrated preset. Most tests seed the "ScanProfiles"
 * and "LastScanProfile" keys, build a store over them, attach a recorder and then compare three
 * things: the list, the callbacks and the number of writes per key. The write counts matter as
 * much as the values, since an operation that changes nothing must write nothing.
 */
#include <gtest/gtest.h>

#include "usecases/ProfileStore.h"

namespace kel {
namespace {

// Gives the JSON text alone. The caller wraps it as data, the form the store reads; the same JSON
// stored as plain text is ignored, as a row in Loading shows.
std::string encoded(const std::vector<ScanPreset>& presets) {
    Json array = Json::array();
    for (const ScanPreset& p : presets) array.push_back(p.toJson());
    return array.dump();
}

// Each call draws a new random id, so two presets with one name are still different. Keep the
// returned object when a test needs its id later.
ScanPreset own(const std::string& name) {
    ScanPreset p;
    p.id = Uuid::random();
    p.name = name;
    p.scan.name = "Default";
    p.symbol = "star";
    return p;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF.
std::string asciiLowercaseForTest(const Uuid& id) {
    std::string text = id.text();
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> names(const ProfileStore& store) {
    std::vector<std::string> out;
    for (const ScanPreset& p : store.presets()) out.push_back(p.name);
    return out;
}

// Written out and not taken from builtIns(), so a built-in that is renamed or moved makes these
// tests fail.
const std::vector<std::string> kBuiltInNames = {
    "Default", "Photos", "Videos", "Music", "Documents", "Quick inventory", "Full audit"};

// Notes the name of the preset at each callback, so both the number of calls and their order can
// be compared. The callback holds a pointer to this object: don't move or destroy it while the
// store can still call back.
struct Recorder {
    std::vector<std::string> calls;
    void attach(ProfileStore& store) {
        store.onSelectedChange = [this](const ScanPreset& p) { calls.push_back(p.name); };
    }
};

TEST(ProfileStore, Loading) {
    Json noSymbol = ScanPreset::builtIns()[1].toJson();
    // fromJson requires "symbol", so this entry can't be decoded. The entry before it is sound,
    // yet the row expects all the built-ins: one bad entry discards the whole stored list.
    noSymbol.erase("symbol");
    Json array = Json::array({ScanPreset::builtIns()[0].toJson(), noSymbol});
    ScanPreset a = own("Mine"), b = own("Yours");
    struct Row {
        const char* name;
        PreferenceValue::Dictionary prefs;
        std::vector<std::string> names;
        std::string selected;
    };
    // A readable, non-empty list replaces the built-ins entirely. The last selection is matched as
    // a UUID, so lower case works, while a name such as "Photos" doesn't. An id that isn't in the
    // loaded list falls back to the first preset.
    const std::vector<Row> rows = {
        {"nothing stored", {}, kBuiltInNames, "Default"},
        {"empty array", {{"ScanProfiles", PreferenceValue::data("[]")}}, kBuiltInNames, "Default"},
        {"one object without symbol",
         {{"ScanProfiles", PreferenceValue::data(array.dump())}},
         kBuiltInNames,
         "Default"},
        {"not JSON", {{"ScanProfiles", PreferenceValue::data("{")}}, kBuiltInNames, "Default"},
        {"text instead of data",
         {{"ScanProfiles", PreferenceValue(encoded({a, b}))}},
         kBuiltInNames,
         "Default"},
        {"two of the user's",
         {{"ScanProfiles", PreferenceValue::data(encoded({a, b}))}},
         {"Mine", "Yours"},
         "Mine"},
        {"last names the second",
         {{"ScanProfiles", PreferenceValue::data(encoded({a, b}))},
          {"LastScanProfile", PreferenceValue(b.id.text())}},
         {"Mine", "Yours"},
         "Yours"},
        {"last in lower case",
         {{"LastScanProfile", PreferenceValue(asciiLowercaseForTest(ScanPreset::builtInID(3)))}},
         kBuiltInNames,
         "Videos"},
        {"last names a deleted preset",
         {{"ScanProfiles", PreferenceValue::data(encoded({a, b}))},
          {"LastScanProfile", PreferenceValue(ScanPreset::builtInID(2).text())}},
         {"Mine", "Yours"},
         "Mine"},
        {"last is no UUID",
         {{"LastScanProfile", PreferenceValue("Photos")}},
         kBuiltInNames,
         "Default"},
    };
    for (const Row& row : rows) {
        auto prefs = Preferences::inMemory(row.prefs);
        ProfileStore store(prefs);
        Recorder recorder;
        recorder.attach(store);
        EXPECT_EQ(names(store), row.names) << row.name;
        EXPECT_EQ(store.selectedPreset().name, row.selected) << row.name;
        EXPECT_EQ(store.revision(), 0);
        // Loading only reads: even a stored list that couldn't be decoded stays in the
        // preferences, and the fallback isn't written over it.
        EXPECT_EQ(prefs->writeCount(), 0) << row.name;
        EXPECT_TRUE(recorder.calls.empty());
    }
}

TEST(ProfileStore, Selection) {
    auto prefs = Preferences::inMemory();
    ProfileStore store(prefs);
    Recorder recorder;
    recorder.attach(store);
    int selectionSignals = 0;
    // Counts the Qt signal apart from the recorder's callback, since the store tells of a
    // selection in both ways.
    QObject::connect(&store, &ProfileStore::selectedIDChanged, [&] { ++selectionSignals; });

    store.setSelectedID(ScanPreset::builtInID(1));  // already selected
    EXPECT_EQ(prefs->writeCount(), 0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(selectionSignals, 0);

    store.setSelectedID(ScanPreset::builtInID(2));
    EXPECT_EQ(prefs->string("LastScanProfile"), "A7B00000-0000-4000-8000-000000000002");
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"Photos"});
    EXPECT_EQ(selectionSignals, 1);

    // An id no preset has is stored; the first preset counts as selected.
    Uuid stray = Uuid::random();
    // The id and the preset part ways here: selectedID returns the stray id as it was set, while
    // selectedPreset falls back to the first of the list.
    store.setSelectedID(stray);
    EXPECT_EQ(store.selectedID(), stray);
    EXPECT_EQ(store.selectedPreset().name, "Default");
    EXPECT_EQ(prefs->string("LastScanProfile"), stray.text());

    // Assigning the list writes nothing.
    int64_t writes = prefs->writeCount();
    // The built-ins from the second on, so Photos leads and no preset named "Default" is left.
    std::vector<ScanPreset> fewer(ScanPreset::builtIns().begin() + 1, ScanPreset::builtIns().end());
    store.setPresets(fewer);
    EXPECT_EQ(prefs->writeCount(), writes);
    EXPECT_EQ(store.defaultPreset().name, "Photos");  // no Default: the first
    // The lookup goes through the store's current list, not the fixed built-ins, so number 1 is
    // gone once the list lacks it.
    EXPECT_FALSE(store.preset(ScanPreset::builtInID(1)));
    EXPECT_EQ(store.preset(ScanPreset::builtInID(4))->name, "Music");
}

TEST(ProfileStore, Update) {
    auto prefs = Preferences::inMemory();
    ProfileStore store(prefs);
    Recorder recorder;
    recorder.attach(store);
    int listSignals = 0;
    QObject::connect(&store, &ProfileStore::presetsChanged, [&] { ++listSignals; });

    // Equal value: nothing written, nobody told.
    store.update(store.presets()[0]);
    EXPECT_EQ(prefs->writeCount(), 0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(listSignals, 0);

    // Unknown id: nothing.
    store.update(own("Stranger"));
    EXPECT_EQ(prefs->writeCount(), 0);

    // Not selected: saved, no callback.
    ScanPreset photos = store.presets()[1];
    // A folders-only filter that leaves out folders would list nothing. The store settles this by
    // turning includeFolders back on, as the checks below expect.
    photos.scan.kindFilter = KindFilter::folder;
    photos.scan.includeFolders = false;
    store.update(photos);
    EXPECT_EQ(prefs->writeCount("ScanProfiles"), 1);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(store.presets()[1].scan.includeFolders);
    // Read afresh from the preferences, which shows that the corrected value was saved and not
    // just held in memory.
    EXPECT_TRUE(ProfileStore::loadPresets(*prefs)[1].scan.includeFolders);
    EXPECT_EQ(listSignals, 1);

    // Selected: the callback runs.
    ScanPreset def = store.presets()[0];
    // The first preset is the selected one, as no selection was stored. The callback gets the
    // preset with its new name.
    def.name = "Everything";
    store.update(def);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"Everything"});
    // Editing a preset keeps its id, so the stored selection needs no write.
    EXPECT_EQ(prefs->writeCount("LastScanProfile"), 0);
}

TEST(ProfileStore, DuplicateAndUniqueNames) {
    // "Photos copy" is taken, and "PHOTOS COPY 2" blocks number 2 because case is ignored, so the
    // next free name is "Photos copy 3".
    ScanPreset photos = own("Photos"), copy = own("Photos copy"), caps = own("PHOTOS COPY 2"),
               tail = own("Tail");
    auto prefs = Preferences::inMemory(
        {{"ScanProfiles", PreferenceValue::data(encoded({photos, copy, caps, tail}))},
         {"LastScanProfile", PreferenceValue(tail.id.text())}});
    ProfileStore store(prefs);
    Recorder recorder;
    recorder.attach(store);
    auto made = store.duplicate(photos.id);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Photos copy 3");
    EXPECT_FALSE(made->isBuiltIn);
    EXPECT_NE(made->id, photos.id);
    EXPECT_EQ(made->scan, photos.scan);
    // The copy goes directly after its original, not to the end.
    EXPECT_EQ(names(store), (std::vector<std::string>{"Photos", "Photos copy 3", "Photos copy",
                                                      "PHOTOS COPY 2", "Tail"}));
    // Tail moved from index 3 to 4, but the selection follows the id and not the position, so
    // nobody is told and only the list is written.
    EXPECT_EQ(store.selectedID(), tail.id);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(prefs->writeCount("ScanProfiles"), 1);
    EXPECT_EQ(prefs->writeCount("LastScanProfile"), 0);
    // An unknown id gives nothing back, and the write count below stays at 1.
    EXPECT_FALSE(store.duplicate(Uuid::random()));
    EXPECT_EQ(prefs->writeCount("ScanProfiles"), 1);

    // Numbering starts at 2, and the result keeps the case that was asked for: "tail" collides
    // with "Tail" and becomes "tail 2".
    EXPECT_EQ(store.uniqueName("Tail"), "Tail 2");
    EXPECT_EQ(store.uniqueName("tail"), "tail 2");
    EXPECT_EQ(store.uniqueName("New"), "New");

    // Unicode lower case: "É" and "é" are one name.
    auto accented =
        Preferences::inMemory({{"ScanProfiles", PreferenceValue::data(encoded({own("Été")}))}});
    ProfileStore other(accented);
    EXPECT_EQ(other.uniqueName("éTÉ"), "éTÉ 2");
    // A copy of a built-in is the user's own: the flag is cleared.
    auto builtIn = ProfileStore(Preferences::inMemory()).duplicate(ScanPreset::builtInID(2));
    EXPECT_EQ(builtIn->name, "Photos copy");
    EXPECT_FALSE(builtIn->isBuiltIn);
}

TEST(ProfileStore, Delete) {
    struct Row {
        const char* name;
        size_t count;
        size_t selected;
        size_t deleted;
        std::vector<std::string> remaining;
        std::string selectedAfter;
    };
    // After the selected preset goes, the one that moves into its index is selected, or the new
    // last one if there is none. Deleting index 2 of five selects p3, and deleting index 4 also
    // selects p3. The only preset can't be deleted.
    const std::vector<Row> rows = {
        {"the selected last of five", 5, 4, 4, {"p0", "p1", "p2", "p3"}, "p3"},
        {"the selected first", 5, 0, 0, {"p1", "p2", "p3", "p4"}, "p1"},
        {"the selected middle", 5, 2, 2, {"p0", "p1", "p3", "p4"}, "p3"},
        {"another one", 3, 0, 2, {"p0", "p1"}, "p0"},
        {"the only one", 1, 0, 0, {"p0"}, "p0"},
    };
    for (const Row& row : rows) {
        std::vector<ScanPreset> presets;
        // The names give the starting positions, so the expected lists read as indexes.
        for (size_t i = 0; i < row.count; ++i) presets.push_back(own("p" + std::to_string(i)));
        auto prefs = Preferences::inMemory(
            {{"ScanProfiles", PreferenceValue::data(encoded(presets))},
             {"LastScanProfile", PreferenceValue(presets[row.selected].id.text())}});
        ProfileStore store(prefs);
        Recorder recorder;
        recorder.attach(store);
        store.deletePreset(presets[row.deleted].id);
        EXPECT_EQ(names(store), row.remaining) << row.name;
        EXPECT_EQ(store.selectedPreset().name, row.selectedAfter) << row.name;
        // False for the only preset: it stays, so there is no callback and no write. Deleting a
        // preset that isn't selected writes the list alone.
        bool changedSelection = row.selected == row.deleted && row.count > 1;
        EXPECT_EQ(recorder.calls.size(), changedSelection ? 1u : 0u) << row.name;
        EXPECT_EQ(prefs->writeCount("LastScanProfile"), changedSelection ? 1 : 0) << row.name;
        EXPECT_EQ(prefs->writeCount("ScanProfiles"), row.count > 1 ? 1 : 0) << row.name;
    }
    // An unknown id changes nothing.
    auto prefs = Preferences::inMemory();
    ProfileStore store(prefs);
    store.deletePreset(Uuid::random());
    EXPECT_EQ(prefs->writeCount(), 0);
    EXPECT_EQ(store.presets().size(), 7u);
}

TEST(ProfileStore, RestoreBuiltIns) {
    // A copy, so the edits below leave the shared built-ins alone. After the swap the order is
    // Quick inventory, My photos, Mine, Videos, Documents, Default, Full audit, Yours.
    std::vector<ScanPreset> presets = ScanPreset::builtIns();
    ScanPreset a = own("Mine"), b = own("Yours");
    presets[1].name = "My photos";           // edited
    presets.erase(presets.begin() + 3);      // Music deleted
    presets.insert(presets.begin() + 2, a);  // the user's among them
    presets.push_back(b);
    std::swap(presets[0], presets[5]);  // another order
    auto prefs = Preferences::inMemory({{"ScanProfiles", PreferenceValue::data(encoded(presets))},
                                        {"LastScanProfile", PreferenceValue(a.id.text())}});
    ProfileStore store(prefs);
    Recorder recorder;
    recorder.attach(store);
    int revisions = 0;
    QObject::connect(&store, &ProfileStore::revisionChanged, [&] { ++revisions; });
    store.restoreBuiltIns();
    // The built-ins return to their own order at the front, and the user's presets follow in the
    // order they had among themselves.
    std::vector<std::string> expected = kBuiltInNames;
    expected.push_back("Mine");
    expected.push_back("Yours");
    EXPECT_EQ(names(store), expected);
    // Whole values are compared, so the edited name is undone and the deleted Music is back as it
    // was.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(store.presets()[i], ScanPreset::builtIns()[i]);
    EXPECT_EQ(store.selectedID(), a.id);
    EXPECT_EQ(store.revision(), 1);
    EXPECT_EQ(revisions, 1);
    // The callback runs although the selected id and its preset are unchanged. The revision rises
    // by one, and the selection isn't written again.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"Mine"});
    EXPECT_EQ(prefs->writeCount("ScanProfiles"), 1);
    EXPECT_EQ(prefs->writeCount("LastScanProfile"), 0);

    // Only two of the user's: the built-ins come back first.
    auto two = Preferences::inMemory({{"ScanProfiles", PreferenceValue::data(encoded({a, b}))}});
    ProfileStore small(two);
    EXPECT_EQ(names(small), (std::vector<std::string>{"Mine", "Yours"}));
    small.restoreBuiltIns();
    EXPECT_EQ(names(small), expected);
    // Mine was selected for being first, with no stored selection. It now stands at index 7 and
    // stays selected, so the choice doesn't slip to Default.
    EXPECT_EQ(small.selectedID(), a.id);
}

TEST(ProfileStore, StoreMigratedPreset) {
    auto prefs = Preferences::inMemory();
    ScanPreset migrated = own("Migrated");
    // The fixed id is what lets a second migration find the preset stored by the first one.
    migrated.id = ScanPreset::builtInID(30);
    ProfileStore::storeMigratedPreset(migrated, false, *prefs);
    auto stored = ProfileStore::loadPresets(*prefs);
    // Nothing was stored before, so the seven built-ins are written along with it and the migrated
    // preset comes last.
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored.back(), migrated);
    EXPECT_FALSE(prefs->contains("LastScanProfile"));

    migrated.name = "Migrated again";
    // The same id again replaces the entry, so the count stays at 8. Passing true also makes it
    // the stored selection; the call with false left that key absent.
    ProfileStore::storeMigratedPreset(migrated, true, *prefs);
    stored = ProfileStore::loadPresets(*prefs);
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored.back().name, "Migrated again");
    EXPECT_EQ(prefs->string("LastScanProfile"), "A7B00000-0000-4000-8000-000000000030");

    // Made only now: the static calls above work on the preferences alone, and a store reads them
    // when it is constructed.
    ProfileStore store(prefs);
    EXPECT_EQ(store.selectedPreset().name, "Migrated again");
}

}  // namespace
}  // namespace kel
