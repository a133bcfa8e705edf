#pragma once
// Starting other programs from the panel. The panel runs threads of its own (the engine link),
// so a forked child makes only async-signal-safe calls before it execs.

// Set by a panel that restarts itself, in the environment of its replacement: the old panel's
// process id. The replacement waits briefly for that process to let go of the lock.
inline constexpr char kRestartedFromEnv[] = "LUMOIME_REVIDADA_RESTARTED_FROM";

// Starts `file` (looked up in PATH) with `argv` (program name first, null-terminated), fully
// detached: an intermediate child forks the program and ends at once, and is reaped here, so no
// zombie is left; the program gets a session of its own and none of the panel's descriptors
// beyond standard input, output and error. Failures go to standard error; the panel goes on.
void launchDetached(const char* file, const char* const* argv);

// Starts a fresh `file` (looked up in PATH, only its name as argument) the same way and then
// ends this process at once with status 0, without exit handlers. The new process is told this
// process's id (see kRestartedFromEnv), so that it may wait for the single-instance lock that
// this process still holds for a moment. Returns only when the first fork failed.
void replaceProcess(const char* file);
