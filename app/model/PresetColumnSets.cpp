/*
 * Supplies the extra column sets and joins three sources of names into one list: built-in, extra,
 * then saved. The names are copied, so the result doesn't depend on the store afterwards.
 */
#include "app/model/PresetColumnSets.h"

#include "app/list/ColumnLayoutStore.h"

namespace kel {

const std::vector<ColumnLayout::NamedLayout>& presetExtraColumnSets() {
    using C = ColumnID;
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<ColumnLayout::NamedLayout> sets = {
        {"Documents",
         ColumnLayout::presetColumns({C::name, C::kind, C::numberOfPages, C::authors, C::title,
                                      C::size, C::date, C::dateCreated, C::path})}};
    return sets;
}

std::vector<std::string> presetColumnSetNames(const ColumnLayoutStore& columns) {
    std::vector<std::string> names;
    for (const auto& [name, layout] : ColumnLayout::presets()) names.push_back(name);
    std::vector<std::string> extras;
    for (const auto& [name, layout] : presetExtraColumnSets()) extras.push_back(name);
    names.insert(names.end(), extras.begin(), extras.end());
    // The saved sets are a map by bytes: UTF-8 byte order is code point order.
    for (const auto& [name, layout] : columns.savedSets()) {
        // A saved set with an extra set's name is skipped here, because that name already stands
        // earlier in the list.
        bool listed = false;
        for (const std::string& extra : extras) listed = listed || extra == name;
        if (!listed) names.push_back(name);
    }
    return names;
}

}  // namespace kel
