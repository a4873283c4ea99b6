// A file's history rows: the detail line and the symbol over the edge
// cases of each, and what clicking a row opens.
#include <gtest/gtest.h>

#include "app/inspector/HistoryTexts.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/values/ValueFormatter.h"

namespace kel {
namespace {

// Checks how one history row reads and what clicking it does. The first test feeds hand-built
// versions, with no store behind them, through the text and symbol functions and compares exact
// strings. The second writes three scans of one tracked folder into a temporary library and
// follows the app model's sidebar, unfolded folders and open list from click to click. Its steps
// share that model, so each one starts from the state the step before left.
FileVersion version(std::optional<int64_t> size, std::optional<ChangeType> change,
                    bool hasRow = true, const std::string& path = "/r/f",
                    const std::string& relative = "f") {
    FileVersion v;
    v.snapshot.id = ListID(1);
    // Without a row, the record and path stay unset too and the size argument is ignored.
    if (hasRow) {
        v.row = RowID(ListID(1), 1);
        FileRecord record;
        record.url = FilePath(path);
        // A missing size leaves the column unset, which is not the same as zero: the first scan
        // without a size expects an empty detail line.
        if (size) record.setValue(ColumnID::size, CellValue::integer(*size));
        v.record = record;
        v.path = FilePath(relative);
    }
    v.change = change;
    return v;
}

TEST(HistoryTexts, DetailLinesAndSymbols) {
    // Fixed unit, locale and time zone keep expected strings such as "1,500 bytes" the same on
    // every machine.
    ValueFormatter formatter(SizeUnit::bytes, "en_US", "UTC");
    const FileVersion first = version(500, std::nullopt);
    const FileVersion inAnotherFolder = version(500, std::nullopt, true, "/r/old/f", "old/f");
    const FileVersion underAnotherName = version(500, std::nullopt, true, "/r/e", "e");
    struct Case {
        const char* what;
        FileVersion version;
        // Points at one of the locals above, which outlive the table; null means there is no
        // earlier version to compare with.
        const FileVersion* previous;
        std::string detail;
        std::string symbol;
    };
    // The change in size is this version minus the previous one: 1500 - 500 gives +1,000, and 100
    // - 500 gives 400 with a true minus sign (U+2212), not a hyphen. A move from old/f to f keeps
    // the name and reads "moved"; from e to f the folder stays and it reads "renamed".
    const Case cases[] = {
        {"grown by 1,000 bytes", version(1500, ChangeType::modified), &first,
         "1,500 bytes (+1,000 bytes), modified", "pencil.circle"},
        {"shrunk", version(100, ChangeType::modified), &first,
         "100 bytes (\u2212400 bytes), modified", "pencil.circle"},
        {"added", version(500, ChangeType::added), nullptr, "500 bytes, added", "plus.circle"},
        {"unchanged, same size", version(500, ChangeType::unchanged), &first,
         "500 bytes, unchanged", "circle"},
        {"moved", version(500, ChangeType::moved), &inAnotherFolder, "500 bytes, moved",
         "arrow.right.circle"},
        {"renamed in its folder", version(500, ChangeType::moved), &underAnotherName,
         "500 bytes, renamed", "arrow.right.circle"},
        {"not in the scan", version(std::nullopt, std::nullopt, false), nullptr, "Not in this scan",
         "circle.dashed"},
        {"removed", version(std::nullopt, ChangeType::removed, false), &first, "Removed",
         "circle.dashed"},
        {"unknown", version(std::nullopt, ChangeType::unknown, false), &first,
         "Unknown: its folder couldn\u2019t be read", "circle.dashed"},
        {"first scan without a size", version(std::nullopt, std::nullopt), nullptr, "", "circle"},
        {"elsewhere in that scan", version(500, ChangeType::moved, true, "/r/old/f", "old/f"),
         &first, "500 bytes, moved\nat old/f", "arrow.right.circle"},
        {"elsewhere, no size, no change",
         version(std::nullopt, std::nullopt, true, "/r/old/f", "old/f"), nullptr, "\nat old/f",
         "circle"},
    };
    for (const Case& c : cases) {
        // "/r/f" is the inspected file's path; a version found at another path gets a second line
        // with its relative path, even when the first line is empty.
        EXPECT_EQ(historyDetailText(c.version, c.previous, "/r/f", formatter), c.detail) << c.what;
        EXPECT_EQ(historySymbol(c.version), c.symbol) << c.what;
    }
    EXPECT_EQ(historyHelp(version(1, std::nullopt, false)), "Not in this scan");
    EXPECT_EQ(historyHelp(version(1, std::nullopt)), "Show the file in this scan");
}

TEST(HistoryTexts, ShowingAVersionOpensItsScanWithTheFileSelected) {
    testing::TemporaryFolder folder;
    testing::FakeServices fakes;
    std::unique_ptr<AppModel> app = testing::readyModel(fakes.make(folder.file("Library.sqlite")));
    const TrackedFolderID tracked = testing::insertFolder(app->store(), "/h");
    std::vector<ListID> scans;
    // Ascending times make scans[2] the newest, which the last step relies on.
    for (double created : {100.0, 200.0, 300.0}) {
        testing::ListSpec spec;
        spec.roots = {testing::ListRoot{"/h", true}};
        spec.files = 2;
        spec.created = created;
        spec.folder = tracked;
        scans.push_back(testing::writeList(app->store(), spec));
    }
    // Must come before versionIn is called, as that dereferences what listInfo returns.
    app->reloadLists();
    auto versionIn = [&](ListID scan) {
        FileVersion v;
        v.snapshot = *app->listInfo(scan);
        v.row = RowID(scan, 1);
        return v;
    };
    const RowID current = RowID(scans[2], 1);
    // The inspected row itself: nothing happens.
    showFileVersion(*app, versionIn(scans[2]), current);
    EXPECT_FALSE(app->sidebarSelection().has_value());
    EXPECT_TRUE(app->expandedFolders().empty());
    // An older scan: its folder unfolds, its list opens with the file alone
    // selected.
    showFileVersion(*app, versionIn(scans[0]), current);
    EXPECT_EQ(app->expandedFolders(), std::set<TrackedFolderID>{tracked});
    EXPECT_EQ(app->sidebarSelection(), SidebarItem::list(scans[0]));
    ASSERT_NE(app->openList(), nullptr);
    EXPECT_EQ(app->openList()->selection(), (ListViewModel::RowSet{RowID(scans[0], 1)}));
    // The folder's newest scan: the folder itself, unfolded again after
    // the user folded it.
    app->setFolderExpanded(tracked, false);
    // The inspected row is now one of the oldest scan, so this click isn't the one that does
    // nothing.
    showFileVersion(*app, versionIn(scans[2]), RowID(scans[0], 1));
    EXPECT_EQ(app->expandedFolders(), std::set<TrackedFolderID>{tracked});
    EXPECT_EQ(app->sidebarSelection(), SidebarItem::folder(tracked));
    EXPECT_EQ(app->openList()->listID(), scans[2]);
    EXPECT_EQ(app->openList()->selection(), (ListViewModel::RowSet{RowID(scans[2], 1)}));
    // The model goes first, then the pool drains, so that background work is over before the
    // temporary folder, declared first and so destroyed last, goes away.
    app.reset();
    ListViewModel::backgroundPool().waitForDone();
}

}  // namespace
}  // namespace kel
