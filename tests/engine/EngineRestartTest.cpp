// The engine killed and restarted again and again while the link runs.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ImeGrpcClientMgr.h"

namespace {

using lumo::test::ChildProcess;
using lumo::test::waitUntil;

// Entries whose names start with '.' are skipped, which leaves out "." and "..". A directory that
// cannot be opened counts as empty.
int countEntries(const char* dir) {
    int n = 0;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n - (std::string(dir) == "/proc/self/fd" ? 1 : 0);  // the directory's own fd
}

std::unique_ptr<ChildProcess> startEngine() {
    auto sim = std::make_unique<ChildProcess>();
    EXPECT_TRUE(sim->start({LUMO_ENGINE_SIM_PATH}));
    return sim;
}

bool sawLogin(ChildProcess& sim, int timeoutMs) {
    return waitUntil(
        [&sim] {
            return sim.output().find("recv client=Revidada command=login") != std::string::npos;
        },
        timeoutMs);
}

TEST(EngineRestart, EveryRestartEndsInANewLoginWithoutGrowingThreadsOrFds) {
    // Fewer rounds can be asked for when chasing a problem.
    const char* rounds = std::getenv("LUMO_ENGINE_RESTARTS");
    // Any requested count below 6 is raised to 6, including a value atoi reads as 0, so the
    // baseline taken at restart 5 is always followed by at least one more round.
    const int kRestarts = rounds ? std::max(6, std::atoi(rounds)) : 50;
    auto* mgr = ImeGrpcClientMgr::instance();
    auto sim = startEngine();
    mgr->GlobalInitalizeGrpc();
    mgr->NewGrpcClient("Revidada");
    ASSERT_TRUE(sawLogin(*sim, 5000)) << sim->output();

    int baseThreads = 0;
    int baseFds = 0;
    for (int i = 1; i <= kRestarts; ++i) {
        sim->kill(SIGKILL);
        // The child is expected to be reported as killed, with status 128 + SIGKILL.
        ASSERT_EQ(sim->wait(3000), 128 + SIGKILL);
        sim = startEngine();
        ASSERT_TRUE(sawLogin(*sim, 8000)) << "restart " << i << "\n" << sim->output();
        // The baseline is taken after five restarts rather than at start-up, so threads and
        // descriptors made once by the first reconnections are not counted as growth.
        if (i == 5) {
            baseThreads = countEntries("/proc/self/task");
            baseFds = countEntries("/proc/self/fd");
        }
    }
    const int threads = countEntries("/proc/self/task");
    const int fds = countEntries("/proc/self/fd");
    RecordProperty("threads_after_5", baseThreads);
    RecordProperty("fds_after_5", baseFds);
    RecordProperty("threads", threads);
    RecordProperty("fds", fds);
    // Slack of two threads and four descriptors lets the check tolerate transient helpers while
    // still catching growth of one per restart over the remaining rounds.
    EXPECT_LE(threads, baseThreads + 2) << "threads after restart 5: " << baseThreads;
    EXPECT_LE(fds, baseFds + 4) << "fds after restart 5: " << baseFds;
    mgr->RemoveGrpcClient("Revidada");
}

}  // namespace
