#include "audrel/sound_paths.h"

#include <gtest/gtest.h>

using audrel::folder_of;
using audrel::resolve_sound_path;

TEST(SoundPaths, RelativePathsJoinTheFolderWithBackslashes) {
    struct Case {
        const char* folder;
        const char* relative;
        const char* expected;
    };
    for (const Case& c : {
             Case{"C:\\Sim\\Gauges", "Sound\\kvt1.wav", "C:\\Sim\\Gauges\\Sound\\kvt1.wav"},
             Case{"C:\\Sim\\Gauges\\", "Sound\\kvt16.wav", "C:\\Sim\\Gauges\\Sound\\kvt16.wav"},
             Case{"Z:\\tmp", "Sound/kvt2.wav", "Z:\\tmp\\Sound\\kvt2.wav"},
             Case{"Z:\\tmp", "a.wav", "Z:\\tmp\\a.wav"},
             Case{"Z:\\tmp", ".\\Sound\\.\\b.wav", "Z:\\tmp\\Sound\\b.wav"},
             Case{"Z:\\tmp", "x..y\\..wav", "Z:\\tmp\\x..y\\..wav"},
             Case{"Z:\\tmp", "..a\\b", "Z:\\tmp\\..a\\b"},
         }) {
        std::optional<std::string> resolved = resolve_sound_path(c.folder, c.relative);
        ASSERT_TRUE(resolved.has_value()) << c.relative;
        EXPECT_EQ(*resolved, c.expected) << c.relative;
    }
}

TEST(SoundPaths, PathsThatLeaveTheFolderOrNameNoFileAreRefused) {
    for (const char* relative : {"", "\\Windows\\win.ini", "/etc/passwd", "C:\\x.wav", "C:x.wav", "Sound\\a.wav:stream",
                                 "..\\x.wav", "Sound\\..\\..\\x.wav", "Sound\\..", "..", "Sound\\... \\x.wav",
                                 "Sound\\.. \\x.wav", "Sound\\ ..\\x.wav", "Sound\\...", "Sound\\", "Sound\\\\x.wav",
                                 "\\\\server\\share\\x.wav", ".", "Sound\\.", "Sound/../x.wav"}) {
        EXPECT_FALSE(resolve_sound_path("Z:\\tmp", relative).has_value()) << relative;
    }
}

TEST(SoundPaths, TheFolderOfAFilePathEndsBeforeItsLastSeparator) {
    EXPECT_EQ(folder_of("C:\\Sim\\Gauges\\Vostrel.gau"), "C:\\Sim\\Gauges");
    EXPECT_EQ(folder_of("Z:/a/b.dll"), "Z:/a");
    EXPECT_EQ(folder_of("b.dll"), "");
}
