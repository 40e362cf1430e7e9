// The one rule for the paths a user names to the bench: on the command line,
// in a panel file, in a scenario. Windows, and Wine with it, opens a device
// instead of a file when a path's name is a device's (nul, con, aux, prn,
// com1 to com9, lpt1 to lpt9, conin$, conout$, in any case, with any
// extension, in any folder): reading one gives nothing or waits for ever,
// writing one throws the bytes away. Such a path is refused before anything
// runs, as are a folder where a file is meant and a file where a folder is
// meant.
//
// Each check throws Error with one sentence naming the path as the user gave
// it and what it was meant to be (`what`: "scenario file", "picture").
#pragma once

#include <optional>
#include <string>

namespace bench::tool {

// The device that a part of `path` names ("NUL" for "out/nul.png"); empty
// when none does.
std::optional<std::string> device_named_by(const std::string& path);

// Why the file at `path` cannot be read as the `what`: it names a device, it
// is a folder, it does not exist. Empty when it can be opened.
std::optional<std::string> unreadable_file(const std::string& path, const std::string& what);

// Throws Error with unreadable_file's sentence.
void check_input_file(const std::string& path, const std::string& what);

// Throws Error when the file `path` cannot be written as the `what`: it names
// a device, it is a folder, its folder does not exist.
void check_output_file(const std::string& path, const std::string& what);

// Throws Error when `path` cannot be the folder `what` ("output folder"): it
// names a device, or it is a file.
void check_folder(const std::string& path, const std::string& what);

// The rule for a name that the bench makes a file or folder of (a
// snapshot's pictures, a recorded scenario, its reference folder), in the
// words a sentence gives it: no separator, so it stays in its folder; not
// beginning with '.' or '-', so it is neither hidden nor read as an option;
// not ending with '.', which Windows drops ("a." would be made as "a").
extern const char* const file_name_rule;
// Whether `name` keeps file_name_rule. A device's name (device_named_by) is
// checked apart, so that its sentence can name the device.
bool follows_file_name_rule(const std::string& name);

// `path` with one separator throughout, the one the user's own `users_path`
// uses ('/' unless it has only backslashes): a panel's folder joined with a
// module's name would otherwise read "build/dist\Quellan.gau". Windows opens
// either spelling alike, so the result names the same file.
std::string shown_path(const std::string& path, const std::string& users_path);

} // namespace bench::tool
