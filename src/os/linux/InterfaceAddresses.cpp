#include "os/InterfaceAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>

namespace os {

bool ListIPv4Addresses(std::vector<InterfaceAddress>& addresses, int* error) {
    addresses.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        if (error) *error = errno;
        return false;
    }
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress entry;
        entry.interfaceName = QString::fromLocal8Bit(it->ifa_name);
        entry.interfaceIndex = ::if_nametoindex(it->ifa_name);
        entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
        if (it->ifa_netmask)
            entry.netmask =
                ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr);
        addresses.push_back(entry);
    }
    ::freeifaddrs(list);
    return true;
}

unsigned InterfaceIndex(const QString& interfaceName) {
    const QByteArray name = interfaceName.toLocal8Bit();
    if (name.isEmpty() || name.size() >= IF_NAMESIZE) return 0;
    return ::if_nametoindex(name.constData());
}

}  // namespace os
