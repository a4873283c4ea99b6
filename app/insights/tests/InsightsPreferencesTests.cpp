// The Insights screen's preferences: the screen-wide measure and the year
// date with their defaults, the per-section measures as they are read and
// recorded, and "Customize…".
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/insights/InsightsPreferences.h"

namespace kel {
namespace {

constexpr InsightsMeasure bytes = InsightsMeasure::bytes;
constexpr InsightsMeasure count = InsightsMeasure::count;

// An entry that gives no measure doesn't end the search: in "kinds=size;kinds=count" the first
// piece is passed over and the second gives count. When no piece fits the key, the screen-wide
// measure is the answer, so a damaged string reads like an empty one.
TEST(InsightsPreferences, ReadingASectionsMeasure) {
    struct Reading {
        std::string entries;
        std::string key;
        // The fallback. Rows that expect it back use a different measure in the entry wherever
        // they can, so a wrongly accepted entry shows up.
        InsightsMeasure screenWide;
        InsightsMeasure measure;
    };
    const std::vector<Reading> cases = {
        {"", "kinds", bytes, bytes},
        {"", "kinds", count, count},
        {"kinds=count", "kinds", bytes, count},
        {"kinds=count;kinds=bytes", "kinds", bytes, count},  // the first entry wins
        {"kinds=bytes", "kinds", count, bytes},
        {"kinds=count;column:genre=count", "column:genre", bytes, count},
        {"column:genre=count", "genre", bytes, bytes},
        {"kinds=size", "kinds", bytes, bytes},     // not a measure
        {"kinds", "kinds", bytes, bytes},          // no "="
        {"kinds=", "kinds", bytes, bytes},         // nothing after it
        {"=count", "kinds", bytes, bytes},         // nothing before it
        {"Kinds=count", "kinds", bytes, bytes},    // keys are case-sensitive
        {"kinds=count=x", "kinds", bytes, bytes},  // the rest is "count=x"
        {"=kinds=count", "kinds", bytes, count},   // empty parts are dropped
        {"kinds==count", "kinds", bytes, bytes},   // the rest is "=count"
        {";;kinds=count;", "kinds", bytes, count},
        {"kinds=size;kinds=count", "kinds", bytes, count},
        {"lenses=count", "kinds", bytes, bytes},
    };
    // The entries are printed in quotes because several of them are empty or differ only in
    // separators.
    for (const Reading& c : cases)
        EXPECT_EQ(sectionMeasureIn(c.entries, c.key, c.screenWide), c.measure)
            << '"' << c.entries << "\" " << c.key;
}

// Recording takes out each piece for the key, duplicates included, and then appends a new one only
// if the measure differs from the screen-wide one. So "kinds=count;kinds=bytes" set to bytes under
// bytes ends as "", while recording count again under bytes moves "kinds=count" behind
// "lenses=count". Pieces for other keys stay in order, even one like "x" that can't be read, and
// empty pieces vanish.
TEST(InsightsPreferences, RecordingASectionsMeasure) {
    struct Recording {
        std::string entries;
        InsightsMeasure measure;
        std::string key;
        // A section that agrees with this needs no entry, so the same call gives "" under count
        // and "column:genre=count" under bytes.
        InsightsMeasure screenWide;
        std::string result;
    };
    const std::vector<Recording> cases = {
        {"", count, "kinds", bytes, "kinds=count"},
        {"kinds=count;kinds=bytes", bytes, "kinds", bytes, ""},
        {"", count, "column:genre", count, ""},
        {"", count, "column:genre", bytes, "column:genre=count"},
        {"kinds=count", count, "column:genre", bytes, "kinds=count;column:genre=count"},
        {"kinds=count;lenses=count", count, "kinds", bytes, "lenses=count;kinds=count"},
        {";kinds=size;;x", bytes, "kinds", bytes, "x"},
        // Only pieces that begin with the key and "=" go.
        {"kindsx=count;kinds", count, "kinds", bytes, "kindsx=count;kinds;kinds=count"},
    };
    for (const Recording& c : cases)
        EXPECT_EQ(withSectionMeasure(c.entries, c.measure, c.key, c.screenWide), c.result)
            << '"' << c.entries << "\" " << c.key;
}

// A section with a key can have a measure of its own; the kinds listed in the loop return nullopt
// and so have no entry to read or record.
TEST(InsightsPreferences, SectionKeys) {
    using Case = InsightSection::Kind::Case;
    EXPECT_EQ(sectionMeasureKey(Case::kinds), "kinds");
    EXPECT_EQ(sectionMeasureKey(Case::folders), "folders");
    EXPECT_EQ(sectionMeasureKey(Case::codecs), "codecs");
    // The column is part of the key, so breakdowns by different columns keep separate entries.
    EXPECT_EQ(sectionMeasureKey(InsightSection::Kind::breakdown(ColumnID::genre)), "column:genre");
    for (Case c : {Case::tiles, Case::history, Case::treemap, Case::suggestions, Case::years,
                   Case::lastUsed})
        EXPECT_EQ(sectionMeasureKey(c), std::nullopt);
}

// Stored text must match exactly, case included. Anything else, such as "files" or "Count", reads
// as the default, just as a missing value does.
TEST(InsightsPreferences, StoredValuesAndDefaults) {
    struct Stored {
        // nullopt leaves the key out of the store altogether.
        std::optional<std::string> measure, yearDate;
        InsightsMeasure readMeasure;
        InsightsYearDate readYearDate;
    };
    const std::vector<Stored> cases = {
        {std::nullopt, std::nullopt, bytes, InsightsYearDate::modified},
        {"count", "created", count, InsightsYearDate::created},
        {"bytes", "modified", bytes, InsightsYearDate::modified},
        {"files", "accessed", bytes, InsightsYearDate::modified},
        {"Count", "Created", bytes, InsightsYearDate::modified},
    };
    for (const Stored& c : cases) {
        // Each case gets its own store, so a value set by one can't be read by the next.
        auto preferences = Preferences::inMemory();
        if (c.measure) preferences->set("InsightsMeasure", PreferenceValue(*c.measure));
        if (c.yearDate) preferences->set("InsightsYearDate", PreferenceValue(*c.yearDate));
        // Built after the values are stored, so the test doesn't depend on whether they are read
        // at construction or at each call.
        InsightsPreferences read(*preferences);
        EXPECT_EQ(read.measure(), c.readMeasure);
        EXPECT_EQ(read.yearDate(), c.readYearDate);
    }
}

TEST(InsightsPreferences, ChoosingTheScreenWideMeasureEmptiesTheSections) {
    auto preferences = Preferences::inMemory();
    InsightsPreferences settings(*preferences);
    // The spy has to exist before the first setter runs, since the count at the end covers the
    // whole sequence.
    QSignalSpy sections(&settings, &InsightsPreferences::sectionMeasuresChanged);
    // Nothing is stored yet, so the screen-wide measure is bytes; count differs from it and is
    // therefore written as an entry.
    settings.setSectionMeasure(count, "kinds");
    settings.setSectionMeasure(count, "column:genre");
    EXPECT_EQ(preferences->string("InsightsSectionMeasures"), "kinds=count;column:genre=count");
    EXPECT_EQ(settings.sectionMeasure("kinds"), count);
    EXPECT_EQ(settings.sectionMeasure("extensions"), bytes);

    // "By Files": every section follows it, the entries are gone.
    settings.setMeasure(count);
    EXPECT_EQ(preferences->string("InsightsMeasure"), "count");
    // The key itself must be gone: an empty string left in the store would fail here.
    EXPECT_FALSE(preferences->contains("InsightsSectionMeasures"));
    EXPECT_EQ(settings.sectionMeasures(), "");
    EXPECT_EQ(settings.sectionMeasure("extensions"), count);
    // Back to "By Size": none of the earlier choices returns.
    settings.setMeasure(bytes);
    // Had the entry for "kinds" been kept, this would still read count.
    EXPECT_EQ(settings.sectionMeasure("kinds"), bytes);
    // Four setters have run by now. The two recordings and the emptying account for three signals;
    // going back to bytes found no entries to empty.
    EXPECT_EQ(sections.count(), 3);

    settings.setYearDate(InsightsYearDate::created);
    EXPECT_EQ(preferences->string("InsightsYearDate"), "created");
    // Read back by another screen.
    InsightsPreferences again(*preferences);
    EXPECT_EQ(again.yearDate(), InsightsYearDate::created);
    EXPECT_EQ(again.measure(), bytes);
}

TEST(InsightsPreferences, CustomizeOpensTheSettingsOnTheInsightsTab) {
    auto preferences = Preferences::inMemory();
    // Starts on another tab, so "insights" can only come from the call.
    preferences->set("SettingsTab", PreferenceValue("storage"));
    int opened = 0;
    openInsightsSettings(*preferences, [&] { ++opened; });
    EXPECT_EQ(preferences->string("SettingsTab"), "insights");
    // Checked straight after the call without turning the event loop, so the callback has to run
    // before openInsightsSettings returns, and just once.
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace kel
