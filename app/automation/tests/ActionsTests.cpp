// The actions of `kelvane action`: requests and replies as they travel, and
// each action run on a model.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/automation/ActionServer.h"
#include "app/automation/tests/AutomationFixture.h"
#include "model/ReachablePath.h"
#include "platform/Base64.h"
#include "testing/Files.h"
#include "usecases/Actions.h"
#include "usecases/ExportFolder.h"
#include "usecases/LibraryItem.h"

namespace kel {
namespace {

using namespace kel::testing;

// Every action makes the round trip through JSON text. The argument mixes a byte that is invalid
// UTF-8 with a slash, a newline and quotes; put raw into a JSON string, the \xE9 alone would make
// dump() throw.
TEST(ActionRequests, TravelAsJSONWithTheirArgumentsBytes) {
    for (const ActionSpec& spec : actionSpecs()) {
        ActionRequest request;
        request.kind = spec.kind;
        request.argument = "caf\xE9/\n\"x\"";
        request.format = ExportFormat::markdown;
        const Json json = Json::parse(request.toJson().dump());
        EXPECT_EQ(ActionRequest::fromJson(json), request) << spec.name;
        EXPECT_EQ(actionNamed(spec.name), spec.kind);
    }
    EXPECT_EQ(actionNamed("scan"), std::nullopt);
    // In turn: an argument that doesn't decode, an unknown action name, an unknown format name,
    // missing fields, and an array in place of an object. Each has to surface as
    // std::invalid_argument; an exception of the JSON library itself isn't one and would fail the
    // test.
    for (const char* bad :
         {R"({"name":"stats","argument":"!!","format":"csv"})",
          R"({"name":"stat","argument":"","format":"csv"})",
          R"({"name":"stats","argument":"","format":"md"})", R"({"name":"stats"})", "[]"}) {
        EXPECT_THROW(ActionRequest::fromJson(Json::parse(bad)), std::invalid_argument) << bad;
    }
}

TEST(ActionReplies, TravelAsJSON) {
    ActionReply ok;
    ok.ok = true;
    ok.value = Json{{"id", "f1"}, {"name", "Photos"}, {"detail", "Folder, 1 scan"}};
    ok.dialog = "Scanned Photos: 3 items, 3 KB.";
    const ActionReply back = ActionReply::fromJson(ok.toJson());
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.value, ok.value);
    EXPECT_EQ(back.dialog, ok.dialog);

    // `ok` and `cancelled` are left at their defaults, so this also pins that both read back as
    // false.
    ActionReply failed;
    failed.error = "Choose a folder to scan.";
    failed.detail = "There is no folder at /x.";
    failed.exitCode = 2;
    const ActionReply again = ActionReply::fromJson(failed.toJson());
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, failed.error);
    EXPECT_EQ(again.detail, failed.detail);
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_FALSE(again.cancelled);
}

// The tests fill `tree` first, then call make(), then run actions against the model it made.
struct ActionsFixture : AutomationFixture {
    FilePath exports;

    // Only names the path; nothing creates the folder here, which lets a test check that a refused
    // export leaves none behind.
    ActionsFixture() { exports = library.file("exports"); }

    ActionReply run(ActionKind kind, const std::string& argument,
                    ExportFormat format = ExportFormat::xlsx) {
        ActionRequest request;
        request.kind = kind;
        request.argument = argument;
        request.format = format;
        // Two levels of failure: `reply.value` is missing when the call itself failed, while an
        // action that refuses still delivers a reply with `ok` false. Only the first is an error
        // here; the tests judge the second. After a failure a default reply lets the test go on.
        Outcome<ActionReply> reply = await(kel::runAction(automation(), request, exports));
        EXPECT_TRUE(reply.value) << reply.error;
        return reply.value.value_or(ActionReply());
    }
};

// \xE9 on its own is not valid UTF-8, so the name can be shown only with U+FFFD in its place,
// while the disk must be read by the original bytes. Needs a file system that stores names as
// plain bytes.
TEST(Actions, ANameThatIsNoUTF8ScansAndExportsByItsBytes) {
    ActionsFixture f;
    // Five bytes in each file, which makes the 2 items and 10 bytes of the dialog below.
    f.tree.file("caf\xE9/cr\xE8me.txt", "12345");
    f.tree.file("caf\xE9/plain.txt", "67890");
    f.make();
    const ActionReply scanned = f.run(ActionKind::scanFolder, f.tree.path("caf\xE9").bytes());
    ASSERT_TRUE(scanned.ok) << scanned.error;
    const std::string id = scanned.value.at("id").get<std::string>();
    // Folder ids begin with "f", list ids with "l".
    EXPECT_EQ(id.front(), 'f');
    EXPECT_EQ(scanned.value.at("name"), "caf\uFFFD");
    ASSERT_TRUE(scanned.dialog);
    // Its two files, read by their bytes.
    EXPECT_EQ(*scanned.dialog, "Scanned caf\uFFFD: 2 items, 10 bytes.");

    const ActionReply exported = f.run(ActionKind::exportItem, id, ExportFormat::csv);
    ASSERT_TRUE(exported.ok) << exported.error;
    EXPECT_FALSE(exported.dialog);
    const FilePath file(exported.value.get<std::string>());
    // The file lies in a subfolder of the export folder, not directly in it.
    EXPECT_EQ(file.parent().parent(), f.exports);
    EXPECT_TRUE(file.lastComponent().starts_with("caf\uFFFD ")) << file.lastComponent();
    const std::string csv = readFile(file);
    EXPECT_NE(csv.find("cr\uFFFDme.txt"), std::string::npos) << csv;
    EXPECT_NE(csv.find("plain.txt"), std::string::npos) << csv;
}

TEST(Actions, ItemsAreNamedByIdOrByName) {
    ActionsFixture f;
    // "Docs" is both a full name and a part of "Docs Old", while "pics" is a part of two names and
    // the whole of neither: one case for the exact match, one for the ambiguous one.
    for (const char* name : {"Pics A", "Pics B", "Docs", "Docs Old"})
        f.tree.file(std::string(name) + "/x.txt", "x");
    f.make();
    for (const char* name : {"Pics A", "Pics B", "Docs", "Docs Old"})
        ASSERT_TRUE(f.run(ActionKind::scanFolder, f.tree.path(name).bytes()).ok);

    const ActionReply all = f.run(ActionKind::items, "");
    ASSERT_TRUE(all.ok);
    ASSERT_EQ(all.value.size(), 4u);
    // Scanned first and listed first; sorted by name, Docs would lead.
    EXPECT_EQ(all.value[0].at("name"), "Pics A");
    // Listing ignores case and returns every name containing the text, Docs and Docs Old, where
    // stats below must settle on a single item.
    EXPECT_EQ(f.run(ActionKind::items, "docs").value.size(), 2u);
    EXPECT_TRUE(f.run(ActionKind::items, "nothing").value.empty());

    // An exact name wins over names that contain it.
    const ActionReply docs = f.run(ActionKind::stats, "DOCS");
    EXPECT_TRUE(docs.ok) << docs.error;
    // A part of one name only.
    EXPECT_TRUE(f.run(ActionKind::stats, "old").ok);
    // A part of two names: both are listed.
    const ActionReply pics = f.run(ActionKind::stats, "pics");
    EXPECT_FALSE(pics.ok);
    EXPECT_EQ(pics.exitCode, 2);
    EXPECT_EQ(pics.error, "\u201Cpics\u201D names several folders and lists; name one by its id.");
    // One newline means two lines, one per candidate, with none at the end.
    EXPECT_EQ(std::count(pics.detail.begin(), pics.detail.end(), '\n'), 1);
    EXPECT_NE(pics.detail.find("\tPics A\tFolder, 1 scan, "), std::string::npos) << pics.detail;

    // A name that nothing answers to is no item of the library; an id of
    // an item that is gone isn't in the library any more.
    EXPECT_EQ(f.run(ActionKind::stats, "nothing").error,
              "No list or folder \u201Cnothing\u201D in the library.");
    EXPECT_EQ(f.run(ActionKind::stats, "f99").error,
              "That folder or list isn\u2019t in your library any more.");
}

TEST(Actions, ScanningAgainAndComparingTakeOnlyFolders) {
    ActionsFixture f;
    f.tree.file("Docs/x.txt", "x");
    f.make();
    const ActionReply scanned = f.run(ActionKind::scanFolder, f.tree.path("Docs").bytes());
    ASSERT_TRUE(scanned.ok);
    const std::string folderID = scanned.value.at("id").get<std::string>();
    // The list that the folder's id stands for. Written with an "l" it is a valid id of an
    // existing list, as stats shows, so the two refusals after it come from the kind of item and
    // not from a failed lookup.
    const ListID list = resolveListID(*f.host(), folderID);
    // Any list's id names that list, for the reports; not a folder to scan.
    const std::string listID = "l" + std::to_string(list.rawValue);
    EXPECT_TRUE(f.run(ActionKind::stats, listID).ok);
    EXPECT_EQ(f.run(ActionKind::scanAgain, listID).error, "Choose a folder to scan.");
    EXPECT_EQ(f.run(ActionKind::compare, listID).error, "Choose a folder to scan.");
    // Must come before the scan below, which adds the second scan that a comparison needs.
    EXPECT_EQ(f.run(ActionKind::compare, folderID).error,
              "\u201CDocs\u201D has only one scan, so there is nothing to compare yet.");
    const ActionReply again = f.run(ActionKind::scanAgain, "docs");
    ASSERT_TRUE(again.ok) << again.error;
    // The one file of one byte is unchanged, so both differences are zero and are still written
    // out with a plus sign.
    EXPECT_EQ(*again.dialog, "Scanned Docs: 1 items, 1 byte. +0 items, +0 KB since the last scan.");
    EXPECT_TRUE(f.run(ActionKind::compare, "Docs").ok);
    // A folder is also its path, as given or with a trailing "/"; a path
    // that no folder is tracked at is no item.
    for (const std::string& path :
         {f.tree.path("Docs").bytes(), f.tree.path("Docs").bytes() + "/"}) {
        // Each turn scans once more before it compares, so both spellings of the path are tried
        // with both actions.
        const ActionReply byPath = f.run(ActionKind::scanAgain, path);
        EXPECT_TRUE(byPath.ok) << path << ": " << byPath.error;
        EXPECT_TRUE(f.run(ActionKind::compare, path).ok) << path;
    }
    // Nothing was created at this path and no folder is tracked there, so the text is treated like
    // an unknown name and quoted whole.
    EXPECT_EQ(f.run(ActionKind::scanAgain, f.tree.path("Other").bytes()).error,
              "No list or folder \u201C" + f.tree.path("Other").bytes() + "\u201D in the library.");
}

TEST(Actions, AnUnpluggedDriveIsSaidAndMarked) {
    ActionsFixture f;
    // Put in place before make(), so that the model is built on the fake disks.
    f.disks = std::make_unique<FakeDisks>();
    f.make();
    // Inserted straight into the store, because a scan would need the drive to be there. The model
    // knows the folder only after reloadLists().
    const TrackedFolderID id =
        insertFolder(f.model->store(), "/run/media/me/STICK/Holiday", "Holiday", "U");
    f.model->reloadLists();
    const ActionReply reply = f.run(ActionKind::scanAgain, "Holiday");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "\u201CHoliday\u201D isn\u2019t connected.");
    // The folder was found but couldn't be read, hence 1; the ambiguous name in the test above
    // gives 2.
    EXPECT_EQ(reply.exitCode, 1);
    EXPECT_TRUE(f.model->disconnectedFolders().count(id));
    // A folder without a finished scan exports nothing.
    EXPECT_EQ(f.run(ActionKind::exportItem, "Holiday").error,
              "That folder or list isn\u2019t in your library any more.");
    struct stat st;
    // stat() returns nonzero for a path that doesn't exist.
    EXPECT_NE(::stat(f.exports.c_str(), &st), 0) << "an export folder was made";
}

TEST(ActionRequests, TheRunningApplicationAnswersOnlyForItsOwnLibrary) {
    ActionsFixture f;
    f.make();
    ActionRequest items;
    items.kind = ActionKind::items;
    std::vector<std::string> replies;
    auto collect = [&](const std::string& line) { replies.push_back(line); };

    // The request names a different library file from the one the model has open; the next is
    // malformed, and the third names the right file.
    serveActionRequest(*f.model, actionRequestLine(items, f.library.file("Other.sqlite")), collect);
    serveActionRequest(*f.model, "{\"request\":\"action\"}", collect);
    serveActionRequest(*f.model, actionRequestLine(items, f.library.file("Library.sqlite")),
                       collect);
    // Replies are read by index below, so they must arrive in the order of the requests. The
    // assertion also stops the test before it indexes a vector that is too short.
    ASSERT_TRUE(pumpUntil([&] { return replies.size() == 3; }));
    // Compares the whole object: a client of another library gets these two keys and nothing else.
    EXPECT_EQ(Json::parse(replies[0]), Json::parse(R"({"ok":false,"otherLibrary":true})"));
    EXPECT_EQ(Json::parse(replies[1]).at("error"), "Kelvane doesn\u2019t know this request.");
    const Json answer = Json::parse(replies[2]);
    EXPECT_EQ(answer.at("ok"), true);
    EXPECT_EQ(answer.at("value"), Json::array());
}

// A raw client of the socket may send any text: a relative folder is
// refused (the application's working folder means nothing to it), and ".."
// goes where the kernel takes it, never where the text says.
TEST(ActionRequests, TheSocketScansOnlyAbsoluteFoldersResolvedAsTheKernelDoes) {
    ActionsFixture f;
    // Both Docs folders exist, so a wrong resolution would still scan without an error. Cutting
    // "link/.." out of the text leads to Docs; following the link to real/inner and going up leads
    // to real/Docs. Only the path check at the end tells them apart.
    f.tree.file("Docs/x.txt", "x");
    f.tree.file("real/Docs/y.txt", "yy");
    f.tree.file("real/inner/z.txt", "z");
    f.tree.symlink("real/inner", "link");
    f.make();
    auto serve = [&](const std::string& folder) {
        ActionRequest request;
        request.kind = ActionKind::scanFolder;
        request.argument = folder;
        std::optional<std::string> answer;
        serveActionRequest(*f.model, actionRequestLine(request, f.library.file("Library.sqlite")),
                           [&](const std::string& line) { answer = line; });
        EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); }, std::chrono::seconds(60)));
        // Without an answer in time this is an empty object. The checks below read `ok` with the
        // opposite of what they expect as its default, so a missing answer fails them.
        return Json::parse(answer.value_or("{}"));
    };
    const std::string root = f.tree.root().bytes();
    // The third path would reach the existing Docs if ".." were resolved as text; the kernel fails
    // at the missing folder before it.
    for (const std::string& refused :
         {std::string("."), std::string("Docs"), root + "/missing\x01/../Docs"}) {
        const Json answer = serve(refused);
        EXPECT_EQ(answer.value("ok", true), false) << refused;
        EXPECT_EQ(answer.value("error", ""), "Choose a folder to scan.") << refused;
    }
    // None of the refused requests left a tracked folder, so the one counted below comes from the
    // last scan.
    EXPECT_TRUE(f.model->folders().empty());
    const Json scanned = serve(root + "/link/../Docs");
    ASSERT_EQ(scanned.value("ok", false), true) << scanned.dump();
    ASSERT_EQ(f.model->folders().size(), 1u);
    // The expected path is resolved too, since the test's root may itself lie behind a link. The
    // folder's URL ends in a slash, hence the one added.
    EXPECT_EQ(f.model->folders().front().folder.url().bytes(),
              resolvedPath(f.tree.path("real/Docs"))->bytes() + "/");
}

}  // namespace
}  // namespace kel
