// The smart filters the sidebar lists: the five built-ins as the user left
// them (edits kept as overrides, removals as a set of ids) followed by the
// user's own, in the order they were added. Made over the standard
// preferences and owned by the application model.
//
// Persistence: every change saves three keys, each written on its own:
// "SmartFilters" (data: the JSON array of the user's smart filters, always
// written, an empty array when there are none), "SmartFilterBuiltInEdits"
// (data: the overrides sorted by name in code-point order of the composed
// texts) and "SmartFilterBuiltInsRemoved" (the removed ids as sorted
// upper-case texts); the last two are removed while empty.
//
// Arrays are read element by element: an element that can't be read is
// left out of the list, logged, and kept as it was: every later save
// writes it back unchanged (at the front of its array) instead of losing
// it. Overrides of ids that name no built-in are kept the same way.
//
// Threading: a QObject of the main thread.
#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/values/SmartFilter.h"
#include "model/Json.h"
#include "platform/Preferences.h"

namespace kel {

class SmartFilterStore : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kSavedKey = "SmartFilters";
    static constexpr const char* kEditsKey = "SmartFilterBuiltInEdits";
    static constexpr const char* kRemovedKey = "SmartFilterBuiltInsRemoved";

    // Reads the three keys; writes nothing.
    explicit SmartFilterStore(std::shared_ptr<Preferences> preferences, QObject* parent = nullptr);

    Preferences& preferences() const { return *preferences_; }

    // The smart filters under "SmartFilters" that can be read; empty when the
    // key is missing or holds no array.
    static std::vector<SmartFilter> loadSaved(const Preferences& preferences);
    // Puts `filter` at the end of "SmartFilters" in place of any element with
    // its id, keeping unreadable elements; the other keys stay.
    static void upsertSaved(const SmartFilter& filter, Preferences& preferences);

    // ---- Observed collections (a change signals only when it is one) ----
    const std::vector<SmartFilter>& saved() const { return saved_; }
    void setSaved(std::vector<SmartFilter> saved);
    const std::map<Uuid, SmartFilter>& overrides() const { return overrides_; }
    void setOverrides(std::map<Uuid, SmartFilter> overrides);
    const std::set<Uuid>& removedBuiltIns() const { return removedBuiltIns_; }
    void setRemovedBuiltIns(std::set<Uuid> removed);

    // The built-ins as shown (removed ones left out, edits in place of their
    // defaults), in case order.
    std::vector<SmartFilter> builtInSmartFilters() const;
    // The built-ins, then the user's own.
    std::vector<SmartFilter> visibleFilters() const;
    // The first visible smart filter with this id.
    std::optional<SmartFilter> filter(const Uuid& id) const;

    // A new smart filter of the user's with the trimmed name made unique and
    // the search trimmed of spaces and tabs; nothing (and nothing saved) for
    // a blank name, or for no filter and a blank search.
    std::optional<SmartFilter> add(std::string_view name, std::optional<QueryFilter> filter,
                                   std::string_view search);
    // Trims the name; a blank one changes nothing. Names need not be unique.
    void rename(const Uuid& id, std::string_view name);
    // Change one field of a user's smart filter, or of a shown built-in
    // through its override (dropped once it equals the default again). An
    // unknown or removed id changes and saves nothing.
    void setName(const Uuid& id, std::string name);
    void setFilter(const Uuid& id, std::optional<QueryFilter> filter);
    // Deletes a user's smart filter, or removes a built-in (and its edit).
    // Always saves.
    void remove(const Uuid& id);
    bool isEdited(const Uuid& id) const { return overrides_.count(id) > 0; }
    // Drops a built-in's edit; always saves.
    void restoreOriginal(const Uuid& id);
    bool hasBuiltInChanges() const { return !overrides_.empty() || !removedBuiltIns_.empty(); }

    // `name`, or `name` followed by " 2", " 3" … : the first that no visible
    // smart filter has, comparing lower-cased.
    std::string uniqueName(std::string_view name) const;

    void saveSmartFilters();

  signals:
    void savedChanged();
    void overridesChanged();
    void removedBuiltInsChanged();

  private:
    template <class Change>
    bool changeField(const Uuid& id, Change change);

    std::shared_ptr<Preferences> preferences_;
    std::vector<SmartFilter> saved_;
    std::map<Uuid, SmartFilter> overrides_;
    std::set<Uuid> removedBuiltIns_;
    // Stored elements that could not be read, written back as they were.
    std::vector<Json> unreadableSaved_;
    std::vector<Json> unreadableEdits_;
};

}  // namespace kel
