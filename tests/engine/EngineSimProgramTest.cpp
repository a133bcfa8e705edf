// The lumo-engine-sim program driven through its standard input.

#include <string>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace {

using lumo::test::ChildProcess;

// Commands queued behind "quit" keep arriving while the program stops; none of them may reach
// the simulator once it is being torn down.
TEST(EngineSimProgram, QuitWithCommandsStillQueuedEndsCleanly) {
    const std::string script = std::string("(echo quit; yes 'select true' | head -n 200000) | ") +
                               LUMO_ENGINE_SIM_PATH + " --quiet --no-port-file";
    for (int round = 1; round <= 6; ++round) {
        ChildProcess sim;
        ASSERT_TRUE(sim.start({"/bin/sh", "-c", script}));
        EXPECT_EQ(sim.wait(20000), 0) << "round " << round << "\n" << sim.output();
    }
}

}  // namespace
