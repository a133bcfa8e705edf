#pragma once
// Starting other programs outside the panel's process tree. The panel runs threads of its own
// (the engine link), so a forked child makes only async-signal-safe calls before it execs, and
// the forks run no fork handlers: a library's handler could wait, in the child, for a lock that
// a thread of the panel held when it was copied.

#include <sys/types.h>

// Set by a panel that restarts itself, in the environment of its replacement: the old panel's
// process id. The replacement waits briefly for that process to let go of the lock.
inline constexpr char kRestartedFromEnv[] = "LUMOIME_REVIDADA_RESTARTED_FROM";

namespace detached {

// Where the program's standard input, output and error go.
enum class Streams { NullDevice, Inherited };

struct Start {
    // The program's process; -1 when no process could be forked (`forkError` says why).
    pid_t pid = -1;
    int forkError = 0;
    // Read end (non-blocking, close-on-exec) that tells how the exec went: it reaches its end
    // without a word once the program runs, and carries the exec's error when it failed.
    // -1 with pid -1. The caller closes it.
    int status = -1;
    // An exec error that arrived before start() returned.
    int execError = 0;
};

// Starts `file` (looked up in PATH) with `argv` and `envp` (both null-terminated) fully
// detached: an intermediate child forks the program and ends at once and is reaped here, so the
// program is nobody's child here and no zombie is left; it gets a session of its own and none
// of the panel's descriptors beyond standard input, output and error.
Start start(const char* file, char* const* argv, char* const* envp, Streams streams);

enum class ExecResult { Pending, Started, Failed };
// What `status` says so far; `error` is set on Failed.
ExecResult readExecResult(int status, int* error);

}  // namespace detached
