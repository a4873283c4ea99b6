// Views compiled into SQL: the clauses and their arguments, the folder
// scope, the name search, filters that do not compile, and user text that
// tries to become SQL.
#include <gtest/gtest.h>

#include "model/Calendar.h"
#include "store/db/Value.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/views/ViewSQL.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using db::Value;
using testing::fileRecord;
using testing::folderRecord;
using testing::test;
using testing::viewOf;

// Compiles view specs into SQL and checks the condition text and bound arguments, then usually
// runs the same view to see which of five known rows it returns. `SetUp` writes those rows, and
// `make` compiles against them with a fixed UTC calendar, so results don't depend on the machine's
// time zone. Expected conditions start from `range()`, which keeps the id bounds of a list out of
// the tests. The tests at the end need no store: they cover the equality and hash of a spec, and
// which statements count as reading attributes only.
class ViewSQLTest : public testing::ViewStoreTest {
  protected:
    void SetUp() override {
        // Has to run first, since the list below is written into the base fixture's `store`.
        ViewStoreTest::SetUp();
        list = testing::writeList(store, {folderRecord(1, "/r/photos", "/r"),
                                          fileRecord(2, "/r/photos/Beach Day.jpg", "/r", 100),
                                          fileRecord(3, "/r/photos/sunset.JPG", "/r", 200),
                                          fileRecord(4, "/r/notes.txt", "/r", 5),
                                          fileRecord(5, "/r/photos/deep/beach ball.png", "/r", 7)});
    }
    ViewSQL make(const ViewSpec& view) {
        return store->performRead(
            [&](db::Connection& c) { return ViewSQL::make(c, view, Calendar::utc()); });
    }
    std::string range() const { return listRangeCondition(list); }
    // Looks in the folder table rather than among the rows, so it also finds folders such as /r
    // and /r/photos/deep that have no row of their own in the list.
    FolderID folderAt(const std::string& path) {
        return store->performRead([&](db::Connection& c) {
            return FolderID(c.fetchValue<int64_t>(
                "SELECT id FROM folder WHERE list_id = ? AND path = ?", list.rawValue, path));
        });
    }

    ListID list;
};

TEST_F(ViewSQLTest, AnUnfilteredViewIsTheListsRange) {
    ViewSQL sql = make(viewOf(list));
    EXPECT_EQ(sql.condition, range());
    EXPECT_TRUE(sql.arguments.empty());
    // The filter is a constant true and is left out of the condition altogether, which is why the
    // condition equals the bare range.
    EXPECT_EQ(sql.filter.sql, "1");
    EXPECT_FALSE(sql.filter.list);

    ViewSpec withoutFolders = viewOf(list);
    withoutFolders.includeFolderRows = false;
    EXPECT_EQ(make(withoutFolders).condition, range() + " AND flags & 4 = 0");
    EXPECT_EQ(numbers(withoutFolders), (std::vector<int64_t>{2, 3, 4, 5}));
}

TEST_F(ViewSQLTest, ClausesAndArgumentsInOrder) {
    ViewSpec view = viewOf(list);
    view.scope = folderAt("/r/photos");
    view.nameSearch = " \t\"beach\"* ";
    view.filter = test(ColumnID::size, QueryOperator::gt, QueryValue::integer(50));
    ViewSQL sql = make(view);
    // Arguments are bound by position, so the clauses and the argument list must keep one order:
    // scope, search, filter. The list's id is a number and is written into the text; the folder
    // keys, the search and the size are bound.
    EXPECT_EQ(sql.condition,
              range() + " AND folder_id IN (SELECT id FROM folder WHERE list_id = " +
                  std::to_string(list.rawValue) +
                  " AND order_key >= ? AND order_key < ?) AND id IN (SELECT rowid FROM file_fts "
                  "WHERE file_fts MATCH ?) AND (c_size IS NOT NULL AND c_size > ?)");
    // The bounds are half open, from the folder's own key up to but not including `bound`, which
    // takes in the folder and its whole subtree.
    auto [key, bound] = store->performRead(
        [&](db::Connection& c) { return kel::Folders::folderKeyRange(c, *view.scope); });
    EXPECT_EQ(sql.arguments, (std::vector<Value>{Value::blob(key), Value::blob(bound),
                                                 Value::text("\"beach\"*"), Value::integer(50)}));
    // Row 5 also has a name starting with beach and lies in the scope, but its size of 7 fails the
    // filter.
    EXPECT_EQ(numbers(view), (std::vector<int64_t>{2}));
}

TEST_F(ViewSQLTest, TheScopeTakesTheWholeSubtree) {
    ViewSpec view = viewOf(list);
    view.scope = folderAt("/r/photos");
    // Row 1 is the row for /r/photos itself. It belongs to the parent folder, so it shows up only
    // under /r, while row 5 is found through the nested folder.
    EXPECT_EQ(numbers(view), (std::vector<int64_t>{2, 3, 5}));
    view.scope = folderAt("/r/photos/deep");
    EXPECT_EQ(numbers(view), (std::vector<int64_t>{5}));
    view.scope = folderAt("/r");
    EXPECT_EQ(numbers(view), (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST_F(ViewSQLTest, SearchesAreTrimmedAndEmptyOnesIgnored) {
    ViewSpec view = viewOf(list);
    view.nameSearch = " \t ";
    EXPECT_EQ(make(view).condition, range());
    // The ideographic space counts as white space and is trimmed too. The expression itself passes
    // through as written, with no quotes added.
    view.nameSearch = "\u3000beach*\t";
    EXPECT_EQ(make(view).arguments, std::vector<Value>{Value::text("beach*")});
    EXPECT_EQ(numbers(view), (std::vector<int64_t>{2, 5}));
}

TEST_F(ViewSQLTest, SearchFieldText) {
    EXPECT_EQ(ViewSpec::nameSearchFromText("  beach   day "), "\"beach\"* \"day\"*");
    // Each word becomes a quoted prefix phrase, and a quote typed by the user is doubled inside
    // it, as FTS5 strings require. The trailing newline only separates words.
    EXPECT_EQ(ViewSpec::nameSearchFromText("say \"hi\"\n"), "\"say\"* \"\"\"hi\"\"\"*");
    // The no-break space is white space as well, so no word is left and there is no search at all.
    EXPECT_EQ(ViewSpec::nameSearchFromText(" \t\n\u00a0"), std::nullopt);
    ViewSpec view = viewOf(list);
    view.nameSearch = ViewSpec::nameSearchFromText("beach da");
    // Every word must match: "da" as a prefix finds Day in row 2, while row 5, beach ball, has no
    // such word.
    EXPECT_EQ(numbers(view), (std::vector<int64_t>{2}));
}

// The index drops punctuation, so a word of punctuation alone is looked for
// in the names themselves; the other words still go through the index.
TEST_F(ViewSQLTest, APunctuationWordFindsTheNamesHoldingIt) {
    struct Case {
        std::string text;
        std::vector<int64_t> numbers;
    };
    // Row 1 is named photos and has no dot, so "." leaves it out. For ". txt" the index finds txt
    // and the dot is then looked for in the name, which leaves row 4.
    const std::vector<Case> cases = {
        {".", {2, 3, 4, 5}}, {"beach .", {2, 5}}, {"_", {}},
        {". txt", {4}},      {"\"", {}},          {"\u2014", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ViewSpec view = viewOf(list);
        view.nameSearch = ViewSpec::nameSearchFromText(c.text);
        EXPECT_EQ(numbers(view), c.numbers);
    }
    // Words the index can answer stay in `match` in their quoted form. The others come out as bare
    // text with doubled quotes undone, so four quotes and a star become a single quote character.
    ViewSpec::SplitNameSearch split = *ViewSpec::splitNameSearch("\"beach\"* \".\"* \"\"\"\"*");
    EXPECT_EQ(split.match, "\"beach\"*");
    EXPECT_EQ(split.literals, (std::vector<std::string>{".", "\""}));
    // An expression that isn't made of quoted prefix phrases is not split.
    EXPECT_FALSE(ViewSpec::splitNameSearch("beach*"));
}

TEST_F(ViewSQLTest, FiltersThatDoNotCompileShowNothing) {
    ViewSpec view = viewOf(list);
    view.filter = test(ColumnID::name, QueryOperator::regex, QueryValue::text("(unclosed"));
    ViewSQL sql = make(view);
    // A pattern that can't be compiled turns into a constant false. Dropping the clause instead
    // would show the whole list as if nothing had been filtered.
    EXPECT_EQ(sql.filter.sql, "0");
    EXPECT_FALSE(sql.filter.list);
    EXPECT_EQ(sql.condition, range() + " AND 0");
    EXPECT_TRUE(store->views().viewIDs(view).empty());
    EXPECT_EQ(store->views().viewTotals(view), ViewTotals{});
}

TEST_F(ViewSQLTest, AnAllOfGroupWithoutMembersStillCompiles) {
    ViewSpec view = viewOf(list);
    view.filter = QueryFilter::andOf({});
    ViewSQL sql = make(view);
    // An empty group restricts nothing, so the condition is that of an unfiltered view, but the
    // filter still has a root and a list, which a view without a filter lacks.
    EXPECT_EQ(sql.condition, range());
    EXPECT_EQ(sql.filter.list, list);
    EXPECT_NE(sql.filter.root, nullptr);
}

TEST_F(ViewSQLTest, UnknownListsAndFolders) {
    EXPECT_EQ(
        [&] {
            try {
                make(viewOf(ListID(77)));
            } catch (const FileStoreError& e) {
                return std::string(e.what());
            }
            // Reached only when nothing was thrown; the empty text then fails the comparison with
            // the message.
            return std::string();
        }(),
        "No list 77 in the store.");
    ViewSpec view = viewOf(list);
    view.scope = FolderID(list, 999);
    EXPECT_THROW(store->views().viewIDs(view), FileStoreError);
}

TEST_F(ViewSQLTest, RelativeDatesUseTheViewsReferenceTime) {
    ViewSpec view = viewOf(list);
    view.filter = test(ColumnID::dateCreated, QueryOperator::gt,
                       QueryValue::relativeDate(*RelativeDate::parse("now-1d")));
    ViewSpec later = view;
    // Both views say "now-1d", but an hour between their reference times moves the bound date by
    // an hour, so the arguments must differ.
    later.now = view.now.advanced(3600);
    EXPECT_NE(make(view).arguments, make(later).arguments);
}

TEST_F(ViewSQLTest, UserTextNeverBecomesSQL) {
    const std::string attack = "x') OR 1=1; DROP TABLE file; --";
    ViewSpec view = viewOf(list);
    view.filter =
        QueryFilter::orOf({QueryFilter::extensions({attack}),
                           test(ColumnID::name, QueryOperator::equals, QueryValue::text(attack))});
    ViewSQL sql = make(view);
    // The text reaches the statement only as bound arguments, so no part of it may appear in the
    // condition.
    EXPECT_EQ(sql.condition.find("DROP"), std::string::npos);
    EXPECT_TRUE(store->views().viewIDs(view).empty());

    // A search field's text is always quoted phrases.
    view = viewOf(list);
    view.nameSearch = ViewSpec::nameSearchFromText(attack + " \"beach");
    EXPECT_TRUE(store->views().viewIDs(view).empty());

    // A match expression that is not valid FTS5 is SQLite's error.
    for (std::string bad : {"\"unterminated", "beach AND", "') OR 1=1 --", "NEAR(", "c_name:"}) {
        // Set directly, without `nameSearchFromText`, so nothing quotes the text and FTS5 has to
        // parse it as an expression.
        view.nameSearch = bad;
        EXPECT_THROW(store->views().viewIDs(view), db::DatabaseError) << bad;
    }
    // All five rows are still there after every statement above has run.
    EXPECT_EQ(value<int64_t>("SELECT count(*) FROM file"), 5);
}

TEST(ViewSpecTest, EqualityAndHashCoverEveryField) {
    ViewSpec a = viewOf(ListID(1));
    ViewSpec b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.now = a.now.advanced(1);
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());
    // Seven copies, each differing from `a` in one field. An empty group and an empty search count
    // as changes even though they select the same rows as having none, so specs are compared by
    // content and not by result.
    std::vector<ViewSpec> changed(7, a);
    changed[0].scope = FolderID(ListID(1), 0);
    changed[1].filter = QueryFilter::andOf({});
    changed[2].nameSearch = "";
    changed[3].sort = {QuerySort{ColumnID::size, false}};
    changed[4].foldersFirst = true;
    changed[5].includeFolderRows = false;
    changed[6].list = ListID(2);
    for (const ViewSpec& c : changed) {
        EXPECT_NE(a, c);
        EXPECT_NE(a.hash(), c.hash());
    }
}

// Statements that the attributes index (kind, size, flags, date, folder)
// can answer alone, and those that name any other column of a row.
TEST(ViewSQLAttributes, ReadsOnlyAttributesOfTheIndex) {
    struct Case {
        const char* sql;
        bool covered;
    };
    // Names are matched whole, so `c_sizeX` is not taken for `c_size`. Built-in functions over
    // covered columns are accepted, but `kel_leaf` isn't, even though the arguments it is given
    // are only the id and the size.
    const Case cases[] = {
        {"SELECT kind FROM file WHERE id BETWEEN 1 AND 2", true},
        {"SELECT count(*) FROM file WHERE id BETWEEN 1 AND 2 AND flags & 4 = 0 AND kind = 3", true},
        {"SELECT folder_id, flags, c_size FROM file WHERE id BETWEEN 1 AND 2 AND (c_date IS NOT "
         "NULL AND c_date > ?)",
         true},
        {"SELECT count(*), total(CASE typeof(c_size) WHEN 'integer' THEN c_size END) FROM file "
         "WHERE id BETWEEN 1 AND 2",
         true},
        {"SELECT id FROM file WHERE id BETWEEN 1 AND 2 AND ext IN (?)", false},
        {"SELECT id, c_name FROM file WHERE id BETWEEN 1 AND 2", false},
        {"SELECT id FROM file WHERE id BETWEEN 1 AND 2 AND kel_leaf(0, id, c_size)", false},
        {"SELECT id, name_key FROM file WHERE id BETWEEN 1 AND 2", false},
        {"SELECT id FROM file WHERE id BETWEEN 1 AND 2 AND (c_sizeX IS NULL)", false},
        {"SELECT id, url, root FROM file WHERE id BETWEEN 1 AND 2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ViewSQL::readsOnlyAttributes(c.sql), c.covered) << c.sql;
}

}  // namespace
}  // namespace kel
