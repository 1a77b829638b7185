/*
 * Encodes and decodes the link's request and reply messages as big-endian fields with 16-bit
 * length-prefixed UTF-8 texts. Encoding trusts its input. Decoding checks everything: field
 * lengths, text that must be valid UTF-8, value ranges, and that no bytes are left over. Requests
 * go through Reader into DecodeRequest, which then checks dial credentials, route keys and option
 * sets. Requests that fail come back as a RequestError that carries the id, once one was read.
 * DecodeReply gives nullopt for any malformed reply.
 */
#include "linkproto/LinkMessages.h"

#include <QtEndian>
#include <limits>

#include "tunnel/PeersFile.h"

namespace linkproto {
namespace {

// The most a 16-bit length prefix can state, 65535 bytes.
constexpr qsizetype kMaxTextBytes = std::numeric_limits<quint16>::max();

class Writer {
public:
    void U8(quint8 value) { bytes_.append(static_cast<char>(value)); }
    void U16(quint16 value) {
        char raw[2];
        qToBigEndian(value, raw);
        bytes_.append(raw, 2);
    }
    void U32(quint32 value) {
        char raw[4];
        qToBigEndian(value, raw);
        bytes_.append(raw, 4);
    }
    // Text longer than 65535 UTF-8 bytes is cut to that many bytes so its length still fits the
    // 16-bit prefix.
    void Text(const QString& text) {
        QByteArray utf8 = text.toUtf8();
        if (utf8.size() > kMaxTextBytes) utf8.truncate(kMaxTextBytes);
        U16(static_cast<quint16>(utf8.size()));
        bytes_.append(utf8);
    }
    // Moves the bytes out, leaving the writer empty.
    QByteArray Take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
};

// Reads fields off a message; any read past its end fails and keeps failing.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    bool U8(quint8& value) {
        if (!Has(1)) return false;
        value = static_cast<quint8>(bytes_[at_++]);
        return true;
    }
    bool U16(quint16& value) {
        if (!Has(2)) return false;
        value = qFromBigEndian<quint16>(bytes_.data() + at_);
        at_ += 2;
        return true;
    }
    bool U32(quint32& value) {
        if (!Has(4)) return false;
        value = qFromBigEndian<quint32>(bytes_.data() + at_);
        at_ += 4;
        return true;
    }
    // A text of at most maxBytes that is well-formed UTF-8.
    bool Text(QString& text, qsizetype maxBytes = kMaxTextBytes) {
        quint16 length = 0;
        // The length is checked against the field's own cap before any bytes are taken, so an
        // oversized field fails even when the bytes are all there.
        if (!U16(length) || length > maxBytes || !Has(length)) return false;
        const QByteArrayView utf8 = bytes_.sliced(at_, length);
        at_ += length;
        text = QString::fromUtf8(utf8);
        // Decoding replaced what was not UTF-8: the round trip tells.
        return text.toUtf8() == utf8;
    }
    // True only when no read has failed and every byte has been consumed, which makes trailing
    // bytes a decode failure.
    bool AtEnd() const { return ok_ && at_ == bytes_.size(); }

private:
    bool Has(qsizetype count) {
        // ok_ is sticky: after one short read, every later read fails too, even one that would
        // fit.
        ok_ = ok_ && bytes_.size() - at_ >= count;
        return ok_;
    }

    QByteArrayView bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// C0 controls include NUL, tab, CR and LF; DEL is rejected too.
bool HasControlCharacter(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

}  // namespace

bool IsAcceptableUserName(QStringView userName) {
    return !userName.isEmpty() && userName.toUtf8().size() <= kMaxUserNameBytes &&
           !HasControlCharacter(userName);
}

bool IsAcceptablePassword(QStringView password) {
    // pppd reads the secret from a pipe up to its end; a line break or NUL would cut it.
    return !password.isEmpty() && password.toUtf8().size() <= kMaxPasswordBytes &&
           !HasControlCharacter(password);
}

// Only ASCII letters, digits, '_' and '-' pass; each of them is one UTF-16 unit, so the size check
// counts characters.
bool IsAcceptableRouteKey(QStringView routeKey) {
    if (routeKey.isEmpty() || routeKey.size() > kMaxRouteKeyChars) return false;
    for (const QChar c : routeKey) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                             (u >= 'a' && u <= 'z') || u == '_' || u == '-';
        if (!allowed) return false;
    }
    return true;
}

std::variant<Request, RequestError> DecodeRequest(QByteArrayView message) {
    Reader reader(message);
    Request request;
    quint8 kind = 0;
    // With no complete id, the error carries id 0.
    if (!reader.U32(request.id) || !reader.U8(kind))
        return RequestError{0, QStringLiteral("truncated header")};
    const auto refuse = [&](const char* reason) {
        return RequestError{request.id, QString::fromLatin1(reason)};
    };
    // Any byte is cast here; values that are not a known kind fall to the default case and are
    // refused.
    request.kind = static_cast<RequestKind>(kind);
    switch (request.kind) {
        case RequestKind::Dial: {
            quint8 optionSet = 0;
            // The length caps are enforced while reading; the content checks follow only after
            // every field has been read.
            if (!reader.Text(request.serverAddress, kMaxServerAddressBytes) ||
                !reader.Text(request.userName, kMaxUserNameBytes) ||
                !reader.Text(request.password, kMaxPasswordBytes) || !reader.U8(optionSet))
                return refuse("dial fields truncated or too long");
            request.optionSet = optionSet;
            if (!IsAcceptableServerAddress(request.serverAddress))
                return refuse("bad server address");
            if (!IsAcceptableUserName(request.userName)) return refuse("bad user name");
            if (!IsAcceptablePassword(request.password)) return refuse("bad password");
            if (request.optionSet != kOptionSetAllTraffic &&
                request.optionSet != kOptionSetGameRoutesOnly)
                return refuse("bad option set");
            break;
        }
        case RequestKind::InstallRoutes:
            if (!reader.Text(request.routeKey, kMaxRouteKeyChars) ||
                !IsAcceptableRouteKey(request.routeKey))
                return refuse("bad route key");
            break;
        case RequestKind::AbandonDial:
        case RequestKind::HangUp:
        case RequestKind::LinkState:
        case RequestKind::RestoreHosts:
            break;
        default:
            return refuse("unknown request");
    }
    // A request with extra bytes after its last field is refused, even when every field was valid.
    if (!reader.AtEnd()) return refuse("bytes left over");
    return request;
}

// No field is validated here; the helper's DecodeRequest checks them on the other side.
QByteArray EncodeRequest(const Request& request) {
    Writer writer;
    writer.U32(request.id);
    writer.U8(static_cast<quint8>(request.kind));
    if (request.kind == RequestKind::Dial) {
        writer.Text(request.serverAddress);
        writer.Text(request.userName);
        writer.Text(request.password);
        writer.U8(static_cast<quint8>(request.optionSet));
    } else if (request.kind == RequestKind::InstallRoutes) {
        writer.Text(request.routeKey);
    }
    return writer.Take();
}

std::optional<Reply> DecodeReply(QByteArrayView message) {
    Reader reader(message);
    Reply reply;
    quint8 kind = 0;
    quint8 flag = 0;
    if (!reader.U32(reply.id) || !reader.U8(kind)) return std::nullopt;
    reply.kind = static_cast<ReplyKind>(kind);
    switch (reply.kind) {
        case ReplyKind::DialResult: {
            quint32 status = 0;
            if (!reader.U32(status) || !reader.Text(reply.message)) return std::nullopt;
            // The unsigned field is reinterpreted: 0xFFFFFFFF decodes as -1.
            reply.status = static_cast<qint32>(status);
            break;
        }
        case ReplyKind::Done:
        case ReplyKind::LinkState:
            // Only 0 and 1 are valid flags; 2 rejects the whole reply.
            if (!reader.U8(flag) || flag > 1) return std::nullopt;
            reply.flag = flag == 1;
            break;
        case ReplyKind::Routes: {
            quint16 count = 0;
            if (!reader.U8(flag) || flag > 1 || !reader.Text(reply.message) || !reader.U16(count))
                return std::nullopt;
            reply.flag = flag == 1;
            // Each of the count routes must decode completely; one bad line or a count larger than
            // the routes present rejects the whole reply.
            for (quint16 i = 0; i < count; ++i) {
                RouteLine line;
                quint8 installed = 0;
                if (!reader.Text(line.destination) || !reader.Text(line.mask) ||
                    !reader.U8(installed) || installed > 1)
                    return std::nullopt;
                line.installed = installed == 1;
                reply.routes.push_back(std::move(line));
            }
            break;
        }
        case ReplyKind::Error: {
            quint8 code = 0;
            // Only codes 1 through 5 are accepted; 0 or 6 rejects the reply.
            if (!reader.U8(code) || code < 1 || code > 5) return std::nullopt;
            reply.error = static_cast<ErrorCode>(code);
            break;
        }
        case ReplyKind::LinkEnded:
            break;
        default:
            return std::nullopt;
    }
    if (!reader.AtEnd()) return std::nullopt;
    return reply;
}

// Writes the same field order DecodeReply reads for each kind; a kind outside the switch gets only
// the id and kind bytes.
QByteArray EncodeReply(const Reply& reply) {
    Writer writer;
    writer.U32(reply.id);
    writer.U8(static_cast<quint8>(reply.kind));
    switch (reply.kind) {
        case ReplyKind::DialResult:
            writer.U32(static_cast<quint32>(reply.status));
            writer.Text(reply.message);
            break;
        case ReplyKind::Done:
        case ReplyKind::LinkState:
            writer.U8(reply.flag ? 1 : 0);
            break;
        case ReplyKind::Routes: {
            writer.U8(reply.flag ? 1 : 0);
            writer.Text(reply.message);
            // The count field holds at most 65535, so any routes past that many are left out of
            // the message.
            const size_t count = std::min<size_t>(reply.routes.size(), 0xFFFF);
            writer.U16(static_cast<quint16>(count));
            for (size_t i = 0; i < count; ++i) {
                writer.Text(reply.routes[i].destination);
                writer.Text(reply.routes[i].mask);
                writer.U8(reply.routes[i].installed ? 1 : 0);
            }
            break;
        }
        case ReplyKind::Error:
            writer.U8(static_cast<quint8>(reply.error));
            break;
        case ReplyKind::LinkEnded:
            break;
    }
    return writer.Take();
}

}  // namespace linkproto
