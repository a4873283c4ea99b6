/*
 * Keeps three collections in memory, the user's filters, the edits of built-ins and the removed
 * built-in ids, and mirrors them to preferences. The constructor loads them; the shown list is
 * computed on each request by laying removals and edits over the defaults and appending the user's
 * filters. A change copies a collection, alters the copy and gives it to a setter, which signals
 * only on a real difference; a save of all three keys follows. Stored filters that fail to decode
 * travel beside the collections so that saving can write them back.
 */
#include "app/model/SmartFilterStore.h"

#include <algorithm>

#include "app/values/NameRules.h"
#include "model/Text.h"
#include "platform/Log.h"

namespace kel {

namespace {

constexpr const char* kSmartFilterLog = "SmartFilters";

// One stored array split in two: what decoded, and the raw elements that didn't. Both halves must
// reach writeSmartFilters, or the undecoded ones vanish from the key on the next write.
struct DecodedSmartFilters {
    std::vector<SmartFilter> filters;
    std::vector<Json> unreadable;
};

// The array under `key`, element by element; nothing when the key holds no
// JSON array.
DecodedSmartFilters decodeSmartFilters(const Preferences& preferences, const char* key) {
    DecodedSmartFilters out;
    std::optional<std::string> data = preferences.data(key);
    if (!data) return out;
    Json array;
    try {
        array = parseJson(*data);
    } catch (const std::exception& e) {
        log::error(kSmartFilterLog, std::string(key) + " couldn't be read: " + e.what());
        return out;
    }
    if (!array.is_array()) {
        log::error(kSmartFilterLog, std::string(key) + " holds no array.");
        return out;
    }
    for (const Json& element : array) {
        try {
            out.filters.push_back(SmartFilter::fromJson(element));
        } catch (const std::exception& e) {
            log::error(kSmartFilterLog, std::string("A smart filter in ") + key +
                                            " couldn't be read and is kept as it is: " + e.what());
            out.unreadable.push_back(element);
        }
    }
    return out;
}

// Writes the array; an encoding failure leaves the key as it was.
void writeSmartFilters(Preferences& preferences, const char* key,
                       const std::vector<SmartFilter>& filters,
                       const std::vector<Json>& unreadable) {
    try {
        // Unreadable elements first, so the last element stays the one
        // added last.
        Json array = Json::array();
        for (const Json& raw : unreadable) array.push_back(raw);
        for (const SmartFilter& f : filters) array.push_back(f.toJson());
        preferences.set(key, PreferenceValue::data(array.dump()));
    } catch (const std::exception& e) {
        log::error(kSmartFilterLog, std::string(key) + " couldn't be written: " + e.what());
    }
}

}  // namespace

SmartFilterStore::SmartFilterStore(std::shared_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)) {
    DecodedSmartFilters saved = decodeSmartFilters(*preferences_, kSavedKey);
    saved_ = std::move(saved.filters);
    unreadableSaved_ = std::move(saved.unreadable);

    DecodedSmartFilters edits = decodeSmartFilters(*preferences_, kEditsKey);
    for (SmartFilter& f : edits.filters) overrides_.emplace(f.id, std::move(f));  // first wins
    unreadableEdits_ = std::move(edits.unreadable);

    if (std::optional<PreferenceValue::Array> removed = preferences_->array(kRemovedKey)) {
        for (const PreferenceValue& v : *removed) {
            if (!v.text()) continue;
            if (std::optional<Uuid> id = Uuid::parse(*v.text())) removedBuiltIns_.insert(*id);
        }
    }
}

std::vector<SmartFilter> SmartFilterStore::loadSaved(const Preferences& preferences) {
    return decodeSmartFilters(preferences, kSavedKey).filters;
}

// Works on the stored array itself and needs no store object, so no member changes and no signal
// is sent. A filter that replaces one with its id moves to the end.
void SmartFilterStore::upsertSaved(const SmartFilter& filter, Preferences& preferences) {
    DecodedSmartFilters saved = decodeSmartFilters(preferences, kSavedKey);
    std::erase_if(saved.filters, [&](const SmartFilter& f) { return f.id == filter.id; });
    saved.filters.push_back(filter);
    writeSmartFilters(preferences, kSavedKey, saved.filters, saved.unreadable);
}

// Replaces the collection in memory and announces it, but writes nothing; the caller has to run
// saveSmartFilters() afterwards. The same holds for the two setters below.
void SmartFilterStore::setSaved(std::vector<SmartFilter> saved) {
    if (saved == saved_) return;
    saved_ = std::move(saved);
    emit savedChanged();
}

void SmartFilterStore::setOverrides(std::map<Uuid, SmartFilter> overrides) {
    if (overrides == overrides_) return;
    overrides_ = std::move(overrides);
    emit overridesChanged();
}

void SmartFilterStore::setRemovedBuiltIns(std::set<Uuid> removed) {
    if (removed == removedBuiltIns_) return;
    removedBuiltIns_ = std::move(removed);
    emit removedBuiltInsChanged();
}

std::vector<SmartFilter> SmartFilterStore::builtInSmartFilters() const {
    std::vector<SmartFilter> out;
    for (SmartFilter::BuiltIn b : SmartFilter::allBuiltIns) {
        const Uuid id = SmartFilter::builtInID(b);
        if (removedBuiltIns_.count(id)) continue;
        auto edited = overrides_.find(id);
        out.push_back(edited != overrides_.end() ? edited->second : SmartFilter::defaultFilter(b));
    }
    return out;
}

std::vector<SmartFilter> SmartFilterStore::visibleFilters() const {
    std::vector<SmartFilter> out = builtInSmartFilters();
    out.insert(out.end(), saved_.begin(), saved_.end());
    return out;
}

std::optional<SmartFilter> SmartFilterStore::filter(const Uuid& id) const {
    // Built-ins are searched first. The loop runs over a temporary vector, so moving the match out
    // of it leaves the store's own filters whole.
    for (SmartFilter& f : visibleFilters())
        if (f.id == id) return std::move(f);
    return std::nullopt;
}

std::string SmartFilterStore::uniqueName(std::string_view name) const {
    std::set<std::string> taken;
    for (const SmartFilter& f : visibleFilters()) taken.insert(lowercased(f.name));
    if (!taken.count(lowercased(name))) return std::string(name);
    // With "Large" and "large 2" shown, "Large" is taken, "Large 2" matches once lower-cased, and
    // "Large 3" is returned. Names of removed built-ins aren't in taken and can be used.
    for (int64_t k = 2;; ++k) {
        std::string candidate = std::string(name) + " " + std::to_string(k);
        if (!taken.count(lowercased(candidate))) return candidate;
    }
}

std::optional<SmartFilter> SmartFilterStore::add(std::string_view name,
                                                 std::optional<QueryFilter> filter,
                                                 std::string_view search) {
    const std::string trimmed = trimmedName(name);
    const std::string_view trimmedSearch = trimmedSpacesAndTabs(search);
    // A filter alone or a search alone is enough: a search of two spaces is refused without a
    // filter, but with one it is accepted and stored empty.
    if (trimmed.empty() || (!filter && trimmedSearch.empty())) return std::nullopt;
    SmartFilter made{Uuid::random(),    uniqueName(trimmed),        SmartFilter::kUserSymbol,
                     std::move(filter), std::string(trimmedSearch), std::nullopt};
    std::vector<SmartFilter> saved = saved_;
    saved.push_back(made);
    setSaved(std::move(saved));
    saveSmartFilters();
    return made;
}

void SmartFilterStore::rename(const Uuid& id, std::string_view name) {
    const std::string trimmed = trimmedName(name);
    if (trimmed.empty()) return;
    setName(id, std::string(trimmed));
}

// Applies change to the filter with this id and returns whether one was found, which tells the
// caller to save. User filters are looked up before built-ins. The change is made on a copy,
// because the setters compare old and new to decide whether to signal.
template <class Change>
bool SmartFilterStore::changeField(const Uuid& id, Change change) {
    auto own = std::find_if(saved_.begin(), saved_.end(),
                            [&](const SmartFilter& f) { return f.id == id; });
    if (own != saved_.end()) {
        std::vector<SmartFilter> saved = saved_;
        change(saved[size_t(own - saved_.begin())]);
        setSaved(std::move(saved));
        return true;
    }
    std::optional<SmartFilter::BuiltIn> builtIn = SmartFilter::builtInWithID(id);
    if (!builtIn || removedBuiltIns_.count(id)) return false;
    auto edited = overrides_.find(id);
    // Starting from the existing edit keeps earlier changes: a built-in renamed first and then
    // given another filter ends up with both.
    SmartFilter next =
        edited != overrides_.end() ? edited->second : SmartFilter::defaultFilter(*builtIn);
    change(next);
    std::map<Uuid, SmartFilter> overrides = overrides_;
    // Setting an edited name back to its default drops the override when nothing else differs, so
    // isEdited() turns false again.
    if (next.isUnchangedBuiltIn())
        overrides.erase(id);
    else
        overrides[id] = std::move(next);
    setOverrides(std::move(overrides));
    return true;
}

// Takes the name as it is; trimming and the blank check are in rename(). A known id is saved even
// if the value was the same and no signal went out.
void SmartFilterStore::setName(const Uuid& id, std::string name) {
    if (changeField(id, [&](SmartFilter& f) { f.name = name; })) saveSmartFilters();
}

void SmartFilterStore::setFilter(const Uuid& id, std::optional<QueryFilter> filter) {
    if (changeField(id, [&](SmartFilter& f) { f.filter = filter; })) saveSmartFilters();
}

void SmartFilterStore::remove(const Uuid& id) {
    if (!SmartFilter::builtInWithID(id)) {
        std::vector<SmartFilter> saved = saved_;
        std::erase_if(saved, [&](const SmartFilter& f) { return f.id == id; });
        setSaved(std::move(saved));
    } else {
        std::map<Uuid, SmartFilter> overrides = overrides_;
        overrides.erase(id);
        // The edit goes before the id is marked removed, so a slot run directly by
        // overridesChanged still finds the built-in listed, with its defaults.
        setOverrides(std::move(overrides));
        std::set<Uuid> removed = removedBuiltIns_;
        removed.insert(id);
        setRemovedBuiltIns(std::move(removed));
    }
    saveSmartFilters();
}

// Touches only the edits: a built-in that was removed stays removed.
void SmartFilterStore::restoreOriginal(const Uuid& id) {
    std::map<Uuid, SmartFilter> overrides = overrides_;
    overrides.erase(id);
    setOverrides(std::move(overrides));
    saveSmartFilters();
}

void SmartFilterStore::saveSmartFilters() {
    writeSmartFilters(*preferences_, kSavedKey, saved_, unreadableSaved_);

    // The key may go only when no undecoded edits are held either; otherwise removing it would
    // lose them.
    if (overrides_.empty() && unreadableEdits_.empty()) {
        preferences_->remove(kEditsKey);
    } else {
        // The pointers refer into overrides_, which must not change until the sorted copies are
        // made. The stable sort leaves equal names in the map's id order, so the same edits give
        // the same array. "Zoo" comes before "apple", as Z is U+005A and a is U+0061.
        std::vector<std::pair<std::string, const SmartFilter*>> byName;
        for (const auto& [id, f] : overrides_) byName.emplace_back(toNFC(f.name), &f);
        // Byte order of UTF-8 is code-point order.
        std::stable_sort(byName.begin(), byName.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<SmartFilter> sorted;
        for (const auto& entry : byName) sorted.push_back(*entry.second);
        writeSmartFilters(*preferences_, kEditsKey, sorted, unreadableEdits_);
    }

    if (removedBuiltIns_.empty()) {
        preferences_->remove(kRemovedKey);
    } else {
        std::vector<std::string> texts;
        for (const Uuid& id : removedBuiltIns_) texts.push_back(id.text());
        std::sort(texts.begin(), texts.end());
        PreferenceValue::Array array;
        for (std::string& t : texts) array.emplace_back(std::move(t));
        preferences_->set(kRemovedKey, PreferenceValue(std::move(array)));
    }
}

}  // namespace kel
