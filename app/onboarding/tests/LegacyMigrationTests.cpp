/*
 * Runs the one-time migration of 3.x settings against in-memory preferences and checks both what
 * it returns and what it leaves in the store. A test fills the store with old keys, calls
 * LegacyMigration::run, and reads the results back through the stores that own them, such as
 * ProfileStore and SmartFilterStore. The old entries cover column titles, table columns, column
 * sets, scan options and a filter. A report of the run and a version mark are stored too. User
 * layouts and sets already present must survive, while the migrated preset and filter have fixed
 * identities and are replaced.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "app/list/ColumnLayoutStore.h"
#include "app/model/SmartFilterStore.h"
#include "app/onboarding/LegacyMigration.h"
#include "usecases/ProfileStore.h"

namespace kel {
namespace {

using LegacyMigration::Report;
using A = PreferenceValue::Array;
using D = PreferenceValue::Dictionary;
using Columns = std::vector<ColumnLayout::Column>;

// The entry is one flat array in which identifiers and widths alternate, while the hidden entry
// below lists identifiers alone.
const std::string kFlat = "NSTableView Columns FilesTableView";
const std::string kHidden = "NSTableView Hidden Columns FilesTableView";

// Comparing the whole key set also catches a key that a step wrote without need.
std::set<std::string> keysOf(const Preferences& preferences) {
    std::set<std::string> keys;
    for (const auto& [key, value] : preferences.snapshot()) keys.insert(key);
    return keys;
}

// An absent key gives an empty result, which the tests read as no layout having been written.
std::optional<ColumnLayout> storedLayout(const Preferences& preferences) {
    auto data = preferences.data("ColumnLayout");
    if (!data) return std::nullopt;
    return ColumnLayout::fromJsonText(*data);
}

// An absent key gives a default Json value, so a test that must tell absent from empty asks
// contains() instead.
Json storedSets(const Preferences& preferences) {
    auto data = preferences.data("ColumnSets4");
    return data ? parseJson(*data) : Json();
}

TEST(LegacyMigration, AnEmptyStoreGetsOnlyTheMarkAndTheReport) {
    auto prefs = Preferences::inMemory();
    Report report = LegacyMigration::run(*prefs);
    EXPECT_EQ(report, Report{});
    EXPECT_EQ(keysOf(*prefs), (std::set<std::string>{"Migrated3xReport", "Migrated3xVersion"}));
    EXPECT_EQ(prefs->value("Migrated3xVersion"), PreferenceValue(int64_t{1}));
    // Both sides are parsed, so spacing and key order don't matter. The kind filter and the list
    // of sets left out have no key here: they are not written when they hold nothing.
    EXPECT_EQ(parseJson(*prefs->data("Migrated3xReport")),
              parseJson(R"({"columnsFromAutosave":0,"hiddenSkipped":0,"titleOverrides":0,
                  "columnSets":[],"profileCreated":false,"filterMigrated":false,
                  "filterDropped":false,"skippedIdentifiers":[]})"));
    EXPECT_EQ(Report::fromJson(parseJson(*prefs->data("Migrated3xReport"))), report);
}

TEST(LegacyMigration, KeepsTitleOverridesThatDifferFromTheRegistry) {
    struct Row {
        const char* what;
        D overrides;
        std::map<std::string, std::string> titles;  // empty: no layout written
    };
    // Titles are trimmed before they are compared. " Size " becomes the registry's own title and
    // is dropped, while "File" for the name column stays, so that row counts one override. Blank
    // titles and unknown columns are dropped singly, but a value that isn't text discards the
    // whole dictionary.
    const Row rows[] = {
        {"trimmed", {{"size", "  Bytes \n"}}, {{"size", "Bytes"}}},
        {"equal to the registry title", {{"size", " Size "}, {"name", "File"}}, {{"name", "File"}}},
        {"blank", {{"size", " \t"}}, {}},
        {"a key that names no column", {{"nosuch", "X"}, {"kind", "Type"}}, {{"kind", "Type"}}},
        {"one value that isn't text drops all", {{"size", "Bytes"}, {"name", 3}}, {}},
    };
    for (const Row& row : rows) {
        auto prefs = Preferences::inMemory({{"ColumnNameOverrides", row.overrides}});
        Report report = LegacyMigration::run(*prefs);
        EXPECT_EQ(report.titleOverrides, int64_t(row.titles.size())) << row.what;
        auto layout = storedLayout(*prefs);
        if (row.titles.empty()) {
            EXPECT_FALSE(layout) << row.what;
            continue;
        }
        // The checks below dereference the layout, so a missing one has to end the test here.
        ASSERT_TRUE(layout) << row.what;
        // Without an autosave: the standard columns with the overrides.
        EXPECT_EQ(layout->columns, ColumnLayout::defaultLayout().columns) << row.what;
        EXPECT_EQ(layout->titles, row.titles) << row.what;
        EXPECT_EQ(layout->checkColumn, std::nullopt) << row.what;
    }
}

TEST(LegacyMigration, TakesTheTableAutosaveColumns) {
    // A width of "inf" reads as a number but has no JSON form: the default.
    D values{{kFlat, A{"checked", 30, "name", 200, "bogus", 50, "size", 5, "artwork", 40, "size",
                       70, "bogus", 9, "kind", 90, "date", "inf"}},
             {kHidden, A{"name", "bogus"}},
             {"ColumnNameOverrides", D{{"kind", "Type"}}}};
    // Of the nine pairs three become columns. "name" is hidden and counted as such, and "bogus" is
    // listed once for each time it occurs. "checked" and "artwork" give no column and are not
    // reported either. "size" appears once, at 80 rather than its stored 5 or 70, "kind" keeps its
    // 90, and "date" falls back to 150.
    auto prefs = Preferences::inMemory(values);
    Report report = LegacyMigration::run(*prefs);
    EXPECT_EQ(report.columnsFromAutosave, 3);
    EXPECT_EQ(report.hiddenSkipped, 1);
    EXPECT_EQ(report.skippedIdentifiers, (std::vector<std::string>{"bogus", "bogus"}));
    auto layout = storedLayout(*prefs);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->columns,
              (Columns{{ColumnID::size, 80}, {ColumnID::kind, 90}, {ColumnID::date, 150}}));
    EXPECT_EQ(layout->titles, (std::map<std::string, std::string>{{"kind", "Type"}}));

    // A layout already stored stays; the report still counts.
    values["ColumnLayout"] = PreferenceValue::data("{}");
    prefs = Preferences::inMemory(values);
    report = LegacyMigration::run(*prefs);
    EXPECT_EQ(report.columnsFromAutosave, 3);
    EXPECT_EQ(prefs->data("ColumnLayout"), "{}");
}

TEST(LegacyMigration, AddsThePreviousColumnSetsUnderFreeNames) {
    auto set = [](const char* name, A columns) { return D{{"name", name}, {"columns", columns}}; };
    const D nameColumn{{"identifier", "name"}, {"visible", 1}, {"width", 200}};
    // Has no "visible" entry, which counts as visible, and a width of 4, which comes out as 80.
    const D sizeColumn{{"identifier", "size"}, {"width", 4}};
    // The first two names are taken and get a suffix, while lower-case "documents" is free. "
    // Mine\n" is trimmed to "Mine" and loses its repeated name column; the second "Mine" is then
    // skipped, not renamed. "Nothing left" has no usable column, "Kept" is already stored, and the
    // last three lack a usable name or a column array.
    const A previous{
        set("photographer", A{nameColumn}),
        set("Documents", A{nameColumn}),
        set("documents", A{sizeColumn}),
        set(" Mine\n", A{nameColumn, sizeColumn, nameColumn}),
        set("Mine", A{sizeColumn}),
        set("Nothing left",
            A{D{{"identifier", "checked"}}, D{{"identifier", "size"}, {"visible", false}},
              D{{"identifier", "bogus"}}, D{{"identifier", 3}}}),
        set("Kept", A{sizeColumn}),
        set(" ", A{sizeColumn}),
        D{{"name", 5}, {"columns", A{sizeColumn}}},
        D{{"name", "No columns"}, {"columns", "size"}},
    };
    // Holds an md5 column where the old set of the same name has size, so an overwrite would show.
    const std::string kept = R"({"columns":[{"id":"md5","width":200}],"titles":{}})";
    auto prefs = Preferences::inMemory(
        {{"ColumnSets", previous},
         {"ColumnSets4", PreferenceValue::data(R"({"Kept":)" + kept + R"(,"Future":{"x":1}})")}});
    Report report = LegacyMigration::run(*prefs);
    EXPECT_EQ(report.columnSets, (std::vector<std::string>{"photographer (3.x)", "Documents (3.x)",
                                                           "documents", "Mine"}));
    Json sets = storedSets(*prefs);
    EXPECT_EQ(sets["Kept"], parseJson(kept));
    EXPECT_EQ(sets["Future"], parseJson(R"({"x":1})"));  // unreadable here, kept as it was
    EXPECT_EQ(ColumnLayout::fromJson(sets["Mine"]).columns,
              (Columns{{ColumnID::name, 200}, {ColumnID::size, 80}}));
    EXPECT_EQ(ColumnLayout::fromJson(sets["documents"]).columns, (Columns{{ColumnID::size, 80}}));
    // Four sets added, plus "Kept" and "Future".
    EXPECT_EQ(sets.size(), 6u);

    // One element that isn't a dictionary ends the step.
    A broken = previous;
    broken.push_back(PreferenceValue("x"));
    prefs = Preferences::inMemory({{"ColumnSets", broken}});
    // The good sets before the broken element are given up as well, so a partly read list is never
    // stored.
    EXPECT_TRUE(LegacyMigration::run(*prefs).columnSets.empty());
    EXPECT_FALSE(prefs->contains("ColumnSets4"));
}

// Two hundred thousand sets once took minutes before the window showed:
// names are looked up in a hash set, and past the cap the sets are only
// named in the report.
TEST(LegacyMigration, ManySetsAreCappedAndTakeLinearTime) {
    constexpr int kSets = 200000;
    const D column{{"identifier", "size"}, {"width", 120}};
    A previous;
    previous.reserve(kSets);
    // The names are distinct, so the lookup has to hold more entries with each set instead of
    // finding early repeats.
    for (int i = 0; i < kSets; ++i)
        previous.push_back(D{{"name", "Set " + std::to_string(i)}, {"columns", A{column}}});
    auto prefs = Preferences::inMemory(
        {{"ColumnSets", previous}, {"ColumnSets4", PreferenceValue::data(R"({"Set 1":{}})")}});
    // The clock starts after the input is built and so measures the migration alone.
    const auto started = std::chrono::steady_clock::now();
    Report report = LegacyMigration::run(*prefs);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(60));  // minutes before, a second or two now
    // Has to stop the test on a mismatch, since the next check indexes the list.
    ASSERT_EQ(report.columnSets.size(), LegacyMigration::kMostMigratedColumnSets);
    EXPECT_EQ(report.columnSets[1], "Set 2");  // "Set 1" is taken
    // "Set 1" is neither migrated nor left out, hence one less than the total.
    EXPECT_EQ(report.columnSetsLeftOut.size(),
              size_t(kSets - 1) - LegacyMigration::kMostMigratedColumnSets);
    // "Set 0" and "Set 2" to "Set 300" are 300 sets and fill the cap, so the next one is the first
    // left out.
    EXPECT_EQ(report.columnSetsLeftOut.front(), "Set 301");
    // The extra one is the stored "Set 1", which doesn't count towards the cap.
    EXPECT_EQ(storedSets(*prefs).size(), LegacyMigration::kMostMigratedColumnSets + 1);
    EXPECT_EQ(Report::fromJson(parseJson(*prefs->data("Migrated3xReport"))), report);
}

TEST(LegacyMigration, MakesAPresetOfTheScanOptions) {
    // When created is false the kind and includeFolders fields are not looked at.
    struct Row {
        const char* what;
        D values;
        bool created;
        KindFilter kind;
        bool includeFolders;
        std::optional<int64_t> reportedKind;
    };
    // A saved kind counts only together with KeepFilters, which may be stored as true or 1.
    // Selection 7 means folders and turns includeFolders back on although false was saved;
    // selection 1 means images and leaves it off. Selections 12 and -1 fall outside the list, so
    // the preset takes any kind and the report names none. A kind by itself is no scan option and
    // makes no preset.
    const Row rows[] = {
        {"only hidden files",
         {{"ShowHiddenFiles", true}},
         true,
         KindFilter::any,
         true,
         std::nullopt},
        {"folders kept",
         {{"KeepFilters", true}, {"KindSelection", 7}, {"includeFolders", false}},
         true,
         KindFilter::folder,
         true,
         7},
        {"image",
         {{"KeepFilters", 1}, {"KindSelection", 1}, {"includeFolders", false}},
         true,
         KindFilter::image,
         false,
         1},
        {"kind past the list",
         {{"KeepFilters", true}, {"KindSelection", 12}, {"basicScan", true}},
         true,
         KindFilter::any,
         true,
         std::nullopt},
        {"negative kind",
         {{"KeepFilters", true}, {"KindSelection", -1}, {"basicScan", true}},
         true,
         KindFilter::any,
         true,
         std::nullopt},
        {"kind without KeepFilters",
         {{"KindSelection", 2}, {"basicScan", true}},
         true,
         KindFilter::any,
         true,
         std::nullopt},
        {"kind but no option",
         {{"KeepFilters", true}, {"KindSelection", 2}},
         false,
         KindFilter::any,
         true,
         std::nullopt},
    };
    for (const Row& row : rows) {
        auto prefs = Preferences::inMemory(row.values);
        Report report = LegacyMigration::run(*prefs);
        EXPECT_EQ(report.profileCreated, row.created) << row.what;
        EXPECT_EQ(report.kindFilter, row.reportedKind) << row.what;
        std::vector<ScanPreset> presets = ProfileStore::loadPresets(*prefs);
        if (!row.created) {
            EXPECT_TRUE(presets.empty()) << row.what;
            continue;
        }
        // The list holds the built-in presets too, with the migrated one at the end, which is why
        // back() finds it.
        ASSERT_EQ(presets.size(), ScanPreset::builtIns().size() + 1) << row.what;
        const ScanPreset& preset = presets.back();
        // The identity is fixed, which lets a later run replace this preset instead of adding
        // another.
        EXPECT_EQ(preset.id, ScanPreset::builtInID(30));
        EXPECT_EQ(preset.name, "Migrated from 3.x");
        EXPECT_EQ(preset.symbol, "clock.arrow.circlepath");
        EXPECT_FALSE(preset.columnSet);
        EXPECT_FALSE(preset.isBuiltIn);
        EXPECT_EQ(preset.scan.kindFilter, row.kind) << row.what;
        EXPECT_EQ(preset.scan.includeFolders, row.includeFolders) << row.what;
        // The migrated preset is also made the last used one, by the text of its id.
        EXPECT_EQ(prefs->string("LastScanProfile"), preset.id.text());
    }
    // With a single option set, the other fields show the defaults the migration fills in for
    // absent keys.
    auto prefs = Preferences::inMemory({{"ShowHiddenFiles", true}});
    LegacyMigration::run(*prefs);
    const ScanProfile scan = ProfileStore::loadPresets(*prefs).back().scan;
    EXPECT_EQ(scan.name, "Migrated from 3.x");
    EXPECT_TRUE(scan.includeSubfolders && scan.includeFolders && scan.scanPackages &&
                scan.includeHidden);
    EXPECT_FALSE(scan.calculateFolderSizes || scan.calculateChecksums || scan.quickScan);
    EXPECT_FALSE(scan.columns);
}

TEST(LegacyMigration, MakesASmartFilterOfTheSavedFilter) {
    struct Row {
        const char* what;
        D values;
        bool migrated, dropped;
        // Two writes when the filter is migrated or dropped, one when there is nothing to convert.
        int64_t reportWrites;
    };
    // A filter that matches everything needs no smart filter and doesn't count as lost. Text of
    // spaces alone can't be converted and is dropped, while a value that isn't text is treated as
    // no filter at all.
    const Row rows[] = {
        {"converts", {{"KeepFilters", true}, {"FilterPredicate", "size > 1000"}}, true, false, 2},
        {"filters not kept",
         {{"KeepFilters", false}, {"FilterPredicate", "size > 1000"}},
         false,
         false,
         1},
        {"KeepFilters absent", {{"FilterPredicate", "name MATCHES 'x'"}}, false, false, 1},
        {"everything",
         {{"KeepFilters", true}, {"FilterPredicate", " TRUEPREDICATE "}},
         false,
         false,
         1},
        {"no equivalent",
         {{"KeepFilters", true}, {"FilterPredicate", "name MATCHES 'x'"}},
         false,
         true,
         2},
        {"spaces only", {{"KeepFilters", true}, {"FilterPredicate", "   "}}, false, true, 2},
        {"not text", {{"KeepFilters", true}, {"FilterPredicate", 3}}, false, false, 1},
    };
    std::vector<Row> all(std::begin(rows), std::end(rows));
    // More conditions than the library's queries take is dropped, not an
    // empty list.
    for (size_t conditions : {LegacyMigration::kMostMigratedConditions,
                              LegacyMigration::kMostMigratedConditions + 1, size_t(1500)}) {
        std::string text = "size > 0";
        // The text starts with one condition and the loop adds the rest, so 3 gives "size > 0 OR
        // size > 1 OR size > 2". The numbers differ so that no two conditions are equal.
        for (size_t i = 1; i < conditions; ++i) text += " OR size > " + std::to_string(i);
        // The limit itself still converts, and one more condition is dropped.
        const bool fits = conditions <= LegacyMigration::kMostMigratedConditions;
        all.push_back({fits ? "many conditions" : "too many conditions",
                       {{"KeepFilters", true}, {"FilterPredicate", text}},
                       fits,
                       !fits,
                       2});
    }
    for (const Row& row : all) {
        auto prefs = Preferences::inMemory(row.values);
        Report report = LegacyMigration::run(*prefs);
        EXPECT_EQ(report.filterMigrated, row.migrated) << row.what;
        EXPECT_EQ(report.filterDropped, row.dropped) << row.what;
        EXPECT_EQ(prefs->writeCount("Migrated3xReport"), row.reportWrites) << row.what;
        EXPECT_EQ(Report::fromJson(parseJson(*prefs->data("Migrated3xReport"))), report);
        std::vector<SmartFilter> saved = SmartFilterStore::loadSaved(*prefs);
        EXPECT_EQ(saved.size(), row.migrated ? 1u : 0u) << row.what;
    }
}

TEST(LegacyMigration, ASecondRunKeepsLayoutsAndReplacesTheFixedRecords) {
    // Gives each step something to do: a table autosave, a column set, a scan option and a filter.
    auto prefs = Preferences::inMemory(
        {{kFlat, A{"name", 300}},
         {"ColumnSets", A{D{{"name", "Mine"}, {"columns", A{D{{"identifier", "size"}}}}}}},
         {"scanSubfolders", false},
         {"KeepFilters", true},
         {"FilterPredicate", "fileType == 1"}});
    LegacyMigration::run(*prefs);
    const auto layout = prefs->data("ColumnLayout");
    const auto sets = prefs->data("ColumnSets4");
    ASSERT_TRUE(layout && sets);
    std::vector<SmartFilter> saved = SmartFilterStore::loadSaved(*prefs);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, LegacyMigration::migratedFilterID());
    EXPECT_EQ(saved[0].id.text(), "A7B00000-0000-4000-9000-000000000030");
    EXPECT_EQ(saved[0].name, "Filter from 3.x");
    EXPECT_EQ(saved[0].filter, QueryFilter::kind({FileKind::image}));
    EXPECT_EQ(saved[0].search, "");
    EXPECT_FALSE(saved[0].builtIn);

    // Takes the mark away so that the second call meets a store that looks unmigrated but still
    // holds the first run's results.
    prefs->remove("Migrated3xVersion");
    // The first run made a layout from the single autosaved column. Storing the default one in its
    // place shows that a second run doesn't build it from the autosave again.
    prefs->set("ColumnLayout", PreferenceValue::data(ColumnLayout::defaultLayout().jsonText()));
    prefs->set("FilterPredicate", "fileType == 2");
    Report again = LegacyMigration::run(*prefs);
    // "Mine" is in the store from the first run, so it is skipped and not added again under a
    // suffixed name.
    EXPECT_TRUE(again.columnSets.empty());
    EXPECT_EQ(prefs->data("ColumnSets4"), sets);
    EXPECT_EQ(storedLayout(*prefs), ColumnLayout::defaultLayout());
    // Still one more than the built-ins: the preset was replaced under its fixed identity.
    EXPECT_EQ(ProfileStore::loadPresets(*prefs).size(), ScanPreset::builtIns().size() + 1);
    saved = SmartFilterStore::loadSaved(*prefs);
    ASSERT_EQ(saved.size(), 1u);
    // The changed predicate wins: file type 2 gives video where the first run had stored image for
    // type 1.
    EXPECT_EQ(saved[0].filter, QueryFilter::kind({FileKind::video}));
}

}  // namespace
}  // namespace kel
