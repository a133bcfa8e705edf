/*
 * Lists the host's interfaces with SIOCGIFCONF on a short-lived datagram socket. It then asks each
 * of the first few for its hardware address with SIOCGIFHWADDR and joins the hex forms. An
 * interface whose query fails is skipped and adds nothing.
 */
#include "ImeGetMac.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMaxRecords = 16;
constexpr int kMaxUsed = 4;

}  // namespace

std::string ime_getmac() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return std::string();

    ifreq records[kMaxRecords];
    std::memset(records, 0, sizeof(records));
    ifconf conf{};
    conf.ifc_len = sizeof(records);
    conf.ifc_req = records;
    if (ioctl(fd, SIOCGIFCONF, &conf) < 0) {
        close(fd);
        return std::string();
    }

    std::string result;
    // The count comes from the length the kernel wrote back and is capped at kMaxUsed; with index
    // 0 skipped, at most three are queried, e.g. ten interfaces give count 4 and indices 1 to 3.
    const int count = std::min<int>(conf.ifc_len / static_cast<int>(sizeof(ifreq)), kMaxUsed);
    for (int i = 1; i < count; ++i) {
        ifreq request{};
        std::memcpy(request.ifr_name, records[i].ifr_name, sizeof(request.ifr_name));
        if (ioctl(fd, SIOCGIFHWADDR, &request) < 0)
            continue;
        const auto* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
        char text[13];
        std::snprintf(text, sizeof(text), "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2],
                      mac[3], mac[4], mac[5]);
        result += text;
    }
    close(fd);
    return result;
}
