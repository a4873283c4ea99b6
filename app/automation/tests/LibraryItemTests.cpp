// Library items: their ids, names and details, their order, finding them by
// name, and turning an id back into a list.
#include <gtest/gtest.h>

#include "app/automation/tests/AutomationFixture.h"
#include "usecases/AutomationError.h"
#include "usecases/LibraryItem.h"

namespace kel {

// Covers how items are listed, searched and turned back into lists. An id is a letter and a
// number, f for a tracked folder and l for a list. ItemsFixture writes its folders and lists
// straight to the store and then reloads the model, and the tests read them through host().
// PrintTo lets GoogleTest show an item's fields when a comparison fails; it is found through
// LibraryItem's namespace, so it must stay outside the unnamed one.
void PrintTo(const LibraryItem& item, std::ostream* out) {
    *out << item.id << " \"" << item.name << "\" \"" << item.detail << "\"";
}

namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

TEST(LibraryItemIDs, OnlyTheLetterAndDigitsThatFitNameAnItem) {
    struct Row {
        const char* id;
        std::optional<int64_t> folder;
        std::optional<int64_t> list;
    };
    // The number must be plain digits up to the end and fit 64 signed bits: 9223372036854775807 is
    // accepted, and one more is refused rather than wrapped. A sign, a space or a trailing letter,
    // which lenient number parsers let through, makes the id invalid. Zero is a valid number.
    const std::vector<Row> rows = {
        {"f12", 12, std::nullopt},
        {"l7", std::nullopt, 7},
        {"f0", 0, std::nullopt},
        {"f9223372036854775807", INT64_MAX, std::nullopt},
        {"f", std::nullopt, std::nullopt},
        {"fx", std::nullopt, std::nullopt},
        {"f-1", std::nullopt, std::nullopt},
        {"f+1", std::nullopt, std::nullopt},
        {"f 1", std::nullopt, std::nullopt},
        {"f1x", std::nullopt, std::nullopt},
        {"F1", std::nullopt, std::nullopt},
        {"l99999999999999999999", std::nullopt, std::nullopt},
        {"f9223372036854775808", std::nullopt, std::nullopt},
        {"x1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    // Every id goes through both functions, so a folder's id is also shown to be no list's, and
    // the other way round.
    for (const Row& row : rows) {
        const std::optional<TrackedFolderID> folder = trackedFolderOfItem(row.id);
        const std::optional<ListID> list = listOfItem(row.id);
        EXPECT_EQ(folder ? std::optional(folder->rawValue) : std::nullopt, row.folder) << row.id;
        EXPECT_EQ(list ? std::optional(list->rawValue) : std::nullopt, row.list) << row.id;
    }
}

// A library with one case of each kind: a folder never scanned, one with only a cancelled scan,
// one with two finished scans, two saved lists, and an unsaved list that belongs to no folder.
struct ItemsFixture : AutomationFixture {
    TrackedFolderID never, unfinished, twice;
    ListID savedOne, savedMany, unsaved, twiceNewest;

    ItemsFixture() {
        make();
        const std::shared_ptr<FileStore>& store = model->store();
        never = insertFolder(store, "/srv/never", "Never");
        unfinished = insertFolder(store, "/srv/unfinished", "Unfinished");
        twice = insertFolder(store, "/srv/twice", "Twice");
        // The creation times passed here rise from 10 to 60, and they decide which scan or list
        // counts as the newest.
        auto write = [&](double created, State state, bool saved,
                         std::optional<TrackedFolderID> folder, int64_t files,
                         const std::string& root) {
            ListSpec spec;
            spec.roots = {{root, true}};
            spec.created = created;
            spec.state = state;
            spec.saved = saved;
            spec.folder = folder;
            spec.files = files;
            return writeList(store, spec);
        };
        write(10, State::cancelled, false, unfinished, 3, "/srv/unfinished");
        write(20, State::finished, false, twice, 100, "/srv/twice");
        twiceNewest = write(30, State::finished, false, twice, 200, "/srv/twice");
        savedOne = write(40, State::finished, true, std::nullopt, 1, "/srv/one");
        savedMany = write(50, State::finished, true, std::nullopt, 1234, "/srv/many");
        unsaved = write(60, State::finished, false, std::nullopt, 5, "/srv/unsaved");
        // The names are set by SQL after the lists are written. "Lots of twice" contains the
        // folder name "Twice", so that searching by part of a name and by the whole name give
        // different results.
        store->performWrite([&](db::Connection& c) {
            c.run("UPDATE list SET name = 'One Row' WHERE id = ?", savedOne.rawValue);
            c.run("UPDATE list SET name = 'Lots of twice' WHERE id = ?", savedMany.rawValue);
        });
        // Has to come last: the folders, lists and names were all written past the model, which
        // sees them only after this.
        model->reloadLists();
    }
    std::vector<std::string> ids(const std::vector<LibraryItem>& items) const {
        std::vector<std::string> out;
        for (const LibraryItem& item : items) out.push_back(item.id);
        return out;
    }
    // Expected ids are put together here from the raw numbers, not by the code under test.
    std::string f(TrackedFolderID id) const { return "f" + std::to_string(id.rawValue); }
    std::string l(ListID id) const { return "l" + std::to_string(id.rawValue); }
};

TEST(LibraryItems, FoldersThenSavedListsWithTheirDetails) {
    ItemsFixture fx;
    const std::vector<LibraryItem> items = allItems(*fx.host());
    const std::vector<LibraryItem> expected = {
        {fx.f(fx.never), "Never", "Folder, 0 scans"},
        {fx.f(fx.unfinished), "Unfinished", "Folder, 1 scan"},
        // The newest finished scan's size: 200 files of 10 bytes.
        {fx.f(fx.twice), "Twice", "Folder, 2 scans, 2 KB"},
        // Newest list first; the unsaved list and the folders' scans are no
        // items.
        {fx.l(fx.savedMany), "Lots of twice", "Saved list, 1,234 items"},
        {fx.l(fx.savedOne), "One Row", "Saved list, 1 items"},
    };
    // The order is compared too. Folders keep the order they were added in, which isn't
    // alphabetical here. The cancelled scan counts as a scan but gives its folder no size.
    EXPECT_EQ(items, expected);
}

TEST(LibraryItems, NamesMatchIgnoringCaseAndNeverTheDetail) {
    ItemsFixture fx;
    const std::vector<LibraryItem> items = allItems(*fx.host());
    // Part of a name is enough and case doesn't matter, so the folder "Twice" and the list "Lots
    // of twice" are both found, in the order of the items.
    EXPECT_EQ(fx.ids(itemsMatching(items, "TWICE")),
              (std::vector{fx.f(fx.twice), fx.l(fx.savedMany)}));
    EXPECT_EQ(fx.ids(itemsMatching(items, "saved list")), std::vector<std::string>{});
    EXPECT_EQ(fx.ids(itemsMatching(items, "scans")), std::vector<std::string>{});
    // itemsNamed wants the whole name: "twice" leaves out "Lots of twice", and "twic" finds
    // nothing.
    EXPECT_EQ(fx.ids(itemsNamed(items, "twice")), std::vector{fx.f(fx.twice)});
    EXPECT_EQ(fx.ids(itemsNamed(items, "twic")), std::vector<std::string>{});
}

TEST(LibraryItems, AnIDTurnsBackIntoAList) {
    ItemsFixture fx;
    const std::shared_ptr<ActionHost> host = fx.host();
    const ActionHost& model = *host;
    // A folder's id stands for its newest finished scan, here the one created at 30 rather than at
    // 20.
    EXPECT_EQ(resolveListID(model, fx.f(fx.twice)), fx.twiceNewest);
    EXPECT_EQ(resolveListID(model, fx.l(fx.savedOne)), fx.savedOne);
    // Any list the model holds, saved or not.
    EXPECT_EQ(resolveListID(model, fx.l(fx.unsaved)), fx.unsaved);
    // The first two folders have no finished scan to give, l999 is a well-formed id without a
    // list, and the rest can't be parsed. All of them must end in the same notFound error.
    for (const std::string& id :
         {fx.f(fx.never), fx.f(fx.unfinished), std::string("l999"), std::string("f"),
          std::string("fx"), std::string("x1"), std::string("l99999999999999999999")}) {
        try {
            resolveListID(model, id);
            // Reached only when the call returned a list. An exception of another type isn't
            // caught here and fails the test as well.
            ADD_FAILURE() << id << " resolved";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.kind(), AutomationError::Kind::notFound) << id;
        }
    }
}

TEST(LibraryItems, AnEmptyLibraryHasNone) {
    AutomationFixture f;
    f.make();
    EXPECT_TRUE(allItems(*f.host()).empty());
    EXPECT_TRUE(itemsMatching(allItems(*f.host()), "a").empty());
}

}  // namespace
}  // namespace kel
