// devservice: a local stand-in for the service's web server, for the tests and the demo.
// It binds 127.0.0.1 only and prints the port it listens on as the first line of stdout.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "Faults.h"
#include "Pages.h"
#include "os/TextCodec.h"

namespace {

constexpr char kLoopback[] = "127.0.0.1";
// A request whose path starts with this prefix picks its own fault, which overrides --fault.
constexpr char kFaultPrefix[] = "/fault/";

struct Options {
    int port = 0;
    // The default data directory is fixed at build time.
    std::string data = LARKWAY_DEVSERVICE_DEFAULT_DATA;
    std::optional<Fault> fault;
    // Matched against the end of the path: "IsUpdateIp.html" picks /iplistwy/IsUpdateIp.html.
    std::string faultPage;  // empty: every page
    // Used by stall and stall-body, and limited to 0 to 86400 seconds.
    int stallSeconds = 600;
    bool verbose = false;
};

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: devservice [--port N] [--data DIR] [--fault NAME [--fault-page PAGE]]\n"
                 "                  [--stall-seconds N] [--verbose]\n"
                 "  --port N           port on 127.0.0.1; 0 (default) picks a free one\n"
                 "  --data DIR         directory of stamp.txt, nodes.txt, accounts.txt,\n"
                 "                     update.exe and the pages (default: the shipped data set)\n"
                 "  --fault NAME       misbehave on every page: %s\n"
                 "  --fault-page PAGE  misbehave only on paths ending with PAGE (not for refuse)\n"
                 "  --stall-seconds N  how long a stall lasts (default 600)\n"
                 "  --verbose          log every request on stderr\n"
                 "The first line written to stdout is the port. A path starting with\n"
                 "/fault/NAME/ is served as the rest of the path with that fault.\n",
                 FaultNames());
}

// Accepts only a whole decimal number within [low, high]: "80" passes, while "", "80x" and, for a
// port, "70000" fail.
bool ParseNumber(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!*text || *end || parsed < low || parsed > high) return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Every option except --help and --verbose consumes the next argument as its value, and a later
// repeat overrides an earlier one. --help prints the usage and exits with 0 at once.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            std::exit(0);
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        // An option given last without its value, or any unknown option, makes the whole command
        // line invalid, and main then exits with 2.
        if (!value) return std::nullopt;
        ++i;
        if (arg == "--port") {
            if (!ParseNumber(value, 0, 65535, &options.port)) return std::nullopt;
        } else if (arg == "--data") {
            options.data = value;
        } else if (arg == "--fault") {
            options.fault = FaultNamed(value);
            if (!options.fault) return std::nullopt;
        } else if (arg == "--fault-page") {
            options.faultPage = value;
        } else if (arg == "--stall-seconds") {
            if (!ParseNumber(value, 0, 86400, &options.stallSeconds)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

void PrintPort(int port) {
    std::printf("%d\n", port);
    // Flushed at once, since stdout into a pipe is block-buffered and the first line must reach
    // its reader without waiting.
    std::fflush(stdout);
}

// "refuse": take a port, then let it go, so that connecting to it is refused.
[[noreturn]] void RunRefusing(int port) {
    // With port 0 the kernel picks a free port, which getsockname reads back; the socket is closed
    // before the port is printed, so nothing listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("devservice: cannot take a port");
        std::exit(1);
    }
    ::close(fd);
    PrintPort(ntohs(address.sin_port));
    // pause() returns only after a handled signal, so the loop keeps the process alive until it is
    // killed.
    for (;;) ::pause();
}

void Sleep(int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

std::string RequestLines(const httplib::Request& req) {
    // Each line starts with its kind, for example "version HTTP/1.1" and then "header Host: ...".
    std::string lines = "version " + req.version + "\n";
    for (const auto& [name, value] : req.headers) lines += "header " + name + ": " + value + "\n";
    return lines;
}

void Handle(const Options& options, const Pages& pages, const httplib::Request& req,
            httplib::Response& res) {
    std::string path = req.path;
    std::optional<Fault> fault;
    // "/fault/bom/iplistwy/IsUpdateIp.html" serves /iplistwy/IsUpdateIp.html with Bom, and
    // "/fault/stall" with no further slash serves "/". An unknown name serves the stripped path
    // with no fault.
    if (path.rfind(kFaultPrefix, 0) == 0) {
        const auto end = path.find('/', sizeof kFaultPrefix - 1);
        fault = FaultNamed(path.substr(sizeof kFaultPrefix - 1, end - (sizeof kFaultPrefix - 1)));
        path = end == std::string::npos ? "/" : path.substr(end);
    } else if (options.fault && (options.faultPage.empty() ||
                                 (path.size() >= options.faultPage.size() &&
                                  path.compare(path.size() - options.faultPage.size(),
                                               std::string::npos, options.faultPage) == 0))) {
        // Otherwise --fault applies to every path or, with --fault-page, only to paths that end in
        // that text.
        fault = options.fault;
    }
    if (options.verbose)
        std::fprintf(stderr, "devservice: %s %s\n", req.method.c_str(), req.path.c_str());

    // Only POST bodies are decoded into form fields; a GET request passes an empty form.
    const auto form =
        req.method == "POST" ? DecodeForm(req.body) : std::multimap<std::string, std::string>{};
    // The page is built before any fault is considered, and ApplyFault then rewrites it.
    Reply reply = pages.Serve(req.method, path, form, req.body, RequestLines(req), req.remote_addr);
    // Stall holds the handler thread for stallSeconds before anything is sent, and then answers
    // 500.
    if (fault == Fault::Stall) {
        Sleep(options.stallSeconds);
        res.status = 500;
        return;
    }
    if (fault) ApplyFault(*fault, reply);

    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    // The full length is announced, but the provider writes only the first half on its first call
    // and then sleeps and returns false: a 10-byte body sends 5 bytes and stalls. A 1-byte body
    // goes straight to the sleep.
    if (fault == Fault::StallBody) {
        const auto body = std::make_shared<std::string>(std::move(reply.body));
        const int stallSeconds = options.stallSeconds;
        res.set_content_provider(
            body->size(), reply.contentType,
            [body, stallSeconds](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0 && body->size() > 1) {
                    sink.write(body->data(), body->size() / 2);
                    return true;
                }
                Sleep(stallSeconds);
                return false;
            });
        return;
    }
    if (fault == Fault::Trickle) {
        const auto body = std::make_shared<std::string>(std::move(reply.body));
        res.set_content_provider(body->size(), reply.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // Sends one byte per call after a 250 ms pause, so a 10-byte
                                     // body takes about 2.5 seconds.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1000) /
                                                                 kTrickleBytesPerSecond);
                                     // A client that has gone ends the reply.
                                     return sink.is_writable() &&
                                            sink.write(body->data() + offset, 1);
                                 });
        return;
    }
    // Works like stall-body without the wait: half the body is sent, then the connection ends
    // short of the announced length.
    if (fault == Fault::HalfBody) {
        const auto body = std::make_shared<std::string>(std::move(reply.body));
        res.set_content_provider(body->size(), reply.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // Returning false closes the connection short of the announced
                                     // length.
                                     if (offset == 0 && body->size() > 1)
                                         return sink.write(body->data(), body->size() / 2);
                                     return false;
                                 });
        return;
    }
    res.set_content(reply.body, reply.contentType.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> parsed = ParseOptions(argc, argv);
    if (!parsed) {
        Usage(stderr);
        return 2;
    }
    const Options options = *parsed;
    // Checked before binding, so a wrong --data fails at once with exit code 1 rather than showing
    // up later as 404s.
    if (!std::filesystem::is_directory(options.data)) {
        std::fprintf(stderr, "devservice: no data directory %s\n", options.data.c_str());
        return 1;
    }
    // Set before any page is served, because ToGbk converts through os::UnicodeToAnsi.
    os::SetAnsiCodePage("GBK");
    // The refuse fault never returns and starts no server.
    if (options.fault == Fault::Refuse) RunRefusing(options.port);

    const Pages pages(options.data);
    httplib::Server server;
    // Captures by reference; options and pages outlive the server, since listen_after_bind blocks
    // until the server stops.
    const auto handler = [&](const httplib::Request& req, httplib::Response& res) {
        Handle(options, pages, req, res);
    };
    // Every path, GET or POST, goes to Handle, which sends a 404 page for paths it does not know.
    server.Get(".*", handler);
    server.Post(".*", handler);

    int port = options.port;
    if (port == 0) {
        // bind_to_any_port returns the chosen port, or a value of 0 or less on failure.
        port = server.bind_to_any_port(kLoopback);
        if (port <= 0) {
            std::fprintf(stderr, "devservice: cannot listen on %s\n", kLoopback);
            return 1;
        }
    } else if (!server.bind_to_port(kLoopback, port)) {
        std::fprintf(stderr, "devservice: cannot listen on %s:%d\n", kLoopback, port);
        return 1;
    }
    // The port is printed only after the bind succeeded; a failed bind prints no port and exits
    // with 1.
    PrintPort(port);
    return server.listen_after_bind() ? 0 : 1;
}
