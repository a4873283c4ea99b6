// The Insights screen's three preferences and the reading of its
// per-section measures:
// - "InsightsMeasure": the screen-wide measure, "bytes" (default) or
//   "count"; any other value reads as the default;
// - "InsightsYearDate": the date the files-by-year section counts by,
//   "modified" (default) or "created";
// - "InsightsSectionMeasures": the sections whose measure differs from the
//   screen-wide one, as entries "KEY=MEASURE" joined by ";" (for example
//   "kinds=count;column:genre=count"); emptied whenever the screen-wide
//   measure is chosen.
// Section keys are fixed words per section kind ("kinds", "extensions",
// "folders", "cameras", "lenses", "codecs") and "column:" plus a column's
// raw value; a key no section has is kept and never matches.
//
// Threading: a QObject of the main thread. The free functions are pure.
#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/history/InsightsMeasure.h"
#include "app/model/InsightSection.h"
#include "platform/Preferences.h"

namespace kel {

enum class InsightsYearDate : uint8_t { modified, created };

inline constexpr std::array<InsightsYearDate, 2> kAllInsightsYearDates{InsightsYearDate::modified,
                                                                       InsightsYearDate::created};
std::string_view rawValue(InsightsYearDate date);
std::optional<InsightsYearDate> insightsYearDateFromRawValue(std::string_view text);

// The key of a section's own measure; nothing for kinds without a measure
// menu (tiles, history, treemap, suggestions, years, lastUsed).
std::optional<std::string> sectionMeasureKey(const InsightSection::Kind& kind);

// The measure `entries` gives the section `key`: the first entry that
// splits into exactly two non-empty parts at an "=" (empty parts dropped,
// only the first "=" after a non-empty part splitting), whose first part is
// `key` and whose second a measure's raw value; else `screenWide`.
InsightsMeasure sectionMeasureIn(std::string_view entries, std::string_view key,
                                 InsightsMeasure screenWide);
// `entries` without the entries that begin with `key` followed by "=",
// with "KEY=MEASURE" appended when `measure` differs from `screenWide`.
std::string withSectionMeasure(std::string_view entries, InsightsMeasure measure,
                               std::string_view key, InsightsMeasure screenWide);

// "Customize…": stores "insights" under "SettingsTab" (the settings
// window's tab) and opens the settings window.
void openInsightsSettings(Preferences& preferences, const std::function<void()>& openSettings);

class InsightsPreferences : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kMeasureKey = "InsightsMeasure";
    static constexpr const char* kYearDateKey = "InsightsYearDate";
    static constexpr const char* kSectionMeasuresKey = "InsightsSectionMeasures";

    // Reads the three keys. `preferences` must outlive it.
    explicit InsightsPreferences(Preferences& preferences, QObject* parent = nullptr);

    InsightsMeasure measure() const { return measure_; }
    // Stores the screen-wide measure and empties the section measures, so
    // every section follows it.
    void setMeasure(InsightsMeasure measure);
    InsightsYearDate yearDate() const { return yearDate_; }
    void setYearDate(InsightsYearDate date);
    const std::string& sectionMeasures() const { return sectionMeasures_; }

    // The measure the section `key` is ranked and drawn by.
    InsightsMeasure sectionMeasure(std::string_view key) const;
    // Records a section's own choice (nothing kept when it is the
    // screen-wide measure).
    void setSectionMeasure(InsightsMeasure measure, std::string_view key);

  signals:
    void measureChanged();
    void yearDateChanged();
    void sectionMeasuresChanged();

  private:
    void storeSectionMeasures(std::string entries);

    Preferences& preferences_;
    InsightsMeasure measure_ = InsightsMeasure::bytes;
    InsightsYearDate yearDate_ = InsightsYearDate::modified;
    std::string sectionMeasures_;
};

}  // namespace kel
