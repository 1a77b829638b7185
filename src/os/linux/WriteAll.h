#pragma once
// Writing a whole buffer to a file descriptor, through short writes and interruptions.
// Shared by the Linux implementations only.

#include <unistd.h>

#include <QByteArrayView>
#include <cerrno>

namespace os::detail {

// Calls writeSome(data, count) -> bytes written or -1 until everything is written.
template <typename WriteSome>
bool WriteAllWith(QByteArrayView bytes, WriteSome writeSome) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = writeSome(data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

inline bool WriteAll(int fd, QByteArrayView bytes) {
    return WriteAllWith(bytes, [fd](const char* data, size_t count) { return ::write(fd, data, count); });
}

}  // namespace os::detail
