// The one-time migration of the previous major version's preferences, run
// by the application model before the library opens while
// "Migrated3xVersion" is below 1. It carries over the column title
// overrides and the file table's columns (as "ColumnLayout", only when none
// is stored), the named column sets (into "ColumnSets4", never replacing a
// set of this version, at most kMostMigratedColumnSets), the scan options and kind selection (as
// the preset "Migrated from 3.x") and the saved filter (as the smart filter "Filter from 3.x"),
// then records "Migrated3xVersion" = 1 and a report of what it did under "Migrated3xReport". It
// reads tolerantly (a value of the wrong type counts as absent), changes none of the previous
// version's keys, and writes each record only when it encodes. Only a preferences file copied from
// elsewhere holds these keys on this platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Json.h"
#include "model/Uuid.h"
#include "platform/Preferences.h"

namespace kel::LegacyMigration {

inline constexpr const char* kVersionKey = "Migrated3xVersion";
inline constexpr const char* kReportKey = "Migrated3xReport";
inline constexpr const char* kPresetName = "Migrated from 3.x";
inline constexpr const char* kFilterName = "Filter from 3.x";
// The most column sets carried over; a menu of more is of no use, and a
// file of hundreds of thousands would hold the start.
inline constexpr size_t kMostMigratedColumnSets = 300;
// The most conditions a migrated filter may hold; one of more is dropped
// (the report says so): the library's queries take expressions of at most
// 1,000 levels, and each condition joined by and/or adds one.
inline constexpr size_t kMostMigratedConditions = 500;

// What the migration did. Stored as JSON under "Migrated3xReport" with the
// field names as keys, the optional fields only when present; nothing in
// the program reads it back.
struct Report {
    int64_t columnsFromAutosave = 0;      // columns the layout took from the table autosave
    int64_t hiddenSkipped = 0;            // known columns left out as hidden
    int64_t titleOverrides = 0;           // title overrides kept
    std::vector<std::string> columnSets;  // names added to the saved sets, in order
    // Names of sets past kMostMigratedColumnSets, not added (stored only
    // when there are any).
    std::vector<std::string> columnSetsLeftOut;
    bool profileCreated = false;
    std::optional<int64_t> kindFilter;  // the preset's migrated kind (0 to 7)
    bool filterMigrated = false;
    bool filterDropped = false;  // a saved filter without an equivalent
    std::optional<int64_t> sizeFormat;
    std::optional<bool> keepFilters;
    std::vector<std::string> skippedIdentifiers;  // table columns naming no column, repeats kept

    bool operator==(const Report&) const = default;
    Json toJson() const;
    // Throws DecodingError.
    static Report fromJson(const Json& value);
};

struct ScanOptionDefault {
    std::string_view key;
    bool value;
};

// The previous version's scan options and their defaults, in the order in
// which their presence is tested.
inline constexpr std::array<ScanOptionDefault, 7> scanOptionDefaults{{
    {"scanSubfolders", true},
    {"includeFolders", true},
    {"ScanPackages", true},
    {"ShowHiddenFiles", false},
    {"calculateFolderSizeOption", false},
    {"calculateChecksumOption", false},
    {"basicScan", false},
}};

// Previous table column identifiers dropped without counting.
inline constexpr std::array<std::string_view, 2> ignoredIdentifiers{"checked", "artwork"};

// The fixed ids of the migrated preset (number 30 of the presets' series)
// and smart filter (number 30 of the smart filters' series).
Uuid migratedPresetID();
Uuid migratedFilterID();

Report run(Preferences& preferences);

// The stored value under `key` read as a Boolean when one is stored, else
// the key's default. Only asked for the keys of scanOptionDefaults.
bool scanOption(std::string_view key, const Preferences& preferences);

// The report as JSON data under "Migrated3xReport"; nothing when it can't
// be encoded.
void saveReport(const Report& report, Preferences& preferences);

}  // namespace kel::LegacyMigration
