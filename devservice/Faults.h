#pragma once
// Ways the local service misbehaves on request, for tests of the client's failure paths.

#include <optional>
#include <string>

#include "Reply.h"

enum class Fault {
    Refuse,      // nothing listens on the port: connections are refused
    Stall,       // the request is read, nothing is ever answered
    StallBody,   // the headers and half of the body are sent, then nothing
    Empty,       // status 200 with an empty body
    Error500,    // an HTML error page with status 500
    Bom,         // the body starts with a UTF-8 byte-order mark
    Oversize,    // the body is padded to 300000 bytes, more than any client buffer
    BigHeaders,  // the reply headers are longer than 1024 bytes
    Trickle,     // the headers at once, then the body at kTrickleBytesPerSecond
    HalfBody,    // the headers announce the whole body; half of it is sent, then the
                 // connection is closed (on the stamp page: a half stamp)
};

inline constexpr int kTrickleBytesPerSecond = 4;

std::optional<Fault> FaultNamed(const std::string& name);
const char* FaultNames();  // for the usage text

// Changes the reply as the fault asks (Refuse, Stall, StallBody, Trickle and HalfBody are
// handled by the server).
void ApplyFault(Fault fault, Reply& reply);
