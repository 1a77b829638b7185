// The link helper's socket: bytes from a client as the helper reads them, in frames, each
// decoded into a request. Whatever comes, the reader and decoder never read past what came, a
// request that passes holds only fields the helper may act on, and it encodes back to the
// same bytes. Replies (what the client reads) go through their decoder too.

#include "FuzzSupport.h"
#include "linkproto/LinkFrames.h"
#include "linkproto/LinkMessages.h"
#include "tunnel/PeersFile.h"

#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Frames arrive in pieces: split the input at an arbitrary point.
    linkproto::FrameReader frames(linkproto::kMaxRequestBytes);
    const qsizetype cut = size > 0 ? data[0] % (bytes.size() + 1) : 0;
    int messages = 0;
    for (const QByteArrayView piece : {bytes.first(cut), bytes.sliced(cut)}) {
        frames.Append(piece);
        QByteArray message;
        while (frames.Next(message) == linkproto::FrameReader::Status::Message) {
            ++messages;
            FUZZ_CHECK(!message.isEmpty() && message.size() <= linkproto::kMaxRequestBytes,
                       QStringLiteral("a message of %1 bytes").arg(message.size()));
            const auto decoded = linkproto::DecodeRequest(message);
            const auto* request = std::get_if<linkproto::Request>(&decoded);
            if (!request) continue;
            FUZZ_CHECK(linkproto::EncodeRequest(*request) == message,
                       QStringLiteral("a request that does not encode back: %1").arg(Shown(message)));
            if (request->kind == linkproto::RequestKind::Dial) {
                FUZZ_CHECK(IsAcceptableServerAddress(request->serverAddress) &&
                               linkproto::IsAcceptableUserName(request->userName) &&
                               linkproto::IsAcceptablePassword(request->password),
                           QStringLiteral("a dial with a field the helper must refuse"));
            }
            if (request->kind == linkproto::RequestKind::InstallRoutes) {
                FUZZ_CHECK(linkproto::IsAcceptableRouteKey(request->routeKey),
                           QStringLiteral("a route key the helper must refuse: %1").arg(Shown(request->routeKey)));
            }
        }
    }
    FUZZ_CHECK(messages <= static_cast<int>(size / 5) + 1, QStringLiteral("more messages than bytes"));

    if (const std::optional<linkproto::Reply> reply = linkproto::DecodeReply(bytes)) {
        FUZZ_CHECK(linkproto::EncodeReply(*reply) == bytes,
                   QStringLiteral("a reply that does not encode back: %1").arg(Shown(bytes.toByteArray())));
    }
    return 0;
}
