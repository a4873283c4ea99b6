/*
 * Checks that the open list and its view settings survive a restart of the application. Changes to
 * the open list queue a save, which writes one JSON value under the LastSession preference; the
 * next launch reads it back through restoreLastSession. The fixture imitates a restart by building
 * a new model on the same library file and preferences. Tests either change a list, let the event
 * loop run the save and launch again, or store hand-made JSON before a launch to see what is
 * rejected and what falls back. The rest covers saving at quit, the service wiring and the JSON
 * form itself.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "app/model/SavedSession.h"
#include "app/model/tests/support/AppHarness.h"

namespace kel {
namespace {

using namespace kel::testing;
using Layout = ListViewModel::Layout;

ListSpec savedList(double created, int64_t files = 3) {
    ListSpec spec;
    spec.created = created;
    spec.saved = true;
    spec.files = files;
    spec.roots = {{"/r", true}};
    return spec;
}

Json storedJson(const Preferences& prefs) {
    std::optional<std::string> data = prefs.data("LastSession");
    return data ? parseJson(*data) : Json();
}

// The library file and the preferences in fakes outlive each model, which is what lets a second
// launch find the session of the first.
class SavedSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        library = folder.file("Library.sqlite");
        store = FileStore::open(library, testOptions());
        // The older of the two lists: a restore that simply opened the newest would show the other
        // one and fail.
        list = writeList(store, savedList(100));
        other = writeList(store, savedList(200));
        // A folder of the first list: its rows sit under "/r".
        scope = store->folders().folderAtPath(list, FilePath("/r"))->id;
        // Closes the setup's own handle, so each model opens the library afresh from its path.
        store.reset();
    }
    // The model goes first so that it can start no more work; the wait then lets running queries
    // end before the members, with the library's folder, are destroyed.
    void TearDown() override {
        model.reset();
        ListViewModel::backgroundPool().waitForDone();
    }

    AppServices services() {
        AppServices s = fakes.make(library);
        auto record = fakes.calls;
        s.restoreSession = [record](AppModel& m) {
            record->push_back("restore");
            restoreLastSession(m);
        };
        return s;
    }
    // The old model is destroyed and its background work finished before the new one opens the
    // same library. References and openList() pointers from an earlier launch are invalid after
    // this call.
    AppModel& launch() {
        model.reset();
        ListViewModel::backgroundPool().waitForDone();
        model = readyModel(services());
        return *model;
    }
    // Turns the event loop until the queued save ran.
    void pumpSaves() { pumpFor(std::chrono::milliseconds(20)); }

    // Every field of the session set on the open list.
    void setEverything(ListViewModel& open, const Uuid& smartID) {
        open.setLayout(Layout::tree);
        open.setScope(scope);
        open.setSort({{ColumnID::size, false}, {ColumnID::name, true}});
        open.setFoldersFirst(true);
        QuickFilter quick;
        quick.kind = FileKind::image;
        quick.largerThan = 1000;
        // The last flag here and duplicatesOnly below are set on purpose although a session does
        // not keep them, so the round trip can show that they are dropped.
        quick.modifiedBefore = QuickFilter::Modified::relative({3, RelativeDate::Unit::week, true});
        quick.duplicatesOnly = true;
        open.setQuickFilter(quick);
        open.setExtraFilter(
            QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text("f")));
        open.setSmartFilterName("Mine");
        open.setSmartFilterID(smartID);
        open.setSearchText("tax 2023");
    }

    TemporaryFolder folder;
    FilePath library;
    std::shared_ptr<FileStore> store;
    FakeServices fakes;
    ListID list{0}, other{0};
    FolderID scope;
    std::unique_ptr<AppModel> model;
};

TEST_F(SavedSessionTest, EveryFieldComesBack) {
    AppModel& first = launch();
    first.selectList(list);
    const Uuid smartID = Uuid::random();
    setEverything(*first.openList(), smartID);
    pumpSaves();

    const Json stored = storedJson(*fakes.preferences);
    EXPECT_EQ(stored["listID"], list.rawValue);
    EXPECT_EQ(stored["layout"], "tree");
    EXPECT_EQ(stored["modifiedBeforeAmount"], 3);
    EXPECT_EQ(stored["modifiedBeforeUnit"], "w");
    // A relative limit is stored as amount and unit, here 3 and "w", and leaves the fixed date key
    // out.
    EXPECT_FALSE(stored.contains("modifiedBeforeDate"));
    EXPECT_EQ(stored["smartFilterID"], smartID.text());

    AppModel& second = launch();
    ListViewModel* open = second.openList();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->listID(), list);
    EXPECT_EQ(second.sidebarSelection(), SidebarItem::list(list));
    EXPECT_EQ(open->layout(), Layout::tree);
    EXPECT_EQ(open->scope(), scope);
    EXPECT_TRUE(open->scopeFolder());
    EXPECT_EQ(open->sort(),
              (std::vector<QuerySort>{{ColumnID::size, false}, {ColumnID::name, true}}));
    EXPECT_TRUE(open->foldersFirst());
    QuickFilter expected;
    expected.kind = FileKind::image;
    expected.largerThan = 1000;
    expected.modifiedBefore = QuickFilter::Modified::relative({3, RelativeDate::Unit::week, false});
    EXPECT_EQ(open->quickFilter(), expected);  // duplicates-only and start-of-unit are not kept
    EXPECT_EQ(open->extraFilter(), QueryFilter::predicate(ColumnID::name, QueryOperator::contains,
                                                          QueryValue::text("f")));
    EXPECT_EQ(open->smartFilterName(), "Mine");
    EXPECT_EQ(open->smartFilterID(), smartID);
    EXPECT_EQ(open->searchText(), "tax 2023");
    EXPECT_TRUE(pumpUntil([&] { return !open->isRefreshing() && !open->refreshPending(); }));
}

// An absent KeepFilters acts like on. Layout, scope and folders-first come back in all three
// cases; only the filters depend on the preference.
TEST_F(SavedSessionTest, KeepFiltersDecidesWhetherFiltersComeBack) {
    struct Row {
        std::optional<bool> keep;
        bool filtersBack;
    };
    for (const Row& r : std::vector<Row>{{false, false}, {std::nullopt, true}, {true, true}}) {
        SCOPED_TRACE(r.keep ? (*r.keep ? "on" : "off") : "absent");
        fakes.preferences->remove("KeepFilters");
        AppModel& first = launch();
        first.selectList(list);
        setEverything(*first.openList(), Uuid::random());
        pumpSaves();
        // Set after the save and before the relaunch: the filters are already in the stored JSON,
        // so it is the restore that drops them.
        if (r.keep) fakes.preferences->set("KeepFilters", *r.keep);
        AppModel& second = launch();
        ListViewModel* open = second.openList();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->layout(), Layout::tree);
        EXPECT_EQ(open->scope(), scope);
        EXPECT_TRUE(open->foldersFirst());
        EXPECT_EQ(open->searchText().empty(), !r.filtersBack);
        EXPECT_EQ(open->quickFilter().isEmpty(), !r.filtersBack);
        EXPECT_EQ(open->extraFilter().has_value(), r.filtersBack);
        EXPECT_EQ(open->smartFilterName().has_value(), r.filtersBack);
        EXPECT_EQ(open->smartFilterID().has_value(), r.filtersBack);
        // Leaving the filters out on restore does not erase them from the preferences. That takes
        // a save, and changing folders-first from true to false triggers one.
        if (!r.filtersBack) {
            // The next save writes the current, empty filters.
            open->setFoldersFirst(false);
            pumpSaves();
            const Json stored = storedJson(*fakes.preferences);
            EXPECT_EQ(stored["search"], "");
            EXPECT_FALSE(stored.contains("kind"));
            EXPECT_FALSE(stored.contains("extraFilter"));
        }
        EXPECT_TRUE(pumpUntil([&] { return !open->isRefreshing(); }));
    }
}

// Each row breaks one thing in a valid state. A missing list, a missing required key or a wrong
// type opens nothing at all. An unknown scope, layout word, kind number or unit letter, or an
// empty sort, costs just that field, which falls back to its default while the list still opens.
TEST_F(SavedSessionTest, FallbacksOfAStoredState) {
    auto base = [&] {
        Json j = Json::object();
        j["listID"] = list.rawValue;
        j["layout"] = "gallery";
        j["sort"] = Json::array({QuerySort{ColumnID::size, true}.toJson()});
        j["foldersFirst"] = true;
        j["search"] = "x";
        return j;
    };
    struct Row {
        const char* name;
        std::function<void(Json&)> change;
        std::function<void(AppModel&)> check;
    };
    const std::vector<Row> rows = {
        {"a missing list", [&](Json& j) { j["listID"] = 999; },
         [&](AppModel& m) {
             EXPECT_EQ(m.openList(), nullptr);
             EXPECT_FALSE(m.sidebarSelection());
         }},
        {"a missing scope", [&](Json& j) { j["scope"] = FolderID(list, 4000).rawValue; },
         [&](AppModel& m) {
             ASSERT_NE(m.openList(), nullptr);
             EXPECT_FALSE(m.openList()->scope());
             EXPECT_TRUE(m.openList()->foldersFirst());
         }},
        {"an unknown layout word", [&](Json& j) { j["layout"] = "mosaic"; },
         [&](AppModel& m) { EXPECT_EQ(m.openList()->layout(), Layout::list); }},
        {"an unknown unit letter with a date",
         [&](Json& j) {
             j["modifiedBeforeAmount"] = 3;
             j["modifiedBeforeUnit"] = "q";
             j["modifiedBeforeDate"] = 700000000.5;
         },
         [&](AppModel& m) {
             // With the unit "q" the amount of 3 can't be used, so the stored date takes over. The
             // next row has no date, and the limit is dropped.
             EXPECT_EQ(m.openList()->quickFilter().modifiedBefore,
                       QuickFilter::Modified::date(TimePoint::fromReferenceSeconds(700000000.5)));
         }},
        {"an unknown unit letter alone",
         [&](Json& j) {
             j["modifiedBeforeAmount"] = 3;
             j["modifiedBeforeUnit"] = "q";
         },
         [&](AppModel& m) { EXPECT_FALSE(m.openList()->quickFilter().modifiedBefore); }},
        {"an unknown kind number", [&](Json& j) { j["kind"] = 42; },
         [&](AppModel& m) {
             EXPECT_FALSE(m.openList()->quickFilter().kind);
             EXPECT_EQ(m.openList()->searchText(), "x");
         }},
        {"an empty sort", [&](Json& j) { j["sort"] = Json::array(); },
         [&](AppModel& m) {
             EXPECT_EQ(m.openList()->sort(), (std::vector<QuerySort>{{ColumnID::path, true}}));
         }},
        {"a missing required key", [&](Json& j) { j.erase("search"); },
         [&](AppModel& m) { EXPECT_EQ(m.openList(), nullptr); }},
        {"a wrong type", [&](Json& j) { j["foldersFirst"] = "yes"; },
         [&](AppModel& m) { EXPECT_EQ(m.openList(), nullptr); }},
        {"a null optional", [&](Json& j) { j["kind"] = Json(); },
         [&](AppModel& m) { EXPECT_NE(m.openList(), nullptr); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Json j = base();
        r.change(j);
        fakes.preferences->set("LastSession", PreferenceValue::data(j.dump()));
        AppModel& m = launch();
        r.check(m);
        if (!m.openList()) {  // nothing changed yet: the stored state stays
            EXPECT_EQ(storedJson(*fakes.preferences), j);
        }
        // Lets the list finish refreshing before the next row's launch destroys it; with no list
        // open this returns at once.
        pumpUntil([&] { return !m.openList() || !m.openList()->isRefreshing(); });
    }
}

TEST_F(SavedSessionTest, TheSaveRulesFollowTheSelection) {
    AppModel& m = launch();
    m.selectList(list);
    pumpSaves();
    ASSERT_TRUE(fakes.preferences->contains("LastSession"));
    // The baseline for the counts below: they measure writes to the key, which comparing the
    // stored values alone would not show.
    const int64_t writes = fakes.preferences->writeCount("LastSession");

    // The smart filter's name and id alone save nothing.
    m.openList()->setSmartFilterName("Only");
    m.openList()->setSmartFilterID(Uuid::random());
    pumpSaves();
    EXPECT_EQ(fakes.preferences->writeCount("LastSession"), writes);

    // A burst of changes is one save.
    m.openList()->setSearchText("a");
    m.openList()->setSearchText("ab");
    m.openList()->setFoldersFirst(true);
    pumpSaves();
    EXPECT_EQ(fakes.preferences->writeCount("LastSession"), writes + 1);
    // The name that saved nothing by itself is carried along by the next save.
    EXPECT_EQ(storedJson(*fakes.preferences)["smartFilterName"], "Only");

    // A selection that opens no list leaves the key as it is.
    const TrackedFolderID empty = insertFolder(m.store(), "/nothing");
    m.reloadLists();
    const Json before = storedJson(*fakes.preferences);
    m.setSidebarSelection(SidebarItem::folder(empty));
    pumpSaves();
    EXPECT_EQ(m.openList(), nullptr);
    EXPECT_EQ(storedJson(*fakes.preferences), before);

    // Nothing selected and nothing open removes it.
    m.setSidebarSelection(std::nullopt);
    pumpSaves();
    EXPECT_FALSE(fakes.preferences->contains("LastSession"));
}

TEST_F(SavedSessionTest, ASearchTypedJustBeforeQuittingIsSaved) {
    AppModel& m = launch();
    m.selectList(other);
    pumpSaves();
    m.openList()->setSearchText("last words");
    ASSERT_TRUE(SessionQuitObserver::shared().installed());
    // The event loop has not run since the search was set, so the text can be stored only if the
    // quit handler saves directly.
    SessionQuitObserver::shared().handleQuit();  // before the queued save ran
    EXPECT_EQ(storedJson(*fakes.preferences)["search"], "last words");
    EXPECT_EQ(storedJson(*fakes.preferences)["listID"], other.rawValue);
}

TEST_F(SavedSessionTest, TheApplicationsQuitSavesToThePreferencesFile) {
    const FilePath file = folder.file("config/preferences.json");
    // Replaced before launch, because the services are put together there from the fakes.
    fakes.preferences = Preferences::open(file);
    AppModel& m = launch();
    m.selectList(list);
    int quitNotices = 0;
    QMetaObject::Connection counter = QObject::connect(
        QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] { ++quitNotices; });
    // quit() has an effect only once exec() is running, so the zero timer defers both steps to the
    // first turn of the loop.
    QTimer::singleShot(0, [&] {
        m.openList()->setSearchText("quitting");
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QObject::disconnect(counter);
    EXPECT_EQ(quitNotices, 1);
    // A second instance reads the file again, which proves that the text reached the disk and not
    // just the live object.
    auto reread = Preferences::open(file);
    EXPECT_EQ(storedJson(*reread)["search"], "quitting");
    pumpUntil([&] { return !m.openList()->isRefreshing(); });
}

// The variable points to a temporary folder only while the services are made. Its old value is
// copied into a string, since setenv may invalidate the pointer from getenv, and that pointer then
// only tells a variable that was unset from one that was set.
TEST(SavedSessionWiring, TheApplicationsServicesRestoreTheSession) {
    TemporaryFolder config;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    AppServices services = AppModel::systemServices();
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(services.restoreSession);
}

// The five keys here are written even at their defaults; an optional field without a value gets no
// key, not a null.
TEST(SessionStateJson, OptionalFieldsAreLeftOut) {
    SessionState state;
    state.listID = 7;
    state.sort = {{ColumnID::path, true}};
    const Json j = state.toJson();
    EXPECT_EQ(
        j, parseJson(R"({"listID":7,"layout":"list","sort":[{"column":"path","ascending":true}],)"
                     R"("foldersFirst":false,"search":""})"));
    EXPECT_EQ(SessionState::fromJson(j), state);
    EXPECT_FALSE(SessionState::fromJson(parseJson("[]")));
    Json badUuid = j;
    // A malformed identifier rejects the whole state, unlike an unknown kind number, which loses
    // only its own field. A sort entry that is a bare word instead of an object is rejected the
    // same way.
    badUuid["smartFilterID"] = "not a uuid";
    EXPECT_FALSE(SessionState::fromJson(badUuid));
    Json badSort = j;
    badSort["sort"] = Json::array({"size"});
    EXPECT_FALSE(SessionState::fromJson(badSort));
}

}  // namespace
}  // namespace kel
