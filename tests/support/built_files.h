// Files a test reads that the tree may or may not build (a tree narrowed to
// a few folders, a build without checked copies). A test skips a file the
// tree does not build; one the tree builds and that is not where the test
// looks is a failure, so that a changed output layout never passes as
// "skipped".
//
// The test program names the targets it is built after in
// GAUGE_BUILT_TARGETS ("Dravon|Dravon_checked|Audrel|Fixture610"); a file's
// target is its name without extension, with "_checked" for a file in a
// "checked" folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace gauge_test {

#ifdef GAUGE_BUILT_TARGETS
inline bool tree_builds_target(const std::string& target) {
    std::stringstream targets(GAUGE_BUILT_TARGETS);
    for (std::string name; std::getline(targets, name, '|');) {
        if (name == target) return true;
    }
    return false;
}

// "Dravon" for .../Dravon.gau, "Dravon_checked" for .../checked/Dravon.gau.
inline std::string target_of(const std::string& path) {
    const std::filesystem::path file(path);
    const bool checked = file.parent_path().filename() == "checked";
    return file.stem().string() + (checked ? "_checked" : "");
}

inline bool tree_builds(const std::string& path) { return tree_builds_target(target_of(path)); }
#endif

} // namespace gauge_test

// At the start of a test: skips it when `path` is missing and the tree does
// not build it; fails it when the tree builds it.
#define SKIP_UNLESS_BUILT(path)                                                                                      \
    do {                                                                                                             \
        const std::string built_file_path_ = (path);                                                                 \
        if (std::filesystem::exists(built_file_path_)) break;                                                        \
        if (gauge_test::tree_builds(built_file_path_)) {                                                             \
            FAIL() << built_file_path_ << " is missing, though this tree builds target "                             \
                   << gauge_test::target_of(built_file_path_) << ": did the build put it elsewhere?";                \
        }                                                                                                            \
        GTEST_SKIP() << built_file_path_ << " is not built in this tree";                                            \
    } while (0)
