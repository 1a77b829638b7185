#pragma once
// The computer's IPv4 interface addresses, in the order the kernel lists them.

#include <QString>
#include <cstdint>
#include <vector>

namespace os {

struct InterfaceAddress {
    QString interfaceName;
    unsigned interfaceIndex = 0;
    std::uint32_t address = 0;  // host byte order
    std::uint32_t netmask = 0;  // host byte order
};

// Every IPv4 address of every interface. False, with the system's error number in *error,
// when the list cannot be read.
bool ListIPv4Addresses(std::vector<InterfaceAddress>& addresses, int* error = nullptr);

// The index of the named interface; 0 when there is none.
unsigned InterfaceIndex(const QString& interfaceName);

}  // namespace os
