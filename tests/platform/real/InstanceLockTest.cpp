/*
 * Checks the file lock that tells a starting game whether another instance is running. The fixture
 * points the runtime folder at a fresh temporary one, so lock files stay apart from those of a
 * real session. The tests then go from the lock's path, to rival claims inside one process, to a
 * forked child that holds the lock until it exits.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/real/RealPlatform.h"
#include "platform/real/RealWindow.h"

namespace {

class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the name it created.
        char folder[] = "/tmp/instance-lock-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        const char* previous = getenv("XDG_RUNTIME_DIR");
        // Kept apart from the value, so that TearDown can tell a variable that was unset from one
        // that was set but empty.
        m_bHadPrevious = previous != nullptr;
        if (previous) m_Previous = previous;
        setenv("XDG_RUNTIME_DIR", folder, 1);
        // Distinct per test: locks taken in this process are kept until it ends.
        m_Title = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + " " +
                  std::to_string(getpid());
    }
    void TearDown() override {
        if (m_bHadPrevious) setenv("XDG_RUNTIME_DIR", m_Previous.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    std::string m_Folder;
    std::string m_Previous;
    bool m_bHadPrevious = false;
    std::string m_Title;
};

TEST_F(InstanceLockTest, LockFileLivesInTheRuntimeFolderNamedAfterClassAndTitle) {
    std::string path = platform::InstanceLockPath("Game Class", "A/Title");
    // The space and the slash both become underscores; a slash left in would name a subfolder.
    EXPECT_EQ(path, m_Folder + "/Game_Class-A_Title.lock");
    setenv("XDG_RUNTIME_DIR", (m_Folder + "/missing").c_str(), 1);
    setenv("TMPDIR", m_Folder.c_str(), 1);
    // With the runtime folder missing, the path falls back to TMPDIR.
    EXPECT_EQ(platform::InstanceLockPath("c", "t"), m_Folder + "/c-t.lock");
    unsetenv("TMPDIR");
}

TEST_F(InstanceLockTest, TheHolderKeepsItAndAnotherDescriptionCannotTakeIt) {
    ASSERT_TRUE(platform::HoldInstanceLock("Class", m_Title.c_str()));
    EXPECT_TRUE(platform::HoldInstanceLock("Class", m_Title.c_str())) << "the holder asks again";
    platform::RealWindow windows;
    // The lock is held by this very process, which does not count as another instance.
    EXPECT_FALSE(windows.IsAlreadyRunning("Class", m_Title.c_str()));

    // flock ties a lock to the open file description, so a second open competes with the first
    // even within one process. LOCK_NB makes the attempt fail at once instead of waiting forever.
    int other = open(platform::InstanceLockPath("Class", m_Title.c_str()).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(other);
    EXPECT_TRUE(platform::HoldInstanceLock("Class", m_Title.c_str())) << "still held after the other gave up";
    // A different title is a different game.
    EXPECT_TRUE(platform::HoldInstanceLock("Class", (m_Title + " other").c_str()));
}

// A first instance in another process holds the lock for its whole life; once it
// ends, the next start gets it.
TEST_F(InstanceLockTest, AnotherProcessHoldsItUntilItEnds) {
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    // Both pipes exist before the fork so that each side inherits them, and the parent has not
    // tried for this title yet, so the child is first to claim it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = platform::HoldInstanceLock("Class", m_Title.c_str()) ? 'y' : 'n';
        if (write(toParent[1], &byte, 1) != 1) _exit(2);
        // Blocks until the parent has made its checks, which keeps the lock held meanwhile.
        // Leaving through _exit skips the test framework's own teardown in the child.
        if (read(toChild[0], &byte, 1) != 1) _exit(3);
        _exit(0);
    }
    char answer = 0;
    // Waits for the child's answer, so the parent's attempt cannot come before the child's.
    ASSERT_EQ(read(toParent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_FALSE(platform::HoldInstanceLock("Class", m_Title.c_str()));
    platform::RealWindow windows;
    EXPECT_TRUE(windows.IsAlreadyRunning("Class", m_Title.c_str()));
    char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    int status = 0;
    // Reaping the child comes before the last claim: its descriptors are closed by then, and the
    // lock goes with them.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(platform::HoldInstanceLock("Class", m_Title.c_str()));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace
