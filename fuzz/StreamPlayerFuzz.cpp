// Plays arbitrary bytes as a stream file: they are written to a temporary ".rws" file,
// which a stream player on the silent audio opens, plays (looping when the first byte
// says so) and seeks in for a bounded number of rounds before it is destroyed. Nothing
// may crash, hang or stay behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>

#include "formats/audio/AudioStreamPlayer.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/audio/AudioKit.h"
#include "platform/kit/KitFileSystem.h"

namespace {

constexpr size_t kMaxInput = 1u << 18;
constexpr int kRounds = 64;

void Check(bool a_bCondition) {
    if (!a_bCondition) std::abort();
}

const std::string& FilePath() {
    // Parallel runs differ in where the program was loaded.
    static const std::string s_Path =
        (std::filesystem::temp_directory_path() /
         ("stream_player_fuzz_" + std::to_string(reinterpret_cast<uintptr_t>(&s_Path) & 0xFFFFFFF) + ".rws"))
            .string();
    return s_Path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 1 || a_Size > kMaxInput) return 0;
    static bool s_bReady = [] {
        platform::Platform::UseNull();
        AudioStreamPlayersSetManual(true);
        return platform::NullPlatform::Get().audio.OpenOutput({});
    }();
    Check(s_bReady);
    platform::NullAudio& audio = platform::NullPlatform::Get().audio;
    uint8_t ui8Mode = a_pData[0];
    FILE* pFile = std::fopen(FilePath().c_str(), "wb");
    if (!pFile) return 0;
    std::fwrite(a_pData + 1, 1, a_Size - 1, pFile);
    std::fclose(pFile);

    AudioOutputDevice device;
    AudioStreamPlayer* pPlayer = AudioStreamPlayerCreate(&device);
    Check(pPlayer != nullptr);
    AudioStreamPlayerSetSource(pPlayer, FilePath().c_str());
    AudioStreamPlayerSetLoop(pPlayer, (ui8Mode & 1) != 0);
    for (int i = 0; i < kRounds; ++i) {
        AudioStreamPlayersPoll();
        uint32_t ui32State = AudioStreamPlayerGetState(pPlayer);
        Check(ui32State == 0 || (ui32State >= 2 && ui32State <= 9));
        if (ui32State == AUDIO_STREAM_NO_MEDIA) break;
        if (ui32State == AUDIO_STREAM_STOPPED) AudioStreamPlayerPlay(pPlayer);
        if (i == kRounds / 2 && (ui8Mode & 2)) AudioStreamPlayerSetPosition(pPlayer, (ui8Mode >> 2) & 3, (ui8Mode >> 4) * 0.01f);
        int32_t i32Segment;
        float fSeconds;
        AudioStreamPlayerGetPosition(pPlayer, &i32Segment, &fSeconds);
        audio.Advance(0.02);
    }
    AudioStreamPlayerDestroy(pPlayer);
    Check(audio.SourceCount() == 0 && audio.BufferCount() == 0);
    Check(KitFileDeviceOpenCount(KitStandardFileDevice()) == 0);
    return 0;
}
