// How `gaugebench serve` is asked to end: Ctrl-C (or Ctrl-Break, or the
// console closing) in a terminal, and, when the server was started so, the
// end of its standard input (a program that started it closes its end of
// the pipe). Either way `stop` runs once, on a thread of its own; what it
// starts must end the server cleanly: every socket closed and the host
// process stopped before the process exits. A process killed with its
// sockets open leaves them to the Wine server, which now and then keeps
// them for good and polls them without end, slowing every Wine process of
// the prefix.
//
// A second Ctrl-C while the first is being served ends the process at once.
#pragma once

#include <functional>

namespace live {

class StopRequest {
public:
    StopRequest(std::function<void()> stop, bool at_end_of_input);
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;
};

} // namespace live
