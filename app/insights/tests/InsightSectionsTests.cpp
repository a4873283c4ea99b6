// The Insights screen's sections: kinds, ids and titles, the defaults and
// the columns offered for breakdowns, the stored form and its reading, the
// merge with the defaults, and the store's operations and saves.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/model/InsightSectionStore.h"

namespace kel {
namespace {

using Case = InsightSection::Kind::Case;

// Covers the built-in kinds, which are named by their case alone; a breakdown also carries a
// column and is built by columnSection instead.
InsightSection section(Case c, bool shown = true) {
    return {InsightSection::Kind(c), shown};
}
InsightSection columnSection(ColumnID column, bool shown = true) {
    return {InsightSection::Kind::breakdown(column), shown};
}

// Flattens order, identity and visibility into strings, so one vector comparison checks all three.
// A hidden section gets a suffix: a hidden kinds section reads "kinds (hidden)".
std::vector<std::string> ids(const std::vector<InsightSection>& sections) {
    std::vector<std::string> out;
    for (const InsightSection& s : sections) out.push_back(s.id() + (s.shown ? "" : " (hidden)"));
    return out;
}

// Puts raw text under the store's key before any store exists, so malformed text can be loaded
// too. This set counts as one write, which LoadingMergesWithTheDefaults allows for when it checks
// the write count.
std::shared_ptr<Preferences> storedSections(const std::string& text) {
    auto preferences = Preferences::inMemory();
    preferences->set(InsightSectionStore::kSectionsKey, PreferenceValue::data(text));
    return preferences;
}

TEST(InsightSections, KindsIdsAndTitles) {
    // The order of the built-in rows matters: the same table later serves as the expected order of
    // the default sections. Moving one of those rows changes what is tested.
    const std::vector<std::tuple<InsightSection::Kind, std::string, std::string>> cases = {
        {Case::tiles, "tiles", "Summary"},
        {Case::history, "history", "Since last scan"},
        {Case::treemap, "treemap", "Folder map"},
        {Case::suggestions, "suggestions", "Suggestions"},
        {Case::kinds, "kinds", "Kinds"},
        {Case::years, "years", "Files by year"},
        {Case::extensions, "extensions", "Extensions"},
        {Case::folders, "folders", "Largest folders"},
        {Case::lastUsed, "lastUsed", "Last used"},
        {Case::cameras, "cameras", "Cameras"},
        {Case::lenses, "lenses", "Lenses"},
        {Case::codecs, "codecs", "Video codecs"},
        {InsightSection::Kind::breakdown(ColumnID::genre), "column.genre", "Genre"},
        {InsightSection::Kind::breakdown(ColumnID::cameraModelName), "column.cameraModelName",
         std::string(ColumnRegistry::columnTitle(ColumnID::cameraModelName))},
    };
    // A failed title names the row through its id, since the loop gives no other hint of which
    // kind it was on.
    for (const auto& [kind, id, title] : cases) {
        EXPECT_EQ(kind.id(), id);
        EXPECT_EQ(kind.title(), title) << id;
    }
    // The expected defaults are the table's rows that are no column, in table order: twelve ids
    // from tiles to codecs. None has the hidden suffix, so the comparison also demands that each
    // default section starts out shown.
    std::vector<std::string> defaults;
    for (const auto& [kind, id, title] : cases)
        if (!kind.isColumn()) defaults.push_back(id);
    EXPECT_EQ(ids(InsightSection::defaultSections()), defaults);

    // Kinds compare by case and column; sections by both fields.
    EXPECT_EQ(InsightSection::Kind::breakdown(ColumnID::genre),
              InsightSection::Kind::breakdown(ColumnID::genre));
    // Both are breakdowns, so only the column can tell them apart.
    EXPECT_NE(InsightSection::Kind::breakdown(ColumnID::genre),
              InsightSection::Kind::breakdown(ColumnID::tags));
    // The kind is the same here and only the shown flag differs.
    EXPECT_NE(section(Case::kinds), section(Case::kinds, false));
}

TEST(InsightSections, TheColumnsOfferedForBreakdowns) {
    // The order is part of the expectation, as vectors compare element by element. A column newly
    // offered has to be entered at its own position, and the count below raised with it.
    const std::vector<std::string> expected = {"kind",
                                               "folderFilesCount",
                                               "parentFolder",
                                               "comments",
                                               "description",
                                               "tags",
                                               "whereFrom",
                                               "version",
                                               "numberOfPages",
                                               "authors",
                                               "title",
                                               "creator",
                                               "album",
                                               "trackNumber",
                                               "genre",
                                               "year",
                                               "audioBitRate",
                                               "audioBitDepth",
                                               "audioEncodingApplication",
                                               "audioSampleRate",
                                               "audioChannels",
                                               "dimensions",
                                               "pixelWidth",
                                               "pixelHeight",
                                               "totalPixels",
                                               "heightDPI",
                                               "widthDPI",
                                               "colorSpace",
                                               "colorProfile",
                                               "alphaChannel",
                                               "videoBitRate",
                                               "totalBitRate",
                                               "codecs",
                                               "level",
                                               "cameraMake",
                                               "imageDescription",
                                               "cameraModelName",
                                               "ownerName",
                                               "serialNumber",
                                               "copyright",
                                               "software",
                                               "lensMake",
                                               "lensModel",
                                               "lensSerialNumber",
                                               "iso",
                                               "flash",
                                               "exposureTime",
                                               "orientation",
                                               "latitude",
                                               "longitude",
                                               "category",
                                               "keywords",
                                               "credit",
                                               "caption"};
    std::vector<std::string> offered;
    // Compares raw names rather than enum values, so a failure prints readable columns and a
    // renamed raw value fails as well.
    for (ColumnID column : InsightSection::breakdownColumns())
        offered.emplace_back(rawValue(column));
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(offered.size(), 54u);
}

TEST(InsightSections, TheStoredForm) {
    // Pins the exact text: no spaces, kind before shown, a built-in case as an empty object, and a
    // column's raw name under "_0". Arrangements are saved in this form, so changing it affects
    // what is already stored.
    EXPECT_EQ(
        encodeInsightSections({section(Case::tiles), columnSection(ColumnID::genre, false)}),
        R"([{"kind":{"tiles":{}},"shown":true},{"kind":{"column":{"_0":"genre"}},"shown":false}])");
    // Read back, every built-in kind and a column.
    std::vector<InsightSection> all = InsightSection::defaultSections();
    // Together with the next line this puts a hidden breakdown and a hidden built-in (index 3,
    // suggestions) into the round trip, so the flag is checked as false for both shapes of kind.
    all.push_back(columnSection(ColumnID::tags, false));
    all[3].shown = false;
    EXPECT_EQ(decodeInsightSections(encodeInsightSections(all)), all);
}

TEST(InsightSections, ReadingAnElement) {
    // One array element and what it reads as.
    struct Reading {
        std::string text;
        std::optional<InsightSection> read;  // none: the array fails
    };
    // The readings follow a few rules. Member order and unknown members don't matter, and neither
    // does what a built-in case's object contains, though it must be an object. Exactly one known
    // case has to be present, a column needs a known name given as a string, and shown must be
    // there as a JSON boolean, so 1 fails.
    const std::vector<Reading> cases = {
        {R"({"shown":false,"kind":{"history":{}}})", section(Case::history, false)},
        {R"({"kind":{"tiles":{"ignored":1}},"shown":true,"extra":3})", section(Case::tiles)},
        // A member naming no case is ignored beside one that does.
        {R"({"kind":{"tiles":{},"future":{}},"shown":true})", section(Case::tiles)},
        {R"({"kind":{"column":{"_0":"genre"}},"shown":true})", columnSection(ColumnID::genre)},
        {R"({"kind":{"tiles":{},"history":{}},"shown":true})", std::nullopt},
        {R"({"kind":{"future":{}},"shown":true})", std::nullopt},
        {R"({"kind":{},"shown":true})", std::nullopt},
        {R"({"kind":{"column":{"_0":"nonsense"}},"shown":true})", std::nullopt},
        {R"({"kind":{"column":{"_0":7}},"shown":true})", std::nullopt},
        {R"({"kind":{"column":{}},"shown":true})", std::nullopt},
        {R"({"kind":{"tiles":true},"shown":true})", std::nullopt},
        {R"({"kind":{"tiles":{}},"shown":1})", std::nullopt},
        {R"({"kind":{"tiles":{}}})", std::nullopt},
        {R"({"kind":"tiles","shown":true})", std::nullopt},
        {R"({"shown":true})", std::nullopt},
    };
    for (const Reading& c : cases) {
        // The decoder takes a whole array, so each element is wrapped in one of length one.
        const std::string array = "[" + c.text + "]";
        if (c.read) {
            EXPECT_EQ(decodeInsightSections(array), std::vector<InsightSection>{*c.read}) << c.text;
        } else {
            // An unreadable element throws instead of being dropped from the result.
            EXPECT_THROW(decodeInsightSections(array), DecodingError) << c.text;
        }
    }
    // That this element throws is already demanded by the table above; here the message is pinned.
    try {
        decodeInsightSections(R"([{"kind":{"tiles":{},"history":{}},"shown":true}])");
    } catch (const DecodingError& e) {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
    }
    // A valid element without the array around it is refused, just like text that is no JSON.
    EXPECT_THROW(decodeInsightSections(R"({"kind":{"tiles":{}},"shown":true})"), DecodingError);
    EXPECT_THROW(decodeInsightSections("not json"), DecodingError);
}

TEST(InsightSections, LoadingMergesWithTheDefaults) {
    // The stored text, or none for preferences that were never written, and the arrangement
    // expected after loading, in the notation of ids.
    struct Load {
        std::optional<std::string> stored;
        std::vector<std::string> arrangement;
    };
    // The expected orders come out when each default missing from the stored array goes straight
    // after its predecessor in the default order, and tiles, having none, goes first. With history
    // and tiles stored, treemap follows history, suggestions follows treemap and so on to codecs,
    // which leaves tiles last. With only genre stored, all twelve defaults end up before it.
    const std::vector<std::string> defaults = ids(InsightSection::defaultSections());
    std::vector<std::string> withGenre = defaults;
    withGenre.push_back("column.genre");
    std::vector<std::string> kindsHidden = defaults;
    // Index 4 is kinds in the default order. A stored hidden flag survives the merge, and the
    // section keeps its usual place.
    kindsHidden[4] = "kinds (hidden)";
    const std::vector<Load> cases = {
        {std::nullopt, defaults},
        {encodeInsightSections({columnSection(ColumnID::genre)}), withGenre},
        {encodeInsightSections({section(Case::history), section(Case::tiles)}),
         {"history", "treemap", "suggestions", "kinds", "years", "extensions", "folders",
          "lastUsed", "cameras", "lenses", "codecs", "tiles"}},
        {encodeInsightSections({section(Case::kinds, false)}), kindsHidden},
        // A kind twice stays twice.
        {encodeInsightSections({section(Case::codecs), section(Case::codecs, false)}),
         {"tiles", "history", "treemap", "suggestions", "kinds", "years", "extensions", "folders",
          "lastUsed", "cameras", "lenses", "codecs", "codecs (hidden)"}},
        // Data that can't be read gives the defaults.
        {R"([{"kind":{"future":{}},"shown":true}])", defaults},
        {R"([{"kind":{"column":{"_0":"nonsense"}},"shown":true}])", defaults},
        {"garbage", defaults},
        {"{}", defaults},
    };
    for (const Load& c : cases) {
        // Each case gets fresh preferences, so write counts and stored text don't carry over from
        // one case to the next.
        auto preferences = c.stored ? storedSections(*c.stored) : Preferences::inMemory();
        InsightSectionStore store(preferences);
        EXPECT_EQ(ids(store.sections()), c.arrangement) << c.stored.value_or("(none)");
        // Loading writes nothing, and bad data stays until a save.
        EXPECT_EQ(preferences->writeCount(), c.stored ? 1 : 0);
        // The text must be unchanged byte for byte, so neither the merged arrangement nor the
        // fallback defaults are written back by loading.
        if (c.stored) {
            EXPECT_EQ(preferences->data(InsightSectionStore::kSectionsKey), *c.stored);
        }
    }
    // A stored value of another type than data reads as none.
    auto text = Preferences::inMemory();
    text->set(InsightSectionStore::kSectionsKey, PreferenceValue("[]"));
    EXPECT_EQ(InsightSectionStore(text).sections(), InsightSection::defaultSections());
    // The defaults hold no breakdown, so there is no column to show.
    EXPECT_TRUE(InsightSectionStore(Preferences::inMemory()).visibleColumns().empty());
}

// Gives each test a store on empty preferences. The members are initialised in the order declared,
// which matters: the store needs the preferences, and the spy needs the store.
class InsightSectionStoreTest : public ::testing::Test {
  protected:
    // Decodes what is in the preferences now, apart from the store's own copy. A save must have
    // come first, because the fixture starts with nothing under the key.
    std::vector<InsightSection> saved() const {
        return decodeInsightSections(*preferences->data(InsightSectionStore::kSectionsKey));
    }
    // Counts writes to the sections key alone, starting from zero in each test.
    int64_t saves() const { return preferences->writeCount(InsightSectionStore::kSectionsKey); }

    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    InsightSectionStore store{preferences};
    QSignalSpy changed{&store, &InsightSectionStore::sectionsChanged};
};

TEST_F(InsightSectionStoreTest, ShowingAndHiding) {
    store.setShown(false, "kinds");
    // Index 4 is kinds, as the store starts with the default order.
    EXPECT_FALSE(store.sections()[4].shown);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(saved(), store.sections());
    // Already so: still told and saved.
    store.setShown(false, "kinds");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(saves(), 2);
    // An id no section has: nothing.
    store.setShown(false, "column.genre");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(saves(), 2);
    // A repeated id: only the first.
    store.setSections({section(Case::codecs), section(Case::codecs)});
    store.setShown(false, "codecs");
    // Exactly two sections remain, so setSections takes the array as given and doesn't merge the
    // defaults in as loading does.
    EXPECT_EQ(ids(store.sections()), (std::vector<std::string>{"codecs (hidden)", "codecs"}));
    EXPECT_EQ(ids(store.visibleSections()), std::vector<std::string>{"codecs"});
}

TEST_F(InsightSectionStoreTest, Moving) {
    // Offsets and destination both refer to the array before the move, the destination being the
    // gap in front of that index. Moving {0} to 3 therefore puts tiles after treemap, at index 2
    // once it has left the front. Sections moved together keep their relative order, and 12 is the
    // gap after the last of twelve.
    struct Move {
        std::set<size_t> offsets;
        size_t destination;
        std::vector<std::string> result;
    };
    const std::vector<Move> cases = {
        {{4}, 0, {"kinds", "tiles", "history", "treemap"}},
        {{0}, 3, {"history", "treemap", "tiles", "suggestions"}},
        {{0, 2}, 4, {"history", "suggestions", "tiles", "treemap"}},
        {{1, 3}, 0, {"history", "suggestions", "tiles", "treemap"}},
        {{0}, 12, {"history", "treemap", "suggestions", "kinds"}},
        {{1}, 1, {"tiles", "history", "treemap", "suggestions"}},
    };
    for (const Move& c : cases) {
        // Starts each case from the default order, so the expected results don't depend on earlier
        // moves.
        store.restoreDefaults();
        store.move(c.offsets, c.destination);
        std::vector<std::string> first = ids(store.sections());
        // The cases list only the first four ids; the size check below makes sure that no section
        // was lost or doubled further down.
        first.resize(4);
        EXPECT_EQ(first, c.result);
        EXPECT_EQ(store.sections().size(), 12u);
        EXPECT_EQ(saved(), store.sections());
    }
    store.restoreDefaults();
    // The last section moved to the gap right behind it stays where it is.
    store.move({11}, 12);
    EXPECT_EQ(store.sections().back().id(), "codecs");
}

TEST_F(InsightSectionStoreTest, AddingAndRemovingColumns) {
    store.addColumn(ColumnID::genre);
    // The new section goes to the end and is shown.
    EXPECT_EQ(store.sections().back(), columnSection(ColumnID::genre));
    EXPECT_EQ(store.visibleColumns(), std::vector<ColumnID>{ColumnID::genre});
    EXPECT_EQ(saved(), store.sections());
    // A hidden section of the column: nothing added, nothing saved.
    store.setShown(false, "column.genre");
    // Taken after the hiding above, which saves too, so the comparison below sees only what
    // addColumn does.
    const int64_t before = saves();
    store.addColumn(ColumnID::genre);
    // Thirteen is the twelve defaults and genre. Adding a column that is present but hidden
    // doesn't show it again either.
    EXPECT_EQ(store.sections().size(), 13u);
    EXPECT_FALSE(store.sections().back().shown);
    EXPECT_EQ(saves(), before);
    EXPECT_TRUE(store.visibleColumns().empty());

    // Removing a built-in removes nothing but saves and tells.
    const int told = changed.count();
    // Takes a section id, not a ColumnID, which is why a built-in can be named here at all.
    store.removeColumn("tiles");
    EXPECT_EQ(store.sections().size(), 13u);
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(changed.count(), told + 1);
    // Every section of the column goes.
    std::vector<InsightSection> twice = store.sections();
    // The copy put in front is shown while the one at the end is still hidden, so removal has to
    // work by id, whatever the position or visibility.
    twice.insert(twice.begin(), columnSection(ColumnID::genre));
    store.setSections(twice);
    store.removeColumn("column.genre");
    EXPECT_EQ(store.sections(), InsightSection::defaultSections());
}

TEST_F(InsightSectionStoreTest, RestoringTheDefaults) {
    // Three changes, to membership, visibility and order, so that restoring has each of them to
    // undo.
    store.addColumn(ColumnID::tags);
    store.setShown(false, "tiles");
    store.move({0}, 5);
    store.restoreDefaults();
    EXPECT_EQ(store.sections(), InsightSection::defaultSections());
    EXPECT_EQ(saved(), InsightSection::defaultSections());
    // Assigning the same array tells nobody.
    const int told = changed.count();
    // Unlike setShown, which tells even when the flag is already as asked, setSections compares
    // first and stays silent for an equal array.
    store.setSections(InsightSection::defaultSections());
    EXPECT_EQ(changed.count(), told);
}

}  // namespace
}  // namespace kel
