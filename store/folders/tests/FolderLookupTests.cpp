// Folder lookups of a stored list: by identifier and path, top folders,
// ancestor chains, subtrees and the whole list in tree order.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "store/types/FileStoreError.h"
#include "store/write/ListWriter.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::TemporaryFolder;
using testing::testOptions;

// Keeps the order of the nodes, so comparing the result checks the order of a lookup as well as
// its content.
std::vector<std::string> pathsOf(const std::vector<FolderNode>& nodes) {
    std::vector<std::string> out;
    for (const FolderNode& n : nodes) out.push_back(n.path.bytes());
    return out;
}

// Each test gets a fresh store with one finished list of six folders: /s, /s/t, /r, /r/a, /r/a/b
// and /r/c. Only /r has a folder record; the others come from the paths of the files.
class FolderLookups : public ::testing::Test {
  protected:
    void SetUp() override {
        store = FileStore::open(folder.file("Library.sqlite"), testOptions());
        // Two roots, given in the order /s, /r: root order, not name order,
        // decides the order of the top folders.
        auto writer =
            store->lists().makeListWriter("L", std::nullopt, {FilePath("/s"), FilePath("/r")},
                                          std::nullopt, std::nullopt, TimePoint::now());
        writer->appendBatch({folderRecord(1, "/r", "/r"), fileRecord(2, "/r/a/b/x", "/r"),
                             fileRecord(3, "/r/a/y", "/r"), fileRecord(4, "/r/c/z", "/r"),
                             fileRecord(5, "/s/t/w", "/s")});
        list = writer->listID();
        writer->finish();
    }

    // A missing path fails the test but doesn't stop it: the caller goes on with a default node,
    // so later failures may only follow from this one.
    FolderNode at(const std::string& path) {
        std::optional<FolderNode> node = store->folders().folderAtPath(list, FilePath(path));
        EXPECT_TRUE(node.has_value()) << path;
        return node.value_or(FolderNode{});
    }

    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
    ListID list{0};
};

TEST_F(FolderLookups, ByIdentifierAndByPath) {
    FolderNode a = at("/r/a");
    EXPECT_EQ(store->folders().folder(a.id), a);
    EXPECT_EQ(at("/r/a//").id, a.id);  // trailing separators are ignored
    EXPECT_FALSE(store->folders().folderAtPath(list, FilePath("/R/A")).has_value());  // exact case
    EXPECT_FALSE(store->folders().folderAtPath(list, FilePath("/r/nothing")).has_value());
    // The path exists, but under another list's number; the lookup matches both list and path, so
    // it finds nothing.
    EXPECT_FALSE(
        store->folders().folderAtPath(ListID(list.rawValue + 1), FilePath("/r/a")).has_value());
    try {
        // Unlike a lookup by path, one by identifier throws when there is no such folder, and the
        // message names the list and the folder number.
        store->folders().folder(FolderID(ListID(7), 3));
        FAIL();
    } catch (const FileStoreError& e) {
        EXPECT_STREQ(e.what(), "No folder 7:3 in the store.");
    }
}

TEST_F(FolderLookups, TopFoldersAncestorsAndSubtrees) {
    EXPECT_EQ(pathsOf(store->folders().rootFolders(list)), (std::vector<std::string>{"/s", "/r"}));
    EXPECT_TRUE(store->folders().ancestors(at("/r").id).empty());
    // The chain is gathered from the folder upward and then reversed, so the top folder comes
    // first and /r/a/b itself is left out.
    EXPECT_EQ(pathsOf(store->folders().ancestors(at("/r/a/b").id)),
              (std::vector<std::string>{"/r", "/r/a"}));
    // A subtree starts with the folder itself; for a leaf such as /r/c below, that is the whole
    // answer.
    EXPECT_EQ(pathsOf(store->folders().subtreeFolders(at("/r/a").id)),
              (std::vector<std::string>{"/r/a", "/r/a/b"}));
    EXPECT_EQ(pathsOf(store->folders().subtreeFolders(at("/r/c").id)),
              (std::vector<std::string>{"/r/c"}));
    // Tree order puts each folder directly before its descendants, and the roots keep the order
    // given to the writer, so /s and its subtree precede /r.
    EXPECT_EQ(pathsOf(store->folders().allFolders(list)),
              (std::vector<std::string>{"/s", "/s/t", "/r", "/r/a", "/r/a/b", "/r/c"}));
    // An unknown folder is an error in both calls, not an empty result, which for ancestors would
    // look like a top folder.
    EXPECT_THROW(store->folders().ancestors(FolderID(list, 999)), FileStoreError);
    EXPECT_THROW(store->folders().subtreeFolders(FolderID(list, 999)), FileStoreError);
}

// The narrow read holds each folder's path and flags as its node does,
// for every folder of the list and no other list's.
TEST_F(FolderLookups, PlacesHoldEveryFolderWithItsFlags) {
    // A second list in the same store, whose folders would show up in the places if the read were
    // not held to one list.
    auto other = store->lists().makeListWriter("Other", std::nullopt, {FilePath("/q")},
                                               std::nullopt, std::nullopt, TimePoint::now());
    other->appendBatch({fileRecord(1, "/q/p/v", "/q")});
    other->finish();
    // Sets the flags in the table directly, 1 for a package and 4 for a dropped files' parent; OR
    // keeps the bits already there.
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE folder SET flags = flags | 1 WHERE id = ?", at("/r/a/b").id.rawValue);
        c.run("UPDATE folder SET flags = flags | 4 WHERE id = ?", at("/s").id.rawValue);
    });
    std::vector<std::tuple<std::string, bool, bool>> nodes, places;
    for (const FolderNode& n : store->folders().allFolders(list))
        nodes.emplace_back(n.path.bytes(), n.isPackage, n.isDroppedFilesParent);
    for (const Folders::FolderPlace& p : store->folders().folderPlaces(list))
        places.emplace_back(p.path, p.isPackage, p.isDroppedFilesParent);
    // The two reads return different orders, places by identifier and nodes by order key, so both
    // are sorted by path before they are compared.
    std::sort(nodes.begin(), nodes.end());
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, nodes);
    // The count makes sure the comparison didn't pass on two empty results; it also makes the
    // indexes below valid.
    EXPECT_EQ(places.size(), 6u);
    EXPECT_TRUE(std::get<1>(places[2]));  // /r/a/b, a package
    EXPECT_TRUE(std::get<2>(places[4]));  // /s, above dropped files
}

// Points /r/a/b at a parent number that has no row, so the walk upward breaks after its first
// step. The error must name the missing parent, not the folder that was asked about.
TEST_F(FolderLookups, AMissingParentIsNamed) {
    FolderNode b = at("/r/a/b");
    FolderID parent = *b.parentID;
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE folder SET parent_id = ? WHERE id = ?", parent.rawValue + 1000,
              b.id.rawValue);
    });
    try {
        store->folders().ancestors(b.id);
        FAIL();
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e.what(),
                  FileStoreError::folderNotFound(FolderID(parent.rawValue + 1000)).message());
    }
}

// A list made without roots or rows still answers: the lookups give empty results instead of
// throwing. The path "/" is asked for because it alone keeps its trailing separator when the path
// is normalised.
TEST_F(FolderLookups, AListWithoutFolders) {
    auto writer = store->lists().makeListWriter("Empty", std::nullopt, {}, std::nullopt,
                                                std::nullopt, TimePoint::now());
    ListID empty = writer->listID();
    writer->finish();
    EXPECT_TRUE(store->folders().rootFolders(empty).empty());
    EXPECT_TRUE(store->folders().allFolders(empty).empty());
    EXPECT_TRUE(store->folders().folderPlaces(empty).empty());
    EXPECT_FALSE(store->folders().folderAtPath(empty, FilePath("/")).has_value());
}

}  // namespace
}  // namespace kel
