// The actions of `kelvane action` on a host that is not the window's model:
// what they read of the library comes only through ActionHost, so a host
// of any program runs them alike.
#include <gtest/gtest.h>

#include <QFuture>
#include <QObject>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/qt/EventLoop.h"
#include "usecases/ActionFutures.h"
#include "usecases/ActionHost.h"
#include "usecases/Actions.h"
#include "usecases/Automation.h"
#include "usecases/AutomationError.h"

namespace kel {
namespace {

// A host over lists and folders held in memory: no store, no scans.
class ListedOnlyHost : public ActionHost {
  public:
    // Held by pointer so that a test can destroy the receiver while the host lives on; receiver()
    // then returns null.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    std::vector<KelvaneInfo> held;
    std::vector<TrackedFolderSummary> tracked;
    bool scanning = false;
    QThreadPool pool;

    QObject* receiver() override { return owner.get(); }
    std::shared_ptr<FileStore> store() const override { return nullptr; }
    QThreadPool& jobs() override { return pool; }
    // The promise is fulfilled before its future is handed out, so whoever waits for the library
    // finds it ready at once.
    QFuture<void> whenReady() override {
        actions::Promise<void> promise = actions::makePromise<void>();
        actions::fulfil(*promise);
        return promise->future();
    }
    bool isCompacting() const override { return false; }
    int64_t folderScansToKeep() const override { return 10; }
    const std::vector<KelvaneInfo>& lists() const override { return held; }
    const std::vector<TrackedFolderSummary>& folders() const override { return tracked; }
    // A linear search that returns a copy of the first match; an id that isn't held gives nullopt.
    std::optional<KelvaneInfo> listInfo(ListID list) const override {
        for (const KelvaneInfo& info : held)
            if (info.id == list) return info;
        return std::nullopt;
    }
    std::optional<TrackedFolderSummary> folderSummary(TrackedFolderID folder) const override {
        for (const TrackedFolderSummary& summary : tracked)
            if (summary.id() == folder) return summary;
        return std::nullopt;
    }
    // Scans come in the order of `held`. A list without a tracked folder has an empty optional
    // here, which equals no folder id, so saved lists such as "Keepers" stay out.
    std::vector<KelvaneInfo> folderScans(TrackedFolderID folder) const override {
        std::vector<KelvaneInfo> scans;
        for (const KelvaneInfo& info : held)
            if (info.trackedFolderID == folder) scans.push_back(info);
        return scans;
    }
    std::optional<KelvaneInfo> previousScan(ListID) const override { return std::nullopt; }
    std::optional<int64_t> sizeChange(const KelvaneInfo&) const override { return std::nullopt; }
    std::string folderDisplayName(const TrackedFolder& folder) const override {
        return folder.name;
    }
    void reloadLists() override {}
    // Together with countText this gives texts that are easy to recognise: "4096 bytes" and
    // "#1234" in a reply show that the action asked the host for its wording.
    std::string byteCountText(int64_t bytes) const override {
        return std::to_string(bytes) + " bytes";
    }
    std::string countText(int64_t count) const override { return "#" + std::to_string(count); }
    ExportColumns exportColumns(ListID) const override { return {}; }
    bool isScanning() const override { return scanning; }
    bool libraryLockHeld() const override { return true; }
    std::optional<FilePath> singleFolder(const FilePath& chosen) const override { return chosen; }
    // A refused action must not get this far. If one did, its error would be this text and not the
    // sentence the test expects.
    void startQuietScan(const TrackedFolder&, const FilePath&) override {
        throw std::logic_error("no scans here");
    }
    // Neither callback is kept or called, so an action that waited for a new list would get no
    // answer from this host.
    void whenScanListMade(std::function<void(ListID)>,
                          std::function<void(std::exception_ptr)>) override {}
    // The failure travels inside the future instead of being thrown at the call, so it surfaces
    // where the outcome is read.
    QFuture<KelvaneInfo> waitForScan(ListID) override {
        return actions::failedFuture<KelvaneInfo>(
            std::make_exception_ptr(std::logic_error("no scans here")));
    }
    std::shared_ptr<ScanFolderAccess> scanAccess() const override { return nullptr; }
    void rememberFolder(const FilePath&) override {}
    std::optional<std::string> bookmarkData(const FilePath&) override { return std::nullopt; }
    std::optional<FilePath> rememberedFolderReaching(const FilePath&) override {
        return std::nullopt;
    }
    std::optional<FilePath> folderAccessPath(const TrackedFolder& folder) override {
        return folder.path;
    }
    std::shared_ptr<HeldAccess> holdListAccess(const KelvaneInfo&) override { return nullptr; }
    std::optional<DrivePlace> drivePlace(const TrackedFolder&) const override {
        return std::nullopt;
    }
    void markFolderDisconnected(TrackedFolderID) override {}
};

// Two tracked folders (the second tracked first, with a finished scan) and
// a saved list.
std::shared_ptr<ListedOnlyHost> listedLibrary() {
    // Ids matter more than positions here: folder 1 owns list 7, and list 9 belongs to no folder.
    // The numbers return in the replies as "f1", "f2" and "l9".
    auto host = std::make_shared<ListedOnlyHost>();
    KelvaneInfo scan;
    scan.id = ListID(7);
    scan.name = "Pictures";
    scan.trackedFolderID = TrackedFolderID(1);
    scan.state = KelvaneInfo::State::finished;
    scan.totalBytes = 4096;
    KelvaneInfo saved;
    saved.id = ListID(9);
    saved.name = "Keepers";
    saved.isSaved = true;
    saved.rowCount = 1234;
    // The vector copies both lists, and the summary below takes its own copy of the scan. Fields
    // set on `scan` after this line would not reach the host's list.
    host->held = {scan, saved};
    TrackedFolderSummary music;
    music.folder.id = TrackedFolderID(2);
    music.folder.name = "Music";
    TrackedFolderSummary pictures;
    pictures.folder.id = TrackedFolderID(1);
    pictures.folder.name = "Pictures";
    // Set by hand and not counted from `held`, so it must agree with the one scan that folder 1
    // owns. Music keeps the default count, which shows as "0 scans".
    pictures.snapshotCount = 1;
    pictures.latestFinished = scan;
    // Music stands first here although the items test expects Pictures first, so a reply that
    // merely kept the host's order would fail.
    host->tracked = {music, pictures};
    return host;
}

// Runs one action to its end on the calling thread: pumping the event loop lets queued steps run
// until the future finishes, then the outcome is taken out of it.
ActionReply replyOf(const std::shared_ptr<ActionHost>& host, ActionKind kind,
                    std::string argument = {}) {
    const Automation automation(host);
    ActionRequest request;
    request.kind = kind;
    request.argument = std::move(argument);
    QFuture<ActionReply> reply = runAction(automation, request, FilePath("/nonexistent"));
    // EXPECT and not ASSERT, because ASSERT can only leave a function that returns void.
    EXPECT_TRUE(testing::pumpUntil([&] { return reply.isFinished(); }));
    return actions::outcomeOf(reply);
}

// List 7 gets no entry of its own: it appears only as the count and size of its folder. List 9 is
// saved and stands alone, after the folders.
TEST(ActionsOnHost, ItemsAreTheHostsFoldersThenItsSavedListsInItsTexts) {
    const ActionReply reply = replyOf(listedLibrary(), ActionKind::items);
    ASSERT_TRUE(reply.ok) << reply.error;
    const Json expected = Json::parse(R"([
        {"id": "f1", "name": "Pictures", "detail": "Folder, 1 scan, 4096 bytes"},
        {"id": "f2", "name": "Music", "detail": "Folder, 0 scans"},
        {"id": "l9", "name": "Keepers", "detail": "Saved list, #1234 items"}])");
    // Parsed values are compared, so the spacing of the expected text doesn't matter, while the
    // order of the array does.
    EXPECT_EQ(reply.value, expected);
    EXPECT_FALSE(reply.dialog);
}

TEST(ActionsOnHost, WhatTheHostCannotDoIsRefusedWithItsSentence) {
    struct Case {
        ActionKind kind;
        std::string argument;
        bool scanning;
        std::string error;
    };
    // The first two cases differ in how the argument reads: "Videos" is taken as a name and "l404"
    // as an id, and each has its own sentence. "Keepers" is found but is a list, not a folder. The
    // last case depends on the scanning flag.
    const std::vector<Case> cases = {
        {ActionKind::stats, "Videos", false,
         "No list or folder \u201cVideos\u201d in the library."},
        {ActionKind::stats, "l404", false,
         "That folder or list isn\u2019t in your library any more."},
        {ActionKind::scanAgain, "Keepers", false, AutomationError::notAFolder().what()},
        {ActionKind::scanFolder, "/music", true, AutomationError::scanRunning().what()},
    };
    for (const Case& c : cases) {
        // A new host for each case keeps the scanning flag of one case from reaching the next.
        std::shared_ptr<ListedOnlyHost> host = listedLibrary();
        host->scanning = c.scanning;
        const ActionReply reply = replyOf(host, c.kind, c.argument);
        EXPECT_FALSE(reply.ok) << c.argument;
        EXPECT_EQ(reply.error, c.error) << c.argument;
        EXPECT_EQ(reply.exitCode, 1) << c.argument;
    }
}

TEST(ActionsOnHost, AHostWhoseReceiverIsGoneAnswersNotFound) {
    std::shared_ptr<ListedOnlyHost> host = listedLibrary();
    const Automation automation(host);
    // Reset only after the Automation was made over the host, so the receiver vanishes between
    // setting up and running. The request is a default one, and the answer is still notFound.
    host->owner.reset();
    QFuture<ActionReply> reply = runAction(automation, {}, FilePath("/nonexistent"));
    // Stops the test here if the reply is unfinished, so that the next line doesn't read an
    // outcome that isn't there yet.
    ASSERT_TRUE(testing::pumpUntil([&] { return reply.isFinished(); }));
    EXPECT_EQ(actions::outcomeOf(reply).error, AutomationError::notFound().what());
}

}  // namespace
}  // namespace kel
