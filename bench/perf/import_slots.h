// A loaded module's import address table: finding the word through which the
// module calls an imported function, pointing it elsewhere for a while, and
// putting it back. Only the module's own calls are affected; every other
// module keeps calling the real function.
#pragma once

#include <string>
#include <vector>

#include "bench/host/gauge_host.h"

namespace bench::perf {

// A word of the module's import address table.
struct ImportSlot {
    pe::ImportedFunction function;
    void** word = nullptr; // in the mapped image
};

// The module's imported functions with their slots. Throws Error when its
// import directory cannot be read.
std::vector<ImportSlot> import_slots(const Module& module);

// Slots redirected for the lifetime of the object; the destructor puts every
// slot back, last redirected first.
class Redirections {
public:
    Redirections() = default;
    ~Redirections();
    Redirections(const Redirections&) = delete;
    Redirections& operator=(const Redirections&) = delete;

    // Points `slot` at `target`; returns what it held. Throws Error when the
    // slot cannot be written.
    void* redirect(const ImportSlot& slot, void* target);
    void restore();

private:
    struct Saved {
        void** word;
        void* original;
    };
    std::vector<Saved> saved_;
};

// "calloc of msvcrt.dll", "ordinal 7 of Audrel.dll".
std::string import_label(const pe::ImportedFunction& function);

// Case-insensitive comparison of DLL names ("KERNEL32.dll", "kernel32.dll").
bool same_dll(const std::string& a, const std::string& b);

} // namespace bench::perf
