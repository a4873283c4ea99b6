// The Verify Files model over a real library and real folders: checksums
// from a list the command-line tool scanned, from a sha256sum file and
// from a bag, each run compared with what `kelvane verify` and
// `sha256sum -c` say of the same folder; stopping, closing, saving, the
// wrong-folder sample and the results filter.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/locid.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyTexts.h"
#include "app/window/tests/support/FakePrompts.h"
#include "model/Json.h"
#include "testing/Files.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::FakeAccess;
using testing::FakeActivity;
using testing::FakePrompts;
using testing::pumpUntil;
using Status = VerifyResult::Status;

// Makes a path one shell word: each single quote closes the string, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'. Spaces and bytes that aren't UTF-8 pass through
// unchanged, which the odd names below need.
std::string quoted(const FilePath& path) {
    std::string out = "'";
    for (char c : path.bytes()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Counts by status of a result.
std::map<Status, int64_t> countsOf(const VerifyResult& result) {
    std::map<Status, int64_t> counts;
    // Seeds an entry for each status, zero counts too. Maps compare key by key, so a left-out zero
    // would make this differ from what toolCounts() returns.
    for (Status status : VerifyResult::allStatuses) counts[status] = result.count(status);
    return counts;
}

// Fixture that drives one VerifyModel through fakes. The order of calls is fixed: files first,
// then openApp(), then makeModel(), which dereferences `app`; load() and run() need the model.
// Tests that drop permissions do so before openApp(), so that the model's threads work under the
// same limits as the test.
class VerifyModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        // The expected strings are English with en_US formats, so ICU's process-wide default is
        // pinned here. The old one is kept first, for TearDown() to put back for other tests.
        savedLocale = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        // The model was built on `*app`, so it has to go before the application does.
        model.reset();
        app.reset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale, status);
    }

    // Writes a file, making the folders above it.
    FilePath put(const std::string& relative, const std::string& contents) {
        // Makes one folder per slash, outermost first: "Photos/sub/c.txt" makes "Photos", then
        // "Photos/sub". A name without a slash makes none. Folders that exist already are asked
        // for again, as tests often call dir() themselves.
        for (size_t slash = relative.find('/'); slash != std::string::npos;
             slash = relative.find('/', slash + 1))
            tree.dir(relative.substr(0, slash));
        return tree.file(relative, contents);
    }
    // Counts the files written (or failed) from now on.
    std::shared_ptr<int> countSaves() {
        // The counter is shared with the connection, so it stays valid however long the model
        // keeps the lambda. It is tied to the current model: call this after makeModel(), and
        // again if the model is replaced.
        auto saves = std::make_shared<int>(0);
        QObject::connect(model.get(), &VerifyModel::saveFinished, [saves] { ++*saves; });
        return saves;
    }

    // The application over a library in the test's folder. Threads the
    // model starts later inherit the calling thread's permissions.
    void openApp() {
        // The same library path that toolCounts() and the scan command pass to the tool, so both
        // sides see the same lists.
        app = testing::readyModel(services.make(tree.path("Library.sqlite")));
        ASSERT_TRUE(app);
    }
    // Replaces any earlier model, but hands over the same activity and access fakes, so their call
    // logs run on across models. `prompts` is passed by address and is declared before `model`, so
    // it outlives it.
    void makeModel(std::optional<ListID> list = std::nullopt) {
        VerifyModel::Services s;
        s.activity = activity;
        s.access = access;
        model = std::make_unique<VerifyModel>(*app, list, s);
        model->setPrompts(&prompts);
    }
    // Loads `source` and waits until it is loaded (or failed).
    void load(const VerifySource& source) {
        // This relies on useSource() setting isLoading() before it returns; otherwise the wait
        // would be over before the load had begun.
        model->useSource(source);
        ASSERT_TRUE(pumpUntil([&] { return !model->isLoading(); }));
    }
    // Starts a check and waits for its result.
    std::shared_ptr<const VerifyResult> run(bool skipFolderCheck = false) {
        // Three things end the wait: a result, the wrong-folder question, or a return to setup.
        // The phase can still be setup while a start is under way, so isSetup() counts only once
        // isStarting() is false. Without a result the returned pointer is null, which is why
        // callers assert it before use.
        model->verify(skipFolderCheck);
        EXPECT_TRUE(pumpUntil([&] {
            return model->phase().isDone() || model->wrongFolderPrompt() ||
                   (!model->isStarting() && model->phase().isSetup());
        }));
        return model->phase().result();
    }
    // The tool's counts for `arguments` (run without root's override).
    std::map<Status, int64_t> toolCounts(const std::string& arguments) {
        // The command prefix puts the tool under the same permission limits as the model;
        // otherwise a root run would read files the model can't and the counts would differ. Error
        // output is dropped to leave pure JSON.
        const std::string output =
            testing::commandOutput(testing::WithoutPermissionOverride::commandPrefix() +
                                   KELVANE_TOOL + " verify " + arguments + " --json --library " +
                                   quoted(tree.path("Library.sqlite")) + " 2>/dev/null");
        std::map<Status, int64_t> counts;
        // Parsing without exceptions: bad output gives a discarded value, and the caller gets an
        // empty map that it can tell from real counts.
        const Json json = Json::parse(output, nullptr, false);
        if (json.is_discarded() || !json.contains("counts")) return counts;
        // A status missing from the JSON becomes -1, which no real count equals, so a gap shows up
        // as a mismatch and doesn't pass as zero.
        for (Status status : VerifyResult::allStatuses)
            counts[status] = json["counts"].value(std::string(rawValue(status)), int64_t(-1));
        return counts;
    }
    bool activityEnded() const {
        // Only the newest call counts: "begin Verifying files" then "end" is ended, while an empty
        // log is not.
        return !activity->calls->empty() && activity->calls->back() == "end";
    }
    // Every access started was stopped.
    bool accessBalanced() const {
        // Keeps a running sum per path, +1 for a start and -1 for a stop; the path is what follows
        // the 6 or 5 characters of the prefix. Two starts and one stop of the same path leave 1
        // and fail.
        std::map<std::string, int> open;
        for (const std::string& call : access->calls) {
            if (call.starts_with("start ")) ++open[call.substr(6)];
            if (call.starts_with("stop ")) --open[call.substr(5)];
        }
        for (const auto& [path, n] : open)
            if (n != 0) return false;
        return true;
    }

    icu::Locale savedLocale;
    // Members are destroyed in reverse order, so the folder holding the library outlives the
    // application and the model that use it.
    testing::TempTree tree;
    testing::FakeServices services;
    std::unique_ptr<AppModel> app;
    // Shared with the model, not owned by it, so a test can still read the log after the model is
    // destroyed.
    std::shared_ptr<FakeActivity> activity = std::make_shared<FakeActivity>();
    std::shared_ptr<FakeAccess> access = std::make_shared<FakeAccess>();
    FakePrompts prompts;
    std::unique_ptr<VerifyModel> model;
};

// A folder scanned with checksums by the tool, then changed: one file
// edited, one deleted, one added, and one subfolder made unsearchable.
TEST_F(VerifyModelTest, ListSourceGivesTheToolsCountsAndAnUnsearchableFileIsUnreadable) {
    const FilePath photos = tree.dir("Photos");
    put("Photos/a.txt", "alpha");
    put("Photos/b.txt", "bravo");
    put("Photos/gone.txt", "gone");
    put("Photos/sub/c.txt", "charlie");
    put("Photos/locked/d.txt", "delta");
    // The tool runs as its own process and fills the library before openApp() opens it. This has
    // to come before the edits below, so that the stored checksums are those of the first
    // contents.
    const std::string scan = std::string(KELVANE_TOOL) + " scan --checksums --library " +
                             quoted(tree.path("Library.sqlite")) + " " + quoted(photos) +
                             " >/dev/null 2>&1";
    ASSERT_EQ(std::system(scan.c_str()), 0);
    put("Photos/b.txt", "bravo, edited");
    ASSERT_EQ(::unlink(tree.path("Photos/gone.txt").c_str()), 0);
    put("Photos/new.txt", "new");
    // Mode 0600 on a folder leaves its names listable but takes away search permission, so looking
    // up d.txt inside fails with EACCES.
    ASSERT_EQ(::chmod(tree.path("Photos/locked").c_str(), 0600), 0);

    // Comes after the setup, which needs full rights, and before openApp(), whose later threads
    // take over this thread's permissions.
    testing::WithoutPermissionOverride ordinaryUser;
    struct stat st;
    // If the lookup still works, the system isn't enforcing the mode and the unreadable case can't
    // arise. The mode is restored before skipping so that the temporary tree can be removed.
    if (::lstat(tree.path("Photos/locked/d.txt").c_str(), &st) == 0) {
        ::chmod(tree.path("Photos/locked").c_str(), 0700);
        GTEST_SKIP() << "permissions can't be enforced here";
    }
    openApp();
    ASSERT_EQ(app->lists().size(), 1u);
    const ListID list = app->lists().front().id;
    makeModel(list);
    // A list given to the constructor is loaded without a useSource() call, so the test waits for
    // the manifest itself and not just for loading to be over.
    ASSERT_TRUE(pumpUntil([&] { return model->manifest() && !model->isLoading(); }));
    EXPECT_EQ(model->source(), VerifySource::ofList(list));
    EXPECT_EQ(model->root(), photos);
    EXPECT_EQ(model->checksumsCard().symbol, "list.bullet.rectangle");
    // The five are a, b, gone, sub/c and locked/d; new.txt was written after the scan and isn't
    // part of the list.
    EXPECT_TRUE(model->sourceSummary()->starts_with("5 files, SHA-256, scanned Today at "))
        << *model->sourceSummary();

    const std::shared_ptr<const VerifyResult> result = run();
    ASSERT_TRUE(result);
    const std::map<Status, int64_t> expected =
        toolCounts("--list " + std::to_string(list.rawValue));
    // Guards the comparison: an empty map means the tool's output couldn't be parsed, not that its
    // counts were zero.
    ASSERT_FALSE(expected.empty()) << "the tool gave no counts";
    EXPECT_EQ(countsOf(*result), expected);
    // Fixed numbers besides the comparison, in case the model and the tool are wrong in the same
    // way. The ok files are a.txt and sub/c.txt.
    EXPECT_EQ(result->count(Status::ok), 2);
    EXPECT_EQ(result->count(Status::changed), 1);
    EXPECT_EQ(result->count(Status::missing), 1);
    EXPECT_EQ(result->count(Status::newFile), 1);
    bool lockedUnreadable = false;
    for (const VerifyItem& item : result->items)
        if (item.path == "locked/d.txt")
            lockedUnreadable = item.status == Status::unreadable &&
                               item.problem == std::string(std::strerror(EACCES));
    EXPECT_TRUE(lockedUnreadable);
    // Some files were read: no permission notice.
    EXPECT_EQ(model->errorText(), std::nullopt);
    ::chmod(tree.path("Photos/locked").c_str(), 0700);

    // The rows are filtered after the result is in, so a done phase doesn't mean they have
    // arrived; the version rises when they do.
    ASSERT_TRUE(pumpUntil([&] { return model->rowsVersion() > 0; }));
    // One row each for b.txt, gone.txt, new.txt and locked/d.txt; the two ok files are hidden at
    // first.
    EXPECT_EQ(model->rows().size(), 4u);  // every status but ok
    EXPECT_EQ(*activity->calls, (std::vector<std::string>{"begin Verifying files", "end"}));
    EXPECT_TRUE(accessBalanced());
}

// A checksum file as sha256sum writes it, over names Linux allows and
// other systems don't: a trailing space, a Latin-1 byte, and the composed
// and decomposed forms of one letter side by side.
TEST_F(VerifyModelTest, Sha256sumFileGivesSha256sumsCountsAndChecksEveryEntry) {
    const FilePath folder = tree.dir("Odd names");
    put("Odd names/trail ", "t");
    put("Odd names/caf\xe9.txt", "latin");
    // This name and the next look the same but differ in bytes: one is a single code point, the
    // other an "e" with a combining accent. Normalizing names anywhere on the way would merge them
    // or lose one.
    put("Odd names/\xc3\xa9.txt", "composed");
    put("Odd names/e\xcc\x81.txt", "decomposed");
    put("Odd names/plain.txt", "plain");
    put("Odd names/gone.txt", "gone");
    const std::string cd = "cd " + quoted(folder) + " && ";
    // The "--" keeps a file name from being taken as an option. The shell expands "*" before it
    // creates SHA256SUMS, so the file doesn't list itself and holds six entries.
    ASSERT_EQ(std::system((cd + "sha256sum -- * > SHA256SUMS").c_str()), 0);
    put("Odd names/plain.txt", "plain, edited");
    ASSERT_EQ(::unlink(tree.path("Odd names/gone.txt").c_str()), 0);
    // The C locale keeps the verdict words in English, which the matching below depends on.
    const std::string checked =
        testing::commandOutput(cd + "LC_ALL=C sha256sum -c SHA256SUMS 2>/dev/null");
    std::map<std::string, int64_t> says;
    size_t start = 0;
    while (start < checked.size()) {
        size_t end = checked.find('\n', start);
        const std::string line = checked.substr(start, end - start);
        // Matching the end of the line keeps the verdicts apart: "gone.txt: FAILED open or read"
        // doesn't end with ": FAILED", so it is counted once, as missing.
        for (const char* verdict : {": OK", ": FAILED", ": FAILED open or read"})
            if (line.ends_with(verdict)) ++says[verdict];
        // A last line without a newline gives npos: substr() then takes the rest of the text, and
        // the loop is ended here because npos + 1 would wrap to 0 and start over.
        start = end == std::string::npos ? checked.size() : end + 1;
    }

    openApp();
    makeModel();
    load(VerifySource::ofFile(folder.appending("SHA256SUMS")));
    ASSERT_TRUE(model->manifest());
    // No folder was chosen, so the one holding the checksum file becomes the root.
    EXPECT_EQ(model->root(), folder);
    EXPECT_EQ(model->sourceTitle(), "SHA256SUMS");
    EXPECT_EQ(model->sourceSummary(), "6 files, SHA-256");
    EXPECT_EQ(model->manifestAccess(), folder.appending("SHA256SUMS"));
    const std::shared_ptr<const VerifyResult> result = run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count(Status::ok), says[": OK"]);
    EXPECT_EQ(result->count(Status::changed), says[": FAILED"]);
    EXPECT_EQ(result->count(Status::missing), says[": FAILED open or read"]);
    // Pins the number itself, since the comparisons above would also hold if both sides were zero.
    // The four are the odd names; plain.txt was edited and gone.txt deleted.
    EXPECT_EQ(says[": OK"], 4);
    // Every entry was checked, and the checksum file itself is not new.
    EXPECT_EQ(result->items.size(), 6u);
    EXPECT_EQ(result->count(Status::newFile), 0);
}

TEST_F(VerifyModelTest, MalformedLinesAreCountedAndABagNeedsNoFolder) {
    const FilePath folder = tree.dir("Sums");
    put("Sums/a.txt", "a");
    // One usable line and two to skip: the second has no checksum, and the third's four digits are
    // too short for one. This gives "1 file" and "2 lines skipped" below.
    put("Sums/sums.sha256",
        "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb  a.txt\n"
        "this is no checksum line\n"
        "1234  short.txt\n");
    const FilePath bag = tree.dir("Bag");
    put("Bag/bagit.txt", "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n");
    put("Bag/data/x.txt", "a");
    put("Bag/manifest-sha256.txt",
        "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb  data/x.txt\n");
    openApp();
    makeModel();
    load(VerifySource::ofFile(tree.path("Sums/sums.sha256")));
    EXPECT_EQ(model->sourceSummary(), "1 file, SHA-256, 2 lines skipped");

    load(VerifySource::ofFile(bag));
    EXPECT_EQ(model->sourceSummary(), "1 file, SHA-256, BagIt");
    // A bag is itself the folder to check, so run() works below without a useFolder() call.
    EXPECT_EQ(model->root(), bag);
    // The first file's access was ended before the bag was read.
    EXPECT_EQ(access->calls,
              (std::vector<std::string>{"start " + tree.path("Sums/sums.sha256").bytes(),
                                        "stop " + tree.path("Sums/sums.sha256").bytes(),
                                        "start " + bag.bytes()}));
    const std::shared_ptr<const VerifyResult> result = run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count(Status::ok), 1);
    EXPECT_TRUE(result->allOK());
    // The bag's access has been held since it was loaded, not just during the run; closing gives
    // it back, and only then do starts and stops balance.
    model->close();
    EXPECT_EQ(model->manifestAccess(), std::nullopt);
    EXPECT_TRUE(accessBalanced());
}

TEST_F(VerifyModelTest, LoadingFailuresLeaveNoSourceAndSayWhy) {
    put("notes.txt", "nothing to see\n");
    openApp();
    makeModel();
    // Chosen before the failing load, so that the test can tell a kept folder from one the source
    // would have set.
    model->useFolder(tree.root());
    load(VerifySource::ofFile(tree.path("notes.txt")));
    EXPECT_EQ(model->errorText(), "\u201Cnotes.txt\u201D has no checksums Kelvane can read.");
    EXPECT_EQ(model->source(), std::nullopt);
    EXPECT_FALSE(model->manifest());
    EXPECT_EQ(model->root(), tree.root());  // the folder choice stays
    // A file that can't be opened gets another message than one that opens but holds no checksums,
    // and it replaces the earlier message.
    load(VerifySource::ofFile(tree.path("absent.sha256")));
    EXPECT_EQ(model->errorText(),
              "\u201C"
              "absent.sha256\u201D couldn\u2019t be read.");
}

// Lists the window may not take as their checksums: a profile that didn't
// calculate them, or rows that hold none.
TEST_F(VerifyModelTest, ListsWithoutChecksumsLeaveTheWindowEmpty) {
    openApp();
    testing::ListSpec plain;
    const ListID without = testing::writeList(app->store(), plain);
    testing::ListSpec audited;
    audited.profile->calculateChecksums = true;
    const ListID empty = testing::writeList(app->store(), audited);
    // The lists were written straight to the store, so the application has to read them again
    // before the model can find them.
    ASSERT_TRUE(app->reloadLists());
    // Goes by the profile alone: `audited` counts although its rows hold no checksums. That is
    // only found out when the list is loaded, which the loop below covers.
    EXPECT_EQ(VerifyModel(*app, std::nullopt).listsWithChecksums().size(), 1u);
    for (ListID list : {without, empty}) {
        makeModel(list);
        ASSERT_TRUE(pumpUntil([&] { return !model->isLoading(); }));
        // Loading may be over, or never have begun, when the wait ends; the extra time lets a late
        // source or error arrive and fail the checks.
        testing::pumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(model->source(), std::nullopt);
        EXPECT_FALSE(model->manifest());
        EXPECT_EQ(model->errorText(), std::nullopt);
        EXPECT_TRUE(model->phase().isSetup());
    }
    // Chosen anyway, a list without checksums says so and changes nothing.
    put("sums.md5", "0cc175b9c0f1b6a831c399e269772661  a.txt\n");
    load(VerifySource::ofFile(tree.path("sums.md5")));
    // Unlike a window opened on the list, an explicit choice gives a message. The md5 file loaded
    // just before stays the source, and its folder the root.
    load(VerifySource::ofList(empty));
    EXPECT_EQ(model->errorText(), kNoListChecksums);
    EXPECT_EQ(model->source(), VerifySource::ofFile(tree.path("sums.md5")));
    EXPECT_EQ(model->root(), tree.root());
}

TEST_F(VerifyModelTest, PanelsAndTheNewestSource) {
    put("a/sums.sha256", std::string(64, 'a') + "  x\n");
    put("b/sums.md5", std::string(32, 'b') + "  y\n" + std::string(32, 'c') + "  z\n");
    openApp();
    makeModel();
    // Answers are queued before the call that shows the panel, since the fake replies from this
    // queue.
    prompts.panelAnswers.push_back(std::vector<FilePath>{tree.path("a/sums.sha256")});
    model->chooseChecksumFile();
    // Refers to the newest entry in the fake's log, so it is checked before chooseFolder() adds
    // another panel.
    const OpenPanel& checksums = prompts.panels.back();
    EXPECT_EQ(checksums.message, kChecksumFilePanelMessage);
    EXPECT_EQ(checksums.prompt, "Use");
    EXPECT_TRUE(checksums.chooseFiles && checksums.chooseFolders);
    EXPECT_FALSE(checksums.multiple);
    EXPECT_EQ(checksums.directory, std::nullopt);
    // A newer source supersedes the load still running.
    model->useSource(VerifySource::ofFile(tree.path("b/sums.md5")));
    ASSERT_TRUE(pumpUntil([&] { return !model->isLoading(); }));
    // Gives the superseded load of a/sums.sha256 time to finish; if its result were still taken,
    // the source and root below would be those of "a".
    testing::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(model->source(), VerifySource::ofFile(tree.path("b/sums.md5")));
    EXPECT_EQ(model->sourceSummary(), "2 files, MD5");
    EXPECT_EQ(model->root(), tree.path("b"));

    prompts.panelAnswers.push_back(std::vector<FilePath>{tree.path("a")});
    model->chooseFolder();
    const OpenPanel& folder = prompts.panels.back();
    EXPECT_EQ(folder.message, "Choose the folder to check.");
    EXPECT_EQ(folder.prompt, "Choose");
    EXPECT_FALSE(folder.chooseFiles);
    EXPECT_TRUE(folder.chooseFolders);
    EXPECT_EQ(folder.directory, tree.path("b"));  // starts in the root
    EXPECT_EQ(model->root(), tree.path("a"));
    // Choosing a folder in the panel also records access to it with the application, not just with
    // this model.
    EXPECT_TRUE(app->folderAccess().resolvedURL(tree.path("a")));
    // A cancelled panel changes nothing.
    prompts.panelAnswers.push_back(std::nullopt);
    model->chooseFolder();
    EXPECT_EQ(model->root(), tree.path("a"));
}

// A folder that can't be opened is asked for; another folder chosen in the
// "Allow" panel becomes the folder, and the run checks it.
TEST_F(VerifyModelTest, TheAllowPanelCanChooseAnotherFolder) {
    put("Copy/x", "a");
    put("sums.sha256", "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb  x\n");
    openApp();
    makeModel();
    load(VerifySource::ofFile(tree.path("sums.sha256")));
    // This folder was never made, so opening it fails and the model has to ask.
    model->useFolder(tree.path("Unplugged"));
    // Called directly, not through run(): no answer is queued, so the panel stays pending, and
    // run() would wait for an end that can't come until the panel is answered.
    model->verify(false);
    ASSERT_TRUE(pumpUntil([&] { return !prompts.pendingPanels.empty(); }));
    const OpenPanel& allow = prompts.panels.back();
    EXPECT_EQ(allow.message, "Kelvane needs access to \u201CUnplugged\u201D to read its files.");
    EXPECT_EQ(allow.prompt, "Allow");
    EXPECT_EQ(allow.directory, tree.path("Unplugged"));
    // Declined: nothing happens.
    prompts.pendingPanels.front()(std::nullopt);
    prompts.pendingPanels.pop_front();
    EXPECT_TRUE(model->phase().isSetup());
    EXPECT_FALSE(model->isStarting());
    EXPECT_EQ(model->errorText(), std::nullopt);

    // With an answer queued, the second attempt goes straight through the panel to a result, so
    // run() can be used.
    prompts.panelAnswers.push_back(std::vector<FilePath>{tree.path("Copy")});
    const std::shared_ptr<const VerifyResult> result = run();
    ASSERT_TRUE(result);
    EXPECT_EQ(model->root(), tree.path("Copy"));
    EXPECT_EQ(result->root, tree.path("Copy"));
    EXPECT_EQ(result->count(Status::ok), 1);
    EXPECT_TRUE(app->folderAccess().resolvedURL(tree.path("Copy")));
    // Loading a source while results show goes back to setup, quietly.
    load(VerifySource::ofFile(tree.path("sums.sha256")));
    EXPECT_TRUE(model->phase().isSetup());
    EXPECT_EQ(model->errorText(), std::nullopt);
}

// Mixed algorithms: the checksum file holds the most used one's entries.
TEST_F(VerifyModelTest, AChecksumFileHoldsTheMostUsedAlgorithm) {
    // Two SHA-256 entries against one MD5 entry: the summary names both algorithms, but the saved
    // file holds just the two SHA-256 lines and takes its extension from them.
    put("sums.txt", std::string(64, 'a') + "  a\n" + std::string(64, 'b') + "  b\n" +
                        std::string(32, 'c') + "  c\n");
    openApp();
    makeModel();
    load(VerifySource::ofFile(tree.path("sums.txt")));
    EXPECT_EQ(model->sourceSummary(), "3 files, MD5, SHA-256");
    const std::shared_ptr<int> saves = countSaves();
    prompts.saveAnswers.push_back(tree.path("out.sha256"));
    model->saveChecksumFile();
    ASSERT_TRUE(pumpUntil([&] { return *saves == 1; }));
    EXPECT_EQ(prompts.savePanels.back().extension, "sha256");
    EXPECT_EQ(testing::readFile(tree.path("out.sha256")),
              std::string(64, 'a') + "  a\n" + std::string(64, 'b') + "  b\n");
}

// A file that holds a checksum only in its own form: a run that is stopped
// at once ends with a stopped result, and closing the window during a run
// ends the activity and the access without the model.
class VerifyLongRunTest : public VerifyModelTest {
  protected:
    // Leaves each test with a check in progress. A fatal failure here keeps the test body from
    // running, so the tests may take the running phase as given.
    void SetUp() override {
        VerifyModelTest::SetUp();
        folder = tree.dir("Big");
        // One GiB, 1 << 30 bytes, takes long enough to read that a test can act during the run,
        // while a sparse file needs hardly any disk space.
        testing::writeSparseFile(tree.path("Big/big.bin"), int64_t(1) << 30);
        put("Big/sums.sha256", std::string(64, '0') + "  big.bin\n");
        openApp();
        makeModel();
        load(VerifySource::ofFile(tree.path("Big/sums.sha256")));
        ASSERT_TRUE(model->manifest());
        model->verify(false);
        ASSERT_TRUE(pumpUntil([&] { return model->phase().isRunning(); }));
    }
    FilePath folder;
};

TEST_F(VerifyLongRunTest, StopGivesAStoppedResult) {
    // Only asks the run to stop: the phase stays running until the reading has ended, so the calls
    // below do meet a check in progress.
    model->stop();
    // The second start and going back while running do nothing.
    model->verify(false);
    model->startOver();
    EXPECT_TRUE(model->phase().isRunning());
    ASSERT_TRUE(pumpUntil([&] { return model->phase().isDone(); }));
    EXPECT_TRUE(model->phase().result()->wasStopped);
    EXPECT_FALSE(model->phase().result()->allOK());
    EXPECT_EQ(model->flag(), nullptr);
    EXPECT_TRUE(activityEnded());
    // The second verify() began no activity of its own; a queued or parallel run would have logged
    // another begin.
    EXPECT_EQ(std::count(activity->calls->begin(), activity->calls->end(), "begin Verifying files"),
              1);
}

TEST_F(VerifyLongRunTest, ClosingDuringARunEndsTheActivityAndTheAccess) {
    model->close();
    // The model is gone before the run has wound down, so the wait can look only at the fakes,
    // which the fixture keeps alive.
    model.reset();
    ASSERT_TRUE(pumpUntil([&] { return activityEnded() && accessBalanced(); }));
}

TEST_F(VerifyModelTest, SavedChecksumFilePassesSha256sumAndTheReportHasItsHeader) {
    const FilePath folder = tree.dir("Photos");
    put("Photos/trail ", "t");
    put("Photos/caf\xe9.txt", "latin");
    put("Photos/b.txt", "b");
    const std::string cd = "cd " + quoted(folder) + " && ";
    // The names are relative to Photos but the file is written one level up. The default root is
    // therefore the wrong folder, and useFolder() has to correct it.
    ASSERT_EQ(std::system((cd + "sha256sum -- * > ../sums.sha256").c_str()), 0);
    put("Photos/b.txt", "b, edited");
    put("Photos/new.txt", "new");
    openApp();
    makeModel();
    load(VerifySource::ofFile(tree.path("sums.sha256")));
    EXPECT_EQ(model->root(), tree.root());
    model->useFolder(folder);

    // Before a run: the checksums as loaded. Each save is waited for, so
    // no write is still going when the next one is counted.
    const std::shared_ptr<int> saves = countSaves();
    prompts.saveAnswers.push_back(tree.path("loaded.sha256"));
    model->saveChecksumFile();
    ASSERT_TRUE(pumpUntil([&] { return *saves == 1; }));
    ASSERT_EQ(prompts.savePanels.size(), 1u);
    // Named after the folder the loaded checksum file lies in, although Photos is already chosen;
    // the chosen folder's name is used only after a run.
    EXPECT_EQ(prompts.savePanels[0].suggestedName, tree.root().name() + ".sha256");
    EXPECT_EQ(prompts.savePanels[0].message,
              "A checksum file that Kelvane, sha256sum -c and other tools can check later.");

    const std::shared_ptr<const VerifyResult> result = run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count(Status::changed), 1);
    EXPECT_EQ(result->count(Status::newFile), 1);

    // After a run: the checksums as read now, under the folder's name.
    prompts.saveAnswers.push_back(folder.appending("now.sha256"));
    model->saveChecksumFile();
    ASSERT_TRUE(pumpUntil([&] { return *saves == 2; }));
    EXPECT_EQ(prompts.savePanels.back().suggestedName, "Photos.sha256");
    // Proposed where the last checksum file went, never inside the folder
    // it checks.
    EXPECT_EQ(prompts.savePanels.back().directory, tree.root());
    // The names in now.sha256 are relative to Photos, so sha256sum runs there. It exits with 0
    // only if each entry matches, so the edited b.txt must have been saved with its new checksum,
    // not the expected one.
    EXPECT_EQ(std::system((cd + "sha256sum --quiet -c now.sha256 >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(model->errorText(), std::nullopt);

    prompts.saveAnswers.push_back(tree.path("report.csv"));
    model->exportVerifyReport();
    ASSERT_TRUE(pumpUntil([&] { return *saves == 3; }));
    EXPECT_EQ(prompts.savePanels.back().suggestedName, "Verify Photos.csv");
    EXPECT_EQ(prompts.savePanels.back().extension, "csv");
    const std::string report = testing::readFile(tree.path("report.csv"));
    EXPECT_TRUE(report.starts_with("Status,Path,Algorithm,Expected,Actual,Size,Problem\n"))
        << report;

    // The last checksum file went inside the folder: the next is proposed
    // beside the folder; the next report where the last report went.
    prompts.saveAnswers.push_back(std::nullopt);
    model->saveChecksumFile();
    // The fourth panel after three completed saves. It was cancelled, so no saveFinished can be
    // counted and the panel itself is waited for.
    ASSERT_TRUE(pumpUntil([&] { return prompts.savePanels.size() == 4; }));
    EXPECT_EQ(prompts.savePanels.back().directory, tree.root());
    // The preference still names Photos: the proposal steps out of the checked folder without
    // changing what is remembered.
    EXPECT_EQ(app->preferences().string("LastChecksumFileFolder"), folder.bytes());
    prompts.saveAnswers.push_back(std::nullopt);
    model->exportVerifyReport();
    EXPECT_EQ(prompts.savePanels.back().directory, tree.root());
}

TEST_F(VerifyModelTest, AReadOnlyFolderSaysWhyAndALinkStaysALink) {
    tree.dir("Locked");
    put("real/target.sha256", "old\n");
    tree.symlink("real/target.sha256", "link.sha256");
    ASSERT_EQ(::chmod(tree.path("Locked").c_str(), 0555), 0);
    testing::WithoutPermissionOverride ordinaryUser;
    // AT_EACCESS asks for the effective user, whose rights decide whether a write succeeds; plain
    // access() asks for the real one. If writing is allowed anyway, the mode is restored and the
    // test skipped.
    if (::faccessat(AT_FDCWD, tree.path("Locked").c_str(), W_OK, AT_EACCESS) == 0) {
        ::chmod(tree.path("Locked").c_str(), 0755);
        GTEST_SKIP() << "permissions can't be enforced here";
    }
    openApp();
    makeModel();
    const std::shared_ptr<int> saves = countSaves();
    model->saveText("abc  x\n", tree.path("Locked/x.sha256"));
    ASSERT_TRUE(pumpUntil([&] { return *saves == 1; }));
    EXPECT_EQ(model->errorText(), "\u201Cx.sha256\u201D couldn\u2019t be saved: " +
                                      std::generic_category().message(EACCES));
    ::chmod(tree.path("Locked").c_str(), 0755);

    model->saveText("new\n", tree.path("link.sha256"));
    ASSERT_TRUE(pumpUntil([&] { return *saves == 2; }));
    struct stat st;
    // lstat() looks at the link itself. A save that put a new file in its place would leave a
    // regular file here and "old" in the target.
    ASSERT_EQ(::lstat(tree.path("link.sha256").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(testing::readFile(tree.path("real/target.sha256")), "new\n");
}

// A FIFO nobody reads holds the save until Cancel: then it ends without a
// message, and the window can save again.
TEST_F(VerifyModelTest, ASaveOntoAFifoNobodyReadsCanBeCancelled) {
    // Opening a FIFO for writing blocks until some process opens it for reading, so this save
    // can't finish by itself.
    ASSERT_EQ(::mkfifo(tree.path("pipe").c_str(), 0600), 0);
    openApp();
    makeModel();
    const std::shared_ptr<int> saves = countSaves();
    model->saveText("abc  x\n", tree.path("pipe"));
    EXPECT_TRUE(model->isSaving());
    // Here the timeout is the expected outcome: after 300 ms the save must still be held up, or
    // the cancel below would test nothing.
    ASSERT_FALSE(pumpUntil([&] { return *saves == 1; }, std::chrono::milliseconds(300)));
    model->cancelSave();
    // A cancelled save reports saveFinished too, so the count goes up although nothing was
    // written; isSaving() and the empty error text tell the rest.
    ASSERT_TRUE(pumpUntil([&] { return *saves == 1; }));
    EXPECT_FALSE(model->isSaving());
    EXPECT_EQ(model->errorText(), std::nullopt);
    model->saveText("abc  x\n", tree.path("saved.sha256"));
    ASSERT_TRUE(pumpUntil([&] { return *saves == 2; }));
    EXPECT_EQ(testing::readFile(tree.path("saved.sha256")), "abc  x\n");
}

TEST_F(VerifyModelTest, EveryFileRefusedGivesThePermissionNotice) {
    tree.dir("Private");
    put("Private/a.txt", "a");
    put("Private/b.txt", "b");
    put("sums.sha256", std::string(64, '1') + "  a.txt\n" + std::string(64, '2') + "  b.txt\n");
    // Only the files lose their permissions. The folder stays open, so the files are found and it
    // is reading them that fails.
    for (const char* name : {"Private/a.txt", "Private/b.txt"})
        ASSERT_EQ(::chmod(tree.path(name).c_str(), 0), 0);
    testing::WithoutPermissionOverride ordinaryUser;
    if (::faccessat(AT_FDCWD, tree.path("Private/a.txt").c_str(), R_OK, AT_EACCESS) == 0)
        GTEST_SKIP() << "permissions can't be enforced here";
    openApp();
    makeModel();
    load(VerifySource::ofFile(tree.path("sums.sha256")));
    model->useFolder(tree.path("Private"));
    // Keeps the run to the two listed files, so that both, and nothing else, are refused.
    model->setFindNewFiles(false);
    const std::shared_ptr<const VerifyResult> result = run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count(Status::unreadable), 2);
    // The notice needs the whole run to be refused; in the list test above one unreadable file
    // among readable ones leaves the error text empty.
    EXPECT_EQ(model->errorText(),
              "Kelvane isn\u2019t allowed to read \u201CPrivate\u201D. Its permissions don\u2019t "
              "let you read its files.");
}

// The wrong-folder sample: 500 entries are all looked up (under 800).
TEST_F(VerifyModelTest, FewListedFilesAskWhetherItIsTheRightFolder) {
    struct Row {
        int present;
        std::optional<std::string> prompt;
    };
    // The limit is compared with the exact share, not the rounded one: 98 of 500 is 19.6%, which
    // reads "about 20%" yet still asks, while 100 of 500 is 20% and doesn't. 2 of 500 is 0.4%,
    // which rounds to nothing and reads "None".
    const std::vector<Row> rows = {
        {98,
         "Only about 20% of the files are in \u201C"
         "F98\u201D."},       // 19.6%
        {100, std::nullopt},  // exactly 20%
        {2,
         "None of the files are in \u201C"
         "F2\u201D."},  // 0.4%
    };
    std::string sums;
    for (int i = 0; i < 500; ++i) sums += std::string(64, '0') + "  f" + std::to_string(i) + "\n";
    put("sums.sha256", sums);
    openApp();
    makeModel();
    load(VerifySource::ofFile(tree.path("sums.sha256")));
    for (const Row& row : rows) {
        const std::string name = "F" + std::to_string(row.present);
        tree.dir(name);
        // The contents needn't match the listed checksums: the sample asks only whether the files
        // are there, and a run full of changed files still ends as done.
        for (int i = 0; i < row.present; ++i) put(name + "/f" + std::to_string(i), "x");
        // Clears what the previous row left. run() stops waiting as soon as it sees a done phase
        // or a question, so an old one would end the next wait at once.
        model->startOver();
        model->setWrongFolderPrompt(std::nullopt);
        model->useFolder(tree.path(name));
        run();
        EXPECT_EQ(model->wrongFolderPrompt(), row.prompt) << name;
        // Exactly one of the two happens: either the question is asked and no check has run, or
        // the check has finished.
        EXPECT_EQ(model->phase().isDone(), !row.prompt) << name;
        if (row.prompt) {
            // Verify Anyway (which answers the question) skips the sample.
            model->setWrongFolderPrompt(std::nullopt);
            run(true);
            EXPECT_TRUE(model->phase().isDone()) << name;
        }
    }
    // Every folder's access ended with its check; the checksum file's ends
    // with the window.
    model->close();
    EXPECT_TRUE(accessBalanced()) << ::testing::PrintToString(access->calls);
}

// A made-up result of 10,000 items, every fifth one ok.
std::shared_ptr<const VerifyResult> madeUpResult() {
    // Items 0, 5, 10 and so on are ok, which makes 2,000 ok and 8,000 changed. As f0 is ok and
    // hidden at first, the first row shown is f1.
    std::vector<VerifyItem> items;
    for (int i = 0; i < 10000; ++i) {
        VerifyItem item;
        item.path = "f" + std::to_string(i);
        item.status = i % 5 == 0 ? Status::ok : Status::changed;
        items.push_back(item);
    }
    return std::make_shared<const VerifyResult>(Manifest(), FilePath("/x"), VerifyItems(items), 0,
                                                0, TimePoint(), TimePoint(), false);
}

TEST_F(VerifyModelTest, OnlyTheNewestFilterReachesTheRows) {
    openApp();
    makeModel();
    model->showResultForTesting(madeUpResult());
    ASSERT_TRUE(pumpUntil([&] { return model->rowsVersion() == 1; }));
    EXPECT_EQ(model->rows().size(), 8000u);
    // Two quick toggles: the first toggle's rows never arrive.
    model->toggleStatus(Status::ok);
    model->toggleStatus(Status::ok);
    ASSERT_TRUE(pumpUntil([&] { return model->rowsVersion() == 2; }));
    // Time for the first toggle's rows to arrive, if they weren't dropped; they would raise the
    // version to 3.
    testing::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(model->rowsVersion(), 2);
    EXPECT_EQ(model->rows().size(), 8000u);
    EXPECT_EQ(model->rowItem(0).path, "f1");

    // Showing no status at all is a filter like the others: it delivers an empty set of rows and
    // raises the version.
    model->setShownStatuses({});
    ASSERT_TRUE(pumpUntil([&] { return model->rowsVersion() == 3; }));
    EXPECT_TRUE(model->rows().empty());
    // A filter pending when the window goes back to setup is dropped.
    model->toggleStatus(Status::ok);
    model->startOver();
    // Going back to setup empties the rows at once and counts as one change. The version staying
    // at 4 below shows that the pending toggle added none.
    EXPECT_EQ(model->rowsVersion(), 4);
    testing::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(model->rowsVersion(), 4);
    EXPECT_TRUE(model->rows().empty());
    // Toggling in setup empties the rows at once.
    model->toggleStatus(Status::missing);
    EXPECT_EQ(model->rowsVersion(), 5);
    // Loading checksums lets go of the result the rows came from.
    model->showResultForTesting(madeUpResult());
    ASSERT_TRUE(pumpUntil([&] { return model->rowsVersion() == 6; }));
    EXPECT_TRUE(model->rowsResult());
    // Even a load that fails drops the result, so the rows can't outlive the checksums they were
    // checked against.
    load(VerifySource::ofFile(tree.path("absent.sha256")));
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(model->rowsResult());
}

TEST_F(VerifyModelTest, CardsFollowTheChoices) {
    put("Sums/sums.md5", "0cc175b9c0f1b6a831c399e269772661  a.txt\n");
    openApp();
    // Built by hand because makeModel() sets no home folder; with the tree's root as home, the
    // folder card can show "~".
    VerifyModel::Services s;
    s.home = tree.root();
    model = std::make_unique<VerifyModel>(*app, std::nullopt, s);
    EXPECT_EQ(model->checksumsCard(),
              (StepCardContent{"doc.text", std::nullopt, std::nullopt, kChecksumsPlaceholder}));
    EXPECT_EQ(model->folderCard(),
              (StepCardContent{"folder", std::nullopt, std::nullopt, kFolderPlaceholder}));
    model->useSource(VerifySource::ofFile(tree.path("Sums/sums.md5")));
    // Checked before any events are pumped: the card must say that it is reading as soon as
    // useSource() returns, and has no name until the load is done.
    EXPECT_EQ(model->checksumsCard().placeholder, kReadingChecksums);
    EXPECT_EQ(model->checksumsCard().name, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !model->isLoading(); }));
    EXPECT_EQ(model->checksumsCard(),
              (StepCardContent{"doc.text", "sums.md5", "1 file, MD5", kChecksumsPlaceholder}));
    // The detail is the parent of the folder, shortened to "~" as it is the home folder;
    // /media/Backup below lies outside it and shows its parent in full.
    EXPECT_EQ(model->folderCard(), (StepCardContent{"folder", "Sums", "~", kFolderPlaceholder}));
    model->useFolder(FilePath("/media/Backup"));
    EXPECT_EQ(model->folderCard().detail, "/media");
    // Verify does nothing while other checksums are being read.
    model->useSource(VerifySource::ofFile(tree.path("Sums/sums.md5")));
    // Also called before events are pumped, while the load is surely still pending. Had the call
    // been remembered, the phase would leave setup after the load.
    model->verify(false);
    EXPECT_FALSE(model->isStarting());
    ASSERT_TRUE(pumpUntil([&] { return !model->isLoading(); }));
    EXPECT_TRUE(model->phase().isSetup());
}

}  // namespace
}  // namespace kel
