// The column arrangement that the previous major version's file table left
// in the preferences: per table name, up to three entries in order of
// preference, each either a keyed archive (data) of column dictionaries
// {"Identifier", "Width", "Hidden"} or a flat array alternating identifier
// and width with the hidden identifiers listed under a fourth key. Read
// only, tolerant of anything malformed (a piece that can't be read is
// skipped silently); used once, by the migration.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PreferenceValue.h"
#include "platform/Preferences.h"

namespace kel::TableAutosave {

struct Column {
    std::string identifier;  // as stored: neither trimmed nor checked
    double width = 0;        // 0 when none was stored or it can't be read
    bool hidden = false;
    bool operator==(const Column&) const = default;
};

// "NSTableView Columns v3 ", "NSTableView Columns v2 " and
// "NSTableView Columns ", each followed by the table name.
std::array<std::string, 3> entryKeys(std::string_view tableName);
// "NSTableView Hidden Columns " and the table name: read with the flat
// form only.
std::string hiddenColumnsKey(std::string_view tableName);

// The columns of the first entry that yields at least one, in table order;
// nothing when none does.
std::optional<std::vector<Column>> read(const Preferences& preferences, std::string_view tableName);

// The columns of a keyed archive whose root ("Array", else "root") is an
// array of dictionaries with text keys; dictionaries without a text
// "Identifier" are skipped. Nothing for anything else; an empty list for
// an empty root.
std::optional<std::vector<Column>> decodeArchive(std::string_view bytes);

// The columns of a flat array read in whole pairs; a pair whose first
// element is not text is skipped. A width is a number, or text that is a
// whole C-locale number (leading white space fails), else 0. Nothing when no
// pair gives a column.
std::optional<std::vector<Column>> decodeFlatList(const PreferenceValue::Array& flat,
                                                  const PreferenceValue::Array* hiddenList);

}  // namespace kel::TableAutosave
