/*
 * Turns the export and copy-files settings into JSON text kept in the preferences and back, and
 * combines them with the open list and a column layout into the ExportOptions a writer takes. Enum
 * values are stored as texts from the tables below, found by position. Decoding is lenient: a
 * missing or mistyped field falls back to a default without losing the others. For an export,
 * exportColumnLayout picks the layout first, and makeExportOptions then adds the title, size unit
 * and locale.
 */
#include "app/export/ExportSettings.h"

#include <array>

#include "app/list/ColumnLayout.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "model/Json.h"
#include "model/Text.h"
#include "platform/Preferences.h"

namespace kel {

namespace {

// A text's position is its enumerator's numeric value, so these tables must follow the enum's
// declaration order. The texts are also what is saved: changing one makes settings stored under
// the old text fall back to the default. The format texts must match those of ExportFormat too,
// because kinds and formats are converted through them.
constexpr std::array<std::string_view, 8> kKindRaw{"xlsx",     "csv",  "tsv", "json",
                                                   "markdown", "html", "pdf", "contactSheet"};
// Same order as kKindRaw. These are for display and are not parsed back, so they can be reworded
// freely.
constexpr std::array<std::string_view, 8> kKindTitle{"Excel",    "CSV",  "TSV", "JSON",
                                                     "Markdown", "HTML", "PDF", "Contact Sheet"};
constexpr std::array<std::string_view, 3> kScopeRaw{"view", "all", "checked"};
constexpr std::array<std::string_view, 2> kLinksRaw{"none", "namesAndPaths"};
constexpr std::array<std::string_view, 2> kFilesRaw{"checked", "selected"};
constexpr std::array<std::string_view, 8> kOrganizeRaw{
    "flat",       "keepStructure",  "byKind",        "byExtension",
    "byFirstTag", "byDateModified", "byDateCreated", "byDateAdded"};
constexpr std::array<std::string_view, 3> kConflictRaw{"skip", "keepBoth", "replace"};
// DateStyle in case order: year, month, full.
constexpr std::array<int64_t, 3> kDateStyleRaw{1, 2, 0};

// The match is exact, including case. The cast needs enumerators numbered from 0 without gaps.
template <class E, size_t N>
std::optional<E> settingsCaseNamed(const std::array<std::string_view, N>& names,
                                   std::string_view text) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

// The value of `key` when it is a string naming a case; nothing otherwise.
template <class E, size_t N>
std::optional<E> settingsCaseAt(const Json& object, const char* key,
                                const std::array<std::string_view, N>& names) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return settingsCaseNamed<E>(names, found->template get_ref<const std::string&>());
}

std::optional<bool> settingsBoolAt(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

std::optional<int64_t> settingsIntegerAt(const Json& object, const char* key) {
    auto found = object.find(key);
    // A number written with a fraction, such as 4.0, is not an integer to the parser and counts as
    // absent.
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
}

std::optional<Json> settingsObject(std::string_view data) {
    // The final false turns parse exceptions off, so malformed text comes back as a discarded
    // value. Valid JSON that is not an object, such as an array, is rejected as well, since the
    // callers look up keys.
    Json value = Json::parse(data.begin(), data.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

}  // namespace

std::string_view rawValue(ExportKind kind) {
    return kKindRaw[size_t(kind)];
}
std::optional<ExportKind> exportKindFromRawValue(std::string_view text) {
    return settingsCaseNamed<ExportKind>(kKindRaw, text);
}
ExportKind exportKindFor(ExportFormat format) {
    // Dereferenced unchecked: a new ExportFormat needs its raw text in kKindRaw before it can be
    // passed here.
    return *exportKindFromRawValue(rawValue(format));
}
std::string_view exportKindTitle(ExportKind kind) {
    return kKindTitle[size_t(kind)];
}
std::string_view exportKindFileExtension(ExportKind kind) {
    // The contact sheet is the kind without an ExportFormat, so the lookup finds nothing for it
    // and the extension is pdf.
    if (auto format = exportFormatOf(kind)) return fileExtension(*format);
    return "pdf";
}
std::optional<ExportFormat> exportFormatOf(ExportKind kind) {
    return exportFormatFromRawValue(rawValue(kind));
}

std::string_view rawValue(ExportRowScope scope) {
    return kScopeRaw[size_t(scope)];
}
std::optional<ExportRowScope> exportRowScopeFromRawValue(std::string_view text) {
    return settingsCaseNamed<ExportRowScope>(kScopeRaw, text);
}
std::string_view rawValue(ExportLinks links) {
    return kLinksRaw[size_t(links)];
}
std::optional<ExportLinks> exportLinksFromRawValue(std::string_view text) {
    return settingsCaseNamed<ExportLinks>(kLinksRaw, text);
}

std::string ExportSettings::encode() const {
    Json object = Json::object();
    object["kind"] = rawValue(kind);
    object["rows"] = rawValue(rows);
    // An unset column set or size unit writes no key at all, which decode reads back as unset.
    if (columnSet) object["columnSet"] = *columnSet;
    if (sizeUnit) object["sizeUnit"] = int64_t(*sizeUnit);
    object["title"] = title;
    object["thumbnails"] = thumbnails;
    object["summarySheet"] = summarySheet;
    object["sheetPerKind"] = sheetPerKind;
    object["links"] = rawValue(links);
    object["freezeHeader"] = freezeHeader;
    object["autoFilter"] = autoFilter;
    object["contactColumns"] = contactColumns;
    // A title may hold bytes that are not valid UTF-8, on which a plain dump would throw. The
    // replace handler writes the replacement character for them instead, so saving still succeeds.
    // The -1 keeps the output on one line.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ExportSettings ExportSettings::decode(std::string_view data) {
    ExportSettings settings;
    const std::optional<Json> object = settingsObject(data);
    // Unreadable text returns the struct's own defaults, while a missing key below may take a
    // literal. A changed default therefore has to be changed in both places.
    if (!object) return settings;
    settings.kind = settingsCaseAt<ExportKind>(*object, "kind", kKindRaw).value_or(settings.kind);
    settings.rows =
        settingsCaseAt<ExportRowScope>(*object, "rows", kScopeRaw).value_or(settings.rows);
    if (auto found = object->find("columnSet"); found != object->end() && found->is_string())
        settings.columnSet = found->get<std::string>();
    if (auto unit = settingsIntegerAt(*object, "sizeUnit"))
        settings.sizeUnit = sizeUnitFromRawValue(*unit);
    if (auto found = object->find("title"); found != object->end() && found->is_string())
        settings.title = found->get<std::string>();
    settings.thumbnails = settingsBoolAt(*object, "thumbnails").value_or(false);
    settings.summarySheet = settingsBoolAt(*object, "summarySheet").value_or(false);
    settings.sheetPerKind = settingsBoolAt(*object, "sheetPerKind").value_or(false);
    settings.links =
        settingsCaseAt<ExportLinks>(*object, "links", kLinksRaw).value_or(settings.links);
    settings.freezeHeader = settingsBoolAt(*object, "freezeHeader").value_or(true);
    settings.autoFilter = settingsBoolAt(*object, "autoFilter").value_or(true);
    settings.contactColumns = settingsIntegerAt(*object, "contactColumns").value_or(4);
    return settings;
}

ExportSettings loadExportSettings(const Preferences& preferences) {
    const std::optional<std::string> data = preferences.data("ExportSettings");
    return data ? ExportSettings::decode(*data) : ExportSettings{};
}

void saveExportSettings(const ExportSettings& settings, Preferences& preferences) {
    preferences.set("ExportSettings", PreferenceValue::data(settings.encode()));
}

std::string CopyFilesSettings::encode() const {
    Json object = Json::object();
    object["files"] = kFilesRaw[size_t(files)];
    object["organize"] = kOrganizeRaw[size_t(organize)];
    // Stored through its own number table rather than by position: month, the second case, is
    // written as 2, and full, the third, as 0.
    object["dateStyle"] = kDateStyleRaw[size_t(dateStyle)];
    object["conflict"] = kConflictRaw[size_t(conflict)];
    return object.dump();
}

// Unlike ExportSettings::decode, this reports unreadable text as nothing, so a caller can tell it
// from stored defaults. loadCopyFilesSettings treats both alike.
std::optional<CopyFilesSettings> CopyFilesSettings::decode(std::string_view data) {
    const std::optional<Json> object = settingsObject(data);
    if (!object) return std::nullopt;
    CopyFilesSettings settings;
    settings.files = settingsCaseAt<Files>(*object, "files", kFilesRaw).value_or(settings.files);
    settings.organize =
        settingsCaseAt<Organize>(*object, "organize", kOrganizeRaw).value_or(settings.organize);
    // Looks the stored number up in reverse: 0 is found at index 2 and gives full. A number
    // outside the table, such as 7, matches nothing and leaves the default.
    if (auto style = settingsIntegerAt(*object, "dateStyle"))
        for (size_t i = 0; i < kDateStyleRaw.size(); ++i)
            if (kDateStyleRaw[i] == *style) settings.dateStyle = static_cast<DateStyle>(i);
    settings.conflict =
        settingsCaseAt<Conflict>(*object, "conflict", kConflictRaw).value_or(settings.conflict);
    return settings;
}

CopyFilesSettings loadCopyFilesSettings(const Preferences& preferences) {
    const std::optional<std::string> data = preferences.data("CopyFilesSettings");
    if (!data) return {};
    return CopyFilesSettings::decode(*data).value_or(CopyFilesSettings{});
}

void saveCopyFilesSettings(const CopyFilesSettings& settings, Preferences& preferences) {
    preferences.set("CopyFilesSettings", PreferenceValue::data(settings.encode()));
}

SizeUnit sizeFormatSetting(const Preferences& preferences) {
    // Checked first so that a missing preference means automatic, whatever number automatic itself
    // is stored as.
    if (!preferences.contains("SizeFormat")) return SizeUnit::automatic;
    return sizeUnitFromRawValue(preferences.integer("SizeFormat")).value_or(SizeUnit::automatic);
}

// Resolves the chosen set by name: saved sets first, then presets, so a saved set hides a preset
// of the same name. A name found in neither, such as that of a deleted set, gives the current
// layout.
ColumnLayout exportColumnLayout(const ColumnLayoutStore& layouts, const ExportSettings& settings) {
    const ColumnLayout& current = layouts.currentLayout();
    if (!settings.columnSet) return current;
    const ColumnLayout* set = nullptr;
    auto saved = layouts.savedSets().find(*settings.columnSet);
    if (saved != layouts.savedSets().end()) {
        set = &saved->second;
    } else {
        for (const auto& [name, preset] : ColumnLayout::presets())
            if (name == *settings.columnSet) {
                // The pointer is used after the loop, so presets() has to hand out lasting
                // storage, not a temporary.
                set = &preset;
                break;
            }
    }
    if (!set) return current;
    // Works on a copy, so the saved set or preset keeps its own titles while the export shows the
    // current layout's.
    ColumnLayout layout = *set;
    layout.titles = current.titles;
    return layout;
}

// Tries the most specific name first: the folder the list is narrowed to, the tracked folder's
// display name, the list's name, then a fixed word. Without an app, or when the folder has no
// summary, the tracked folder step is skipped. Folder names need not be valid UTF-8, hence the
// lossy conversion.
std::string defaultExportFileName(const ListViewModel& list, const AppModel* app) {
    if (list.scopeFolder()) return lossyUtf8(list.scopeFolder()->name);
    if (app && list.info() && list.info()->trackedFolderID)
        if (std::optional<TrackedFolderSummary> summary =
                app->folderSummary(*list.info()->trackedFolderID))
            return app->folderDisplayName(summary->folder);
    if (list.info()) return list.info()->name;
    return "Kelvane";
}

std::string exportTitle(const ListViewModel& list, const ExportSettings& settings,
                        const AppModel* app) {
    const std::string_view blanks = " \t\n\r\v\f";
    const size_t first = settings.title.find_first_not_of(blanks);
    // An empty or all-blank title means the default name. Otherwise only the ends are trimmed: two
    // spaces, "Q3 list" and a line break give first 2 and last 8, so 7 characters are kept.
    if (first == std::string::npos) return defaultExportFileName(list, app);
    const size_t last = settings.title.find_last_not_of(blanks);
    return settings.title.substr(first, last - first + 1);
}

ExportOptions makeExportOptions(const ListViewModel& list, const ColumnLayout& layout,
                                const ExportSettings& settings, const Preferences& preferences,
                                const AppModel* app) {
    // The arguments are positional with several bools side by side, so a swapped pair still
    // compiles. The export's own size unit wins over the preference. Thumbnails are passed on for
    // the workbook alone, so the stored switch can stay on while another kind is chosen.
    return ExportOptions(layout.columnIDs(), layout.headerOverrides(),
                         settings.sizeUnit.value_or(sizeFormatSetting(preferences)),
                         exportTitle(list, settings, app), ExportOptions::currentLocale(),
                         ExportOptions::currentTimeZone(),
                         settings.thumbnails && settings.kind == ExportKind::xlsx, {}, false, false,
                         settings.freezeHeader, settings.autoFilter,
                         settings.links == ExportLinks::namesAndPaths, settings.summarySheet,
                         settings.sheetPerKind, 200, false, "");
}

ExportOptions copyListOptions(const ListViewModel& list, const ColumnLayout& layout,
                              const Preferences& preferences) {
    // Takes no ExportSettings, so the choices saved for exports do not affect copying: the size
    // unit comes from the preference, links are on and thumbnails off. The title is found without
    // an app, so a tracked folder's display name is not used.
    return ExportOptions(layout.columnIDs(), layout.headerOverrides(),
                         sizeFormatSetting(preferences), defaultExportFileName(list),
                         ExportOptions::currentLocale(), ExportOptions::currentTimeZone(), false,
                         {}, false, false, true, true, true, false, false, 200, false, "");
}

}  // namespace kel
