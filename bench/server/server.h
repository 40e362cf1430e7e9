// The live bench's server: HTTP for the page's files and WebSocket for its
// messages, on one port, in one thread (Boost.Beast over Asio). It runs no
// module code: the gauge runs in the host process (host_process.h), which it
// restarts after a crash when the module file changes again.
//
// Safe by default:
//   - listens on 127.0.0.1 unless told another address;
//   - answers only requests whose Host is the bench's own address and whose
//     Origin, when there is one, is a page of the bench's own (a page of
//     another site must not drive the host): 403 otherwise;
//   - bounds request headers, messages (protocol.h), messages per second and
//     pages; a page that reads too slowly loses stale frames, never the host's time.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "bench/host/module_call_options.h"

namespace live {

struct ServeOptions {
    std::string module;      // a panel file or a module file
    std::string gauge;
    std::string scenarios;   // where recorded sessions are saved
    std::string rules;       // event rules in force from the start (`rule` lines)
    std::string listen = "127.0.0.1";
    uint16_t port = 0;       // 0: any free port
    std::string page_folder; // the page's files
    bench::tool::ModuleCallOptions calls; // handed to the host process
    bool until_input_ends = false; // standard input's end stops the server, as Ctrl-C does
};

// Serves until asked to stop (stop_request.h), then closes every connection
// and the port, stops the host process and returns 0. Prints the URL to
// `out`. Throws bench::Error when it cannot serve (address in use, no page
// files).
int serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

} // namespace live
