/*
 * Keeps column layouts in memory, tells listeners about changes and writes them to the preferences
 * later. Reads go through currentLayout(), which picks the active owner's layout or the shared
 * one. Public edits typically work on a copy and hand it to an assign function, which compares,
 * stores and then emits; the public method schedules the save itself. Many edits thus end in one
 * queued save(), which reuses the JSON text of layouts that have not changed.
 */
#include "app/list/ColumnLayoutStore.h"

#include <QMetaObject>

#include "model/Text.h"

namespace kel {
namespace {

// A JSON object of layouts by key, decoded entry by entry: a layout that
// fails (say, a column id of a newer build) is dropped alone instead of
// emptying the whole map. Data that is not a JSON object gives nothing.
std::vector<std::pair<std::string, ColumnLayout>> decodeLayoutMap(const std::string& data) {
    std::vector<std::pair<std::string, ColumnLayout>> entries;
    Json object;
    try {
        object = parseJson(data);
    } catch (const std::exception&) {
        return entries;
    }
    if (!object.is_object()) return entries;
    // The try sits inside the loop, so one bad layout costs its own entry and the loop goes on.
    for (auto it = object.begin(); it != object.end(); ++it) {
        try {
            entries.emplace_back(it.key(), ColumnLayout::fromJson(it.value()));
        } catch (const std::exception&) {
        }
    }
    return entries;
}

// The JSON object text of layouts by key. Each layout's text is kept in
// `cache` with the layout it was made from, so a save after one resize
// encodes one layout instead of every own layout again.
template <typename Key>
std::string encodeLayoutMap(const std::map<Key, ColumnLayout>& map,
                            std::map<Key, std::pair<ColumnLayout, std::string>>& cache,
                            std::string (*keyText)(const Key&)) {
    // Drops the texts of keys that have left the map, so the cache never outgrows the layouts it
    // serves.
    std::erase_if(cache, [&](const auto& entry) { return map.count(entry.first) == 0; });
    // The object is put together by hand so that cached texts can be pasted in unparsed. A list 42
    // and a folder -3 give {"l42":{...},"f-3":{...}}.
    std::string out = "{";
    for (const auto& [key, layout] : map) {
        auto it = cache.find(key);
        // The comparison with the stored copy is what makes the cache valid; callers need not
        // report which layout they changed.
        if (it == cache.end() || !(it->second.first == layout))
            it = cache.insert_or_assign(key, std::make_pair(layout, layout.jsonText())).first;
        // Anything beyond the opening brace means an entry came before, so a comma is due.
        if (out.size() > 1) out += ',';
        // Dumping the key as a JSON string adds the quotes and escapes, which a set name typed by
        // the user may need.
        out += Json(keyText(key)).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ':';
        out += it->second.second;
    }
    out += '}';
    return out;
}

// This and setKeyText() exist because encodeLayoutMap() takes a plain function pointer to turn
// either key type into text.
std::string ownerKeyText(const ColumnLayoutOwner& owner) {
    return owner.key();
}

std::string setKeyText(const std::string& name) {
    return name;
}

}  // namespace

ColumnLayoutStore::ColumnLayoutStore(std::shared_ptr<Preferences> preferences,
                                     std::vector<ColumnLayout::NamedLayout> extraSets,
                                     QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      extraSets_(std::move(extraSets)),
      appLayout_(ColumnLayout::defaultLayout()) {
    load();
}

// Fills the members directly instead of through the assign functions, so loading emits no signal
// and schedules no save.
void ColumnLayoutStore::load() {
    if (auto data = preferences_->data(kLayoutKey)) {
        try {
            ColumnLayout layout = ColumnLayout::fromJsonText(*data);
            // A layout without columns would show an empty table, so the default stays in place,
            // as it does when decoding throws.
            if (!layout.columns.empty()) appLayout_ = std::move(layout);
        } catch (const std::exception&) {
        }
    }
    if (auto data = preferences_->data(kOwnLayoutsKey)) {
        for (auto& [key, layout] : decodeLayoutMap(*data))
            if (auto owner = Owner::fromKey(key)) ownLayouts_.emplace(*owner, std::move(layout));
    }
    // A "ColumnSets4" that holds data, even data that fails, is the truth.
    std::optional<std::string> sets = preferences_->data(kSetsKey);
    // The older key is read only when the newer one is absent. save() writes just the newer one,
    // so after the first save the older data is no longer consulted.
    if (!sets) sets = preferences_->data(kOlderSetsKey);
    if (sets) {
        for (auto& [name, layout] : decodeLayoutMap(*sets))
            savedSets_.emplace(name, std::move(layout));
    }
    activeSetName_ = preferences_->string(kActiveSetKey);
}

// The owner is stored before the signals go out, so a slot that calls currentLayout() already gets
// the new owner's layout. The second signal fires even when both owners fall back to the shared
// layout.
void ColumnLayoutStore::setActiveOwner(const std::optional<Owner>& owner) {
    if (owner == activeOwner_) return;
    activeOwner_ = owner;
    emit activeOwnerChanged();
    emit currentLayoutChanged();
}

void ColumnLayoutStore::setActiveSetName(const std::optional<std::string>& name) {
    if (name == activeSetName_) return;
    activeSetName_ = name;
    emit activeSetNameChanged();
}

// Returns a reference into the store, so a caller that goes on to change the layouts should copy
// it first, as updateColumn() does.
const ColumnLayout& ColumnLayoutStore::currentLayout() const {
    if (activeOwner_) {
        auto it = ownLayouts_.find(*activeOwner_);
        if (it != ownLayouts_.end()) return it->second;
    }
    return appLayout_;
}

// The assign functions store and emit but never schedule a save; each caller does that once after
// its last assignment.
void ColumnLayoutStore::assignAppLayout(const ColumnLayout& layout) {
    if (layout == appLayout_) return;
    appLayout_ = layout;
    emit appLayoutChanged();
    emit currentLayoutChanged();
}

// Creates the own layout when the owner has none, even if it equals the shared one.
// currentLayoutChanged fires whichever owner is concerned, so listeners may be told without a
// visible difference.
void ColumnLayoutStore::assignOwnLayout(const Owner& owner, const ColumnLayout& layout) {
    auto it = ownLayouts_.find(owner);
    if (it != ownLayouts_.end() && it->second == layout) return;
    ownLayouts_[owner] = layout;
    emit ownLayoutsChanged();
    emit currentLayoutChanged();
}

// Replaces the whole map in one step, so removing many layouts emits each signal once.
void ColumnLayoutStore::assignOwnLayouts(std::map<Owner, ColumnLayout> layouts) {
    if (layouts == ownLayouts_) return;
    ownLayouts_ = std::move(layouts);
    emit ownLayoutsChanged();
    emit currentLayoutChanged();
}

void ColumnLayoutStore::assignSavedSets(std::map<std::string, ColumnLayout> sets) {
    if (sets == savedSets_) return;
    savedSets_ = std::move(sets);
    emit savedSetsChanged();
}

// Checks for equality itself, ahead of the assign functions, because they do not report whether
// anything changed and an equal layout must not schedule a save.
void ColumnLayoutStore::setCurrentLayout(const ColumnLayout& layout) {
    if (activeOwner_) {
        auto it = ownLayouts_.find(*activeOwner_);
        if (it != ownLayouts_.end()) {
            if (it->second == layout) return;
            assignOwnLayout(*activeOwner_, layout);
            scheduleSave();
            return;
        }
    }
    if (layout == appLayout_) return;
    assignAppLayout(layout);
    scheduleSave();
}

ColumnLayout ColumnLayoutStore::layoutForOwner(const Owner& owner) const {
    auto it = ownLayouts_.find(owner);
    return it != ownLayouts_.end() ? it->second : appLayout_;
}

bool ColumnLayoutStore::hasOwnLayout(const Owner& owner) const {
    return ownLayouts_.count(owner) != 0;
}

// Hiding the only column leaves the copy as it was, because removeColumn() refuses;
// setCurrentLayout() then finds it equal and nothing is emitted or saved.
void ColumnLayoutStore::updateColumn(ColumnID id, std::optional<ColumnID> anchor) {
    ColumnLayout layout = currentLayout();
    bool shown = false;
    for (const auto& c : layout.columns) shown = shown || c.id == id;
    if (shown)
        layout.removeColumn(id);
    else
        layout.addColumn(id, anchor);
    setCurrentLayout(layout);
}

void ColumnLayoutStore::useAppLayoutForActiveOwner() {
    if (!activeOwner_ || !hasOwnLayout(*activeOwner_)) return;
    // Erases from a copy, because assignOwnLayouts() detects the change by comparing with the map
    // still in place.
    auto layouts = ownLayouts_;
    layouts.erase(*activeOwner_);
    assignOwnLayouts(std::move(layouts));
    scheduleSave();
}

void ColumnLayoutStore::useActiveOwnerLayoutForAll() {
    if (!activeOwner_ || !hasOwnLayout(*activeOwner_)) return;
    // Copied out because the own layout it comes from is cleared below.
    ColumnLayout layout = ownLayouts_.at(*activeOwner_);
    // The shared layout is set before the own ones go. When the active owner then falls back to
    // it, it finds the same columns, and no slot sees the old shared layout as current.
    assignAppLayout(layout);
    assignOwnLayouts({});
    scheduleSave();
}

// Returns false when the two owners are the same or the source has no own layout. True means the
// copy was carried out, also when the target already held an equal layout.
bool ColumnLayoutStore::copyOwnLayout(const Owner& from, const Owner& to) {
    if (from == to) return false;
    auto it = ownLayouts_.find(from);
    if (it == ownLayouts_.end()) return false;
    ColumnLayout layout = it->second;
    assignOwnLayout(to, layout);
    scheduleSave();
    return true;
}

void ColumnLayoutStore::removeOwnLayout(const Owner& owner) {
    if (!hasOwnLayout(owner)) return;
    auto layouts = ownLayouts_;
    layouts.erase(owner);
    assignOwnLayouts(std::move(layouts));
    scheduleSave();
}

// Each owner is checked against the set of its own kind, so list 5 and folder 5 are kept or
// dropped independently.
void ColumnLayoutStore::pruneOwnLayouts(const std::set<ListID>& lists,
                                        const std::set<TrackedFolderID>& folders) {
    auto layouts = ownLayouts_;
    size_t removed = std::erase_if(layouts, [&](const auto& entry) {
        const Owner& owner = entry.first;
        if (owner.kind == Owner::Kind::list) return lists.count(ListID(owner.id)) == 0;
        return folders.count(TrackedFolderID(owner.id)) == 0;
    });
    // Nothing removed means no comparison, signal or save.
    if (removed == 0) return;
    assignOwnLayouts(std::move(layouts));
    scheduleSave();
}

// Ignoring case lets saveColumnSet() turn down "basic" or "MUSIC", which would look like a second
// copy of a built-in set.
bool ColumnLayoutStore::isPresetName(std::string_view name) {
    const std::string lower = lowercased(name);
    for (const auto& [preset, layout] : ColumnLayout::presets())
        if (lowercased(preset) == lower) return true;
    return false;
}

std::optional<ColumnLayout> ColumnLayoutStore::columnSetNamed(const std::string& name) const {
    if (auto it = savedSets_.find(name); it != savedSets_.end()) return it->second;
    for (const auto& [preset, layout] : ColumnLayout::presets())
        if (preset == name) return layout;
    for (const auto& [extra, layout] : extraSets_)
        if (extra == name) return layout;
    return std::nullopt;
}

// Takes columns and widths from the set, but titles and the check flag from the current layout, so
// switching sets does not lose the user's own headers. The set is a copy, so the stored one keeps
// its values.
std::optional<ColumnLayout> ColumnLayoutStore::layoutForColumnSet(const std::string& name) const {
    std::optional<ColumnLayout> set = columnSetNamed(name);
    if (!set) return std::nullopt;
    const ColumnLayout& current = currentLayout();
    set->titles = current.titles;
    set->checkColumn = current.checkColumn;
    return set;
}

std::optional<std::string> ColumnLayoutStore::matchingSetName() const {
    if (!activeSetName_) return std::nullopt;
    // Points into savedSets_ or the static presets, both of which stay unchanged during this call,
    // so no layout is copied.
    const ColumnLayout* set = nullptr;
    if (auto it = savedSets_.find(*activeSetName_); it != savedSets_.end()) {
        set = &it->second;
    } else {
        for (const auto& [preset, layout] : ColumnLayout::presets())
            if (preset == *activeSetName_) {
                set = &layout;
                break;
            }
    }
    // Only ids and their order count. Resizing or renaming a column keeps the match; adding,
    // removing or moving one ends it until the order is restored.
    if (!set || set->columnIDs() != currentLayout().columnIDs()) return std::nullopt;
    return activeSetName_;
}

// An unknown name changes nothing. The flag takes effect only while there is an active owner;
// otherwise the set becomes the shared layout and every own layout is removed.
void ColumnLayoutStore::useColumnSet(const std::string& name, bool onlyForActiveOwner) {
    std::optional<ColumnLayout> layout = layoutForColumnSet(name);
    if (!layout) return;
    if (onlyForActiveOwner && activeOwner_) {
        assignOwnLayout(*activeOwner_, *layout);
    } else {
        assignAppLayout(*layout);
        assignOwnLayouts({});
    }
    setActiveSetName(name);
    scheduleSave();
}

// The owner need not be the active one. Titles and the check flag still come from the current
// layout, not from the layout this owner had.
void ColumnLayoutStore::applyColumnSet(const std::string& name, const Owner& owner) {
    std::optional<ColumnLayout> layout = layoutForColumnSet(name);
    if (!layout) return;
    assignOwnLayout(owner, *layout);
    setActiveSetName(name);
    scheduleSave();
}

void ColumnLayoutStore::saveColumnSet(const std::string& name) {
    // Trimmed before the checks, so " Basic " is refused like "Basic", and the name is stored
    // without the outer spaces.
    std::string trimmed = trimmedWhiteSpaceAndNewlines(name);
    if (trimmed.empty() || isPresetName(trimmed)) return;
    auto sets = savedSets_;
    // Stores the complete current layout, titles and check flag included, and replaces a saved set
    // of the same name.
    sets[trimmed] = currentLayout();
    assignSavedSets(std::move(sets));
    setActiveSetName(trimmed);
    scheduleSave();
}

void ColumnLayoutStore::deleteColumnSet(const std::string& name) {
    auto sets = savedSets_;
    sets.erase(name);
    assignSavedSets(std::move(sets));
    // The active name is cleared only if it was this one; the layouts made from the set stay as
    // they are.
    if (activeSetName_ == name) setActiveSetName(std::nullopt);
    scheduleSave();
}

void ColumnLayoutStore::scheduleSave() {
    // One queued call is enough, because save() reads the members when it runs and so picks up
    // changes made after it was queued.
    if (saveScheduled_) return;
    saveScheduled_ = true;
    // Queued on this object: dropped when the store is destroyed first, and
    // run after the work of this turn, so a burst of changes saves once.
    QMetaObject::invokeMethod(
        this, [this] { save(); }, Qt::QueuedConnection);
}

void ColumnLayoutStore::save() {
    // Cleared first, so a change made from here on can queue another save.
    saveScheduled_ = false;
    // Collects all values and hands them over in one apply(), whichever of them changed.
    std::vector<Preferences::Change> changes;
    changes.emplace_back(kLayoutKey, PreferenceValue::data(appLayout_.jsonText()));
    changes.emplace_back(kOwnLayoutsKey, PreferenceValue::data(encodeLayoutMap(
                                             ownLayouts_, encodedOwnLayouts_, &ownerKeyText)));
    changes.emplace_back(
        kSetsKey, PreferenceValue::data(encodeLayoutMap(savedSets_, encodedSets_, &setKeyText)));
    if (activeSetName_)
        changes.emplace_back(kActiveSetKey, PreferenceValue(*activeSetName_));
    else
        changes.emplace_back(kActiveSetKey, std::nullopt);
    preferences_->apply(changes);
}

}  // namespace kel
