// The automation's report actions: export, statistics, duplicates, the
// changes since the last scan and verification.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>

#include "app/automation/tests/AutomationFixture.h"
#include "app/list/ColumnLayoutOwner.h"
#include "model/RelativeDateText.h"
#include "testing/Files.h"
#include "usecases/AutomationError.h"

namespace kel {
namespace {

using namespace kel::testing;

// These tests follow a report from stored list to finished text or file. They write files into the
// fixture's tree, call make() for a model, scan, and hand the resulting list or folder id to an
// Automation; one test uses ids that nothing has. await runs the event loop until the action's
// future ends and gives its value or its message, and the sentences are compared word for word.
// make() has to come before a scan or an automation, since host() dereferences the model it
// creates.
const std::string kNotFound = "That folder or list isn\u2019t in your library any more.";

// The file goes into the library folder, not the scanned tree, so an export can't turn up as a row
// of a scan. A failed export is recorded with its message but doesn't stop the helper, which still
// goes on to read the target.
std::string csvOf(AutomationFixture& f, ListID list, const std::string& name) {
    const FilePath target = f.library.file(name);
    const Outcome<void> done = await(f.automation().exportList(list, ExportFormat::csv, target));
    EXPECT_TRUE(done.done) << done.error;
    return readFile(target);
}

TEST(AutomationReports, AnExportWritesTheLayoutsColumnsInItsOrderWithItsTitles) {
    AutomationFixture f;
    f.tree.file("Docs/a.txt", std::string(2000, 'a'));
    f.make();
    const KelvaneInfo list = f.scan(f.tree.path("Docs"));
    const ColumnLayoutOwner owner = ColumnLayoutOwner::folder(*list.trackedFolderID);
    ColumnLayoutStore& columns = f.model->columns();
    columns.applyColumnSet("Basic", owner);
    // setCurrentLayout below takes no owner, so the folder has to be the active owner first for
    // the layout to belong to the list being exported.
    columns.setActiveOwner(owner);
    ColumnLayout layout = ColumnLayout::presetColumns({ColumnID::size, ColumnID::name});
    // Size stands before Name and Name is retitled, so the header "Size,File" shows that both the
    // layout's order and its titles were used.
    layout.setTitle(ColumnID::name, "File");
    columns.setCurrentLayout(layout);
    const std::string csv = csvOf(f, list.id, "hidden.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "Size,File");
    // Every row of the list is there (the folder's own row too: the
    // default profile lists folders).
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), list.rowCount + 1);
}

TEST(AutomationReports, AnExportsSizesFollowTheSizeFormatAndOtherNumbersAreAutomatic) {
    AutomationFixture f;
    f.tree.file("Docs/a.txt", std::string(4200, 'a'));
    f.make();
    const KelvaneInfo list = f.scan(f.tree.path("Docs"));
    std::map<int, std::string> files;
    // The same list is exported each time and the fixture's formatter stays automatic, so a
    // difference between the files comes from the preference as it stands at export time. Values
    // with no format of their own, 7 and -1, must give the same file as 0.
    for (int setting : {0, 1, 7, -1}) {
        f.fakes.preferences->set("SizeFormat", PreferenceValue(setting));
        files[setting] = csvOf(f, list.id, "sizes" + std::to_string(setting) + ".csv");
    }
    EXPECT_EQ(files[7], files[0]);
    EXPECT_EQ(files[-1], files[0]);
    EXPECT_NE(files[1], files[0]);
    // The commas on both sides pin the whole cell: 4200 bytes appear as the bare number, without
    // grouping, under setting 1 and rounded to 4 KB under setting 0.
    EXPECT_NE(files[1].find(",4200,"), std::string::npos) << files[1];
    EXPECT_NE(files[0].find(",4 KB,"), std::string::npos) << files[0];
}

TEST(AutomationReports, ACancelledExportLeavesNoFileAndStartsNoScan) {
    AutomationFixture f;
    f.tree.file("Docs/a.txt", "a");
    f.make();
    const KelvaneInfo list = f.scan(f.tree.path("Docs"));
    CancellationSource cancel;
    // Cancelled before the automation gets its token, so both actions below start with the
    // cancellation already requested. The list itself came from an automation with a token of its
    // own.
    cancel.cancel();
    const Automation interrupted = f.automation(cancel.token());
    const FilePath target = f.library.file("cancelled.csv");
    EXPECT_EQ(await(interrupted.exportList(list.id, ExportFormat::csv, target)).error,
              CancellationError().what());
    // access() with F_OK gives 0 only when the path exists, so a nonzero result means that not
    // even an empty or partial file was left behind.
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    EXPECT_EQ(await(interrupted.scanFolderAgainAndWait(*list.trackedFolderID)).error,
              CancellationError().what());
    EXPECT_FALSE(f.model->activeScan());
}

TEST(AutomationReports, EveryReportNeedsItsList) {
    AutomationFixture f;
    f.make();
    // The library is new and empty, so 42 is neither a list nor a folder. The export must find
    // that out before it creates its target, which the last check confirms.
    const Automation automation = f.automation();
    EXPECT_EQ(
        await(automation.exportList(ListID(42), ExportFormat::csv, f.library.file("none.csv")))
            .error,
        kNotFound);
    EXPECT_EQ(await(automation.folderStatsSummary(ListID(42))).error, kNotFound);
    EXPECT_EQ(await(automation.duplicatesSummary(ListID(42))).error, kNotFound);
    EXPECT_EQ(await(automation.verifySummary(ListID(42))).error, kNotFound);
    EXPECT_EQ(await(automation.compareWithLastScan(TrackedFolderID(42))).error, kNotFound);
    EXPECT_NE(::access(f.library.file("none.csv").c_str(), F_OK), 0);
}

TEST(AutomationReports, StatisticsAndDuplicatesInOneSentence) {
    AutomationFixture f;
    const std::string ten(10000, 'x');
    f.tree.file("Photos/a.jpg", ten);
    f.tree.file("Photos/copy/a.jpg", ten);
    f.tree.file("Photos/copy/b.jpg", ten);
    f.tree.file("Photos/note.txt", "hello");
    f.make();
    const KelvaneInfo list = f.scan(f.tree.path("Photos"));
    const Automation automation = f.automation();
    // Three images of 10,000 bytes and a note of 5 make 30,005 bytes, shown as 30 KB. The one
    // folder is "copy"; the scanned folder isn't counted. The images tie for the largest, and
    // a.jpg is the name given.
    EXPECT_EQ(await(automation.folderStatsSummary(list.id)).value,
              "4 files in 1 folder, 30 KB. Most of the space is images (30 KB). The largest "
              "file is a.jpg (10 KB).");
    // One of the three equal images has to stay, so two can go: 2 x 10,000 bytes is the 20 KB.
    EXPECT_EQ(await(automation.duplicatesSummary(list.id)).value,
              "1 set of duplicates, 3 files. 20 KB could be freed.");
    f.tree.file("Plain/one.txt", "1");
    const KelvaneInfo plain = f.scan(f.tree.path("Plain"));
    EXPECT_EQ(await(automation.duplicatesSummary(plain.id)).value, "No duplicate files.");
}

TEST(AutomationReports, ComparingNeedsTwoFinishedScans) {
    AutomationFixture f;
    f.tree.file("Work/a.txt", "a");
    f.make();
    const KelvaneInfo first = f.scan(f.tree.path("Work"));
    const TrackedFolderID folder = *first.trackedFolderID;
    // A cancelled scan counts for nothing.
    ListSpec cancelled;
    cancelled.roots = {{f.tree.path("Work").bytes(), true}};
    // One second later than the first scan, so the cancelled one is the newer of the two. If it
    // counted, the folder would have a pair to compare and the error below wouldn't come.
    cancelled.created = first.created.referenceSeconds() + 1;
    cancelled.state = KelvaneInfo::State::cancelled;
    cancelled.folder = folder;
    writeList(f.model->store(), cancelled);
    // The list was written straight to the store, so the model has to read its lists again to know
    // of it.
    f.model->reloadLists();
    EXPECT_EQ(await(f.automation().compareWithLastScan(folder)).error,
              "\u201CWork\u201D has only one scan, so there is nothing to compare yet.");

    f.tree.file("Work/b.txt", std::string(2000, 'b'));
    const KelvaneInfo second = f.scan(f.tree.path("Work"));
    const Outcome<std::string> compared = await(f.automation().compareWithLastScan(folder));
    ASSERT_TRUE(compared.value) << compared.error;
    const Automation automation = f.automation();
    // The expected date comes from the first scan, not from the cancelled one after it, and is
    // worded with the automation's own now() and calendar so that both texts agree. A list without
    // a finish time falls back to its creation time.
    const std::string date = relativeDateTimeText(first.finished.value_or(first.created),
                                                  automation.now(), automation.calendar());
    EXPECT_EQ(*compared.value, "+1 added since " + date + ". Size +2 KB.");
}

TEST(AutomationReports, VerifyingNeedsChecksums) {
    AutomationFixture f;
    f.tree.file("Sums/a.txt", "alpha");
    f.tree.file("Sums/b.txt", "beta");
    f.tree.file("Plain/c.txt", "gamma");
    f.make();
    const KelvaneInfo summed = f.scanWithChecksums(f.tree.path("Sums"));
    const KelvaneInfo plain = f.scan(f.tree.path("Plain"));
    const Automation automation = f.automation();
    EXPECT_EQ(await(automation.verifySummary(summed.id)).value, "All 2 files are intact.");
    // No scan follows this write, so the stored checksum of a.txt still belongs to "alpha".
    // Verifying has to read the file as it is now to count it as changed, while b.txt stays
    // intact.
    writeFile(f.tree.path("Sums/a.txt"), "changed");
    EXPECT_EQ(await(automation.verifySummary(summed.id)).value, "1 changed, 1 intact.");
    EXPECT_EQ(await(automation.verifySummary(plain.id)).error,
              "\u201CPlain\u201D has no checksums. Scan it with a profile that calculates them, "
              "such as Full audit.");
}

}  // namespace
}  // namespace kel
