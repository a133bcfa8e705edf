/*
 * Builds installed-path strings into one static buffer, overwritten by every call, and prints each
 * path as it is built.
 */
#include "InstalledPaths.h"

#include <cstdio>

#include "lumo_config.h"

namespace {

// Only the GUI thread uses it.
char filePath[kSharedPathBufferSize];

char* formatPath(const char* dir, const char* name) {
    // A null name yields the bare directory; snprintf cuts longer paths to the buffer.
    std::snprintf(filePath, sizeof filePath, "%s%s", dir, name ? name : "");
    std::printf("%s\n", filePath);
    return filePath;
}

}  // namespace

char* getRevidadaSharePath(const char* name) {
    return formatPath(LUMO_SHARE_DIR, name);
}

char* getRevidadaBinPath(const char* name) {
    return formatPath(LUMO_BIN_DIR, name);
}

char* sharedPathBuffer() {
    return filePath;
}
