/*
 * Decides from the credentials the kernel recorded for a Unix socket peer whether that peer may
 * use the helper. PeerOf reads the pid, uid and gid. PeerMayUseHelper admits root or a peer whose
 * primary group matches, and otherwise searches the supplementary groups returned by
 * SO_PEERGROUPS. GroupIdByName turns a group name into its id.
 */
#include "helper/PeerAccess.h"

#include <grp.h>
#include <cerrno>
#include <sys/socket.h>

#include <vector>

std::optional<PeerIdentity> PeerOf(int socketFd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The length check rejects a reply that did not fill the whole ucred structure.
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return PeerIdentity{credentials.pid, credentials.uid, credentials.gid};
}

bool PeerMayUseHelper(int socketFd, gid_t group) {
    const std::optional<PeerIdentity> peer = PeerOf(socketFd);
    if (!peer) return false;
    if (peer->uid == 0 || peer->gid == group) return true;
    // The groups the peer held when it connected, not what /etc/group says now.
    std::vector<gid_t> groups(64);
    // Starts with room for 64 groups; on ERANGE the kernel reports the size it needs and the call
    // is retried once the buffer fits.
    for (;;) {
        socklen_t length = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (getsockopt(socketFd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &length) == 0) {
            groups.resize(length / sizeof(gid_t));
            break;
        }
        // A failure other than ERANGE, or one that asks for no more room than the buffer already
        // has, gives false instead of looping.
        if (errno != ERANGE || length <= groups.size() * sizeof(gid_t)) return false;
        groups.resize(length / sizeof(gid_t));
    }
    for (const gid_t held : groups)
        if (held == group) return true;
    return false;
}

std::optional<gid_t> GroupIdByName(const char* name) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    // A missing group, or an entry larger than the 16384-byte buffer, gives no id.
    if (getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->gr_gid;
}
