#pragma once
// Writing a whole buffer to a file descriptor, through short writes and interruptions.
// Shared by the Linux implementations only.

#include <unistd.h>

#include <QByteArrayView>
#include <cerrno>

namespace os::detail {

inline bool WriteAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

}  // namespace os::detail
