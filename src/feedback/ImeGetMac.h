#pragma once

#include <string>

// Hardware addresses of up to three network interfaces (the first one listed, normally the
// loopback, is skipped), each as 12 upper-case hex digits, concatenated; empty when the
// interfaces cannot be listed.
std::string ime_getmac();
