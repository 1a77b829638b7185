#include "linkproto/LinkFrames.h"

#include <QtEndian>

namespace linkproto {

std::optional<QByteArray> Frame(QByteArrayView message, qsizetype limit) {
    if (message.isEmpty() || message.size() > limit) return std::nullopt;
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(message.size()), frame.data());
    frame.append(message);
    return frame;
}

void FrameReader::Append(QByteArrayView bytes) {
    // Callers take every whole message after each append, and a length past the limit breaks
    // the stream at once, so the buffer never holds much more than one frame and one read.
    if (!broken_) buffer_.append(bytes);
}

FrameReader::Status FrameReader::Next(QByteArray& message) {
    if (broken_) return Status::Broken;
    if (buffer_.size() < 4) return Status::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    if (length == 0 || length > static_cast<quint64>(limit_)) {
        broken_ = true;
        buffer_.clear();
        return Status::Broken;
    }
    if (buffer_.size() < 4 + static_cast<qsizetype>(length)) return Status::NeedMore;
    message = buffer_.mid(4, length);
    buffer_.remove(0, 4 + length);
    return Status::Message;
}

}  // namespace linkproto
