// The user's scan presets and the one the next scan uses. Read from the
// preferences once, when made ("ScanProfiles": data holding the JSON array
// of presets; "LastScanProfile": the selected id as upper-case text), and
// written whole after every change the store makes. A stored list that
// can't be decoded, or holds no preset, is replaced in memory by the seven
// built-ins (and overwritten by the next change); built-ins missing from a
// stored list come back only through restoreBuiltIns.
//
// The list is never empty. Assigning the list or the selection from outside
// notifies only real changes; assigning the list writes nothing. The
// selection callback is a plain function called synchronously.
//
// Threading: a QObject of the main thread; every member runs there.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Preferences.h"
#include "usecases/ScanPreset.h"

namespace kel {

class ProfileStore : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kPresetsKey = "ScanProfiles";
    static constexpr const char* kSelectionKey = "LastScanProfile";

    // Writes nothing and calls no callback.
    explicit ProfileStore(std::shared_ptr<Preferences> preferences, QObject* parent = nullptr);

    // The stored presets, or nothing when absent or undecodable (one bad
    // object makes the whole array unreadable).
    static std::vector<ScanPreset> loadPresets(const Preferences& preferences);
    // Before any store exists: drops presets with p's id, appends p, writes
    // the list; with `makeLast` also selects it.
    static void storeMigratedPreset(const ScanPreset& preset, bool makeLast,
                                    Preferences& preferences);

    const std::vector<ScanPreset>& presets() const { return presets_; }
    // Must not be empty. Writes nothing.
    void setPresets(std::vector<ScanPreset> presets);
    int64_t revision() const { return revision_; }
    void setRevision(int64_t revision);
    const Uuid& selectedID() const { return selectedID_; }
    // Always stored; a different id also writes "LastScanProfile" and calls
    // the callback.
    void setSelectedID(const Uuid& id);

    std::function<void(const ScanPreset&)> onSelectedChange;

    // The preset with selectedID, else the first.
    const ScanPreset& selectedPreset() const;
    // The built-in "Default", else the first.
    const ScanPreset& defaultPreset() const;
    std::optional<ScanPreset> preset(const Uuid& id) const;
    // What the next scan uses: the selected preset's profile, named after
    // the preset.
    ScanProfile selectedScanProfile() const;

    // Replaces the preset of that id; an equal value does nothing. A kind
    // filter of folders forces folders to be listed.
    void update(ScanPreset preset);
    void save();
    // A copy right after its source, named uniquely ("… copy"); the
    // selection stays.
    std::optional<ScanPreset> duplicate(const Uuid& id);
    // `base`, else "base 2", "base 3" …: the first no preset has, ignoring
    // case (Unicode lower case, root locale).
    std::string uniqueName(const std::string& base) const;
    // Refuses to remove the only preset; after removing the selected one,
    // selects the preset at min(i, count − 1).
    void deletePreset(const Uuid& id);
    // Built-ins back in place or appended, the seven first in their order,
    // the others after them in their order; raises the revision and always
    // calls the callback; the selection stays.
    void restoreBuiltIns();

  signals:
    void presetsChanged();
    void revisionChanged();
    void selectedIDChanged();

  private:
    void notifySelection();

    std::shared_ptr<Preferences> preferences_;
    std::vector<ScanPreset> presets_;
    int64_t revision_ = 0;
    Uuid selectedID_;
};

}  // namespace kel
