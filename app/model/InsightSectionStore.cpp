/*
 * Holds the arrangement of the Insights sections and keeps the stored preference in step with it.
 * load() decodes the stored text and has merged() add the built-in kinds it lacks. Each user
 * change updates sections_, emits sectionsChanged() and then calls save(), so directly connected
 * listeners run before the preference is written. setSections() only updates and signals; a caller
 * that wants the change kept has to save it too, as the methods here do.
 */
#include "app/model/InsightSectionStore.h"

#include <algorithm>

#include "platform/Log.h"

namespace kel {

// load() reads through the member because the parameter has been moved from by then. This needs
// preferences_ to be declared before sections_ in the class, and the pointer must not be null.
InsightSectionStore::InsightSectionStore(std::shared_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)), sections_(load(*preferences_)) {}

std::vector<InsightSection> InsightSectionStore::load(const Preferences& preferences) {
    std::optional<std::string> data = preferences.data(kSectionsKey);
    // A missing value and an unreadable one both end in the defaults. Nothing is written here, so
    // unreadable data stays stored until the next save().
    if (!data) return InsightSection::defaultSections();
    try {
        return merged(decodeInsightSections(*data));
    } catch (const std::exception& e) {
        log::error("Insights", std::string(kSectionsKey) + " couldn't be read: " + e.what());
        return InsightSection::defaultSections();
    }
}

// Stored sections keep their order and their shown flag; a missing built-in kind is added right
// after the one that precedes it in the defaults. If "history" is missing from tiles,
// column.genre, treemap, it lands between tiles and column.genre.
std::vector<InsightSection> InsightSectionStore::merged(std::vector<InsightSection> stored) {
    auto has = [&](const InsightSection::Kind& kind) {
        return std::any_of(stored.begin(), stored.end(),
                           [&](const InsightSection& s) { return s.kind == kind; });
    };
    const std::vector<InsightSection>& defaults = InsightSection::defaultSections();
    for (size_t i = 0; i < defaults.size(); ++i) {
        if (has(defaults[i].kind)) continue;
        if (i == 0) {
            // The first default kind has no predecessor to follow, so it goes to the front.
            stored.insert(stored.begin(), defaults[i]);
            continue;
        }
        // The walk has made sure the kind before it is present.
        auto before = std::find_if(stored.begin(), stored.end(), [&](const InsightSection& s) {
            return s.kind == defaults[i - 1].kind;
        });
        // has() looks at `stored` itself and so sees this insertion. A run of missing kinds
        // therefore chains up in default order, each one behind the last.
        stored.insert(before + 1, defaults[i]);
    }
    return stored;
}

void InsightSectionStore::setSections(std::vector<InsightSection> sections) {
    // An equal arrangement sends no signal.
    if (sections == sections_) return;
    sections_ = std::move(sections);
    emit sectionsChanged();
}

std::vector<InsightSection> InsightSectionStore::visibleSections() const {
    std::vector<InsightSection> shown;
    for (const InsightSection& section : sections_)
        if (section.shown) shown.push_back(section);
    return shown;
}

std::vector<ColumnID> InsightSectionStore::visibleColumns() const {
    std::vector<ColumnID> columns;
    for (const InsightSection& section : sections_)
        if (section.shown)
            if (std::optional<ColumnID> column = section.kind.column()) columns.push_back(*column);
    return columns;
}

void InsightSectionStore::setShown(bool shown, std::string_view id) {
    auto found = std::find_if(sections_.begin(), sections_.end(),
                              [&](const InsightSection& s) { return s.id() == id; });
    // An unknown id changes nothing and neither signals nor saves.
    if (found == sections_.end()) return;
    found->shown = shown;
    emit sectionsChanged();
    save();
}

void InsightSectionStore::move(const std::set<size_t>& offsets, size_t destination) {
    // The destination is an index into the list before anything is taken out; a value past the end
    // means the end. Offsets beyond the list are never reached by the loop and have no effect.
    destination = std::min(destination, sections_.size());
    std::vector<InsightSection> moved, rest;
    size_t movedBefore = 0;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (offsets.contains(i)) {
            moved.push_back(sections_[i]);
            if (i < destination) ++movedBefore;
        } else {
            rest.push_back(sections_[i]);
        }
    }
    // Each moved section that stood before the destination shifts the insertion point down by one.
    // With A B C D, offsets 0 and 2 and destination 3, the rest is B D, two were before, and A C
    // goes in at 1: B A C D.
    rest.insert(rest.begin() + std::ptrdiff_t(destination - movedBefore), moved.begin(),
                moved.end());
    setSections(std::move(rest));
    save();
}

void InsightSectionStore::addColumn(ColumnID column) {
    const InsightSection::Kind kind = InsightSection::Kind::breakdown(column);
    // A column can have only one breakdown. If it is already there but hidden, it stays hidden.
    if (std::any_of(sections_.begin(), sections_.end(),
                    [&](const InsightSection& s) { return s.kind == kind; }))
        return;
    // Works on a copy, because setSections() compares with sections_ and would see no change if
    // that were edited directly.
    std::vector<InsightSection> sections = sections_;
    sections.push_back({kind, true});
    setSections(std::move(sections));
    save();
}

void InsightSectionStore::removeColumn(std::string_view id) {
    // The isColumn() test keeps built-in kinds in place even when their id is given; they can only
    // be hidden. The signal and the save follow even if nothing matched.
    std::erase_if(sections_,
                  [&](const InsightSection& s) { return s.kind.isColumn() && s.id() == id; });
    emit sectionsChanged();
    save();
}

void InsightSectionStore::restoreDefaults() {
    // Breakdowns are dropped as well, since the defaults hold built-in kinds only.
    setSections(InsightSection::defaultSections());
    save();
}

void InsightSectionStore::save() {
    std::string text;
    try {
        text = encodeInsightSections(sections_);
    } catch (const std::exception& e) {
        log::error("Insights", std::string(kSectionsKey) + " couldn't be written: " + e.what());
        // After a failed encoding the preference keeps its previous value, while sections_ keeps
        // the change for as long as this object lives.
        return;
    }
    preferences_->set(kSectionsKey, PreferenceValue::data(std::move(text)));
}

}  // namespace kel
