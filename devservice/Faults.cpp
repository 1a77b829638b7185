/*
 * Turns fault names from the command line or a request path into Fault values, and rewrites a
 * built Reply for the faults that only change its content. FaultNamed searches the kFaults table,
 * while FaultNames returns a separate literal, so adding a fault means updating both.
 */
#include "Faults.h"

namespace {

struct NamedFault {
    const char* name;
    Fault fault;
};

constexpr NamedFault kFaults[] = {
    {"refuse", Fault::Refuse},        {"stall", Fault::Stall},
    {"stall-body", Fault::StallBody}, {"empty", Fault::Empty},
    {"error500", Fault::Error500},    {"bom", Fault::Bom},
    {"oversize", Fault::Oversize},    {"big-headers", Fault::BigHeaders},
    {"trickle", Fault::Trickle},      {"half-body", Fault::HalfBody},
};

constexpr std::size_t kOversizeBytes = 300000;
constexpr std::size_t kHeaderPaddingBytes = 1200;

}  // namespace

// Compares names exactly and case-sensitively against kFaults; an unknown name yields no fault.
std::optional<Fault> FaultNamed(const std::string& name) {
    for (const NamedFault& f : kFaults)
        if (name == f.name) return f.fault;
    return std::nullopt;
}

const char* FaultNames() {
    return "refuse, stall, stall-body, empty, error500, bom, oversize, big-headers, trickle, "
           "half-body";
}

void ApplyFault(Fault fault, Reply& reply) {
    switch (fault) {
        case Fault::Empty:
            reply.status = 200;
            reply.body.clear();
            break;
        case Fault::Error500:
            reply.status = 500;
            reply.contentType = "text/html";
            reply.body =
                "<html><head><title>500 Internal Server Error</title></head>\r\n"
                "<body><h1>Internal Server Error</h1><p>The page could not be shown.</p></body>"
                "</html>\r\n";
            break;
        case Fault::Bom:
            reply.body.insert(0, "\xEF\xBB\xBF");
            break;
        case Fault::Oversize:
            // A body that is already 300000 bytes or longer is left as it is; a shorter one keeps
            // its own content and is padded after it with 'x'.
            if (reply.body.size() < kOversizeBytes) reply.body.resize(kOversizeBytes, 'x');
            break;
        case Fault::BigHeaders:
            // The 1200 bytes of padding go into one extra header, added after any headers the page
            // set.
            reply.headers.emplace_back("X-Padding", std::string(kHeaderPaddingBytes, 'p'));
            break;
        case Fault::Refuse:
        case Fault::Stall:
        case Fault::StallBody:
        case Fault::Trickle:
        case Fault::HalfBody:
            break;
    }
}
