/*
 * Reads the previous version's preference keys and writes what they hold as this version's
 * records. run() drives the steps in order and fills one Report along the way: titles and table
 * columns meet in writeLayout(), named sets go through mergeColumnSets(), and scan options with
 * the kind selection become a preset in storePreset(). The version mark and a first report are
 * stored before the saved filter is converted, and the report is stored again after a conversion.
 * Entries that can't be used are skipped without stopping the run.
 */
#include "app/onboarding/LegacyMigration.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "app/list/ColumnLayout.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/model/PresetColumnSets.h"
#include "app/model/SmartFilterStore.h"
#include "app/onboarding/PredicateConversion.h"
#include "app/onboarding/TableAutosave.h"
#include "app/values/SmartFilter.h"
#include "model/Text.h"
#include "model/rules/RuleSummary.h"
#include "usecases/ProfileStore.h"
#include "usecases/ScanPreset.h"

namespace kel::LegacyMigration {
namespace {

constexpr const char* kOverridesKey = "ColumnNameOverrides";
constexpr const char* kOlderSetsKey = "ColumnSets";
constexpr const char* kKeepFiltersKey = "KeepFilters";
constexpr const char* kSizeFormatKey = "SizeFormat";
constexpr const char* kKindSelectionKey = "KindSelection";
constexpr const char* kFilterKey = "FilterPredicate";
constexpr const char* kTableName = "FilesTableView";

bool isIgnored(std::string_view identifier) {
    return std::find(ignoredIdentifiers.begin(), ignoredIdentifiers.end(), identifier) !=
           ignoredIdentifiers.end();
}

// A stored width above 10 points, else the column's default. A width that
// isn't finite counts as none: it has no JSON form.
double migratedWidth(ColumnID id, double stored) {
    // The comparison is strict: 10 takes the column's standard width and 10.5 is kept. The 0 that
    // setColumns() passes for a missing width falls back the same way.
    return std::isfinite(stored) && stored > 10 ? stored : ColumnLayout::standardWidth(id);
}

bool hasColumn(const std::vector<ColumnLayout::Column>& columns, ColumnID id) {
    return std::any_of(columns.begin(), columns.end(),
                       [&](const ColumnLayout::Column& c) { return c.id == id; });
}

// Step 1: the overrides that differ from the registry's titles, trimmed.
// One value that isn't text makes the whole dictionary count as empty.
std::map<std::string, std::string> titleOverrides(const Preferences& preferences) {
    std::map<std::string, std::string> titles;
    auto stored = preferences.dictionary(kOverridesKey);
    if (!stored) return titles;
    // A pass of its own, before any title is taken, so a bad value late in the dictionary can't
    // leave half of the titles behind.
    for (const auto& [key, value] : *stored)
        if (!value.text()) return {};
    for (const auto& [key, value] : *stored) {
        auto id = columnIDFromRawValue(key);
        if (!id) continue;
        std::string title = trimmedWhiteSpaceAndNewlines(*value.text());
        // A title equal to the registry's is no override; dropping it here also keeps it out of
        // the report's count.
        if (title.empty() || title == ColumnRegistry::columnTitle(*id)) continue;
        titles.emplace(key, std::move(title));
    }
    return titles;
}

// Step 2: the table autosave's known, shown columns, each once.
std::vector<ColumnLayout::Column> autosaveColumns(const Preferences& preferences, Report& report) {
    std::vector<ColumnLayout::Column> columns;
    auto stored = TableAutosave::read(preferences, kTableName);
    if (!stored) return columns;
    for (const TableAutosave::Column& column : *stored) {
        // Comes before the lookup, so these identifiers never reach skippedIdentifiers.
        if (isIgnored(column.identifier)) continue;
        auto id = columnIDFromRawValue(column.identifier);
        if (!id) {
            report.skippedIdentifiers.push_back(column.identifier);
            continue;
        }
        // Tested after the lookup, so an unknown column counts as skipped even when hidden. A
        // hidden entry isn't remembered: a later shown one with the same id is still taken.
        if (column.hidden) {
            ++report.hiddenSkipped;
            continue;
        }
        if (hasColumn(columns, *id)) continue;
        columns.push_back(ColumnLayout::Column{*id, migratedWidth(*id, column.width)});
    }
    return columns;
}

// Step 3: "ColumnLayout", only when none is stored.
void writeLayout(std::vector<ColumnLayout::Column> columns,
                 std::map<std::string, std::string> titles, Preferences& preferences) {
    ColumnLayout layout;
    if (!columns.empty()) {
        layout.columns = std::move(columns);
        layout.titles = std::move(titles);
    } else if (!titles.empty()) {
        // Titles alone still need columns to sit on, so they go onto the default layout.
        layout = ColumnLayout::defaultLayout();
        layout.titles = std::move(titles);
    } else {
        return;
    }
    if (preferences.data(ColumnLayoutStore::kLayoutKey)) return;
    try {
        preferences.set(ColumnLayoutStore::kLayoutKey, PreferenceValue::data(layout.jsonText()));
    } catch (const std::exception&) {
    }
}

// The columns of one previous set: known, visible, each once.
std::vector<ColumnLayout::Column> setColumns(const PreferenceValue::Array& stored) {
    std::vector<ColumnLayout::Column> columns;
    for (const PreferenceValue& element : stored) {
        // Not tested here: mergeColumnSets() calls this only after isArrayOfDictionaries() has
        // passed, and without that check the pointer could be null.
        const PreferenceValue::Dictionary& column = *element.dictionary();
        auto identifier = column.find("identifier");
        if (identifier == column.end() || !identifier->second.text()) continue;
        const std::string& text = *identifier->second.text();
        if (isIgnored(text)) continue;
        // Only a number that reads as false hides a column; a missing or non-numeric "visible"
        // leaves it shown.
        if (auto visible = column.find("visible");
            visible != column.end() && visible->second.isNumber() && !visible->second.boolValue())
            continue;
        auto id = columnIDFromRawValue(text);
        if (!id || hasColumn(columns, *id)) continue;
        double width = 0;
        if (auto stored = column.find("width"); stored != column.end() && stored->second.isNumber())
            width = stored->second.doubleValue();
        columns.push_back(ColumnLayout::Column{*id, migratedWidth(*id, width)});
    }
    return columns;
}

// True for an empty array as well; a set without columns is then dropped by the caller's empty()
// test.
bool isArrayOfDictionaries(const PreferenceValue::Array& array) {
    return std::all_of(array.begin(), array.end(),
                       [](const PreferenceValue& v) { return v.dictionary() != nullptr; });
}

// Step 4: the previous column sets join "ColumnSets4". The saved sets are
// kept as the JSON they are stored as, so a set this build can't read (one
// of a newer build) is written back unchanged rather than lost. Names are
// looked up in a hash set: a file of many sets takes linear time, and past
// kMostMigratedColumnSets the sets are only named in the report.
void mergeColumnSets(Preferences& preferences, Report& report) {
    auto previous = preferences.array(kOlderSetsKey);
    if (!previous || !isArrayOfDictionaries(*previous)) return;
    // Stays an empty object when nothing is stored or the data isn't a JSON object, so the merge
    // then starts from no sets.
    Json saved = Json::object();
    if (auto data = preferences.data(ColumnLayoutStore::kSetsKey)) {
        try {
            Json parsed = parseJson(*data);
            if (parsed.is_object()) saved = std::move(parsed);
        } catch (const std::exception&) {
        }
    }
    std::unordered_set<std::string> names;
    // Seeded with the saved names, so the lookup below covers both those and the sets added in
    // this run.
    for (auto it = saved.begin(); it != saved.end(); ++it) names.insert(it.key());
    bool added = false;
    for (const PreferenceValue& element : *previous) {
        const PreferenceValue::Dictionary& set = *element.dictionary();
        auto nameValue = set.find("name");
        if (nameValue == set.end() || !nameValue->second.text()) continue;
        std::string name = trimmedWhiteSpaceAndNewlines(*nameValue->second.text());
        if (name.empty()) continue;
        auto columnsValue = set.find("columns");
        if (columnsValue == set.end() || !columnsValue->second.array() ||
            !isArrayOfDictionaries(*columnsValue->second.array()))
            continue;
        std::vector<ColumnLayout::Column> columns = setColumns(*columnsValue->second.array());
        if (columns.empty()) continue;
        const auto& extras = presetExtraColumnSets();
        // A name that a preset already uses gets a suffix: "X" becomes "X (3.x)". This has to
        // precede the lookup of taken names, which must see the final name.
        if (ColumnLayoutStore::isPresetName(name) ||
            std::any_of(extras.begin(), extras.end(),
                        [&](const ColumnLayout::NamedLayout& e) { return e.first == name; }))
            name += " (3.x)";
        if (names.contains(name)) continue;
        // Counts only the sets added by this run, not those saved before: with 300 added, the next
        // new name goes to columnSetsLeftOut. Taken names were dropped just above, so a set that
        // is already saved isn't listed as left out.
        if (report.columnSets.size() >= kMostMigratedColumnSets) {
            report.columnSetsLeftOut.push_back(std::move(name));
            continue;
        }
        names.insert(name);
        ColumnLayout layout;
        layout.columns = std::move(columns);
        // The key is new at this point, as names held every key of saved, so this adds a set and
        // can't overwrite one.
        saved[name] = layout.toJson();
        report.columnSets.push_back(name);
        added = true;
    }
    // With nothing added, the stored bytes stay exactly as they were.
    if (!added) return;
    try {
        preferences.set(ColumnLayoutStore::kSetsKey, PreferenceValue::data(saved.dump()));
    } catch (const std::exception&) {
    }
}

// Steps 7 and 8: the preset of the previous scan options, when any is
// stored.
void storePreset(std::optional<KindFilter> kind, Preferences& preferences, Report& report) {
    // Presence decides, not the value: one stored option, even one equal to its default, is enough
    // for a preset, and the others take their defaults. With none stored, a kind selection is
    // dropped too and stays out of the report.
    const bool anyStored = std::any_of(
        scanOptionDefaults.begin(), scanOptionDefaults.end(),
        [&](const ScanOptionDefault& o) { return preferences.contains(std::string(o.key)); });
    if (!anyStored) return;
    ScanProfile profile;
    profile.name = kPresetName;
    profile.includeSubfolders = scanOption("scanSubfolders", preferences);
    profile.includeFolders = scanOption("includeFolders", preferences);
    profile.scanPackages = scanOption("ScanPackages", preferences);
    profile.includeHidden = scanOption("ShowHiddenFiles", preferences);
    profile.calculateFolderSizes = scanOption("calculateFolderSizeOption", preferences);
    profile.calculateChecksums = scanOption("calculateChecksumOption", preferences);
    profile.quickScan = scanOption("basicScan", preferences);
    profile.kindFilter = kind.value_or(KindFilter::any);
    // A preset that looks for folders can't leave them out, so this kind overrides a stored
    // includeFolders of false.
    if (profile.kindFilter == KindFilter::folder) profile.includeFolders = true;
    ScanPreset preset{migratedPresetID(),       kPresetName, std::move(profile), std::nullopt,
                      "clock.arrow.circlepath", false};
    ProfileStore::storeMigratedPreset(preset, true, preferences);
    report.profileCreated = true;
    if (kind) report.kindFilter = rawValue(*kind);
}

}  // namespace

Uuid migratedPresetID() {
    return ScanPreset::builtInID(30);
}

Uuid migratedFilterID() {
    return SmartFilter::seriesID(30);
}

bool scanOption(std::string_view key, const Preferences& preferences) {
    const std::string name(key);
    // A stored value wins even when it is false. The table is searched only for a key that isn't
    // stored, so an absent "ScanPackages" gives true, and a key outside the table gives false.
    if (preferences.contains(name)) return preferences.boolean(name);
    for (const ScanOptionDefault& option : scanOptionDefaults)
        if (option.key == key) return option.value;
    return false;
}

// Empty optionals and an empty columnSetsLeftOut are not written, and fromJson() reads their
// absence as empty. The two have to change together, or a report no longer reads back equal.
Json Report::toJson() const {
    Json out = Json::object();
    out["columnsFromAutosave"] = columnsFromAutosave;
    out["hiddenSkipped"] = hiddenSkipped;
    out["titleOverrides"] = titleOverrides;
    out["columnSets"] = columnSets;
    if (!columnSetsLeftOut.empty()) out["columnSetsLeftOut"] = columnSetsLeftOut;
    out["profileCreated"] = profileCreated;
    if (kindFilter) out["kindFilter"] = *kindFilter;
    out["filterMigrated"] = filterMigrated;
    out["filterDropped"] = filterDropped;
    if (sizeFormat) out["sizeFormat"] = *sizeFormat;
    if (keepFilters) out["keepFilters"] = *keepFilters;
    out["skippedIdentifiers"] = skippedIdentifiers;
    return out;
}

Report Report::fromJson(const Json& value) {
    json::expectObject(value);
    auto texts = [&](std::string_view key) {
        std::vector<std::string> out;
        for (const Json& item : json::requireArray(value, key)) out.push_back(json::asString(item));
        return out;
    };
    Report report;
    report.columnsFromAutosave = json::requireInt64(value, "columnsFromAutosave");
    report.hiddenSkipped = json::requireInt64(value, "hiddenSkipped");
    report.titleOverrides = json::requireInt64(value, "titleOverrides");
    report.columnSets = texts("columnSets");
    if (json::optional(value, "columnSetsLeftOut"))
        report.columnSetsLeftOut = texts("columnSetsLeftOut");
    report.profileCreated = json::requireBool(value, "profileCreated");
    if (const Json* kind = json::optional(value, "kindFilter"))
        report.kindFilter = json::asInt64(*kind);
    report.filterMigrated = json::requireBool(value, "filterMigrated");
    report.filterDropped = json::requireBool(value, "filterDropped");
    if (const Json* size = json::optional(value, "sizeFormat"))
        report.sizeFormat = json::asInt64(*size);
    if (const Json* keep = json::optional(value, "keepFilters"))
        report.keepFilters = json::asBool(*keep);
    report.skippedIdentifiers = texts("skippedIdentifiers");
    return report;
}

void saveReport(const Report& report, Preferences& preferences) {
    try {
        // Encoding runs before set(), so when it throws, a report stored earlier stays as it was.
        preferences.set(kReportKey, PreferenceValue::data(report.toJson().dump()));
    } catch (const std::exception&) {
    }
}

Report run(Preferences& preferences) {
    Report report;
    std::map<std::string, std::string> titles = titleOverrides(preferences);
    // Both counts are taken before writeLayout(), which receives the containers by move;
    // afterwards their sizes mean nothing.
    report.titleOverrides = static_cast<int64_t>(titles.size());
    std::vector<ColumnLayout::Column> columns = autosaveColumns(preferences, report);
    report.columnsFromAutosave = static_cast<int64_t>(columns.size());
    writeLayout(std::move(columns), std::move(titles), preferences);
    mergeColumnSets(preferences, report);
    // An absent key leaves the field empty, which the report keeps apart from a stored false.
    if (preferences.contains(kKeepFiltersKey))
        report.keepFilters = preferences.boolean(kKeepFiltersKey);
    if (preferences.contains(kSizeFormatKey))
        report.sizeFormat = preferences.integer(kSizeFormatKey);
    std::optional<KindFilter> kind;
    if (report.keepFilters == true && preferences.contains(kKindSelectionKey)) {
        const int64_t number = preferences.integer(kKindSelectionKey);
        // Checked before the cast, since a number outside the range would make a kind that doesn't
        // exist. Both -1 and kKindFilterCount itself are dropped, and the preset then uses
        // KindFilter::any.
        if (number >= 0 && number < static_cast<int64_t>(kKindFilterCount))
            kind = static_cast<KindFilter>(number);
    }
    storePreset(kind, preferences, report);
    // Marked done before the filter: a conversion that stops the program
    // is not tried again at the next launch.
    preferences.set(kVersionKey, PreferenceValue(int64_t{1}));
    // Stored now so that a report exists even if the conversion never returns; both filter fields
    // are still false in it.
    saveReport(report, preferences);

    // An empty optional differs from true, so an absent setting ends the run here just as false
    // does.
    if (report.keepFilters != true) return report;
    auto text = preferences.string(kFilterKey);
    // TRUEPREDICATE matches everything, so there is no filter to carry over; the report then shows
    // it as neither migrated nor dropped.
    if (!text || trimmedWhiteSpace(*text) == "TRUEPREDICATE" || text->empty()) return report;
    std::optional<QueryFilter> filter = convertPredicate(*text);
    // A filter of very many conditions is more than the library's queries
    // take ("Expression tree is too large"): it would show an empty list.
    if (filter && conditionCount(*filter) > int64_t(kMostMigratedConditions)) filter.reset();
    // Empty both for a text that couldn't be converted and for a filter of more than 500
    // conditions; exactly 500 still passes. Either way the report says dropped.
    if (filter) {
        SmartFilter smart{migratedFilterID(), kFilterName, SmartFilter::kUserSymbol,
                          std::move(*filter), "",          std::nullopt};
        SmartFilterStore::upsertSaved(smart, preferences);
        report.filterMigrated = true;
        report.filterDropped = false;
    } else {
        report.filterMigrated = false;
        report.filterDropped = true;
    }
    saveReport(report, preferences);
    return report;
}

}  // namespace kel::LegacyMigration
