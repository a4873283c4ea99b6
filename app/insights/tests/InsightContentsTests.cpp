// What the Insights screen's contents are made of, headless: the filters a
// click applies, the reading of a year key and the year's range, the order
// of buckets and the rows of a column breakdown, the chart's texts and the
// compact axis labels, the summary tiles' variants, the suggestion looks,
// the "Add Breakdown" menu's groups and the settings pane's section model.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/insights/BreakdownMenu.h"
#include "app/insights/InsightFilters.h"
#include "app/insights/InsightSectionsModel.h"
#include "app/insights/InsightsContentTexts.h"
#include "app/insights/SummaryTiles.h"
#include "app/values/ValueFormatter.h"
#include "model/DateCoding.h"
#include "model/QueryValue.h"

namespace kel {
namespace {

using Bucket = FolderStats::Bucket;
namespace Texts = InsightsContentTexts;

// Shortens the expected filters below, most of which compare a column with a text.
QueryFilter text(ColumnID column, QueryOperator op, std::string value) {
    return QueryFilter::predicate(column, op, QueryValue::text(std::move(value)));
}

// Filters are compared whole, so a change of operator, value type or nesting fails here, even if
// the new filter would find the same files.
TEST(InsightFilters, ColumnValuesAreContainedInListsAndEqualElsewhere) {
    EXPECT_EQ(columnValueFilter(ColumnID::tags, "work"),
              text(ColumnID::tags, QueryOperator::contains, "work"));
    EXPECT_EQ(columnValueFilter(ColumnID::keywords, "sea"),
              text(ColumnID::keywords, QueryOperator::contains, "sea"));
    EXPECT_EQ(columnValueFilter(ColumnID::genre, "Jazz"),
              text(ColumnID::genre, QueryOperator::equals, "Jazz"));
    // A number column takes the number; a value it can't read stays text.
    EXPECT_EQ(columnValueFilter(ColumnID::trackNumber, "7"),
              QueryFilter::predicate(ColumnID::trackNumber, QueryOperator::equals,
                                     QueryValue::integer(7)));
    EXPECT_EQ(columnValueFilter(ColumnID::trackNumber, "seven"),
              text(ColumnID::trackNumber, QueryOperator::equals, "seven"));
    // The expected filters for an empty value also exclude folders.
    const QueryFilter notFolders = QueryFilter::notOf(QueryFilter::kind({FileKind::folder}));
    EXPECT_EQ(columnEmptyFilter(ColumnID::genre),
              QueryFilter::andOf(
                  {notFolders, QueryFilter::predicate(ColumnID::genre, QueryOperator::isEmpty)}));
    EXPECT_EQ(extensionFilter("jpg"), QueryFilter::extensions({"jpg"}));
    // The empty extension is handled apart from "jpg": it needs the folder exclusion as well.
    EXPECT_EQ(extensionFilter(""), QueryFilter::andOf({notFolders, QueryFilter::extensions({""})}));
    EXPECT_EQ(kindFilter(FileKind::audio), QueryFilter::kind({FileKind::audio}));
    EXPECT_EQ(lensFilter("RF 24-70mm"),
              text(ColumnID::lensModel, QueryOperator::equals, "RF 24-70mm"));
    // A codec is looked for within the column's value, and only among videos.
    EXPECT_EQ(codecFilter("h264"),
              QueryFilter::andOf({QueryFilter::kind({FileKind::video}),
                                  text(ColumnID::codecs, QueryOperator::contains, "h264")}));
}

// A label joins make and model with a space, and either may hold spaces itself, so the filter has
// to offer each possible reading as an alternative.
TEST(InsightFilters, ACameraLabelSplitsAtEachSpace) {
    auto makeModel = [](std::string make, std::string model) {
        return QueryFilter::andOf({text(ColumnID::cameraMake, QueryOperator::equals, make),
                                   text(ColumnID::cameraModelName, QueryOperator::equals, model)});
    };
    // The whole label as the make needs an empty model beside it; otherwise it would also take in
    // pictures whose model is known.
    auto makeAlone = [](std::string make) {
        return QueryFilter::andOf(
            {text(ColumnID::cameraMake, QueryOperator::equals, make),
             QueryFilter::predicate(ColumnID::cameraModelName, QueryOperator::isEmpty)});
    };
    // The alternatives are expected in the order given: the label as model, as make, then the
    // splits from left to right.
    auto images = [](std::vector<QueryFilter> alternatives) {
        return QueryFilter::andOf(
            {QueryFilter::kind({FileKind::image}), QueryFilter::orOf(std::move(alternatives))});
    };
    // Two spaces give two splits, which with the two whole-label readings make four alternatives.
    EXPECT_EQ(cameraFilter("Canon EOS R5"),
              images({text(ColumnID::cameraModelName, QueryOperator::equals, "Canon EOS R5"),
                      makeAlone("Canon EOS R5"), makeModel("Canon", "EOS R5"),
                      makeModel("Canon EOS", "R5")}));
    // Without a space there is nothing to split, so just the two whole-label readings remain.
    EXPECT_EQ(cameraFilter("iPhone"),
              images({text(ColumnID::cameraModelName, QueryOperator::equals, "iPhone"),
                      makeAlone("iPhone")}));
}

// A key is a year only if all of it is one optional sign and decimal digits, with a value that
// fits 64 bits.
TEST(InsightFilters, YearKeys) {
    struct Case {
        std::string key;
        std::optional<int64_t> year;
    };
    // The two limits of the 64-bit range are read exactly, and one above the upper limit gives no
    // year instead of wrapping round. Surrounding spaces, a lone sign and a second sign are
    // refused too.
    const std::vector<Case> cases = {
        {"2021", 2021},
        {"+2021", 2021},
        {"-44", -44},
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"unknown", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {" 2021", std::nullopt},
        {"2021 ", std::nullopt},
        {"20x1", std::nullopt},
        {"\xd9\xa2\xd9\xa0", std::nullopt},  // Arabic-Indic digits are not decimal digits here
    };
    for (const Case& c : cases) EXPECT_EQ(yearOfKey(c.key), c.year) << c.key;
}

// The bounds are taken in the calendar's time zone, not in UTC, so the test uses a zone whose year
// starts at a different moment.
TEST(InsightFilters, AYearRunsFromItsFirstMomentToAMillisecondBeforeTheNext) {
    const Calendar tokyo = *Calendar::gregorian("Asia/Tokyo");
    // A fixed moment keeps the fallback below repeatable.
    const TimePoint now = TimePoint::fromReferenceSeconds(700000000);
    const QueryFilter filter = yearFilter(ColumnID::dateCreated, 2021, tokyo, now);
    const ColumnPredicate* test = filter.as<ColumnPredicate>();
    // An assertion, because the lines below dereference the pointer.
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->column, ColumnID::dateCreated);
    EXPECT_EQ(test->op, QueryOperator::between);
    EXPECT_FALSE(test->caseSensitive);
    // 1 January 2021 00:00 in Tokyo is 15:00 UTC the day before.
    EXPECT_EQ(test->value->dateValue(), KelDateCoding::parseISODate("2020-12-31T15:00:00Z"));
    // The upper bound stops 0.001 seconds short, which leaves the next year's first moment
    // outside. It is compared with a tolerance because a double near 1.6 billion seconds moves in
    // steps of about 0.00000024 and can't hold the millisecond exactly.
    EXPECT_NEAR(test->upperValue->dateValue()->unixSeconds(),
                KelDateCoding::parseISODate("2021-12-31T15:00:00Z")->unixSeconds() - 0.001, 1e-6);

    // A year the calendar can't make is bounded by the present moment.
    const QueryFilter far = yearFilter(ColumnID::date, INT64_MAX, tokyo, now);
    // Both ends fall back to the same moment, and the upper one still loses its millisecond. It
    // therefore lies before the lower one, and the range is empty.
    EXPECT_EQ(far.as<ColumnPredicate>()->value->dateValue(), now);
    EXPECT_NEAR(far.as<ColumnPredicate>()->upperValue->dateValue()->unixSeconds(),
                now.unixSeconds() - 0.001, 1e-6);
}

// The same number shortens differently by language: 1500 becomes "1.5K" in English but stays
// "1500" in German, which shortens the millions case.
TEST(InsightsContentTexts, CompactCountLabels) {
    struct Case {
        std::string locale;
        double value;
        std::string text;
    };
    // The German text has a no-break space before the unit, written as an escape because it looks
    // like an ordinary space.
    const std::vector<Case> cases = {
        {"en_US", 0, "0"},
        {"en_US", 950, "950"},
        {"en_US", 1500, "1.5K"},
        {"en_US", 1500.9, "1.5K"},
        {"en_US", 2000000, "2M"},
        {"de_DE", 1500, "1500"},
        {"de_DE", 2500000, "2,5\u00a0Mio."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts::compactCountText(c.value, c.locale), c.text) << c.locale << " " << c.value;
}

// 23:30 UTC is already 08:30 the next day in Tokyo, so one moment gives two dates and shows that
// the zone is applied.
TEST(InsightsContentTexts, TheOldestFilesDateIsAbbreviatedWithoutTime) {
    const TimePoint date = *KelDateCoding::parseISODate("2019-03-05T23:30:00Z");
    EXPECT_EQ(Texts::abbreviatedDateText(date, "en_US", "UTC"), "Mar 5, 2019");
    EXPECT_EQ(Texts::abbreviatedDateText(date, "en_US", "Asia/Tokyo"), "Mar 6, 2019");
}

// The line has three sources in falling order: the hovered bucket, the caption, then the general
// hint.
TEST(InsightsContentTexts, TheChartLine) {
    ValueFormatter formatter(SizeUnit::bytes, "en_US", "UTC");
    // The key "2021" appears twice on purpose: the expected line has 1,204 files, so the first
    // match is the one used.
    const std::vector<Bucket> buckets = {{"2020", 1, 10}, {"2021", 1204, 5000}, {"2021", 7, 7}};
    const std::optional<std::string> caption = "3 files have no modification date.";
    struct Case {
        std::optional<std::string> hovered;
        std::optional<std::string> caption;
        std::string line;
    };
    // The hovered "1999" has no bucket and is treated like no hover at all, so the caption shows.
    const std::vector<Case> cases = {
        {"2020", caption, "2020: 1 file, 10 bytes. Click to show them."},
        {"2021", std::nullopt, "2021: 1,204 files, 5,000 bytes. Click to show them."},
        {"1999", caption, *caption},
        {std::nullopt, caption, *caption},
        {std::nullopt, std::nullopt, Texts::kPointingHint},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts::chartLine(buckets, c.hovered, c.caption, formatter), c.line);
    // An empty chart without a caption still gets the hint.
    EXPECT_EQ(Texts::chartLine({}, std::nullopt, std::nullopt, formatter), Texts::kPointingHint);
}

// The year caption reads the "unknown" bucket; the last-used caption compares two counts in the
// statistics.
TEST(InsightsContentTexts, YearCaptionsAndTheLastUsedCaption) {
    ValueFormatter formatter(SizeUnit::automatic, "en_US", "UTC");
    using YD = InsightsYearDate;
    struct Case {
        std::vector<Bucket> buckets;
        YD date;
        std::optional<std::string> caption;
    };
    // An "unknown" bucket that counts nothing gives no caption, the same as having no such bucket.
    // The date chosen changes only the wording.
    const std::vector<Case> cases = {
        {{{"2020", 3, 1}, {"unknown", 1, 0}}, YD::created, "1 file has no creation date."},
        {{{"unknown", 1204, 0}}, YD::modified, "1,204 files have no modification date."},
        {{{"2020", 3, 1}, {"unknown", 0, 0}}, YD::modified, std::nullopt},
        {{{"2020", 3, 1}}, YD::modified, std::nullopt},
        {{}, YD::created, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts::yearCaption(c.buckets, c.date, formatter), c.caption);

    FolderStats stats;
    stats.totals.files = 4;
    // All 4 files have their age from the last opening, so the caption needs no second date. With
    // 3 of 4, one file's age came from elsewhere and the caption has to say so.
    stats.ageFromLastOpened = 4;
    EXPECT_EQ(Texts::lastUsedCaption(stats), "By Date Last Opened.");
    stats.ageFromLastOpened = 3;
    EXPECT_EQ(Texts::lastUsedCaption(stats),
              "By Date Last Opened, or Date Modified for files never opened.");
    EXPECT_EQ(Texts::yearDateOptions().size(), 2u);
    // The order of the options is checked too: Modified first, Created second.
    EXPECT_EQ(Texts::yearDateOptions()[0].title, "Modified");
    EXPECT_EQ(Texts::yearDateOptions()[1].value, YD::created);
}

// The comparable part of a tile. SummaryTile can't be compared as it stands, because its action
// holds a std::function, which has no equality between two functions.
struct TileLook {
    std::string title, value;
    std::optional<std::string> detail, action;
    bool operator==(const TileLook&) const = default;
};

// Keeps an action's title and drops its callback; a tile without an action gives no title, which
// is different from an empty one.
std::vector<TileLook> looks(const std::vector<SummaryTile>& tiles) {
    std::vector<TileLook> out;
    for (const SummaryTile& t : tiles)
        out.push_back({t.title, t.value, t.detail,
                       t.action ? std::optional<std::string>(t.action->title) : std::nullopt});
    return out;
}

// Whole tile lists are compared, so a missing, extra or misplaced tile fails as well as a wrong
// text.
TEST(SummaryTiles, Variants) {
    ValueFormatter formatter(SizeUnit::bytes, "en_US", "UTC");
    // Ignores the moment it is given, so the tile test doesn't depend on how dates are written.
    auto date = [](TimePoint) { return std::string("Mar 5, 2019"); };
    Insight card;
    card.id = Insight::ID::duplicates;
    card.reclaimableBytes = 2048;
    // A card that doesn't know its size, expected to read "0 bytes" and still offer "Review".
    Insight unsized = card;
    unsized.reclaimableBytes.reset();

    FolderStats empty;
    FolderStats full;
    full.totals = {3, 2, 10, 0, {}};
    // The ids 5 and 6 of the two entries tell them apart when the actions are run at the end.
    full.largestFiles = {{5, "/R/Big/movie.mp4", 8, std::nullopt}};
    full.oldestFile =
        FolderStats::FileEntry{6, "/R/old.txt", 1, TimePoint::fromReferenceSeconds(0)};
    // The oldest file stays but loses its date, and that alone must remove its tile.
    FolderStats unsizedFiles = full;
    unsizedFiles.totals.filesWithoutSize = 3;
    unsizedFiles.oldestFile->modified.reset();

    struct Case {
        const FolderStats* stats;
        const Insight* card;
        bool searched;
        std::vector<TileLook> tiles;
    };
    // 10 bytes over 3 files is 3 on average, the fraction cut off. The third case has both a card
    // and a finished search and expects the card's texts; the last has a card but no search and
    // expects the same form.
    const std::vector<Case> cases = {
        {&empty,
         nullptr,
         false,
         {{"Files", "0", {}, {}},
          {"Total size", "0 bytes", {}, {}},
          {"Folders", "0", {}, {}},
          {"Duplicates", "Not checked", {}, "Find Duplicates"}}},
        {&full,
         nullptr,
         true,
         {{"Files", "3", {}, {}},
          {"Total size", "10 bytes", "3 bytes on average", {}},
          {"Folders", "2", {}, {}},
          {"Duplicates", "None found", {}, "Find Again"},
          {"Largest file", "8 bytes", "movie.mp4", "Show"},
          {"Oldest file", "Mar 5, 2019", "old.txt", "Show"}}},
        {&unsizedFiles,
         &card,
         true,
         {{"Files", "3", "3 without a size", {}},
          {"Total size", "10 bytes", "3 bytes on average", {}},
          {"Folders", "2", {}, {}},
          {"Duplicates", "2,048 bytes", "could be freed", "Review"},
          {"Largest file", "8 bytes", "movie.mp4", "Show"}}},
        {&empty,
         &unsized,
         false,
         {{"Files", "0", {}, {}},
          {"Total size", "0 bytes", {}, {}},
          {"Folders", "0", {}, {}},
          {"Duplicates", "0 bytes", "could be freed", "Review"}}},
    };
    for (const Case& c : cases) {
        // The callbacks are left empty: building the tiles must not call them, and only the titles
        // are compared here.
        const std::vector<SummaryTile> tiles =
            statTiles(*c.stats, formatter, c.card, c.searched, {}, date);
        EXPECT_EQ(looks(tiles), c.tiles);
    }

    // The links run the actions, "Show" with its own file.
    int reviews = 0;
    // Holds ids in the order of the calls, so it shows both which file each link passes and that
    // none is passed twice.
    std::vector<int64_t> shown;
    SummaryTileActions actions{[&] { ++reviews; },
                               [&](const FolderStats::FileEntry& e) { shown.push_back(e.id); }};
    std::vector<SummaryTile> tiles = statTiles(full, formatter, nullptr, false, actions, date);
    // Of the six tiles only three have an action: the duplicates tile and the two file tiles, in
    // that order.
    for (SummaryTile& tile : tiles)
        if (tile.action) tile.action->run();
    EXPECT_EQ(reviews, 1);
    EXPECT_EQ(shown, (std::vector<int64_t>{5, 6}));
}

TEST(SummaryTiles, DuplicatesCardAndSuggestionLooks) {
    // Two duplicates cards follow one of another kind, so the search has to skip the first and
    // stop at the second.
    std::vector<Insight> cards(3);
    cards[0].id = Insight::ID::largeFiles;
    cards[1].id = Insight::ID::duplicates;
    cards[1].title = "first";
    cards[2].id = Insight::ID::duplicates;
    // Comparing addresses shows that the result is the vector's own element and not a copy.
    EXPECT_EQ(duplicatesCard(cards), &cards[1]);
    EXPECT_EQ(duplicatesCard({}), nullptr);

    struct Case {
        Insight::ID id;
        std::string symbol, action;
    };
    // One case for each id that suggestionLook names; a new id needs a line here too.
    const std::vector<Case> cases = {
        {Insight::ID::duplicates, "square.on.square", "Review Duplicates"},
        {Insight::ID::notOpenedInYears, "clock.badge.questionmark", "Show Files"},
        {Insight::ID::photosWithoutLocation, "location.slash", "Show Files"},
        {Insight::ID::largeFiles, "externaldrive.badge.exclamationmark", "Show Files"},
        {Insight::ID::emptyFiles, "doc", "Show Files"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(suggestionLook(c.id).symbol, c.symbol);
        EXPECT_EQ(suggestionLook(c.id).action, c.action);
    }
}

// Titles in menu order, so a comparison also checks the order of the groups.
std::vector<std::string> groupTitles(const std::vector<BreakdownMenuGroup>& menu) {
    std::vector<std::string> titles;
    for (const BreakdownMenuGroup& g : menu) titles.push_back(g.title);
    return titles;
}

// The result points into `menu`, which has to outlive it.
const BreakdownMenuGroup* groupOf(const std::vector<BreakdownMenuGroup>& menu, ColumnGroup group) {
    for (const BreakdownMenuGroup& g : menu)
        if (g.group == group) return &g;
    return nullptr;
}

// Looks through all groups, so a column counts as offered wherever it is filed.
bool offers(const std::vector<BreakdownMenuGroup>& menu, ColumnID column) {
    for (const BreakdownMenuGroup& g : menu)
        for (const BreakdownMenuGroup::Item& item : g.items)
            if (item.column == column) return true;
    return false;
}

// The menu is computed afresh from the sections and the layout, so each change below is followed
// by a new call.
TEST(BreakdownMenu, GroupsColumnsWithoutASectionUnderTheTablesTitles) {
    std::vector<InsightSection> sections = InsightSection::defaultSections();
    ColumnLayout layout = ColumnLayout::defaultLayout();
    std::vector<BreakdownMenuGroup> menu = breakdownMenu(sections, layout);
    // With the default sections every breakdown column is still free, which makes this the full
    // list of groups.
    EXPECT_EQ(groupTitles(menu),
              (std::vector<std::string>{"General", "Document", "Audio", "Image", "Video",
                                        "Structure", "EXIF", "GPS", "IPTC"}));
    size_t offered = 0;
    for (const BreakdownMenuGroup& g : menu) offered += g.items.size();
    // The total across groups matches the number of columns, so one dropped for want of a group
    // would show.
    EXPECT_EQ(offered, InsightSection::breakdownColumns().size());
    // Within a group, the columns come in the order breakdowns are offered.
    const BreakdownMenuGroup* audio = groupOf(menu, ColumnGroup::audio);
    ASSERT_NE(audio, nullptr);
    // Built from the offered columns themselves, so the test checks the order without fixing a
    // list that grows with the registry.
    std::vector<ColumnID> expected;
    for (ColumnID c : InsightSection::breakdownColumns())
        if (ColumnRegistry::group(c) == ColumnGroup::audio) expected.push_back(c);
    std::vector<ColumnID> got;
    for (const auto& item : audio->items) got.push_back(item.column);
    EXPECT_EQ(got, expected);

    // A hidden breakdown still keeps its column out of the menu.
    sections.push_back({InsightSection::Kind::breakdown(ColumnID::genre), false});
    // Assigning the new menu replaces the groups that `audio` points into, so that pointer must
    // not be used from here on.
    menu = breakdownMenu(sections, layout);
    EXPECT_FALSE(offers(menu, ColumnID::genre));
    EXPECT_TRUE(offers(menu, ColumnID::tags));

    // A group whose every column has a section is left out.
    for (ColumnID c : InsightSection::breakdownColumns())
        if (ColumnRegistry::group(c) == ColumnGroup::gps)
            sections.push_back({InsightSection::Kind::breakdown(c), true});
    // The menu here is a temporary, which is enough for a comparison with null; a group that is
    // read afterwards needs a named menu, as below.
    EXPECT_EQ(groupOf(breakdownMenu(sections, layout), ColumnGroup::gps), nullptr);

    // A column retitled in the table is offered under that title.
    layout.addColumn(ColumnID::tags);
    layout.setTitle(ColumnID::tags, "Labels");
    const std::vector<BreakdownMenuGroup> retitled = breakdownMenu(sections, layout);
    const BreakdownMenuGroup* general = groupOf(retitled, ColumnGroup::general);
    ASSERT_NE(general, nullptr);
    // Stays false if the column isn't offered at all, so the check below covers both its presence
    // and its title.
    bool labelled = false;
    for (const auto& item : general->items)
        if (item.column == ColumnID::tags) labelled = item.title == "Labels";
    EXPECT_TRUE(labelled);
}

// Reads through index and data, as a view would, so it sees what the user sees.
std::vector<std::string> modelTitles(const InsightSectionsModel& model) {
    std::vector<std::string> titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles.push_back(model.index(row, 0).data().toString().toStdString());
    return titles;
}

// One sequence on a single store: each step starts from the state the step before left, so steps
// can't be reordered or removed on their own.
TEST(InsightSectionsModel, FollowsAndEditsTheStore) {
    // Preferences in memory keep the test away from saved settings. The store is declared before
    // the model and so is destroyed after it.
    InsightSectionStore store(Preferences::inMemory());
    InsightSectionsModel model(store);
    // Stops the test here if the count is off, since the loop below reads 12 rows.
    ASSERT_EQ(model.rowCount(), 12);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), "Summary");
    for (int row = 0; row < 12; ++row) {
        EXPECT_EQ(model.index(row, 0).data(Qt::CheckStateRole), Qt::Checked);
        EXPECT_FALSE(model.index(row, 0).data(InsightSectionsModel::IsBreakdownRole).toBool());
        EXPECT_TRUE(model.flags(model.index(row, 0)) & Qt::ItemIsUserCheckable);
    }

    // Unchecking hides the section in the store, which saves it.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Both spies start after the model is filled, and their counts add up over the rest of the
    // test.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(store.sections()[0].shown);
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole), Qt::Unchecked);
    // An edit made through the model is reported as one changed row. A reset would make a view
    // drop its selection and current row.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    // Loads the sections anew from the preferences, which shows that the change was written and
    // not just held by the store.
    EXPECT_FALSE(InsightSectionStore::load(store.preferences())[0].shown);

    // A breakdown added elsewhere appears at the end, titled by the registry.
    store.addColumn(ColumnID::genre);
    // A new row changes the list's shape, and here the model answers with a reset.
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 13);
    EXPECT_EQ(model.index(12, 0).data().toString(), "Genre");
    EXPECT_TRUE(model.index(12, 0).data(InsightSectionsModel::IsBreakdownRole).toBool());
    // Rows are found by section id; a breakdown's id is "column." and the column's name.
    EXPECT_EQ(model.rowOf("column.genre"), 12);

    // Kinds dragged above Summary.
    const int kinds = model.rowOf("kinds");
    // The row is looked up and not written as a number, so the default order may change. Target 0
    // means before the first row.
    model.moveSections({size_t(kinds)}, 0);
    EXPECT_EQ(modelTitles(model)[0], "Kinds");
    EXPECT_EQ(modelTitles(model)[1], "Summary");
    // The new order is saved as well, not only shown.
    EXPECT_EQ(InsightSectionStore::load(store.preferences())[0].id(), "kinds");

    store.restoreDefaults();
    // One call undoes all three edits: the added breakdown is gone, Summary is first again, and it
    // is checked again.
    EXPECT_EQ(model.rowCount(), 12);
    EXPECT_EQ(modelTitles(model)[0], "Summary");
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole), Qt::Checked);
}

}  // namespace
}  // namespace kel
