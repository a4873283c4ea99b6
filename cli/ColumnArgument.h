// A column named on the command line: its raw name as `kelvane columns`
// prints it, in any case ("Size", "datecreated"), since people type what
// they read in a header. A name that matches none is a usage error that
// names the nearest columns.
// Header-only, so that kelprobe, which builds only its own folder, shares it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/NameSuggestion.h"
#include "model/Column.h"

namespace kel::cli {

// The column named `text`, whatever its case; nothing when none is.
inline std::optional<ColumnID> columnWithName(std::string_view text) {
    if (std::optional<ColumnID> exact = columnIDFromRawValue(text)) return exact;
    const std::string lower = asciiLowercase(text);
    for (ColumnID id : ColumnRegistry::allColumns())
        if (asciiLowercase(rawValue(id)) == lower) return id;
    return std::nullopt;
}

// The column named `text`; a usage error with the nearest names otherwise.
inline ColumnID columnArgument(std::string_view text) {
    if (std::optional<ColumnID> column = columnWithName(text)) return *column;
    std::vector<std::string> names;
    for (ColumnID id : ColumnRegistry::allColumns()) names.emplace_back(rawValue(id));
    throw UsageError("unknown column '" + std::string(text) + "'; 'kelvane columns' lists them." +
                     didYouMean(text, names));
}

}  // namespace kel::cli
