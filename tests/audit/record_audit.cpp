#include "record_audit.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace audit {
namespace {

std::string hex(uint32_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << value;
    return out.str();
}

std::string describe(const Word& word) {
    switch (word.kind) {
    case Word::Kind::number: return hex(word.number);
    case Word::Kind::record: return "a pointer to " + word.name;
    case Word::Kind::code: return "a pointer to the function " + word.name;
    case Word::Kind::text: return "a pointer to the text \"" + word.name + "\"";
    }
    return "?";
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t read_word(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

} // namespace

Word number(uint32_t value) { return {Word::Kind::number, value, {}}; }
Word to(const std::string& record) { return {Word::Kind::record, 0, record}; }
Word code(const std::string& function) { return {Word::Kind::code, 0, function}; }
Word text(const std::string& characters) { return {Word::Kind::text, 0, characters}; }

Words zeros(size_t count) { return Words(count, number(0)); }

Words float64(uint64_t bits) {
    return {number(static_cast<uint32_t>(bits)), number(static_cast<uint32_t>(bits >> 32))};
}

Words characters(const std::string& text, size_t bytes) {
    std::vector<uint8_t> padded(bytes, 0);
    std::memcpy(padded.data(), text.data(), std::min(text.size(), bytes));
    Words words;
    for (size_t i = 0; i < bytes; i += 4) words.push_back(number(read_word(padded.data() + i)));
    return words;
}

Words operator+(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Snapshot::Snapshot(const bench::Module& module) {
    const auto base = reinterpret_cast<uintptr_t>(module.handle());
    for (const bench::pe::Section& section : module.image().sections) {
        const auto* start = reinterpret_cast<const uint8_t*>(base + section.rva);
        pieces_.push_back({base + section.rva, {start, start + section.mapped_size()}});
    }
}

bool Snapshot::word_at(uintptr_t address, uint32_t& word) const {
    for (const Piece& piece : pieces_) {
        if (address >= piece.start && address - piece.start + 4 <= piece.bytes.size()) {
            word = read_word(piece.bytes.data() + (address - piece.start));
            return true;
        }
    }
    return false;
}

RecordAudit::RecordAudit(const bench::Module& module, const Snapshot& snapshot, const RecordTable& expected)
    : module_(module), snapshot_(snapshot), expected_(expected), file_(file_bytes(module.path())) {
    relocation_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module.handle())) - module.image().image_base;
}

// The word that the file holds for `address` of the mapping: the section's raw
// data, or 0 past it (zero-initialised data).
bool RecordAudit::file_word_at(uintptr_t address, uint32_t& word) const {
    const auto rva = static_cast<uint32_t>(address - reinterpret_cast<uintptr_t>(module_.handle()));
    const bench::pe::Section* section = module_.image().section_of(rva);
    if (section == nullptr) return false;
    const uint32_t offset = rva - section->rva;
    if (offset + 4 <= section->raw_size) {
        if (size_t{section->raw_offset} + offset + 4 > file_.size()) return false;
        word = read_word(file_.data() + section->raw_offset + offset);
        return true;
    }
    word = 0;
    return offset + 4 <= section->mapped_size();
}

void RecordAudit::check(const std::string& name, const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    if (auto found = records_.find(name); found != records_.end()) {
        EXPECT_EQ(found->second, at) << name << " is reached at two addresses";
        return;
    }
    auto expected = expected_.find(name);
    if (expected == expected_.end()) {
        ADD_FAILURE() << "the audit table has no record " << name;
        return;
    }
    records_[name] = at;
    const Words& words = expected->second;
    for (size_t i = 0; i < words.size(); ++i) {
        check_word(name + " word " + std::to_string(i + 1), words[i], at + 4 * i);
    }
}

void RecordAudit::check_word(const std::string& where, const Word& expected, uintptr_t address) {
    uint32_t found = 0, in_file = 0;
    if (!snapshot_.word_at(address, found)) {
        ADD_FAILURE() << where << " lies outside the module's sections";
        return;
    }
    if (!file_word_at(address, in_file)) {
        ADD_FAILURE() << where << " is not in the module file";
        return;
    }
    if (expected.kind == Word::Kind::number) {
        EXPECT_EQ(found, expected.number) << where << ": expected " << describe(expected) << ", found " << hex(found);
        EXPECT_EQ(in_file, found) << where << " is not the file's word: the record is changed at load";
        return;
    }
    EXPECT_EQ(in_file + relocation_, found)
        << where << " is not the file's (relocated) word: the record is built at load";
    check_pointer_target(where, expected, found);
}

void RecordAudit::check_pointer_target(const std::string& where, const Word& expected, uint32_t pointer) {
    const void* target = reinterpret_cast<const void*>(static_cast<uintptr_t>(pointer));
    switch (expected.kind) {
    case Word::Kind::record:
        if (pointer == 0 || !module_.holds_data(target, 4)) {
            ADD_FAILURE() << where << ": expected " << describe(expected) << ", found " << hex(pointer);
            return;
        }
        check(expected.name, target);
        return;
    case Word::Kind::code: {
        if (!module_.holds_code(target)) {
            ADD_FAILURE() << where << ": expected " << describe(expected) << ", found " << hex(pointer);
            return;
        }
        auto [known, inserted] = functions_.emplace(expected.name, pointer);
        EXPECT_EQ(known->second, pointer) << where << ": " << expected.name << " is reached at two addresses";
        if (!inserted) return;
        for (const auto& [other, address] : functions_) {
            EXPECT_TRUE(other == expected.name || address != pointer)
                << where << ": " << expected.name << " is the same function as " << other;
        }
        return;
    }
    case Word::Kind::text: {
        std::string found;
        uint32_t word = 0;
        for (uintptr_t at = pointer; found.size() <= expected.name.size() && snapshot_.word_at(at, word); at += 4) {
            for (int byte = 0; byte < 4; ++byte) found.push_back(static_cast<char>(word >> (8 * byte)));
        }
        found = found.substr(0, found.find('\0'));
        EXPECT_EQ(found, expected.name) << where << ": the text differs";
        return;
    }
    case Word::Kind::number: return;
    }
}

void RecordAudit::expect_every_record_reached() const {
    for (const auto& [name, words] : expected_) {
        EXPECT_EQ(records_.count(name), 1u) << name << " was not reached from the module's records";
    }
}

} // namespace audit
