// Bin mover cases that need the process to change what it may do: an
// unreadable kept copy (the permission override dropped first, since CI
// runs as root) and the kept copy seen through a bind mount (in a private
// mount namespace). Each runs in a child process; a case the system does
// not permit is skipped.
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "analysis/bin/BinMover.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

constexpr int kSkipped = 77;

// Runs `body` in a child process: its exit code (kSkipped when the child
// could not set itself up).
int inChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Drops the capabilities that let root read any file, from this process.
bool dropReadOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

KeepPlan::Group planGroup(int64_t number, const FilePath& keep, const FilePath& remove) {
    return {number, "", 4, {1, keep, std::nullopt}, {{2, remove, std::nullopt}}};
}

std::optional<FilePath> renameInto(const FilePath& bin, const FilePath& path) {
    FilePath target = bin.appending(std::string(path.lastComponent()));
    if (::rename(path.c_str(), target.c_str()) != 0) throw std::runtime_error("rename");
    return target;
}

TEST(BinMoverIsolationTest, UnreadableKeeperSkipsItsGroupOnly) {
    TempTree tree;
    FilePath keep = tree.file("keep", "same");
    FilePath copy = tree.file("copy", "same");
    FilePath otherKeep = tree.file("k2", "else");
    FilePath otherCopy = tree.file("c2", "else");
    FilePath bin = tree.dir("bin");
    ASSERT_EQ(::chmod(keep.c_str(), 0), 0);
    int code = inChild([&] {
        if (!dropReadOverride()) return kSkipped;
        // Still readable (access() would answer for the real user's full
        // capabilities, so try an open).
        int probe = ::open(keep.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe >= 0) {
            ::close(probe);
            return kSkipped;
        }
        KeepPlan plan;
        plan.groups = {planGroup(1, keep, copy), planGroup(2, otherKeep, otherCopy)};
        BinResult r = BinMover([&](const FilePath& p) { return renameInto(bin, p); }).execute(plan);
        bool ok = r.skipped.size() == 1 && r.skipped[0].path == copy &&
                  r.skipped[0].reason == "the copy to keep (" + keep.text() + ") cannot be read" &&
                  r.moved.size() == 1 && r.moved[0].path == otherCopy;
        return ok ? 0 : 1;
    });
    ::chmod(keep.c_str(), 0644);
    if (code == kSkipped) GTEST_SKIP() << "the read override can't be dropped here";
    EXPECT_EQ(code, 0);
    struct stat st;
    EXPECT_EQ(::lstat(copy.c_str(), &st), 0);
}

TEST(BinMoverIsolationTest, KeeperThroughABindMountIsTheSameFile) {
    TempTree tree;
    tree.dir("orig");
    FilePath bound = tree.dir("bound");
    FilePath keep = tree.file("orig/f", "bound");
    FilePath bin = tree.dir("bin");
    int code = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0) return kSkipped;
        // In a chroot / is no mount point and can't be made private; the bind
        // mount could then reach the parent namespace, so the test is skipped.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkipped;
        if (::mount(tree.path("orig").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return kSkipped;
        KeepPlan plan;
        plan.groups = {planGroup(1, keep, tree.path("bound/f"))};
        BinResult r = BinMover([&](const FilePath& p) { return renameInto(bin, p); }).execute(plan);
        bool ok = r.moved.empty() && r.skipped.size() == 1 &&
                  r.skipped[0].reason == "same file as the copy to keep";
        ::umount(bound.c_str());
        return ok ? 0 : 1;
    });
    if (code == kSkipped)
        GTEST_SKIP() << "no private mount namespace with a private / here (a chroot?)";
    EXPECT_EQ(code, 0);
    struct stat st;
    EXPECT_EQ(::lstat(keep.c_str(), &st), 0);
}

}  // namespace
}  // namespace kel
