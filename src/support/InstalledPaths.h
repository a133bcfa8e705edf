#pragma once
// Where the installed panel keeps its data and its helper programs, both derived from the
// install prefix the build was configured with.

#include <cstddef>

// "<share dir>name" / "<bin dir>name", echoed to standard output. Both return one shared
// buffer that the next call of either (or the single-instance lock's path) overwrites: copy the
// text at once.
char* getRevidadaSharePath(const char* name);
char* getRevidadaBinPath(const char* name);

// The process-wide buffer the two above write into, of kSharedPathBufferSize bytes.
inline constexpr std::size_t kSharedPathBufferSize = 512;
char* sharedPathBuffer();
