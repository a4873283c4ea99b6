// Where an output lands for each kind of target, and items reached beneath
// a root without following links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "model/ItemBeneath.h"
#include "model/OutputFile.h"
#include "model/WriteAll.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

// Returns the error number carried by a thrown std::system_error, or 0 when the action returns
// normally, so one EXPECT_EQ covers both refusals and successes. An exception of another type
// passes through and fails the test.
int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

// The stream is a temporary that is destroyed at the end of the statement, which flushes and
// closes it, so a read() right afterwards sees the bytes.
void write(const FilePath& path, const std::string& bytes) {
    std::ofstream(path.bytes(), std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// shows that the file exists.
std::string read(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OutputFile, FoldersAndSocketsAreRefusedAndNothingIsLeft) {
    TemporaryFolder folder;
    ASSERT_EQ(::mkdir(folder.file("dir").c_str(), 0755), 0);
    EXPECT_EQ(errorOf([&] { OutputFile::open(folder.file("dir")); }), EISDIR);
    // Nothing named "x" exists here; the trailing slash alone makes the path mean a folder.
    EXPECT_EQ(errorOf([&] { OutputFile::open(FilePath(folder.file("x").bytes() + "/")); }), EISDIR);

    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder.file("sock").bytes();
    // The size must be strictly smaller, because strcpy below also copies the terminating zero
    // into sun_path.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    // Binding creates the socket's node in the folder, which gives the next check something to
    // refuse.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(errorOf([&] { OutputFile::open(folder.file("sock")); }), ENXIO);
    ::close(sock);
    // A bound socket's node outlives its descriptor, so it must still be there, and still be a
    // socket rather than a file put in its place.
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

TEST(OutputFile, UncommittedOutputLeavesTheTargetAndNoTemporary) {
    TemporaryFolder folder;
    const FilePath target = folder.file("report.txt");
    write(target, "old");
    {
        // The block ends without a commit, so the destructor has to drop the temporary; the target
        // is read only after that.
        OutputFile output = OutputFile::open(target);
        EXPECT_FALSE(output.isStream());
        EXPECT_TRUE(OutputFile::isTemporaryName(output.writtenPath().lastComponent()));
        ASSERT_EQ(::write(output.fd(), "new", 3), 3);
    }
    EXPECT_EQ(read(target), "old");
    OutputFile output = OutputFile::open(target);
    ASSERT_EQ(::write(output.fd(), "new", 3), 3);
    output.commit();
    EXPECT_EQ(read(target), "new");
    struct stat st;
    // After the commit the temporary's name must be gone, since its content now stands under the
    // target's name.
    EXPECT_NE(::lstat(output.writtenPath().c_str(), &st), 0);
}

// A text written piece by piece replaces the target whole once its
// producer is done; a producer that fails halfway leaves the target as it
// was and no temporary beside it.
TEST(OutputFile, PiecesReplaceTheTargetOnlyWhenTheProducerEnds) {
    TemporaryFolder folder;
    const FilePath target = folder.file("report.csv");
    write(target, "old");
    writeOutputFileInPieces(target, [&](const OutputPieceWriter& piece) {
        piece("one,");
        EXPECT_EQ(read(target), "old");
        // An empty piece adds nothing and doesn't end the output: the next one still follows
        // "one,".
        piece("");
        piece("two\n");
    });
    EXPECT_EQ(read(target), "one,two\n");
    EXPECT_THROW(writeOutputFileInPieces(target,
                                         [&](const OutputPieceWriter& piece) {
                                             piece("half");
                                             // The producer's own exception must come out of
                                             // writeOutputFileInPieces, after "half" has already
                                             // been handed over.
                                             throw std::runtime_error("stopped");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(read(target), "one,two\n");
    // Counts what is left in the folder: 1 is the target alone, and a temporary left by the failed
    // run would make it 2.
    int items = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().bytes())) {
        (void)entry;
        ++items;
    }
    EXPECT_EQ(items, 1);
}

TEST(OutputFile, APipeThroughADescriptorLinkIsAStream) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // On Linux this name is a link to the pipe itself, so opening it gives a second descriptor for
    // the write end. A pipe can't be replaced by a renamed file, hence the stream.
    const FilePath link("/proc/self/fd/" + std::to_string(pipeEnds[1]));
    OutputFile output = OutputFile::open(link);
    EXPECT_TRUE(output.isStream());
    // Five bytes fit in the pipe's buffer, so the write returns although nobody is reading yet.
    ASSERT_EQ(::write(output.fd(), "bytes", 5), 5);
    output.commit();
    ::close(pipeEnds[1]);
    // The buffer is larger than the five bytes sent, so extra bytes in the pipe would show up in
    // the count.
    char buffer[16];
    EXPECT_EQ(::read(pipeEnds[0], buffer, sizeof buffer), 5);
    ::close(pipeEnds[0]);
}

// A FIFO nobody reads holds its writer only until the writer's token is
// cancelled: while opening (no reader yet) and while writing (a reader
// that never reads).
TEST(OutputFile, AFifoWithoutAReaderHoldsOnlyUntilCancelled) {
    TemporaryFolder folder;
    const FilePath fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CancellationSource source;
    // The cancel has to come from another thread because open() holds this one. The 200 ms give it
    // time to be waiting already when the token is cancelled.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        source.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(OutputFile::open(fifo, source.token()), CancellationError);
    canceller.join();
    // The bound is far above the 200 ms delay, so a slow machine passes while a wait that goes on
    // after the cancel does not.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // A reader that opens the FIFO and never reads: the pipe fills, and the
    // writer waits only until cancelled.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK let the read end open at once although no writer existed; a blocking open would
    // have held this thread. With a reader present, the open for writing below can succeed.
    ASSERT_GE(reader, 0);
    CancellationSource writing;
    OutputFile output = OutputFile::open(fifo, writing.token());
    EXPECT_TRUE(output.isStream());
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        writing.cancel();
    });
    // 4 MiB is far more than a pipe holds by default on Linux (64 KiB), so writeAll must wait for
    // room that doesn't come.
    const std::string lots(4 * 1024 * 1024, 'x');
    // Cleared first so that the value checked below was set by writeAll and isn't left from an
    // earlier call.
    errno = 0;
    EXPECT_FALSE(writeAll(output.fd(), lots, writing.token()));
    // Here cancellation is told by false and errno, while open() throws CancellationError. errno
    // is checked before the join and close, which could change it.
    EXPECT_EQ(errno, ECANCELED);
    stopper.join();
    ::close(reader);
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The accepted form is a dot, the target's name, a dot, eight upper-case hex digits and
// ".partial".
TEST(OutputFile, TemporaryNames) {
    EXPECT_TRUE(OutputFile::isTemporaryName(".a.csv.0123ABCD.partial"));
    EXPECT_TRUE(OutputFile::isTemporaryName(
        OutputFile::temporaryPathBeside(FilePath("/x/list.csv")).lastComponent()));
    // In turn: no leading dot, no target name, lower-case digits, seven digits instead of eight, a
    // wrong ending, and no digits.
    for (const char* name : {"a.csv.0123ABCD.partial", ".0123ABCD.partial", ".a.0123abcd.partial",
                             ".a.0123ABC.partial", ".a.0123ABCD.part", ".a.csv.partial"})
        EXPECT_FALSE(OutputFile::isTemporaryName(name)) << name;
    // A long name is shortened to fit 255 bytes.
    const FilePath longTarget("/x/" + std::string(300, 'n'));
    // Unshortened, the name would take 1 + 300 + 1 + 8 + 8 = 318 bytes, more than the 255 a Linux
    // file name may have.
    EXPECT_LE(OutputFile::temporaryPathBeside(longTarget).lastComponent().size(), 255u);
}

TEST(ItemBeneath, ReachesOnlyWhatLiesBelowTheRootWithoutLinks) {
    TemporaryFolder folder;
    const FilePath root = folder.file("root");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.file("root/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.file("outside").c_str(), 0755), 0);
    write(folder.file("root/a/f"), "f");
    write(folder.file("root/file"), "x");
    write(folder.file("outside/f"), "o");
    // The folder behind the link does hold an "f", so following the link would succeed; an ELOOP
    // for root/link/f therefore shows that it was not followed.
    ASSERT_EQ(::symlink(folder.file("outside").c_str(), folder.file("root/link").c_str()), 0);
    // The root itself may be reached through a link: the user named it.
    ASSERT_EQ(::symlink(root.c_str(), folder.file("rootlink").c_str()), 0);

    struct Case {
        FilePath root;
        std::string path;
        int error;
    };
    // A link is refused only as a step on the way (root/link/f), not as the item itself. EXDEV
    // marks paths that aren't below the root, including one that leaves through ".." and the root
    // itself, which doesn't lie beneath itself.
    const Case cases[] = {
        {root, "root/a/f", 0},
        {root, "root/file", 0},
        {root, "root/link", 0},  // the item itself is not followed
        {folder.file("rootlink"), "rootlink/a/f", 0},
        {root, "root/link/f", ELOOP},
        {root, "root/file/f", ENOTDIR},
        {root, "root/missing/f", ENOENT},
        {root, "root/../outside/f", EXDEV},
        {root, "outside/f", EXDEV},
        {root, "root", EXDEV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FilePath path = folder.file(c.path);
        EXPECT_EQ(errorOf([&] { ItemBeneath::open(c.root, path); }), c.error);
        if (c.error) continue;
        // Opened a second time because the item from the check above is gone with its lambda. For
        // root/link the name must be "link", not that of the folder it leads to.
        ItemBeneath item = ItemBeneath::open(c.root, path);
        struct stat st;
        EXPECT_TRUE(item.status(st));
        EXPECT_EQ(item.name(), std::string(path.lastComponent()));
    }
}

}  // namespace
}  // namespace kel
