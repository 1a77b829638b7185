#pragma once
// Frames on the link helper's socket: a 4-byte big-endian length, then that many bytes of
// message. A length of 0 or past the reader's limit is a broken stream: the reader stops for
// good. Requests are small; a reply may list many routes.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace linkproto {

inline constexpr qsizetype kMaxRequestBytes = 4096;
inline constexpr qsizetype kMaxReplyBytes = 1 << 20;

// The frame that carries the message (nullopt when the message is too long for one).
std::optional<QByteArray> Frame(QByteArrayView message, qsizetype limit);

class FrameReader {
public:
    enum class Status { NeedMore, Message, Broken };

    explicit FrameReader(qsizetype limit) : limit_(limit) {}

    void Append(QByteArrayView bytes);
    // Takes the next whole message off the buffer into `message`.
    Status Next(QByteArray& message);

private:
    QByteArray buffer_;
    qsizetype limit_;
    bool broken_ = false;
};

}  // namespace linkproto
