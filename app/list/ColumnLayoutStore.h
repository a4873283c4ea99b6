// The one keeper of column layouts: the application-wide layout, the own
// layouts of lists and tracked folders, the user's saved column sets and the
// name of the set last used. Read from the preferences when made; written
// back after changes, coalesced: a burst of changes within one turn of the
// event loop costs one write of the preferences, a layout write that changes
// nothing costs none, and a store destroyed before its pending save writes
// nothing.
//
// Preferences: "ColumnLayout", "ColumnLayoutsByOwner", "ColumnSets4" (data
// values holding UTF-8 JSON; "ColumnSets" is read when "ColumnSets4" holds
// no data) and "ActiveColumnSet" (text, removed when there is no set).
//
// A set name resolves among the saved sets, then the built-in sets, then the
// extra sets handed in at creation (the scan presets' "Documents").
//
// Threading: a QObject of the main thread; every member runs there. Each
// signal fires only on a real change; currentLayoutChanged fires whenever
// activeOwner, appLayout or ownLayouts changes.
#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/list/ColumnLayout.h"
#include "app/list/ColumnLayoutOwner.h"
#include "platform/Preferences.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class ColumnLayoutStore : public QObject {
    Q_OBJECT

  public:
    using Owner = ColumnLayoutOwner;

    static constexpr const char* kLayoutKey = "ColumnLayout";
    static constexpr const char* kOwnLayoutsKey = "ColumnLayoutsByOwner";
    static constexpr const char* kSetsKey = "ColumnSets4";
    static constexpr const char* kOlderSetsKey = "ColumnSets";
    static constexpr const char* kActiveSetKey = "ActiveColumnSet";

    // Loads; writes nothing.
    ColumnLayoutStore(std::shared_ptr<Preferences> preferences,
                      std::vector<ColumnLayout::NamedLayout> extraSets = {},
                      QObject* parent = nullptr);

    const ColumnLayout& appLayout() const { return appLayout_; }
    const std::map<Owner, ColumnLayout>& ownLayouts() const { return ownLayouts_; }
    const std::map<std::string, ColumnLayout>& savedSets() const { return savedSets_; }
    const std::optional<Owner>& activeOwner() const { return activeOwner_; }
    const std::optional<std::string>& activeSetName() const { return activeSetName_; }
    bool saveScheduled() const { return saveScheduled_; }
    const std::vector<ColumnLayout::NamedLayout>& extraSets() const { return extraSets_; }
    Preferences& preferences() const { return *preferences_; }

    // Schedule no save; the set name reaches the preferences with the next.
    void setActiveOwner(const std::optional<Owner>& owner);
    void setActiveSetName(const std::optional<std::string>& name);

    // The active owner's own layout, else the application-wide one.
    const ColumnLayout& currentLayout() const;
    // Into the active owner's own layout when it has one, else into the
    // application-wide layout; never makes an own layout. An equal layout
    // changes nothing and schedules nothing.
    void setCurrentLayout(const ColumnLayout& layout);

    ColumnLayout layoutForOwner(const Owner& owner) const;
    bool hasOwnLayout(const Owner& owner) const;

    // Hides the column when the current layout shows it, else shows it after
    // `anchor`.
    void updateColumn(ColumnID id, std::optional<ColumnID> anchor = std::nullopt);
    void useAppLayoutForActiveOwner();
    void useActiveOwnerLayoutForAll();
    bool copyOwnLayout(const Owner& from, const Owner& to);
    void removeOwnLayout(const Owner& owner);
    // Removes the own layouts of owners in neither set. Empty sets remove
    // every own layout: call it only after the lists and folders were read.
    void pruneOwnLayouts(const std::set<ListID>& lists, const std::set<TrackedFolderID>& folders);

    // A built-in set's name, ignoring case; not trimmed; "Documents" does
    // not count.
    static bool isPresetName(std::string_view name);
    // The set itself: saved, else built in, else extra (exact names).
    std::optional<ColumnLayout> columnSetNamed(const std::string& name) const;
    // The set's columns with the current layout's titles and check flag.
    std::optional<ColumnLayout> layoutForColumnSet(const std::string& name) const;
    // The active set's name while the current layout shows that set's column
    // ids in order (saved and built-in sets only).
    std::optional<std::string> matchingSetName() const;
    void useColumnSet(const std::string& name, bool onlyForActiveOwner);
    void applyColumnSet(const std::string& name, const Owner& owner);
    void saveColumnSet(const std::string& name);
    void deleteColumnSet(const std::string& name);

    // Writes the four keys now, in one write.
    void save();

  signals:
    void appLayoutChanged();
    void ownLayoutsChanged();
    void activeOwnerChanged();
    void savedSetsChanged();
    void activeSetNameChanged();
    void currentLayoutChanged();

  private:
    void load();
    void scheduleSave();
    void assignAppLayout(const ColumnLayout& layout);
    void assignOwnLayout(const Owner& owner, const ColumnLayout& layout);
    void assignOwnLayouts(std::map<Owner, ColumnLayout> layouts);
    void assignSavedSets(std::map<std::string, ColumnLayout> sets);

    std::shared_ptr<Preferences> preferences_;
    std::vector<ColumnLayout::NamedLayout> extraSets_;
    ColumnLayout appLayout_;
    std::map<Owner, ColumnLayout> ownLayouts_;
    std::optional<Owner> activeOwner_;
    std::map<std::string, ColumnLayout> savedSets_;
    std::optional<std::string> activeSetName_;
    bool saveScheduled_ = false;
    // The JSON text of each layout as last saved (see save()).
    std::map<Owner, std::pair<ColumnLayout, std::string>> encodedOwnLayouts_;
    std::map<std::string, std::pair<ColumnLayout, std::string>> encodedSets_;
};

}  // namespace kel
