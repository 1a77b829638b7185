/*
 * Measures one host with ICMP echo: it resolves the name, opens a socket with 250 ms send and
 * receive timeouts, and makes up to two attempts. Each attempt sends a request stamped with a
 * 32-bit millisecond tick and reads packets until its own reply arrives or 250 ms pass. The round
 * trip is the tick when the reply arrives minus the tick the reply echoes back. The sequence
 * counter is shared by the whole process, so probes running at the same time carry different
 * sequences and skip each other's replies.
 */
#include "latency/PingHost.h"

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <chrono>
#include <optional>

#include "core/DebugLog.h"
#include "latency/EchoPacket.h"
#include "os/HostLookup.h"
#include "os/IcmpSocket.h"

namespace {

constexpr int kAttempts = 2;
constexpr int kTimeoutMilliseconds = 250;
constexpr std::size_t kReceiveBufferSize = 1024;

std::atomic<quint16> g_echoSequence{0};

using Clock = std::chrono::steady_clock;

// The millisecond tick the request carries, kept as 32 bits.
quint32 TickCount() {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::now().time_since_epoch());
    return static_cast<quint32>(since.count());
}

// A name lookup is tried first; a dotted address is parsed only when the lookup finds nothing.
std::optional<os::Ipv4Address> Resolve(const QByteArray& host) {
    if (auto found = os::LookupHostIpv4(host)) return found;
    return os::ParseDottedIpv4(host);
}

struct AttemptResult {
    std::optional<int> roundTrip;
    bool socketError = false;
};

// One request and the wait for its reply. Packets that are not this request's reply (our own
// request seen on loopback, other probes' replies, anything too short) are skipped and the
// wait goes on for the rest of the attempt's time.
AttemptResult Attempt(os::IcmpSocket& socket, const os::Ipv4Address& destination,
                      quint16 identifier) {
    // Logged before the request takes its timestamp: the first use of the log costs
    // milliseconds that are no part of the round trip.
    LARKWAY_DEBUG() << "(IcmpData)" << latency::EchoPayload();
    // Every request takes a fresh sequence, so a reply that comes late to the first attempt is
    // treated as Foreign during the second; the counter wraps after 65535.
    const quint16 sequence = g_echoSequence.fetch_add(1, std::memory_order_relaxed);
    const latency::EchoRequest request =
        latency::BuildEchoRequest(identifier, sequence, TickCount());

    switch (socket.SendTo(destination, request.data(), request.size())) {
        case os::IoStatus::Done: break;
        // A send that times out ends this attempt without an error, so PingHost goes on to the
        // next one.
        case os::IoStatus::TimedOut: return {};
        case os::IoStatus::Failed: return {std::nullopt, true};
    }

    // When the socket reports an identifier of its own, replies are matched on that one rather
    // than on the pid-derived one.
    const quint16 expectedIdentifier = socket.KernelIdentifier().value_or(identifier);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMilliseconds);
    std::array<unsigned char, kReceiveBufferSize> buffer{};
    for (;;) {
        // Rounding up keeps a remaining 0.3 ms as a 1 ms wait rather than ending the attempt
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return {};
        buffer.fill(0);
        const os::IcmpSocket::Received received =
            socket.Receive(buffer.data(), buffer.size(), static_cast<int>(left.count()));
        if (received.status == os::IoStatus::TimedOut) return {};
        if (received.status == os::IoStatus::Failed) return {std::nullopt, true};
        if (received.size == 0) return {};

        const latency::ReplyCheck reply =
            latency::CheckEchoReply(std::span(buffer.data(), received.size),
                                    socket.DeliversIpHeader(), expectedIdentifier, sequence);
        if (reply.kind == latency::ReplyKind::TooShort) {
            LARKWAY_DEBUG() << QStringLiteral("Reply %1 bytes Too few").arg(received.size);
            continue;
        }
        if (reply.kind == latency::ReplyKind::Foreign) continue;
        LARKWAY_DEBUG() << "(IcmpHeader)";
        // Unsigned subtraction copes with wraparound: a request sent at tick 4294967290 and
        // answered at tick 5 gives 11 ms.
        const auto elapsed = static_cast<qint32>(TickCount() - reply.echoedTimestamp);
        // A reply within the same millisecond (0) or at 250 ms or more ends the attempt without a
        // round trip.
        if (elapsed > 0 && elapsed < kPingNoReply) return {elapsed, false};
        return {};
    }
}

}  // namespace

int PingHost(const QByteArray& host) {
    const std::optional<os::Ipv4Address> destination = Resolve(host);
    if (!destination) return kPingUnresolved;

    const std::unique_ptr<os::IcmpSocket> socket = os::IcmpSocket::Open();
    if (!socket || !socket->SetTimeouts(kTimeoutMilliseconds, kTimeoutMilliseconds))
        return kPingSocketError;

    // Only the low 16 bits of the pid fit: pid 70000 gives identifier 4464.
    const auto identifier = static_cast<quint16>(QCoreApplication::applicationPid() & 0xffff);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const AttemptResult result = Attempt(*socket, *destination, identifier);
        // A socket error stops the measurement at once, while an attempt with no reply moves on to
        // the next attempt.
        if (result.socketError) return kPingSocketError;
        if (result.roundTrip) return *result.roundTrip;
    }
    return kPingNoReply;
}

quint16 EchoSequenceCounter() { return g_echoSequence.load(std::memory_order_relaxed); }
