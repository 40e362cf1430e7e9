// The bench's one way of failing: an exception carrying one sentence for a
// gauge author, thrown where the fault is found and caught once, where a
// subcommand starts (command.h), which prints it and picks the exit code.
// Nothing may throw through module code: services catch before returning.
#pragma once

#include <stdexcept>
#include <string>

namespace bench {

// A fault of a module or of the bench's use, in one sentence that says what
// is wrong and, where it can, how to mend it.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace tool {

// A command line the command cannot take: the sentence, then the command's
// usage, exit_unusable.
struct UsageError : Error {
    using Error::Error;
};

} // namespace tool
} // namespace bench
