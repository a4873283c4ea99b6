/*
 * Reads and writes the screen's preferences and keeps their current values in memory. The section
 * measures stay one text, parsed at each lookup and rebuilt at each change, so entries that cannot
 * be read do no harm until asked for. Setters write the preference first, then update the field
 * and signal if it differs. A section's choice is stored only while it differs from the
 * screen-wide measure, so the two must be changed through these setters together.
 */
#include "app/insights/InsightsPreferences.h"

#include <vector>

namespace kel {

namespace {

// `text` split at every ";", empty pieces dropped.
std::vector<std::string_view> measureEntries(std::string_view text) {
    // The pieces are views into `text`, which must outlive them. "a;;b;" gives "a" and "b".
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// An entry split at its first "=" that ends a non-empty part, empty parts
// dropped: at most two parts.
std::vector<std::string_view> entryParts(std::string_view entry) {
    // "=kinds=count" gives "kinds" and "count"; "kinds==count" gives "kinds" and "=count", which
    // names no measure; "kinds=" gives one part.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] != '=') continue;
        if (i == start) {
            start = i + 1;  // an empty part
            continue;
        }
        parts.push_back(entry.substr(start, i - start));
        start = i + 1;
        break;
    }
    if (start < entry.size()) parts.push_back(entry.substr(start));
    return parts;
}

}  // namespace

std::string_view rawValue(InsightsYearDate date) {
    return date == InsightsYearDate::created ? "created" : "modified";
}

std::optional<InsightsYearDate> insightsYearDateFromRawValue(std::string_view text) {
    if (text == "modified") return InsightsYearDate::modified;
    if (text == "created") return InsightsYearDate::created;
    return std::nullopt;
}

std::optional<std::string> sectionMeasureKey(const InsightSection::Kind& kind) {
    using Case = InsightSection::Kind::Case;
    switch (kind.kindCase()) {
        case Case::kinds:
        case Case::extensions:
        case Case::folders:
        case Case::cameras:
        case Case::lenses:
        case Case::codecs:
            return std::string(kind.caseName());
        case Case::column:
            // The prefix keeps a column whose raw value is a word such as "kinds" apart from the
            // section of that name.
            return "column:" + std::string(rawValue(*kind.column()));
        default:
            return std::nullopt;
    }
}

InsightsMeasure sectionMeasureIn(std::string_view entries, std::string_view key,
                                 InsightsMeasure screenWide) {
    for (std::string_view entry : measureEntries(entries)) {
        const std::vector<std::string_view> parts = entryParts(entry);
        if (parts.size() != 2 || parts[0] != key) continue;
        // An entry with an unknown measure does not end the search: a later entry for the same key
        // can still decide.
        if (std::optional<InsightsMeasure> measure = insightsMeasureFromRawValue(parts[1]))
            return *measure;
    }
    return screenWide;
}

std::string withSectionMeasure(std::string_view entries, InsightsMeasure measure,
                               std::string_view key, InsightsMeasure screenWide) {
    // The "=" belongs to the prefix, so that key "kind" does not remove "kinds=count".
    const std::string prefix = std::string(key) + "=";
    std::string out;
    auto append = [&](std::string_view piece) {
        if (!out.empty()) out += ';';
        out += piece;
    };
    for (std::string_view entry : measureEntries(entries))
        if (!entry.starts_with(prefix)) append(entry);
    // With "kinds=count;folders=count", choosing bytes for "kinds" while the screen-wide measure
    // is bytes leaves "folders=count"; choosing count gives "folders=count;kinds=count".
    if (measure != screenWide) append(prefix + std::string(rawValue(measure)));
    return out;
}

void openInsightsSettings(Preferences& preferences, const std::function<void()>& openSettings) {
    // Stored before the window is opened, so that the window can find the tab when it reads the
    // preference.
    preferences.set("SettingsTab", PreferenceValue("insights"));
    if (openSettings) openSettings();
}

InsightsPreferences::InsightsPreferences(Preferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences) {
    // A missing key leaves the field's default; an unknown value is turned into that default.
    if (std::optional<std::string> text = preferences_.string(kMeasureKey))
        measure_ = insightsMeasureFromRawValue(*text).value_or(InsightsMeasure::bytes);
    if (std::optional<std::string> text = preferences_.string(kYearDateKey))
        yearDate_ = insightsYearDateFromRawValue(*text).value_or(InsightsYearDate::modified);
    sectionMeasures_ = preferences_.string(kSectionMeasuresKey).value_or("");
}

void InsightsPreferences::setMeasure(InsightsMeasure measure) {
    preferences_.set(kMeasureKey, PreferenceValue(std::string(rawValue(measure))));
    if (measure != measure_) {
        measure_ = measure;
        emit measureChanged();
    }
    // Runs even if the measure is unchanged, so choosing the current measure again still clears
    // the sections' own choices. Slots of measureChanged() run before this and see the old
    // choices.
    storeSectionMeasures({});
}

void InsightsPreferences::setYearDate(InsightsYearDate date) {
    preferences_.set(kYearDateKey, PreferenceValue(std::string(rawValue(date))));
    if (date == yearDate_) return;
    yearDate_ = date;
    emit yearDateChanged();
}

InsightsMeasure InsightsPreferences::sectionMeasure(std::string_view key) const {
    return sectionMeasureIn(sectionMeasures_, key, measure_);
}

void InsightsPreferences::setSectionMeasure(InsightsMeasure measure, std::string_view key) {
    storeSectionMeasures(withSectionMeasure(sectionMeasures_, measure, key, measure_));
}

void InsightsPreferences::storeSectionMeasures(std::string entries) {
    // An empty text removes the key (the preferences keep no empty values).
    if (entries.empty())
        preferences_.remove(kSectionMeasuresKey);
    else
        preferences_.set(kSectionMeasuresKey, PreferenceValue(entries));
    if (entries == sectionMeasures_) return;
    sectionMeasures_ = std::move(entries);
    emit sectionMeasuresChanged();
}

}  // namespace kel
