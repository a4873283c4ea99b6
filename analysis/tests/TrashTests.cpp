// The freedesktop.org Trash: folder layout and modes, names, .trashinfo
// text, and failures that leave nothing behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/bin/FreedesktopTrash.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

// A file that can't be opened gives an empty string and no error, so a check for expected text
// then fails by comparison.
std::string readAll(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat gives the mode of a link itself, not of its target. The mask drops the file type and keeps
// the permission, set-id and sticky bits, so a stray bit makes a comparison with 0700 fail.
mode_t modeOf(const FilePath& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(TrashTest, PercentEncodingKeepsUnreservedBytesAndSlashes) {
    // The byte E9 alone is not valid UTF-8 and still becomes %E9: encoding goes byte by byte, so a
    // path in any encoding can be written and restored.
    EXPECT_EQ(FreedesktopTrash::percentEncoded("/a b/caf\xE9/x~y_z-1.2"),
              "/a%20b/caf%E9/x~y_z-1.2");
    // A raw line feed would end the Path line of the info file early, and a raw percent sign would
    // read as the start of an escape.
    EXPECT_EQ(FreedesktopTrash::percentEncoded("new\nline%"), "new%0Aline%25");
}

TEST(TrashTest, NumberedNames) {
    // The number goes before the last extension, so the file keeps its type. A leading dot starts
    // no extension, and of two extensions only the last is kept behind the number.
    EXPECT_EQ(FreedesktopTrash::numberedName("a.jpg", 2), "a.2.jpg");
    EXPECT_EQ(FreedesktopTrash::numberedName("notes", 3), "notes.3");
    EXPECT_EQ(FreedesktopTrash::numberedName(".profile", 2), ".profile.2");
    EXPECT_EQ(FreedesktopTrash::numberedName("a.tar.gz", 2), "a.tar.2.gz");
}

TEST(TrashTest, InfoText) {
    // The path is handed over already encoded: %20 stays as it is and isn't turned into %2520.
    std::string text = FreedesktopTrash::trashInfoText("/x%20y", TimePoint::fromUnixSeconds(0));
    // 13 characters of header line, 12 of path line and the first 6 of the next key make 31.
    EXPECT_EQ(text.substr(0, 31), "[Trash Info]\nPath=/x%20y\nDeleti");
    // YYYY-MM-DDThh:mm:ss in local time, then a line end.
    const std::string date = text.substr(text.find("DeletionDate=") + 13);
    // 19 characters of date and the line feed. Only the shape is checked, since the local time for
    // second 0 depends on the machine's zone.
    ASSERT_EQ(date.size(), 20u) << date;
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[10], 'T');
    EXPECT_EQ(date[19], '\n');
}

TEST(TrashTest, HomeTrashIsMadePrivateAndKeepsBothNames) {
    TempTree tree;
    tree.dir("one");
    tree.dir("two");
    FilePath a = tree.file("one/a b.jpg", "first");
    FilePath b = tree.file("two/a b.jpg", "second");
    // Neither data nor data/Trash exists yet; the first move has to make the whole chain.
    FreedesktopTrash trash(tree.path("data/Trash"), ::getuid());
    FilePath movedA = trash.trash(a);
    FilePath movedB = trash.trash(b);
    EXPECT_EQ(movedA, tree.path("data/Trash/files/a b.jpg"));
    // The second item finds its name taken and gets the number 2. Its info file must carry the
    // same number, as the two are paired by name.
    EXPECT_EQ(movedB, tree.path("data/Trash/files/a b.2.jpg"));
    EXPECT_EQ(readAll(movedA), "first");
    EXPECT_EQ(readAll(movedB), "second");
    EXPECT_EQ(modeOf(tree.path("data/Trash")), 0700u);
    EXPECT_EQ(modeOf(tree.path("data/Trash/files")), 0700u);
    EXPECT_EQ(modeOf(tree.path("data/Trash/info")), 0700u);
    // Path holds where the file came from, with its old name and not the numbered one; otherwise
    // it couldn't be put back. rfind with position 0 tests for a prefix.
    const std::string info = readAll(tree.path("data/Trash/info/a b.2.jpg.trashinfo"));
    EXPECT_EQ(
        info.rfind("[Trash Info]\nPath=" + FreedesktopTrash::percentEncoded(b.bytes()) + "\n", 0),
        0u);
    struct stat st;
    EXPECT_NE(::lstat(a.c_str(), &st), 0);
}

TEST(TrashTest, AnOrphanInFilesStillHoldsItsName) {
    TempTree tree;
    FreedesktopTrash trash(tree.path("Trash"), ::getuid());
    tree.dir("Trash");
    tree.dir("Trash/files");
    tree.dir("Trash/info");
    // An item without an info file. Its name looks free in info/, so a check of that folder alone
    // would let the move overwrite it.
    tree.file("Trash/files/x", "orphan");
    FilePath moved = trash.trash(tree.file("x", "new"));
    EXPECT_EQ(moved, tree.path("Trash/files/x.2"));
    EXPECT_EQ(readAll(tree.path("Trash/files/x")), "orphan");
    struct stat st;
    // No info file for x may remain from the attempt on that name: it would give the orphan the
    // new file's origin.
    EXPECT_NE(::lstat(tree.path("Trash/info/x.trashinfo").c_str(), &st), 0);
}

// The info file is written under a name no reader lists and only then
// given its own: a move killed midway can't leave an empty one behind.
TEST(TrashTest, TheInfoFileIsNeverWrittenUnderItsOwnName) {
    TempTree tree;
    tree.dir("Trash");
    tree.dir("Trash/files");
    FilePath info = tree.dir("Trash/info");
    // Without IN_NONBLOCK the read loop below would wait for ever once the queue is empty.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches writes and closes after writing, but not renames. A text written elsewhere and
    // renamed to its final name leaves no event under that name. The watch has to be in place
    // before the move.
    ASSERT_GE(::inotify_add_watch(watch, info.c_str(), IN_MODIFY | IN_CLOSE_WRITE), 0);
    FreedesktopTrash trash(tree.path("Trash"), ::getuid());
    trash.trash(tree.file("x.txt", "moved"));
    // The bytes are read as inotify_event structs, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[8192];
    std::vector<std::string> written;
    for (;;) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        // With the queue drained read returns -1, which ends the loop.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len) written.emplace_back(event->name);
            // Events vary in length: the name follows the struct and len counts its padding too,
            // so the next event starts behind both.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_FALSE(written.empty());  // the text was written in info/
    for (const std::string& name : written) EXPECT_FALSE(name.ends_with(".trashinfo")) << name;
    EXPECT_EQ(readAll(tree.path("Trash/info/x.txt.trashinfo")).rfind("[Trash Info]\n", 0), 0u);
    // Nothing else is left in info/.
    DIR* folder = ::opendir(info.c_str());
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    EXPECT_EQ(names, (std::vector<std::string>{"x.txt.trashinfo"}));
}

// What stopped moves left (an empty info file without its item, an
// unfinished text) goes at the first move into that trash, once it is old
// enough not to be another program's move in progress.
TEST(TrashTest, LeftoversOfStoppedMovesAreRemoved) {
    TempTree tree;
    tree.dir("Trash");
    tree.dir("Trash/files");
    tree.dir("Trash/info");
    // Makes a file and, if asked, sets its modification time back by an hour. That has to follow
    // the writing, which would set the time to now; the access time is left alone.
    auto aged = [&](const std::string& relative, const std::string& contents, bool old) {
        FilePath path = tree.file(relative, contents);
        if (old) {
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        return path;
    };
    // Old, empty and without an item x in files/: this one must go.
    FilePath stale = aged("Trash/info/x.trashinfo", "", true);
    FilePath unfinished = aged("Trash/info/.kelvane-pending-abc123", "[Trash", true);
    // As empty and without an item as x, but fresh, so it may belong to a move still running and
    // stays.
    FilePath young = aged("Trash/info/y.trashinfo", "", false);
    tree.file("Trash/files/z", "kept");
    // Old and empty, but files/z exists, so it stays.
    FilePath withItem = aged("Trash/info/z.trashinfo", "", true);
    // Old and without an item, but its text was written, so it stays.
    FilePath written = aged("Trash/info/w.trashinfo", "[Trash Info]\n", true);

    FreedesktopTrash trash(tree.path("Trash"), ::getuid());
    // The item gets the plain name x and not x.2: the stale info file was cleared before the name
    // was chosen.
    EXPECT_EQ(trash.trash(tree.file("x", "new")), tree.path("Trash/files/x"));
    struct stat st;
    EXPECT_NE(::lstat(unfinished.c_str(), &st), 0);
    for (const FilePath& kept : {young, withItem, written})
        EXPECT_EQ(::lstat(kept.c_str(), &st), 0) << kept.bytes();
    // The path exists again after the move, so its contents and not its absence show that the
    // leftover is gone.
    EXPECT_EQ(readAll(stale).rfind("[Trash Info]\n", 0), 0u);  // x's own info now
}

TEST(TrashTest, ALongNameIsCutToFitItsInfoFile) {
    TempTree tree;
    // 250 bytes fit the usual limit of 255 for a name, but with the 10 of ".trashinfo" they come
    // to 260. Cut to 237, the info name takes 247.
    const std::string longName(250, 'n');
    FilePath file = tree.file(longName, "long");
    FreedesktopTrash trash(tree.path("Trash"), ::getuid());
    FilePath moved = trash.trash(file);
    EXPECT_EQ(moved.lastComponent().size(), 237u);
    EXPECT_EQ(readAll(moved), "long");
    const std::string info =
        readAll(tree.path("Trash/info/" + std::string(moved.lastComponent()) + ".trashinfo"));
    // The info file keeps the full name of 250 bytes, so restoring undoes the cut.
    EXPECT_NE(info.find("Path=" + FreedesktopTrash::percentEncoded(file.bytes()) + "\n"),
              std::string::npos);
}

TEST(TrashTest, MissingItemsAndFoldersAreRefused) {
    TempTree tree;
    FreedesktopTrash trash(tree.path("Trash"), ::getuid());
    EXPECT_THROW(trash.trash(tree.path("missing")), TrashError);
    FilePath folder = tree.dir("folder");
    // Caught by hand and not with EXPECT_THROW, since the message is checked too.
    try {
        trash.trash(folder);
        FAIL();
    } catch (const TrashError& e) {
        EXPECT_NE(std::string(e.what()).find("it is a folder"), std::string::npos);
    }
    struct stat st;
    EXPECT_EQ(::lstat(folder.c_str(), &st), 0);
}

TEST(TrashTest, InFolderModeAFolderIsRenamedWholeWithItsInfoFirst) {
    TempTree tree;
    FilePath folder = tree.dir("photos");
    tree.dir("photos/inner");
    tree.file("photos/inner/a.jpg", "a");
    struct stat before {};
    ASSERT_EQ(::lstat(folder.c_str(), &before), 0);
    FreedesktopTrash trash(tree.path("Trash"), ::getuid());
    // Given with a trailing slash, as a folder often is.
    FilePath moved = trash.trash(FilePath(folder.bytes() + "/"), FreedesktopTrash::Folders::moved);
    EXPECT_EQ(moved, tree.path("Trash/files/photos"));
    struct stat after {};
    ASSERT_EQ(::lstat(moved.c_str(), &after), 0);
    // Renamed, never copied: the same folder on the same device.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(readAll(tree.path("Trash/files/photos/inner/a.jpg")), "a");
    EXPECT_NE(::lstat(folder.c_str(), &after), 0);
    const std::string info = readAll(tree.path("Trash/info/photos.trashinfo"));
    EXPECT_NE(info.find("Path=" + FreedesktopTrash::percentEncoded(folder.bytes()) + "\n"),
              std::string::npos);
}

TEST(TrashTest, AFolderModeMoveThatFailsLeavesTheFolderAndNoInfo) {
    TempTree tree;
    // The trash lies inside the folder: a folder can't be renamed into
    // itself, so the move fails and nothing changes.
    FilePath folder = tree.dir("home");
    tree.file("home/keep.txt", "k");
    // The trash folders can be made inside home; it is the rename of home into its own subfolder
    // that the system refuses.
    FreedesktopTrash trash(tree.path("home/Trash"), ::getuid());
    EXPECT_THROW(trash.trash(folder, FreedesktopTrash::Folders::moved), TrashError);
    struct stat st {};
    EXPECT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(readAll(tree.path("home/keep.txt")), "k");
    // The info file made for the move must be taken back, or the trash would list an item it
    // doesn't hold.
    EXPECT_NE(::lstat(tree.path("home/Trash/info/home.trashinfo").c_str(), &st), 0);
    // Refused outright without the folder mode.
    EXPECT_THROW(trash.trash(folder), TrashError);
    EXPECT_EQ(::lstat(folder.c_str(), &st), 0);
}

TEST(TrashTest, ALinkMovesAsItself) {
    TempTree tree;
    FilePath target = tree.file("target", "t");
    FilePath link = tree.symlink(target.bytes(), "link");
    FreedesktopTrash trash(tree.path("Trash"), ::getuid());
    FilePath moved = trash.trash(link);
    struct stat st;
    // stat would follow the link and report the target's type; lstat shows that the link itself
    // arrived.
    ASSERT_EQ(::lstat(moved.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(::lstat(target.c_str(), &st), 0);
}

TEST(TrashTest, AVolumesOwnTrashFolderIsUsedOnlyWhenItIsSafe) {
    TempTree tree;
    const uid_t uid = ::getuid();
    const std::string own = std::to_string(uid);
    const std::string fallback = ".Trash-" + own;
    FilePath elsewhere = tree.dir("elsewhere");
    struct Case {
        const char* top;
        mode_t sharedMode;     // 0: no .Trash
        const char* ownKind;   // "", "link", "open", "private"
        const char* expected;  // relative to the top folder
    };
    const std::string usual = ".Trash/" + own;
    // The shared .Trash is used only if it is sticky and the user's folder in it is missing or
    // private. A link, a folder open to others, a .Trash without the sticky bit or none at all
    // lead to the fallback. The cases hold pointers into usual and fallback, so both strings must
    // outlive them.
    const Case cases[] = {
        {"missing", 01777, "", usual.c_str()},     {"private", 01777, "private", usual.c_str()},
        {"link", 01777, "link", fallback.c_str()}, {"open", 01777, "open", fallback.c_str()},
        {"unsticky", 0777, "", fallback.c_str()},  {"none", 0, "", fallback.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        FilePath top = tree.dir(c.top);
        FilePath shared = top.appending(".Trash");
        if (c.sharedMode) {
            ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
            // mkdir's mode is cut by the umask, so the exact bits, sticky included, are set by
            // chmod.
            ASSERT_EQ(::chmod(shared.c_str(), c.sharedMode), 0);
        }
        FilePath ownFolder = shared.appending(own);
        const std::string kind = c.ownKind;
        if (kind == "link") {
            ASSERT_EQ(::symlink(elsewhere.c_str(), ownFolder.c_str()), 0);
        }
        if (kind == "open" || kind == "private") {
            ASSERT_EQ(::mkdir(ownFolder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(ownFolder.c_str(), kind == "open" ? 0777 : 0700), 0);
        }
        FilePath chosen = FreedesktopTrash::volumeTrashFolder(top, uid);
        EXPECT_EQ(chosen, top.appending(c.expected));
        struct stat st;
        // The function has to make the folder it returns. lstat makes sure that it is a real
        // folder and not a link to one.
        ASSERT_EQ(::lstat(chosen.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
    // Nothing was made through the link.
    EXPECT_EQ(::rmdir(elsewhere.c_str()), 0);
}

}  // namespace
}  // namespace kel
