// SIGINT and SIGTERM ask once for the ordered shut-down: signals close behind the first
// (as `timeout` and service managers send them) do not cut it short, and a late one
// still ends a shut-down that hangs. Each case runs in a child, which a signal may end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/real/RealPlatform.h"

namespace {

// The wait status of a child that runs a_Body and exits with its answer.
template <class Body>
int StatusOfChild(Body a_Body) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) _exit(a_Body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return status;
}

TEST(QuitSignalsTest, SignalsCloseTogetherAskOnceAndLeaveTheShutDownToRun) {
    for (int first : {SIGTERM, SIGINT}) {
        int status = StatusOfChild([first] {
            platform::InstallQuitSignalHandlers();
            raise(first);
            raise(SIGTERM);
            raise(SIGINT);
            usleep(20 * 1000);  // the shut-down runs on
            int taken = 0;
            while (platform::TakeQuitSignal()) ++taken;
            return taken == 1 ? 0 : 10 + taken;
        });
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << first << ": the child was killed, status " << status;
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "signal " << first << ": quits taken + 10";
    }
}

TEST(QuitSignalsTest, ASignalLongAfterTheFirstEndsAShutDownThatHangs) {
    int status = StatusOfChild([] {
        platform::InstallQuitSignalHandlers(0.05);
        raise(SIGTERM);
        usleep(150 * 1000);  // a shut-down that does not end
        raise(SIGTERM);
        return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

}  // namespace
