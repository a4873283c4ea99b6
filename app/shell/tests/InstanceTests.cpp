/*
 * Checks that one running instance holds a lock and serves a socket, and that later starts find it
 * and hand their request over. A start first claims the instance folder; the winner keeps the lock
 * in its InstanceClaim and then has an InstanceServer listen on the folder's socket. Client calls
 * block, while the server answers from the Qt event loop of the test's thread, so clients mostly
 * run on other threads while the test pumps events. Further tests press the server with idle
 * connections, a lack of descriptors and many actions at once. Claims and locks must stay in scope
 * for as long as the instance is meant to be running.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "app/shell/InstanceClaim.h"
#include "app/shell/InstanceServer.h"
#include "app/shell/LibraryInstanceLock.h"
#include "platform/LineClient.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace std::chrono_literals;

// The request most tests send; the server answers it with {"ok":true} and emits reopenRequested.
constexpr const char* kReopen = R"({"request":"reopen"})";

// Runs `work` on another thread while this thread's event loop serves the
// instance server; its result once it is done.
template <typename Work>
auto whileServing(Work work) {
    // The async policy is needed: a deferred future would never become ready under wait_for, and
    // the loop below would not end.
    auto future = std::async(std::launch::async, std::move(work));
    while (future.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

// Uses lstat, so a symbolic link would report its own mode rather than its target's. The mask
// drops the file type and keeps the permission, set-id and sticky bits.
mode_t modeOf(const FilePath& path) {
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(InstanceFolder, IsTheRuntimeFolderElseAPrivateOneInTmp) {
    EXPECT_EQ(InstanceFolder::forRuntimeDir(std::string("/run/user/1000"), 1000).folder.bytes(),
              "/run/user/1000/kelvane");
    // The user id matters only in this fallback, where it keeps the folders of different users in
    // /tmp apart. An empty runtime folder counts as none.
    EXPECT_EQ(InstanceFolder::forRuntimeDir(std::nullopt, 1000).folder.bytes(),
              "/tmp/kelvane-1000");
    EXPECT_EQ(InstanceFolder::forRuntimeDir(std::string(), 7).folder.bytes(), "/tmp/kelvane-7");
    InstanceFolder folder{FilePath("/run/user/5/kelvane")};
    EXPECT_EQ(folder.socketFile().bytes(), "/run/user/5/kelvane/app.socket");
    EXPECT_EQ(folder.lockFile().bytes(), "/run/user/5/kelvane/app.lock");
}

TEST(InstanceFolder, IsMadePrivateAndRefusedWhenItIsNoFolderOfOurs) {
    testing::TemporaryFolder temp;
    InstanceFolder made{temp.file("made")};
    EXPECT_EQ(made.prepare(), std::nullopt);
    EXPECT_EQ(modeOf(made.folder), 0700u);

    // A folder that already exists with wider permissions is accepted, but tightened from 0755 to
    // 0700.
    InstanceFolder loose{temp.file("loose")};
    ASSERT_EQ(::mkdir(loose.folder.c_str(), 0755), 0);
    EXPECT_EQ(loose.prepare(), std::nullopt);
    EXPECT_EQ(modeOf(loose.folder), 0700u);

    // The link leads to a folder that was itself accepted above, so the refusal is due to the link
    // alone.
    InstanceFolder link{temp.file("link")};
    ASSERT_EQ(::symlink(made.folder.c_str(), link.folder.c_str()), 0);
    EXPECT_NE(link.prepare(), std::nullopt);

    InstanceFolder file{temp.file("file")};
    testing::writeFile(file.folder, "x");
    EXPECT_NE(file.prepare(), std::nullopt);
}

TEST(InstanceClaim, TheFirstIsTheInstanceAndASecondHandsItsRequestOver) {
    testing::TemporaryFolder temp;
    InstanceFolder folder{temp.file("kelvane")};
    // `first` owns the lock until the test ends; dropping it earlier would let the next claim
    // become primary.
    InstanceClaim first = claimInstance(folder, kReopen, 3s);
    ASSERT_EQ(first.role, InstanceRole::primary) << first.error;

    InstanceServer server;
    ASSERT_EQ(server.listen(folder.socketFile()), std::nullopt);
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);

    // The claim waits for the server's answer, which comes from this thread's event loop; called
    // directly here, it would block the loop it depends on.
    InstanceClaim second = whileServing([&] { return claimInstance(folder, kReopen, 3s); });
    EXPECT_EQ(second.role, InstanceRole::handedOver);
    EXPECT_EQ(second.answer, R"({"ok":true})");
    EXPECT_EQ(second.lock, nullptr);
    EXPECT_EQ(reopened.count(), 1);

    // A check without a request asks nothing of the instance.
    InstanceClaim check = claimInstance(folder, "", 3s);
    // This claim ran on the serving thread with no event loop turning, so it returned without
    // waiting for an answer.
    EXPECT_EQ(check.role, InstanceRole::handedOver);
    EXPECT_EQ(reopened.count(), 1);
}

TEST(InstanceClaim, AnEndedInstancesSocketIsTakenOver) {
    testing::TemporaryFolder temp;
    InstanceFolder folder{temp.file("kelvane")};
    {
        // Holds the lock until the end of the block, where it is released as the system would
        // release it for a killed process.
        InstanceClaim crashed = claimInstance(folder, kReopen, 3s);
        ASSERT_EQ(crashed.role, InstanceRole::primary);
        {
            // The server's own socket file has to be gone when this block ends, or the bind below
            // would fail because the path is in use.
            InstanceServer server;
            ASSERT_EQ(server.listen(folder.socketFile()), std::nullopt);
        }
        // A killed process leaves its socket file behind; nobody listens on
        // it, so connections are refused.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed first, then filled by strcpy, which doesn't check the length: on Linux sun_path
        // holds 108 bytes with the terminator, so the temporary folder's path must stay short.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, folder.socketFile().c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    // Makes sure that the dead socket file really is there, since otherwise the take-over below
    // would prove nothing.
    struct stat st;
    ASSERT_EQ(::lstat(folder.socketFile().c_str(), &st), 0);
    ASSERT_TRUE(S_ISSOCK(st.st_mode));
    InstanceClaim next = claimInstance(folder, kReopen, 3s);
    ASSERT_EQ(next.role, InstanceRole::primary);
    InstanceServer server;
    // Binding to an existing path fails, so this success shows that the stale file was cleared on
    // the way.
    EXPECT_EQ(server.listen(folder.socketFile()), std::nullopt);
    InstanceClaim later = whileServing([&] { return claimInstance(folder, kReopen, 3s); });
    EXPECT_EQ(later.role, InstanceRole::handedOver);
}

TEST(InstanceClaim, AnInstanceThatDoesNotAnswerIsUnresponsive) {
    testing::TemporaryFolder temp;
    InstanceFolder folder{temp.file("kelvane")};
    // Stays in scope as the holder of the lock, so the claims below can't become primary and have
    // to try the socket.
    InstanceClaim first = claimInstance(folder, kReopen, 3s);
    ASSERT_EQ(first.role, InstanceRole::primary);

    // Holding the lock without a socket (never listening), then listening
    // without ever reading.
    EXPECT_EQ(claimInstance(folder, kReopen, 200ms).role, InstanceRole::unresponsive);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, folder.socketFile().c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The kernel completes connections into this queue without an accept, so the claim below can
    // connect and still gets no answer within its 200 ms.
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_EQ(claimInstance(folder, kReopen, 200ms).role, InstanceRole::unresponsive);
    ::close(fd);
}

TEST(InstanceClaim, AnInstanceStillStartingGetsTheStartupPatience) {
    testing::TemporaryFolder temp;
    InstanceFolder folder{temp.file("kelvane")};
    InstanceClaim first = claimInstance(folder, kReopen, 3s);
    ASSERT_EQ(first.role, InstanceRole::primary);

    // The instance listens only after the answer's patience has run out.
    auto second =
        std::async(std::launch::async, [&] { return claimInstance(folder, kReopen, 200ms, 20s); });
    // Outlasts the 200 ms allowed for an answer but not the 20 s allowed for starting. Had the
    // first limit applied, the claim would have given up about 300 ms before the server listens.
    std::this_thread::sleep_for(500ms);
    InstanceServer server;
    ASSERT_EQ(server.listen(folder.socketFile()), std::nullopt);
    while (second.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The server was listening well within the startup patience, so the start hands over instead
    // of reporting the instance as unresponsive.
    EXPECT_EQ(second.get().role, InstanceRole::handedOver);
}

TEST(InstanceClaim, OfManyStartsAtOnceExactlyOneIsTheInstance) {
    testing::TemporaryFolder temp;
    InstanceFolder folder{temp.file("kelvane")};
    // Only the lock is under test here, so the folder it lies in is made beforehand.
    ASSERT_EQ(folder.prepare(), std::nullopt);
    std::atomic<int> primaries{0};
    // Sized before the threads start, so each writes to a slot of its own and nothing is moved.
    // The slots also keep the winner's lock held until the count is checked; a lock dropped inside
    // a thread could be won again by a later one.
    std::vector<std::unique_ptr<InstanceLock>> locks(8);
    std::vector<std::thread> starts;
    for (size_t i = 0; i < locks.size(); ++i) {
        // The index is captured by value, because the loop changes it while the threads run.
        starts.emplace_back([&, i] {
            // Locks are per open file, so threads compete as processes do.
            locks[i] = InstanceLock::tryAcquire(folder.lockFile());
            if (locks[i]) ++primaries;
        });
    }
    for (std::thread& t : starts) t.join();
    EXPECT_EQ(primaries.load(), 1);
}

TEST(InstanceServer, AnswersEachRequestLineAndRefusesWhatItDoesNotKnow) {
    InstanceServer server;
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);
    struct Case {
        QByteArray line;
        QByteArray answer;
    };
    // The three escaped bytes are the UTF-8 form of the typographic apostrophe. Answers are
    // compared byte for byte, including the line feed that ends them.
    const QByteArray unknown =
        "{\"error\":\"Kelvane doesn\xE2\x80\x99t know this request.\",\"ok\":false}\n";
    const Case cases[] = {
        {R"({"request":"reopen"})", "{\"ok\":true}\n"},
        {R"({"request":"quit"})", unknown},
        {R"({"request":1})", unknown},
        {"[\"reopen\"]", unknown},
        {"reopen", unknown},
        {"", unknown},
    };
    // Calls answer directly, without a socket. Valid JSON of the wrong shape, such as a number for
    // the request or an array, gets the same refusal as plain text and an empty line.
    for (const Case& c : cases) EXPECT_EQ(server.answer(c.line), c.answer) << c.line.toStdString();
    // Of the six lines, just the first is a reopen request, so a refusal must not emit the signal.
    EXPECT_EQ(reopened.count(), 1);
}

TEST(InstanceServer, AnOverlongLineEndsTheConnectionUnanswered) {
    testing::TemporaryFolder temp;
    InstanceServer server;
    const FilePath socket = temp.file("app.socket");
    ASSERT_EQ(server.listen(socket), std::nullopt);
    InstanceExchange exchange = whileServing([&] {
        // 102400 bytes, more than the server accepts as one line.
        return exchangeRequest(socket, std::string(100 * 1024, 'x'),
                               std::chrono::steady_clock::now() + 3s);
    });
    EXPECT_FALSE(exchange.answer.has_value());
    // The overlong line costs its sender the connection, but the server goes on serving others.
    InstanceExchange next = whileServing(
        [&] { return exchangeRequest(socket, kReopen, std::chrono::steady_clock::now() + 3s); });
    EXPECT_EQ(next.answer, std::optional<std::string>(R"({"ok":true})"));
}

// The descriptors the process has open now.
int openDescriptors() {
    // opendir opens a descriptor that shows up in the listing itself. With three others open there
    // are four entries, and starting from -1 gives 3.
    int count = -1;  // the listing's own
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (struct dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(dir);
    }
    return count;
}

// The lowest descriptor number free now. With the soft limit there, the
// process gets no new descriptor at all, whatever gaps lie above it (a
// limit at the count of open ones would still let a gap below it be
// filled).
int lowestFreeDescriptor() {
    // open returns the lowest free number. With 0 to 5 and 7 in use that is 6, and under a soft
    // limit of 6 only numbers below 6 may be given out, which are all taken.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd;
}

// The soft limit on open descriptors set to `most` while it lives.
struct DescriptorLimit {
    // Lowers the soft limit and leaves the hard one as it was, so the destructor can raise it
    // again without privileges. Descriptors already open above the limit stay usable.
    explicit DescriptorLimit(int most) {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(most);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    rlimit saved{};
};

// Connects `fd` (not blocking) to the socket; whether it connected or
// waits in the socket's queue.
bool connectIdle(int fd, const FilePath& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    // On a Unix socket, connect returns 0 once the connection is in the listener's queue, before
    // the server has accepted it.
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ||
           errno == EINPROGRESS;
}

// Idle connections from one process take a few of the server's descriptors
// at a time, never all of them: it keeps listening, and once the idle ones
// are closed in turn a start is answered.
TEST(InstanceServer, AFloodOfIdleConnectionsNeitherStopsNorStarvesIt) {
    testing::TemporaryFolder temp;
    InstanceFolder folder{temp.file("kelvane")};
    InstanceClaim first = claimInstance(folder, kReopen, 3s);
    ASSERT_EQ(first.role, InstanceRole::primary);
    InstanceServer server;
    // Short, so that several rounds of idle connections can expire within the test.
    server.setIdleTimeout(200ms);
    ASSERT_EQ(server.listen(folder.socketFile()), std::nullopt);

    std::vector<int> flood;
    {
        // Room for the flood and a few more, not for one descriptor of the
        // server's for each of them.
        constexpr int kFlood = 40;
        // Both ends live in this process. The flood's own ends take 40 of the 60 spare
        // descriptors, leaving 20 for the server, where accepting the whole flood at once would
        // need 40 more.
        DescriptorLimit limit(openDescriptors() + kFlood + 20);
        for (int i = 0; i < kFlood; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ASSERT_GE(fd, 0);
            if (connectIdle(fd, folder.socketFile()))
                flood.push_back(fd);
            else
                ::close(fd);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // Longer than the 200 ms idle time-out, so connections are closed and waiting ones move up
        // while the cap is being checked.
        const auto until = std::chrono::steady_clock::now() + 300ms;
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_LE(server.servedConnections(), InstanceServer::kMostConnections);
        }
        EXPECT_TRUE(server.isListening());
    }
    // Without more connections than places, the cap would not have been put to the test.
    EXPECT_GT(flood.size(), size_t(InstanceServer::kMostConnections));
    // The flood's ends are still open here, so this start gets its place only because the server
    // itself closes idle connections.
    InstanceClaim later = whileServing([&] { return claimInstance(folder, kReopen, 3s, 10s); });
    EXPECT_EQ(later.role, InstanceRole::handedOver);
    for (int fd : flood) ::close(fd);
}

// Accepting fails when the process has no descriptor left, and Qt then
// closes the server and removes its socket file: the server listens again
// once descriptors are free.
TEST(InstanceServer, AServerThatStoppedOnAFailedAcceptListensAgain) {
    testing::TemporaryFolder temp;
    InstanceFolder folder{temp.file("kelvane")};
    InstanceClaim first = claimInstance(folder, kReopen, 3s);
    ASSERT_EQ(first.role, InstanceRole::primary);
    InstanceServer server;
    ASSERT_EQ(server.listen(folder.socketFile()), std::nullopt);
    // Made before the limit is lowered, since no descriptor can be had afterwards.
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    {
        // From here to the end of the block each attempt to accept fails, because it would need a
        // new descriptor.
        DescriptorLimit none(lowestFreeDescriptor());
        ASSERT_TRUE(connectIdle(client, folder.socketFile()));
        const auto until = std::chrono::steady_clock::now() + 300ms;
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ::close(client);
    // The limit is restored by now. The lock is still held by `first`, so this start can't take
    // over; its 10 s of startup patience cover the time until the server listens again.
    InstanceClaim later = whileServing([&] { return claimInstance(folder, kReopen, 3s, 10s); });
    EXPECT_EQ(later.role, InstanceRole::handedOver);
    struct stat st;
    // The socket file is back at its path, so later starts can find the instance too.
    EXPECT_EQ(::lstat(folder.socketFile().c_str(), &st), 0);
}

// Without an instance folder, the lock beside the library keeps a second
// start from running as another instance on the same library, however the
// library is spelt.
TEST(LibraryInstanceLock, OneInstancePerLibraryWhateverItsSpelling) {
    testing::TemporaryFolder temp;
    // Neither the library nor its folders exist yet; the claim makes the folder itself, and with
    // mode 0700.
    const FilePath library = temp.file("data/Kelvane/Library.sqlite");
    std::unique_ptr<InstanceLock> first = claimInstanceByLibrary(library);
    ASSERT_TRUE(first);
    struct stat st;
    EXPECT_EQ(::stat(temp.file("data/Kelvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(claimInstanceByLibrary(library), nullptr);
    // The linked path leads to the same folder under another name, so the second spelling must
    // meet the lock that is already held.
    ASSERT_EQ(::symlink(temp.file("data").c_str(), temp.file("link").c_str()), 0);
    EXPECT_EQ(claimInstanceByLibrary(temp.file("link/Kelvane/Library.sqlite")), nullptr);
    // Releasing the first lock frees the library, which shows that the refusals came from the held
    // lock and not from a file left behind.
    first.reset();
    EXPECT_NE(claimInstanceByLibrary(library), nullptr);
}

TEST(InstanceServer, AnActionIsTakenAtOnceAndAnsweredWhenItEnds) {
    testing::TemporaryFolder temp;
    InstanceServer server;
    const FilePath socket = temp.file("app.socket");
    ASSERT_EQ(server.listen(socket), std::nullopt);
    const std::string action = R"({"request":"action","action":{}})";

    // Without a handler an action is no request this application knows.
    InstanceExchange unknown = whileServing(
        [&] { return exchangeRequest(socket, action, std::chrono::steady_clock::now() + 3s); });
    ASSERT_TRUE(unknown.answer);
    EXPECT_NE(unknown.answer->find("doesn\xE2\x80\x99t know this request"), std::string::npos);

    // Both lists are filled by the handler while this thread pumps events, so they need no
    // locking.
    std::vector<std::string> lines;
    std::vector<std::function<void(const std::string&)>> replies;
    server.setActionHandler([&](const std::string& line, auto reply) {
        lines.push_back(line);
        // The reply is kept and called after the handler has returned, as an action that takes a
        // while would do.
        replies.push_back(std::move(reply));
    });
    auto first = std::async(std::launch::async, [&] {
        LineClient::Connection connection = LineClient::connect(socket);
        EXPECT_TRUE(connection.client);
        const auto deadline = LineClient::Clock::now() + 10s;
        connection.client->writeLine(action, deadline);
        std::vector<std::optional<std::string>> answers;
        // Two lines come back on one connection: the acceptance at once, then the result when the
        // reply is called.
        answers.push_back(connection.client->readLine(deadline));
        answers.push_back(connection.client->readLine(deadline));
        return answers;
    });
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (replies.empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(lines, std::vector<std::string>{action});
    // Called after the handler has seen the request, so the client has to wait on the open
    // connection for its second line.
    replies.front()(R"({"ok":true,"value":"done"})");
    while (first.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto answers = first.get();
    EXPECT_EQ(answers[0], std::optional<std::string>(R"({"accepted":true,"ok":true})"));
    EXPECT_EQ(answers[1], std::optional<std::string>(R"({"ok":true,"value":"done"})"));

    // A tool that left (Ctrl-C) gets nothing; the answer goes nowhere.
    InstanceExchange left = whileServing(
        [&] { return exchangeRequest(socket, action, std::chrono::steady_clock::now() + 3s); });
    // exchangeRequest returns with the first line, which is the acceptance, and doesn't stay for
    // the result.
    EXPECT_EQ(left.answer, std::optional<std::string>(R"({"accepted":true,"ok":true})"));
    ASSERT_EQ(replies.size(), 2u);
    // Gives the server a chance to notice that the client has gone before the reply is used. The
    // call after it has nothing to check; it must simply do no harm.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    replies.back()(R"({"ok":true})");
}

// A connection that waited for a place has sent its request before it is
// served: the request is answered, not left until the idle time-out.
TEST(InstanceServer, ARequestSentWhileWaitingForAPlaceIsAnswered) {
    testing::TemporaryFolder temp;
    InstanceServer server;
    // Long enough that the idle connections keep their places through the waits below, which add
    // up to about 500 ms.
    server.setIdleTimeout(1s);
    const FilePath socket = temp.file("app.socket");
    ASSERT_EQ(server.listen(socket), std::nullopt);
    std::vector<int> idle;
    // Takes every place the server has, so that the next connection must wait in the queue.
    for (int i = 0; i < InstanceServer::kMostConnections; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_TRUE(connectIdle(fd, socket));
        idle.push_back(fd);
    }
    const auto until = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(server.servedConnections(), InstanceServer::kMostConnections);
    auto waiting = std::async(std::launch::async, [&] {
        return exchangeRequest(socket, kReopen, std::chrono::steady_clock::now() + 10s);
    });
    // Time for the request to be sent while no place is free. Its bytes are then already there
    // when the connection is served, and the server must not rely on being told of new data.
    const auto sent = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < sent)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Frees the places before the idle time-out would, so the waiting connection moves up now.
    for (int fd : idle) ::close(fd);
    while (waiting.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(waiting.get().answer, std::optional<std::string>(R"({"ok":true})"));
}

// Forty tools at once, each waiting for its action's answer, all get it;
// and while more than kMostConnections actions run, a second start is
// still answered.
TEST(InstanceServer, FortyActionsAtOnceAreAllAnswered) {
    testing::TemporaryFolder temp;
    InstanceServer server;
    server.setIdleTimeout(1s);
    const FilePath socket = temp.file("app.socket");
    ASSERT_EQ(server.listen(socket), std::nullopt);
    std::vector<std::function<void(const std::string&)>> replies;
    // Replies are collected, not called, so the actions stay unfinished until the test releases
    // them together.
    server.setActionHandler([&](const std::string&, auto reply) { replies.push_back(reply); });
    const std::string action = R"({"request":"action","action":{}})";
    constexpr int kTools = 40;
    std::vector<std::future<std::optional<std::string>>> tools;
    for (int i = 0; i < kTools; ++i)
        tools.push_back(std::async(std::launch::async, [&] {
            LineClient::Connection connection = LineClient::connect(socket);
            if (!connection.client) return std::optional<std::string>();
            const auto deadline = LineClient::Clock::now() + 30s;
            if (!connection.client->writeLine(action, deadline))
                return std::optional<std::string>();
            // This first line is the acceptance; the action's result is the second. A failure at
            // any step gives an empty value, which is not counted as answered below.
            if (!connection.client->readLine(deadline)) return std::optional<std::string>();
            return connection.client->readLine(deadline);
        }));
    // Waits until all forty actions have reached the handler, so they are pending at the same
    // time.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (replies.size() < size_t(kTools) && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(replies.size(), size_t(kTools));
    // No action has been answered yet, so the reopen request has to get through beside the forty
    // that are pending.
    InstanceExchange start = whileServing(
        [&] { return exchangeRequest(socket, kReopen, std::chrono::steady_clock::now() + 5s); });
    EXPECT_EQ(start.answer, std::optional<std::string>(R"({"ok":true})"));
    for (auto& reply : replies) reply(R"({"ok":true,"value":"done"})");
    int answered = 0;
    for (auto& tool : tools) {
        // Pumps events for each tool in turn, because the results are written out by this thread's
        // event loop; get alone would block it.
        while (tool.wait_for(0ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (tool.get() == std::optional<std::string>(R"({"ok":true,"value":"done"})")) ++answered;
    }
    EXPECT_EQ(answered, kTools);
}

}  // namespace
}  // namespace kel
