// A word-by-word audit of a loaded module's records against an expected
// table written as raw 32-bit words, independent of the framework's structs:
// if a struct puts a field at the wrong word, these tables disagree with it.
//
// Each expected record is a list of words. A word is a number, or a pointer
// named by what it points to: another expected record (checked in turn,
// where it is first reached), a function of the module, or a NUL-terminated
// text. The audit reads the words from a copy of the module's sections taken
// right after loading, so nothing the host writes later is seen, and compares
// each word also with the module file, which shows that the record is static
// data and not built at run time.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"

namespace audit {

struct Word {
    enum class Kind { number, record, code, text };
    Kind kind = Kind::number;
    uint32_t number = 0;
    std::string name; // record: its name; code: the function's name; text: the characters
};

using Words = std::vector<Word>;

Word number(uint32_t value);
Word to(const std::string& record);
Word code(const std::string& function);
Word text(const std::string& characters);
Words zeros(size_t count);
// The two words of a FLOAT64, low word first.
Words float64(uint64_t bits);
// `characters` NUL-padded to `bytes` (a multiple of 4), as little-endian words.
Words characters(const std::string& characters, size_t bytes);
Words operator+(Words a, const Words& b);

// The expected records of one module, by name.
using RecordTable = std::map<std::string, Words>;

// The module's sections as they were when the copy was taken.
class Snapshot {
public:
    explicit Snapshot(const bench::Module& module);
    // False when [address, address + 4) is not in one section.
    bool word_at(uintptr_t address, uint32_t& word) const;

private:
    struct Piece {
        uintptr_t start;
        std::vector<uint8_t> bytes;
    };
    std::vector<Piece> pieces_;
};

class RecordAudit {
public:
    RecordAudit(const bench::Module& module, const Snapshot& snapshot, const RecordTable& expected);

    // Checks record `name` at `address` and every record it points to.
    void check(const std::string& name, const void* address);
    // Every record of the table has been reached from the roots checked.
    void expect_every_record_reached() const;

private:
    void check_word(const std::string& where, const Word& expected, uintptr_t address);
    void check_pointer_target(const std::string& where, const Word& expected, uint32_t pointer);
    bool file_word_at(uintptr_t address, uint32_t& word) const;

    const bench::Module& module_;
    const Snapshot& snapshot_;
    const RecordTable& expected_;
    std::vector<uint8_t> file_;
    uint32_t relocation_ = 0; // mapped base minus the file's image base
    std::map<std::string, uintptr_t> records_;
    std::map<std::string, uint32_t> functions_;
};

} // namespace audit
