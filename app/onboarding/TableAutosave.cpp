/*
 * Recovers a table's columns by trying the entry keys in order and decoding each stored value by
 * its type: data goes to decodeArchive, an array to decodeFlatList. An entry that is absent, of
 * another type or without a usable column makes read() go on to the next key. Both decoders keep
 * the stored order and drop single columns they can't identify.
 */
#include "app/onboarding/TableAutosave.h"

#include <set>

#include "app/onboarding/KeyedArchive.h"
#include "model/Text.h"

namespace kel::TableAutosave {

std::array<std::string, 3> entryKeys(std::string_view tableName) {
    const std::string name(tableName);
    return {"NSTableView Columns v3 " + name, "NSTableView Columns v2 " + name,
            "NSTableView Columns " + name};
}

std::string hiddenColumnsKey(std::string_view tableName) {
    return "NSTableView Hidden Columns " + std::string(tableName);
}

std::optional<std::vector<Column>> read(const Preferences& preferences,
                                        std::string_view tableName) {
    for (const std::string& key : entryKeys(tableName)) {
        auto value = preferences.value(key);
        if (!value) continue;
        if (const PreferenceValue::Data* data = value->dataValue()) {
            auto columns = decodeArchive(data->bytes);
            // An archive can decode to an empty list, which is not accepted here, so that a later
            // key can still supply columns.
            if (columns && !columns->empty()) return columns;
        } else if (const PreferenceValue::Array* flat = value->array()) {
            // The hidden list is optional: without it the decoder gets a null pointer and every
            // column counts as visible.
            auto hidden = preferences.array(hiddenColumnsKey(tableName));
            if (auto columns = decodeFlatList(*flat, hidden ? &*hidden : nullptr)) return columns;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<Column>> decodeArchive(std::string_view bytes) {
    auto archive = KeyedArchive::open(bytes);
    if (!archive) return std::nullopt;
    auto root = archive->decode("Array");
    if (!root) root = archive->decode("root");
    if (!root || !root->array()) return std::nullopt;
    // One element that is not a dictionary rejects the whole archive. This pass also makes the
    // unchecked dereference in the next loop valid.
    for (const PreferenceValue& element : *root->array())
        if (!element.dictionary()) return std::nullopt;
    std::vector<Column> columns;
    for (const PreferenceValue& element : *root->array()) {
        const PreferenceValue::Dictionary& d = *element.dictionary();
        auto identifier = d.find("Identifier");
        if (identifier == d.end() || !identifier->second.text()) continue;
        Column column{*identifier->second.text()};
        // A width that is missing or not a number leaves the default 0 and keeps the column;
        // Hidden likewise stays false.
        if (auto width = d.find("Width"); width != d.end() && width->second.isNumber())
            column.width = width->second.doubleValue();
        if (auto hidden = d.find("Hidden"); hidden != d.end() && hidden->second.isNumber())
            column.hidden = hidden->second.boolValue();
        columns.push_back(std::move(column));
    }
    return columns;
}

std::optional<std::vector<Column>> decodeFlatList(const PreferenceValue::Array& flat,
                                                  const PreferenceValue::Array* hiddenList) {
    std::set<std::string, std::less<>> hidden;
    if (hiddenList)
        for (const PreferenceValue& element : *hiddenList)
            if (const std::string* text = element.text()) hidden.insert(*text);
    std::vector<Column> columns;
    // Comparing i + 1 keeps flat[i + 1] in range and, unlike size() - 1, cannot wrap on an empty
    // array. With five elements i takes 0 and 2, and the unpaired fifth is ignored.
    for (size_t i = 0; i + 1 < flat.size(); i += 2) {
        const std::string* identifier = flat[i].text();
        if (!identifier) continue;
        const PreferenceValue& widthValue = flat[i + 1];
        double width = 0;
        if (widthValue.isNumber())
            width = widthValue.doubleValue();
        else if (const std::string* text = widthValue.text())
            width = parseDouble(*text).value_or(0);
        // Duplicate identifiers are not merged: each pair gives its own column.
        columns.push_back(Column{*identifier, width, hidden.count(*identifier) > 0});
    }
    // An empty result becomes nothing here, unlike in decodeArchive, so read() needs no separate
    // check for emptiness.
    if (columns.empty()) return std::nullopt;
    return columns;
}

}  // namespace kel::TableAutosave
