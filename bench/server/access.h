// Who may reach what on the live bench's port. The bench drives a gauge and
// writes scenario files, so a request must prove it comes from the bench's
// own page:
//   - it names the bench's address in exactly one Host header (a page of
//     another site that renamed itself to 127.0.0.1 by DNS is refused);
//   - its Origin, when it has one, is the bench's own address;
//   - on this machine alone (127.0.0.1, ::1), the page files are open to
//     anyone who can reach the port; everything else (the WebSocket, the
//     sound files, the figures) needs the bench's own Origin or the session's
//     token: images, audio and plain GETs from other pages carry no Origin;
//   - listening on any other address, every request needs the token, which
//     is printed in the address the user opens.
// The page learns the token from the page file it was served, which no page
// of another site can read.
#pragma once

#include <string>
#include <vector>

namespace live {

struct Access {
    bool loopback = true; // listening on this machine only
    std::string token;    // the session's token: 32 hexadecimal digits
};

// What a request says about itself.
struct RequestFacts {
    std::vector<std::string> hosts;   // every Host header, as sent
    std::vector<std::string> origins; // every Origin header, as sent
    std::string reached;              // the address and port the connection reached, as a Host header names it
    bool page_file = false;           // the request is for one of the page's own files
    std::string token;                // the request's `token` query value
};

// The answer to a request that may not go on: an HTTP status and one
// sentence; status 0 when it may.
struct Verdict {
    int status = 0;
    std::string reason;
};

Verdict judge(const Access& access, const RequestFacts& request);

// A fresh token from the system's random source.
std::string new_token();

// Equal texts, compared in a time that does not tell how much of a guess was right.
bool same_secret(const std::string& given, const std::string& secret);

} // namespace live
