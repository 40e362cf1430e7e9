// Audrel.dll through its exports, as the sound gauge and the bench call it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "audrel/audrel_control.h"
#include "audrel/wav_format.h"
#include "gauges/sound/sound_library.h"
#include "tests/audrel/wav_fixtures.h"

namespace {

std::string temp_folder(const char* name) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + name + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> tone_wav(uint32_t rate, uint16_t channels, size_t frames, int16_t level) {
    fixtures::WavLayout layout;
    layout.sample_rate = rate;
    layout.channels = channels;
    layout.data = fixtures::samples16(std::vector<int16_t>(frames * channels, level));
    return fixtures::build_wav(layout);
}

std::vector<std::string> recorded_lines() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < audrel_recorded_call_count(); ++i) {
        char text[512];
        audrel_recorded_call_text(i, text, sizeof text);
        lines.emplace_back(text);
    }
    return lines;
}

// Each test starts from a fresh library whose sound folder is a temp folder
// with a few files: good sounds, a malformed one, and one outside the folder.
class AudrelLibrary : public testing::Test {
protected:
    void SetUp() override {
        audrel_reset();
        parent_ = temp_folder("audrel_test");
        folder_ = parent_ + "\\sounds";
        CreateDirectoryA(folder_.c_str(), nullptr);
        CreateDirectoryA((folder_ + "\\Sound").c_str(), nullptr);
        write_file(folder_ + "\\Sound\\mono.wav", tone_wav(22050, 1, 2205, 1000));
        write_file(folder_ + "\\Sound\\stereo.wav", tone_wav(44100, 2, 441, 2000));
        std::vector<uint8_t> bad = tone_wav(22050, 1, 100, 1);
        bad.resize(bad.size() - 10);
        write_file(folder_ + "\\Sound\\truncated.wav", bad);
        write_file(folder_ + "\\Sound\\text.wav", {'h', 'e', 'l', 'l', 'o'});
        write_file(parent_ + "\\outside.wav", tone_wav(22050, 1, 10, 1));
        ASSERT_EQ(audrel_set_sound_folder(folder_.c_str()), 1);
    }
    void TearDown() override { audrel_reset(); }

    std::string parent_;
    std::string folder_;
};

} // namespace

TEST_F(AudrelLibrary, GoodFilesLoadWithANonZeroHandle) {
    uint32_t mono = 0;
    uint32_t stereo = 0;
    EXPECT_EQ(sound_load(&mono, "Sound\\mono.wav"), 1);
    EXPECT_EQ(sound_load(&stereo, "Sound/stereo.wav"), 1);
    EXPECT_NE(mono, 0u);
    EXPECT_NE(stereo, 0u);
    EXPECT_NE(mono, stereo);
}

TEST_F(AudrelLibrary, FilesThatCannotBeUsedLoadAsNoSound) {
    for (const char* path : {"Sound\\missing.wav", "Sound\\truncated.wav", "Sound\\text.wav", "..\\outside.wav",
                             "Sound\\..\\..\\outside.wav", "C:\\windows\\win.ini", "\\outside.wav", "", "Sound"}) {
        uint32_t word = 0xDEADBEEF;
        EXPECT_EQ(sound_load(&word, path), 0) << path;
        EXPECT_EQ(word, 0u) << path;
        EXPECT_EQ(sound_play(word, 0), 0) << path;
    }
    uint32_t word = 0;
    std::string absolute = parent_ + "\\outside.wav";
    EXPECT_EQ(sound_load(&word, absolute.c_str()), 0);
    EXPECT_EQ(sound_load(&word, nullptr), 0);
    EXPECT_EQ(sound_load(nullptr, "Sound\\mono.wav"), 0);
}

TEST_F(AudrelLibrary, HandlesThatHoldNoSoundDoNothing) {
    uint32_t zero = 0;
    uint32_t unknown = 12345;
    for (uint32_t handle : {0u, 12345u, 0xFFFFFFFFu}) {
        EXPECT_EQ(sound_play(handle, 0), 0);
        EXPECT_EQ(sound_play(handle, 1), 0);
        EXPECT_EQ(sound_stop(handle), 0);
    }
    EXPECT_EQ(sound_free(&zero), 0);
    EXPECT_EQ(sound_free(&unknown), 0);
    EXPECT_EQ(sound_free(nullptr), 0);
    EXPECT_EQ(audrel_playing_count(), 0u);
}

TEST_F(AudrelLibrary, PlayStopAndFreeFollowTheHandle) {
    uint32_t word = 0;
    ASSERT_EQ(sound_load(&word, "Sound\\mono.wav"), 1);
    EXPECT_EQ(sound_play(word, 1), 1);
    EXPECT_EQ(audrel_playing_count(), 1u);
    EXPECT_EQ(sound_play(word, 1), 1); // already playing: plays on
    EXPECT_EQ(audrel_playing_count(), 1u);
    EXPECT_EQ(sound_stop(word), 1);
    EXPECT_EQ(audrel_playing_count(), 0u);
    EXPECT_EQ(sound_play(word, 0), 1);
    uint32_t handle = word;
    EXPECT_EQ(sound_free(&word), 1);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(audrel_playing_count(), 0u);
    EXPECT_EQ(sound_play(handle, 0), 0);
    EXPECT_EQ(sound_free(&handle), 0);
}

TEST_F(AudrelLibrary, AOneShotEndsAfterItsLength) {
    uint32_t word = 0;
    ASSERT_EQ(sound_load(&word, "Sound\\mono.wav"), 1); // 100 ms
    ASSERT_EQ(sound_play(word, 0), 1);
    audrel_advance_ms(99);
    EXPECT_EQ(audrel_playing_count(), 1u);
    audrel_advance_ms(2);
    EXPECT_EQ(audrel_playing_count(), 0u);
    EXPECT_EQ(sound_play(word, 0), 1);
    EXPECT_EQ(audrel_playing_count(), 1u);
}

TEST_F(AudrelLibrary, AReloadWithoutFreeReplacesTheSoundTheWordHeld) {
    uint32_t word = 0;
    ASSERT_EQ(sound_load(&word, "Sound\\mono.wav"), 1);
    uint32_t first = word;
    ASSERT_EQ(sound_play(first, 1), 1);
    ASSERT_EQ(sound_load(&word, "Sound\\stereo.wav"), 1);
    EXPECT_NE(word, first);
    EXPECT_EQ(audrel_playing_count(), 0u);
    EXPECT_EQ(sound_play(first, 0), 0);
    EXPECT_EQ(sound_play(word, 0), 1);
    EXPECT_EQ(sound_load(&word, "Sound\\missing.wav"), 0);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(audrel_playing_count(), 0u);
}

TEST_F(AudrelLibrary, RecordingKeepsEveryCallWithArgumentsAndResult) {
    uint32_t word = 0;
    sound_load(&word, "Sound\\mono.wav"); // before recording: not kept
    audrel_set_recording(1);
    uint32_t other = 0;
    sound_load(&other, "Sound\\missing.wav");
    sound_play(word, 1);
    sound_stop(word);
    uint32_t handle = word;
    sound_free(&word);
    audrel_set_recording(0);
    sound_play(handle, 0);

    std::string h = std::to_string(handle);
    EXPECT_EQ(recorded_lines(), (std::vector<std::string>{
                                    "load \"Sound\\missing.wav\" -> 0 handle 0",
                                    "play " + h + " \"Sound\\mono.wav\" repeat 1 -> 1",
                                    "stop " + h + " \"Sound\\mono.wav\" -> 1",
                                    "free " + h + " \"Sound\\mono.wav\" -> 1",
                                }));
    AudrelCallRecord call{};
    ASSERT_EQ(audrel_recorded_call(0, &call), 1);
    EXPECT_EQ(call.operation, AUDREL_OP_LOAD);
    EXPECT_EQ(call.handle_word_address, reinterpret_cast<uintptr_t>(&other));
    EXPECT_STREQ(call.path, "Sound\\missing.wav");
    ASSERT_EQ(audrel_recorded_call(3, &call), 1);
    EXPECT_EQ(call.operation, AUDREL_OP_FREE);
    EXPECT_EQ(call.handle, handle);
    EXPECT_EQ(call.handle_word_address, reinterpret_cast<uintptr_t>(&word));
    EXPECT_EQ(audrel_recorded_call(4, &call), 0);
    EXPECT_EQ(audrel_recorded_call(0, nullptr), 0);

    char small[6];
    EXPECT_EQ(audrel_recorded_call_text(0, small, sizeof small), recorded_lines()[0].size());
    EXPECT_STREQ(small, "load ");
    audrel_clear_recorded_calls();
    EXPECT_EQ(audrel_recorded_call_count(), 0u);
}

TEST_F(AudrelLibrary, InjectedLoadFaultsFailTheNextLoadsOfThatPath) {
    audrel_fail_loads("Sound\\mono.wav", 2);
    uint32_t word = 0;
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 0);
    EXPECT_EQ(sound_load(&word, "Sound\\stereo.wav"), 1);
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 0);
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 1);
    audrel_fail_loads("Sound\\mono.wav", AUDREL_ALWAYS);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 0);
    audrel_clear_faults();
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 1);
}

TEST_F(AudrelLibrary, InjectedPlayFaultsFailTheNextPlaysOfSoundsFromThatPath) {
    uint32_t mono = 0;
    uint32_t stereo = 0;
    ASSERT_EQ(sound_load(&mono, "Sound\\mono.wav"), 1);
    ASSERT_EQ(sound_load(&stereo, "Sound\\stereo.wav"), 1);
    audrel_fail_plays("Sound\\mono.wav", 1);
    EXPECT_EQ(sound_play(stereo, 0), 1);
    EXPECT_EQ(sound_play(mono, 0), 0);
    EXPECT_EQ(audrel_playing_count(), 1u);
    EXPECT_EQ(sound_play(mono, 0), 1);
    audrel_fail_plays("Sound\\stereo.wav", 3);
    audrel_fail_plays("Sound\\stereo.wav", 0);
    EXPECT_EQ(sound_play(stereo, 0), 1);
}

TEST_F(AudrelLibrary, TheMixIsWrittenAsA44100HzStereoWaveFile) {
    uint32_t mono = 0;
    uint32_t stereo = 0;
    ASSERT_EQ(sound_load(&mono, "Sound\\mono.wav"), 1);
    ASSERT_EQ(sound_load(&stereo, "Sound\\stereo.wav"), 1);
    audrel_advance_ms(10);
    sound_play(mono, 0);
    audrel_advance_ms(5);
    sound_play(stereo, 1);
    audrel_advance_ms(25);
    EXPECT_EQ(audrel_mixed_frames(), 1764u);
    std::string path = parent_ + "\\mix.wav";
    ASSERT_EQ(audrel_write_mix(path.c_str()), 1);

    std::vector<uint8_t> file = read_bytes(path);
    audrel::PcmSound mix;
    ASSERT_EQ(audrel::parse_wav(file.data(), file.size(), mix), audrel::WavError::none);
    EXPECT_EQ(mix.sample_rate, 44100u);
    EXPECT_EQ(mix.channels, 2);
    ASSERT_EQ(mix.frames(), 1764u);
    EXPECT_EQ(mix.samples[2 * 100], 0);             // 2.3 ms: silence
    EXPECT_EQ(mix.samples[2 * 500], 1000);          // 11.3 ms: the mono sound
    EXPECT_EQ(mix.samples[2 * 1000], 3000);         // 22.7 ms: both
    EXPECT_EQ(audrel_write_mix((parent_ + "\\no\\such\\folder.wav").c_str()), 0);
    EXPECT_EQ(audrel_write_mix(nullptr), 0);
}

TEST_F(AudrelLibrary, ResetReleasesEverySoundAndRestoresTheDefaults) {
    uint32_t word = 0;
    ASSERT_EQ(sound_load(&word, "Sound\\mono.wav"), 1);
    sound_play(word, 1);
    audrel_set_recording(1);
    audrel_fail_loads("Sound\\stereo.wav", AUDREL_ALWAYS);
    audrel_advance_ms(5);
    audrel_reset();
    EXPECT_EQ(audrel_playing_count(), 0u);
    EXPECT_EQ(audrel_mixed_frames(), 0u);
    EXPECT_EQ(sound_play(word, 0), 0);
    EXPECT_EQ(audrel_recorded_call_count(), 0u); // recording is off again
    // The default folder is the caller's: this test program's folder.
    uint32_t other = 0;
    EXPECT_EQ(sound_load(&other, "Sound\\mono.wav"), 0);
    uint32_t next = 0;
    audrel_set_sound_folder(folder_.c_str());
    EXPECT_EQ(sound_load(&next, "Sound\\stereo.wav"), 1);
    EXPECT_NE(next, word); // handles are not handed out twice
}

TEST_F(AudrelLibrary, TheDefaultFolderIsTheCallingModulesFolder) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string exe_folder = exe;
    exe_folder.resize(exe_folder.find_last_of("\\/"));
    std::string sub = "audrel_default_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA((exe_folder + "\\" + sub).c_str(), nullptr);
    std::string file = exe_folder + "\\" + sub + "\\beep.wav";
    write_file(file, tone_wav(8000, 1, 80, 100));

    audrel_set_sound_folder(nullptr);
    uint32_t word = 0;
    EXPECT_EQ(sound_load(&word, (sub + "\\beep.wav").c_str()), 1);
    audrel_set_sound_folder("");
    EXPECT_EQ(sound_load(&word, (sub + "\\beep.wav").c_str()), 1);
    audrel_set_sound_folder(folder_.c_str());
    EXPECT_EQ(sound_load(&word, (sub + "\\beep.wav").c_str()), 0);

    DeleteFileA(file.c_str());
    RemoveDirectoryA((exe_folder + "\\" + sub).c_str());
}

TEST_F(AudrelLibrary, AFolderTooLongForAPathIsRefused) {
    std::string long_folder(AUDREL_PATH_CHARS, 'x');
    EXPECT_EQ(audrel_set_sound_folder(long_folder.c_str()), 0);
    uint32_t word = 0;
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 1); // the folder is unchanged
}

TEST_F(AudrelLibrary, ASetLoadResultIsReportedByTheNextSuccessfulLoadsOfThatPath) {
    audrel_set_load_result("Sound\\mono.wav", 2, 1);
    uint32_t word = 0;
    EXPECT_EQ(sound_load(&word, "Sound\\missing.wav"), 0);
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 2);
    EXPECT_EQ(sound_play(word, 0), 1); // loaded all the same
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 1);
    audrel_set_load_result("Sound\\mono.wav", -7, AUDREL_ALWAYS);
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), -7);
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), -7);
    audrel_clear_faults();
    EXPECT_EQ(sound_load(&word, "Sound\\mono.wav"), 1);
}

namespace {

// Where a call through the import library lands: the import thunk's jump
// target (`jmp dword ptr [slot]`), bound by the loader to the ordinal that
// audrel.def gives the name.
void* bound_address(void* thunk) {
    const auto* code = static_cast<const uint8_t*>(thunk);
    if (code[0] == 0xFF && code[1] == 0x25) return **reinterpret_cast<void** const*>(code + 2);
    return thunk;
}

struct Export {
    uint32_t ordinal; // as audrel_control.h numbers it
    void* function;   // the operation of that name, through the import library
    const char* name;
};

#define AUDREL_EXPORT(ordinal, function) Export{ordinal, reinterpret_cast<void*>(&function), #function}

} // namespace

// The header's ordinals, which the bench looks up, and audrel.def's, which
// the library exports and the sound gauge imports, are the same.
TEST(AudrelExports, EveryOrdinalOfTheHeaderIsTheOperationOfItsName) {
    HMODULE audrel = GetModuleHandleA("Audrel.dll");
    ASSERT_NE(audrel, nullptr);
    const Export exports[] = {
        AUDREL_EXPORT(AUDREL_OP_LOAD, sound_load),
        AUDREL_EXPORT(AUDREL_OP_PLAY, sound_play),
        AUDREL_EXPORT(AUDREL_OP_STOP, sound_stop),
        AUDREL_EXPORT(AUDREL_OP_FREE, sound_free),
        AUDREL_EXPORT(AUDREL_ORDINAL_SET_SOUND_FOLDER, audrel_set_sound_folder),
        AUDREL_EXPORT(AUDREL_ORDINAL_SET_RECORDING, audrel_set_recording),
        AUDREL_EXPORT(AUDREL_ORDINAL_RECORDED_CALL_COUNT, audrel_recorded_call_count),
        AUDREL_EXPORT(AUDREL_ORDINAL_RECORDED_CALL, audrel_recorded_call),
        AUDREL_EXPORT(AUDREL_ORDINAL_RECORDED_CALL_TEXT, audrel_recorded_call_text),
        AUDREL_EXPORT(AUDREL_ORDINAL_CLEAR_RECORDED_CALLS, audrel_clear_recorded_calls),
        AUDREL_EXPORT(AUDREL_ORDINAL_ADVANCE_MS, audrel_advance_ms),
        AUDREL_EXPORT(AUDREL_ORDINAL_WRITE_MIX, audrel_write_mix),
        AUDREL_EXPORT(AUDREL_ORDINAL_MIXED_FRAMES, audrel_mixed_frames),
        AUDREL_EXPORT(AUDREL_ORDINAL_PLAYING_COUNT, audrel_playing_count),
        AUDREL_EXPORT(AUDREL_ORDINAL_FAIL_LOADS, audrel_fail_loads),
        AUDREL_EXPORT(AUDREL_ORDINAL_FAIL_PLAYS, audrel_fail_plays),
        AUDREL_EXPORT(AUDREL_ORDINAL_CLEAR_FAULTS, audrel_clear_faults),
        AUDREL_EXPORT(AUDREL_ORDINAL_RESET, audrel_reset),
        AUDREL_EXPORT(AUDREL_ORDINAL_SET_LOAD_RESULT, audrel_set_load_result),
    };
    for (const Export& e : exports) {
        void* exported = reinterpret_cast<void*>(GetProcAddress(audrel, MAKEINTRESOURCEA(e.ordinal)));
        EXPECT_NE(exported, nullptr) << e.name << " at ordinal " << e.ordinal;
        EXPECT_EQ(exported, bound_address(e.function)) << e.name << " is not the export at ordinal " << e.ordinal;
    }
}
