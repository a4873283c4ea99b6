// The choices the export sheet remembers and how they become the export
// engine's options. `ExportSettings` and `CopyFilesSettings` are plain
// values stored as JSON data under "ExportSettings" and
// "CopyFilesSettings"; reading is lenient key by key (a missing or bad key
// takes its own default; only a value that is not a JSON object falls back
// whole), so a hand-edited or older file never loses the other choices.
//
// Threading: plain values; the functions that read the open list or the
// column layouts run on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "export/ExportFormat.h"
#include "export/ExportOptions.h"
#include "model/SizeUnit.h"

namespace kel {

class AppModel;
class ColumnLayoutStore;
class ListViewModel;
class Preferences;
struct ColumnLayout;

enum class ExportKind : uint8_t { xlsx, csv, tsv, json, markdown, html, pdf, contactSheet };
inline constexpr ExportKind kAllExportKinds[] = {
    ExportKind::xlsx,     ExportKind::csv,  ExportKind::tsv, ExportKind::json,
    ExportKind::markdown, ExportKind::html, ExportKind::pdf, ExportKind::contactSheet};

std::string_view rawValue(ExportKind kind);
std::optional<ExportKind> exportKindFromRawValue(std::string_view text);
ExportKind exportKindFor(ExportFormat format);
// "Excel", "CSV", ..., "Contact Sheet".
std::string_view exportKindTitle(ExportKind kind);
// The format's extension; "pdf" for the contact sheet.
std::string_view exportKindFileExtension(ExportKind kind);
// The engine's format; nothing for the contact sheet.
std::optional<ExportFormat> exportFormatOf(ExportKind kind);

enum class ExportRowScope : uint8_t { view, all, checked };
std::string_view rawValue(ExportRowScope scope);
std::optional<ExportRowScope> exportRowScopeFromRawValue(std::string_view text);

enum class ExportLinks : uint8_t { none, namesAndPaths };
std::string_view rawValue(ExportLinks links);
std::optional<ExportLinks> exportLinksFromRawValue(std::string_view text);

struct ExportSettings {
    ExportKind kind = ExportKind::xlsx;
    ExportRowScope rows = ExportRowScope::view;
    std::optional<std::string> columnSet;
    std::optional<SizeUnit> sizeUnit;
    std::string title;
    bool thumbnails = false;
    bool summarySheet = false;
    bool sheetPerKind = false;
    ExportLinks links = ExportLinks::namesAndPaths;
    bool freezeHeader = true;
    bool autoFilter = true;
    int64_t contactColumns = 4;

    bool operator==(const ExportSettings&) const = default;

    // Compact JSON; absent columnSet and sizeUnit are left out.
    std::string encode() const;
    // Lenient: anything that is not a JSON object gives the defaults.
    static ExportSettings decode(std::string_view data);
};

ExportSettings loadExportSettings(const Preferences& preferences);
void saveExportSettings(const ExportSettings& settings, Preferences& preferences);

struct CopyFilesSettings {
    enum class Files : uint8_t { checked, selected };
    enum class Organize : uint8_t {
        flat,
        keepStructure,
        byKind,
        byExtension,
        byFirstTag,
        byDateModified,
        byDateCreated,
        byDateAdded
    };
    // Stored as 1 year, 2 month, 0 full.
    enum class DateStyle : uint8_t { year, month, full };
    enum class Conflict : uint8_t { skip, keepBoth, replace };

    Files files = Files::checked;
    Organize organize = Organize::flat;
    DateStyle dateStyle = DateStyle::year;
    Conflict conflict = Conflict::skip;

    bool operator==(const CopyFilesSettings&) const = default;
    // What a copy of a list with `checked` checked and `selected` selected
    // rows can take: the `preferred` files when there are some, else the
    // other ones when there are some, else nothing (nothing to copy).
    static std::optional<Files> filesToCopy(Files preferred, int64_t checked, int64_t selected) {
        const auto count = [&](Files files) {
            return files == Files::checked ? checked : selected;
        };
        if (count(preferred) > 0) return preferred;
        const Files other = preferred == Files::checked ? Files::selected : Files::checked;
        if (count(other) > 0) return other;
        return std::nullopt;
    }
    static bool usesDateFolders(Organize organize) {
        return organize == Organize::byDateModified || organize == Organize::byDateCreated ||
               organize == Organize::byDateAdded;
    }

    // {"files", "organize", "dateStyle", "conflict"}, always all four.
    std::string encode() const;
    // Nothing for a value that is not a JSON object; else each key on its own.
    static std::optional<CopyFilesSettings> decode(std::string_view data);
};

CopyFilesSettings loadCopyFilesSettings(const Preferences& preferences);
void saveCopyFilesSettings(const CopyFilesSettings& settings, Preferences& preferences);

// The "SizeFormat" preference as a unit: automatic when unset or outside 0...4.
SizeUnit sizeFormatSetting(const Preferences& preferences);

// The columns and title overrides of an export: the current layout, or the
// named saved set, else the named built-in set (exact names), with the
// current layout's title overrides.
ColumnLayout exportColumnLayout(const ColumnLayoutStore& layouts, const ExportSettings& settings);
// The scope folder's name, else the list's name, else "Kelvane". With the
// application model, a tracked folder's scan is named as the sidebar names
// its folder ("Photos (Full audit)" beside a namesake).
std::string defaultExportFileName(const ListViewModel& list, const AppModel* app = nullptr);
// The settings' title without surrounding white space, else the default name.
std::string exportTitle(const ListViewModel& list, const ExportSettings& settings,
                        const AppModel* app = nullptr);
ExportOptions makeExportOptions(const ListViewModel& list, const ColumnLayout& layout,
                                const ExportSettings& settings, const Preferences& preferences,
                                const AppModel* app = nullptr);
ExportOptions copyListOptions(const ListViewModel& list, const ColumnLayout& layout,
                              const Preferences& preferences);

}  // namespace kel
