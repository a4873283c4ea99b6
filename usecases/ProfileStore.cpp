/*
 * Keeps the preset list and the selected id in memory and mirrors them to the preferences. Edits
 * to the list follow one path: copy the list, change the copy, hand it to setPresets, which
 * compares, swaps and signals, then save. The selection is held as an id rather than an index, so
 * it survives reordering, and a lookup that finds no match falls back to the first preset. That
 * fallback relies on the list holding at least one preset.
 */
#include "usecases/ProfileStore.h"

#include <algorithm>
#include <limits>
#include <set>

#include "model/Text.h"

namespace kel {
namespace {

// Serialising throws on text that isn't valid UTF-8; callers skip the write when nothing comes
// back, so the value stored before stays in place.
std::optional<std::string> encodedPresets(const std::vector<ScanPreset>& presets) {
    try {
        Json array = Json::array();
        for (const ScanPreset& p : presets) array.push_back(p.toJson());
        return array.dump();
    } catch (const std::exception&) {
        return std::nullopt;  // ill-formed UTF-8 in a name: nothing is written
    }
}

}  // namespace

ProfileStore::ProfileStore(std::shared_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)) {
    presets_ = loadPresets(*preferences_);
    if (presets_.empty()) presets_ = ScanPreset::builtIns();
    // The first preset is the starting choice; the stored id replaces it only if it parses and
    // names a preset in the list.
    selectedID_ = presets_.front().id;
    if (auto text = preferences_->string(kSelectionKey)) {
        if (auto id = Uuid::parse(*text)) {
            for (const ScanPreset& p : presets_)
                if (p.id == *id) {
                    selectedID_ = *id;
                    break;
                }
        }
    }
}

std::vector<ScanPreset> ProfileStore::loadPresets(const Preferences& preferences) {
    std::optional<std::string> data = preferences.data(kPresetsKey);
    if (!data) return {};
    try {
        Json array = parseJson(*data);
        // Without this check the values of a JSON object would be iterated as if they were array
        // elements.
        if (!array.is_array()) return {};
        std::vector<ScanPreset> presets;
        for (const Json& element : array) presets.push_back(ScanPreset::fromJson(element));
        return presets;
    } catch (const std::exception&) {
        return {};
    }
}

void ProfileStore::storeMigratedPreset(const ScanPreset& preset, bool makeLast,
                                       Preferences& preferences) {
    std::vector<ScanPreset> list = loadPresets(preferences);
    // With nothing readable stored, the list starts from the built-ins, so the migrated preset
    // joins them instead of becoming the only one.
    if (list.empty()) list = ScanPreset::builtIns();
    // Removing before appending keeps ids unique and moves a preset that was already stored to the
    // end.
    std::erase_if(list, [&](const ScanPreset& p) { return p.id == preset.id; });
    list.push_back(preset);
    if (auto text = encodedPresets(list))
        preferences.set(kPresetsKey, PreferenceValue::data(std::move(*text)));
    if (makeLast) preferences.set(kSelectionKey, PreferenceValue(preset.id.text()));
}

void ProfileStore::setPresets(std::vector<ScanPreset> presets) {
    if (presets == presets_) return;
    // Replacing the list invalidates iterators and references into it, including those returned by
    // selectedPreset and defaultPreset. The signal follows the swap, so slots read the new list.
    presets_ = std::move(presets);
    emit presetsChanged();
}

void ProfileStore::setRevision(int64_t revision) {
    if (revision == revision_) return;
    revision_ = revision;
    emit revisionChanged();
}

void ProfileStore::setSelectedID(const Uuid& id) {
    // Copied because the member is overwritten before the comparison. The id isn't checked against
    // the list; an unknown one makes selectedPreset return the first preset.
    const Uuid old = selectedID_;
    selectedID_ = id;
    if (id == old) return;
    emit selectedIDChanged();
    preferences_->set(kSelectionKey, PreferenceValue(id.text()));
    notifySelection();
}

void ProfileStore::notifySelection() {
    // The argument refers into the list, so a callback that changes the presets must copy what it
    // still needs first.
    if (onSelectedChange) onSelectedChange(selectedPreset());
}

const ScanPreset& ProfileStore::selectedPreset() const {
    for (const ScanPreset& p : presets_)
        if (p.id == selectedID_) return p;
    return presets_.front();
}

const ScanPreset& ProfileStore::defaultPreset() const {
    const Uuid defaultID = ScanPreset::builtInID(1);
    for (const ScanPreset& p : presets_)
        if (p.id == defaultID) return p;
    return presets_.front();
}

std::optional<ScanPreset> ProfileStore::preset(const Uuid& id) const {
    for (const ScanPreset& p : presets_)
        if (p.id == id) return p;
    return std::nullopt;
}

ScanProfile ProfileStore::selectedScanProfile() const {
    const ScanPreset& preset = selectedPreset();
    // Works on a copy: the name set here doesn't reach the stored preset.
    ScanProfile profile = preset.scan;
    profile.name = preset.name;
    return profile;
}

void ProfileStore::update(ScanPreset preset) {
    auto it = std::find_if(presets_.begin(), presets_.end(),
                           [&](const ScanPreset& p) { return p.id == preset.id; });
    if (it == presets_.end() || *it == preset) return;
    if (preset.scan.kindFilter == KindFilter::folder) preset.scan.includeFolders = true;
    // The edit goes into a copy because setPresets compares with the current list; changed in
    // place, the two would be equal and no signal would be sent. `it` still points into the
    // untouched member and gives the index.
    std::vector<ScanPreset> presets = presets_;
    presets[it - presets_.begin()] = preset;
    setPresets(std::move(presets));
    save();
    if (preset.id == selectedID_) notifySelection();
}

void ProfileStore::save() {
    if (auto text = encodedPresets(presets_))
        preferences_->set(kPresetsKey, PreferenceValue::data(std::move(*text)));
}

std::optional<ScanPreset> ProfileStore::duplicate(const Uuid& id) {
    auto it = std::find_if(presets_.begin(), presets_.end(),
                           [&](const ScanPreset& p) { return p.id == id; });
    if (it == presets_.end()) return std::nullopt;
    ScanPreset copy = *it;
    // A fresh id keeps the copy apart from its source in every lookup by id, so restoring the
    // built-ins never overwrites it.
    copy.id = Uuid::random();
    copy.isBuiltIn = false;
    copy.name = uniqueName(it->name + " copy");
    std::vector<ScanPreset> presets = presets_;
    // Inserted one past the source: a source at index 2 puts its copy at 3.
    presets.insert(presets.begin() + (it - presets_.begin()) + 1, copy);
    setPresets(std::move(presets));
    save();
    return copy;
}

std::string ProfileStore::uniqueName(const std::string& base) const {
    std::set<std::string> taken;
    for (const ScanPreset& p : presets_) taken.insert(lowercased(p.name));
    if (!taken.count(lowercased(base))) return base;
    // Ends because the taken names are finite. With "Photos copy" and "photos COPY 2" taken, the
    // base "Photos copy" gives "Photos copy 3".
    for (int64_t n = 2;; ++n) {
        std::string candidate = base + " " + std::to_string(n);
        if (!taken.count(lowercased(candidate))) return candidate;
    }
}

void ProfileStore::deletePreset(const Uuid& id) {
    if (presets_.size() < 2) return;
    auto it = std::find_if(presets_.begin(), presets_.end(),
                           [&](const ScanPreset& p) { return p.id == id; });
    if (it == presets_.end()) return;
    // Index and selection are read now, since setPresets invalidates `it`.
    const size_t i = static_cast<size_t>(it - presets_.begin());
    const bool wasSelected = it->id == selectedID_;
    std::vector<ScanPreset> presets = presets_;
    presets.erase(presets.begin() + i);
    setPresets(std::move(presets));
    save();
    // The neighbour that moved into the gap is chosen, or the new last one: of four presets,
    // deleting index 1 selects the new index 1, deleting index 3 selects min(3, 2) = 2. Until this
    // runs, slots of presetsChanged see a selected id that names no preset.
    if (wasSelected) setSelectedID(presets_[std::min(i, presets_.size() - 1)].id);
}

void ProfileStore::restoreBuiltIns() {
    std::vector<ScanPreset> presets = presets_;
    for (const ScanPreset& builtIn : ScanPreset::builtIns()) {
        auto it = std::find_if(presets.begin(), presets.end(),
                               [&](const ScanPreset& p) { return p.id == builtIn.id; });
        if (it != presets.end())
            *it = builtIn;
        else
            presets.push_back(builtIn);
    }
    // Presets that aren't built in share the highest rank, and the stable sort keeps their order:
    // A, built-in 1, B, built-in 0 becomes built-in 0, built-in 1, A, B.
    auto rank = [](const ScanPreset& p) {
        return ScanPreset::builtInPosition(p.id).value_or(std::numeric_limits<size_t>::max());
    };
    std::stable_sort(presets.begin(), presets.end(),
                     [&](const ScanPreset& a, const ScanPreset& b) { return rank(a) < rank(b); });
    setPresets(std::move(presets));
    save();
    // Raised even if the list came out equal and setPresets stayed silent, so a restore is still
    // noticed.
    setRevision(revision_ + 1);
    notifySelection();
}

}  // namespace kel
