#include "bench/perf/import_slots.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace bench::perf {
namespace {

// Writes one pointer into the image, lifting the page's protection for it.
bool write_word(void** word, void* value) {
    DWORD old_protection = 0;
    if (!VirtualProtect(word, sizeof *word, PAGE_READWRITE, &old_protection)) return false;
    *word = value;
    DWORD ignored = 0;
    VirtualProtect(word, sizeof *word, old_protection, &ignored);
    return true;
}

} // namespace

bool same_dll(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string import_label(const pe::ImportedFunction& function) {
    const std::string what = function.name.empty() ? "ordinal " + std::to_string(function.ordinal) : function.name;
    return what + " of " + function.dll;
}

std::vector<ImportSlot> import_slots(const Module& module) {
    std::string error;
    auto functions = pe::mapped_imported_functions(module.handle(), module.path(), error);
    if (!functions) throw Error(error);
    auto* base = static_cast<uint8_t*>(module.handle());
    std::vector<ImportSlot> slots;
    for (pe::ImportedFunction& f : *functions) {
        void** word = reinterpret_cast<void**>(base + f.slot_rva);
        if (!module.holds_data(word, sizeof *word)) {
            throw Error(module.path() + " has an import address table entry outside its image.");
        }
        slots.push_back({std::move(f), word});
    }
    return slots;
}

Redirections::~Redirections() { restore(); }

void* Redirections::redirect(const ImportSlot& slot, void* target) {
    void* original = *slot.word;
    if (!write_word(slot.word, target)) {
        throw Error("the import address table entry for " + import_label(slot.function) + " cannot be written.");
    }
    saved_.push_back({slot.word, original});
    return original;
}

void Redirections::restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) write_word(it->word, it->original);
    saved_.clear();
}

} // namespace bench::perf
