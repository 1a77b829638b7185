#pragma once
// The messages of the link helper's socket. Every request carries an id that its reply
// repeats; the link-ended notice has id 0. Numbers are big-endian; a text is a 2-byte length
// and that many bytes of UTF-8.
//
//   request:  id:u32 kind:u8, then by kind
//             Dial           server:text user:text password:text optionSet:u8
//             InstallRoutes  routeKey:text
//             AbandonDial, HangUp, LinkState, RestoreHosts: nothing
//   reply:    id:u32 kind:u8, then by kind
//             DialResult     status:i32 message:text   (status 0: the link is up)
//             Done           held:u8                    (HangUp: a link was held)
//             LinkState      up:u8
//             Routes         found:u8 message:text count:u16, count x (dest:text mask:text ok:u8)
//             Error          code:u8
//             LinkEnded      nothing (id 0)
//
// A message with a field too long, too short, out of range or left over is malformed.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace linkproto {

enum class RequestKind : quint8 {
    Dial = 1,
    AbandonDial = 2,
    HangUp = 3,
    LinkState = 4,
    InstallRoutes = 5,
    RestoreHosts = 6,
};

// pppd keeps names and secrets of at most 255 bytes.
inline constexpr qsizetype kMaxUserNameBytes = 255;
inline constexpr qsizetype kMaxPasswordBytes = 255;
inline constexpr qsizetype kMaxRouteKeyChars = 32;
inline constexpr qsizetype kMaxServerAddressBytes = 253;  // a host name's limit

struct Request {
    quint32 id = 0;
    RequestKind kind = RequestKind::LinkState;
    // Dial
    QString serverAddress;
    QString userName;
    QString password;
    int optionSet = 0;
    // InstallRoutes
    QString routeKey;
};

enum class ErrorCode : quint8 {
    Malformed = 1,  // the request broke the rules above; the helper closes the connection
    Refused = 2,    // the peer may not use the helper; the helper closes the connection
    Busy = 3,       // another connection's link or dial, or this connection's dial, is running
    NotOwner = 4,   // the link belongs to another connection
    UnknownRouteKey = 5,  // the route list has no entry for the key
};

struct RequestError {
    quint32 id = 0;  // the request's id when it could be read, else 0
    QString reason;  // for the helper's log
};

// Checks every field; a request that passes is safe to act on.
std::variant<Request, RequestError> DecodeRequest(QByteArrayView message);
QByteArray EncodeRequest(const Request& request);

enum class ReplyKind : quint8 {
    DialResult = 0x81,
    Done = 0x82,
    LinkState = 0x83,
    Routes = 0x84,
    Error = 0x8F,
    LinkEnded = 0xA1,
};

struct RouteLine {
    QString destination;
    QString mask;
    bool installed = false;

    friend bool operator==(const RouteLine&, const RouteLine&) = default;
};

struct Reply {
    quint32 id = 0;
    ReplyKind kind = ReplyKind::Done;
    int status = 0;       // DialResult: the link's status
    bool flag = false;    // Done: a link was held; LinkState: up; Routes: tunnel address found
    QString message;      // DialResult, Routes: what the helper's side had to say, or empty
    std::vector<RouteLine> routes;
    ErrorCode error = ErrorCode::Malformed;
};

std::optional<Reply> DecodeReply(QByteArrayView message);
QByteArray EncodeReply(const Reply& reply);

// Field checks, shared with the client so that it refuses what the helper would.
bool IsAcceptableUserName(QStringView userName);
bool IsAcceptablePassword(QStringView password);
bool IsAcceptableRouteKey(QStringView routeKey);

}  // namespace linkproto
