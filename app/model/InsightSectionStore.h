// The one arrangement of the Insights screen's sections for the whole
// application: which sections show, in which order, and the breakdowns by
// column the user added. Made over the standard preferences and owned by
// the application model; the Insights screen reads it, the settings pane
// edits it.
//
// Persistence: the data preference "InsightsSections" (InsightSection.h's
// stored form), read once when the store is made and written after every
// operation below that changes something (and by save()). A stored value
// that can't be read gives the default arrangement and is left as it is
// until the next save; a readable one is merged with the defaults, so a
// built-in kind an older arrangement lacks appears after its predecessor.
//
// sectionsChanged() fires when an assignment stores a different array, and
// after every operation that edits sections in place (setShown,
// removeColumn), even when nothing changed.
//
// Threading: a QObject of the main thread.
#pragma once

#include <QObject>

#include <cstddef>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "app/model/InsightSection.h"
#include "platform/Preferences.h"

namespace kel {

class InsightSectionStore : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kSectionsKey = "InsightsSections";

    // Reads "InsightsSections"; writes nothing.
    explicit InsightSectionStore(std::shared_ptr<Preferences> preferences,
                                 QObject* parent = nullptr);

    Preferences& preferences() const { return *preferences_; }

    const std::vector<InsightSection>& sections() const { return sections_; }
    // Does not save.
    void setSections(std::vector<InsightSection> sections);

    // The shown sections, in order.
    std::vector<InsightSection> visibleSections() const;
    // The column of every shown breakdown section, in order: what the
    // Insights model breaks the rows down by.
    std::vector<ColumnID> visibleColumns() const;

    // Shows or hides the first section with this id and saves; nothing
    // (and no save) when no section has it.
    void setShown(bool shown, std::string_view id);
    // Moves the sections at `offsets` (their relative order kept) to stand
    // before the section that was at `destination` (the end when it is the
    // count), and saves. Offsets beyond the end are ignored.
    void move(const std::set<size_t>& offsets, size_t destination);
    // Appends a shown breakdown of `column` and saves, unless a section of
    // that column exists, shown or hidden (then nothing happens).
    void addColumn(ColumnID column);
    // Removes every breakdown section with this id and saves, also when
    // none matched; built-in sections are never removed.
    void removeColumn(std::string_view id);
    // The default arrangement, saved.
    void restoreDefaults();
    // Writes the whole arrangement under "InsightsSections".
    void save();

    // `stored` with every built-in kind it lacks put back, shown: the first
    // default at the front, any other right after the first section of the
    // kind before it in the default order. Present sections keep their
    // order and flags, repeats included.
    static std::vector<InsightSection> merged(std::vector<InsightSection> stored);
    // The arrangement "InsightsSections" holds, merged; the defaults when
    // it is missing or can't be read.
    static std::vector<InsightSection> load(const Preferences& preferences);

  signals:
    void sectionsChanged();

  private:
    std::shared_ptr<Preferences> preferences_;
    std::vector<InsightSection> sections_;
};

}  // namespace kel
