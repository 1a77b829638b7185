#pragma once
// Who is on the other end of a Unix socket, as the kernel tells it.

#include <sys/types.h>

#include <optional>

struct PeerIdentity {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The peer's credentials as of its connect (SO_PEERCRED); nullopt when the kernel cannot say.
std::optional<PeerIdentity> PeerOf(int socketFd);

// Root, or a peer whose primary or supplementary groups (SO_PEERGROUPS) include `group`.
bool PeerMayUseHelper(int socketFd, gid_t group);

// The id of a group by name; nullopt when there is no such group.
std::optional<gid_t> GroupIdByName(const char* name);
