// One second of the game's audio mixed by the OpenAL loopback output: 64 kit voices playing
// the sample waves in a loop, spread around the listener, and two kit stream players (the
// looping music and the speech) read from disk, rendered in chunks of 1024 frames with the
// kit's update bracket and a round of the stream players per chunk; beside it in the same
// run a hand-written loop that mixes 64 int16 buffers into float stereo for one second.
// The time of an iteration is the fraction of one second of real time the mix takes.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "formats/audio/AudioStreamPlayer.h"
#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/real/RealAudio.h"
#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioWave.h"
#include "platform/audio/AudioWaveDictionary.h"
#include "formats/audio/AudioWaveStream.h"
#include "writers/formats/AudioChunks.h"
#include "sample/content/formats/SampleSounds.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kChunk = 1024;
constexpr uint32_t kVoices = 64;

struct Mix {
    std::unique_ptr<platform::RealAudio> audio;
    platform::Audio* silent = nullptr;
    AudioOutputDevice* device = nullptr;
    AudioWaveDictionary* dictionary = nullptr;
    std::vector<AudioVoice*> voices;
    AudioStreamPlayer* music = nullptr;
    AudioStreamPlayer* speech = nullptr;
    std::filesystem::path folder;
    std::vector<float> out = std::vector<float>(kChunk * 2);
    // The game mix's first error, which its later repetitions report again.
    std::string error;
};
Mix g;

bool Opened(AudioStreamPlayer* a_pPlayer) {
    for (int i = 0; i < 4000; ++i) {
        AudioStreamPlayersPoll();
        const uint32_t state = AudioStreamPlayerGetState(a_pPlayer);
        if (state == AUDIO_STREAM_STOPPED) return true;
        if (state == AUDIO_STREAM_NO_MEDIA) return false;
        usleep(500);
    }
    return false;
}

bool SetUp(std::string* a_pWhy) {
    g.audio = std::make_unique<platform::RealAudio>();
    g.silent = platform::Get().audio;
    platform::Get().audio = g.audio.get();
    g.device = AudioOutputOpen(true);
    if (!g.device) return *a_pWhy = "no loopback output opens", false;
    g.folder = std::filesystem::temp_directory_path() / ("brelune-bench-audio-" + std::to_string(::getpid()));
    std::string unwritten;
    if (!testdata::WriteSampleStreams(g.folder.string(), &unwritten)) return *a_pWhy = "cannot write " + unwritten, false;

    const std::vector<uint8_t> chunk = testdata::SampleSoundDictionary();
    testdata::AudioReadStream stream(std::vector<uint8_t>(chunk.begin() + 12, chunk.end()));
    g.dictionary = WaveDictionaryStreamRead(nullptr, stream.get(), nullptr, &g_AudioMemoryBufferKind, nullptr, 0);
    if (!g.dictionary || g.dictionary->m_ui32Count != testdata::kSampleWaveCount)
        return *a_pWhy = "the sample dictionary does not read", false;

    AudioListener* listener = AudioListenerCreate(g.device);
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, at[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    AudioListenerSetOrientation(listener, right, up, at);
    AudioListenerSetPosition(listener, origin);
    AudioOutputBeginUpdate(g.device);
    for (uint32_t i = 0; i < kVoices; ++i) {
        AudioVoice* voice = AudioVoiceCreate(g.device);
        if (!voice) return *a_pWhy = "the output has fewer than 64 voices", false;
        g.voices.push_back(voice);
        if (!AudioVoiceSetWave(voice, AudioWaveDictionaryWaveAt(g.dictionary, i % testdata::kSampleWaveCount)))
            return *a_pWhy = "a sample wave does not play", false;
        // On a spiral around the listener, from 2 to 34 units away.
        const float angle = 0.7f * float(i), distance = 2.0f + 0.5f * float(i);
        const float position[3] = {distance * std::cos(angle), 0.2f * float(i % 8), distance * std::sin(angle)};
        AudioVoiceSetPosition3d(voice, position);
        AudioVoiceSetDistances(voice, 2.0f, 0.9999f * 40.0f, 40.0f);
        AudioVoiceSetLoop(voice, true);
        AudioVoiceSetVolume(voice, 0.2f);
        AudioVoicePlay(voice);
    }
    AudioOutputEndUpdate(g.device);

    AudioStreamPlayersSetManual(true);
    g.music = AudioStreamPlayerCreate(g.device);
    g.speech = AudioStreamPlayerCreate(g.device);
    if (!g.music || !g.speech) return *a_pWhy = "no voice for the stream players", false;
    AudioStreamPlayerSetSource(g.music, (g.folder / testdata::kSampleMusicFile).string().c_str());
    AudioStreamPlayerSetSource(g.speech, (g.folder / testdata::kSampleSpeechFile).string().c_str());
    if (!Opened(g.music) || !Opened(g.speech)) return *a_pWhy = "the stream files do not open", false;
    AudioStreamPlayerSetLoop(g.music, true);
    AudioStreamPlayerPlay(g.music);
    AudioStreamPlayerPlay(g.speech);
    return true;
}

void TearDown() {
    AudioStreamPlayerDestroy(g.music);
    AudioStreamPlayerDestroy(g.speech);
    AudioStreamPlayersSetManual(false);
    for (AudioVoice* voice : g.voices) AudioVoiceDestroy(voice);
    g.voices.clear();
    if (g.device) AudioOutputClose(g.device);
    if (g.dictionary) AudioWaveDictionaryDestroy(g.dictionary);
    if (g.silent) platform::Get().audio = g.silent;
    g.audio.reset();
    std::error_code error;
    if (!g.folder.empty()) std::filesystem::remove_all(g.folder, error);
}

// One second of the game's mix: per chunk, the kit's update bracket, a round of the stream
// players, then the chunk rendered. The speech starts again whenever it has played out.
// Once a repetition errs, every later one errs alike, without mixing: the library's
// statistics over the repetitions take their settings from the first one, which an errored
// run leaves unset, and crash when it erred and two others did not. (The loop still runs
// its count: the statistics want every repetition to have run as many iterations.)
void GameMix(benchmark::State& a_State) {
    if (!g.error.empty()) {
        for (auto _ : a_State) benchmark::DoNotOptimize(g.error.size());
        a_State.SkipWithError(g.error.c_str());
        return;
    }
    const uint32_t ui32GapsBefore = AudioStreamPlayersUnderruns();
    double dSum = 0.0;
    for (auto _ : a_State) {
        for (uint32_t done = 0; done < kRate; done += kChunk) {
            AudioOutputBeginUpdate(g.device);
            AudioStreamPlayersPoll();
            if (AudioStreamPlayerGetState(g.speech) == AUDIO_STREAM_STOPPED) AudioStreamPlayerPlay(g.speech);
            AudioOutputEndUpdate(g.device);
            const uint32_t frames = std::min(kChunk, kRate - done);
            if (!platform::Get().audio->RenderLoopback(g.out.data(), frames)) g.error = "no render";
            dSum += g.out[0];
        }
    }
    benchmark::DoNotOptimize(dSum);
    for (AudioVoice* voice : g.voices)
        if (g.error.empty() && !AudioVoiceIsPlaying(voice)) g.error = "a looping voice stopped";
    // The stream files are read on another thread, which must keep ahead of a mix that runs
    // many times faster than real time: starved music is a machine too busy for it.
    const uint32_t ui32Music = AudioStreamPlayerGetState(g.music);
    if (g.error.empty() && ui32Music == AUDIO_STREAM_STARVED)
        g.error = "the machine could not keep pace: the music's reads fell behind the mix, " +
                  std::to_string(AudioStreamPlayersUnderruns() - ui32GapsBefore) + " gaps in " +
                  std::to_string(a_State.iterations()) + " s of sound";
    else if (g.error.empty() && ui32Music != AUDIO_STREAM_PLAYING)
        g.error = "the music stopped";
    if (!g.error.empty()) a_State.SkipWithError(g.error.c_str());
}

// The hand-written baseline: 64 looping int16 buffers, each with its own gain and pan,
// summed into float stereo, one second in chunks of the same size.
void HandMix(benchmark::State& a_State) {
    std::vector<std::vector<int16_t>> buffers(kVoices);
    std::vector<float> left(kVoices), right(kVoices);
    std::vector<size_t> at(kVoices, 0);
    for (uint32_t v = 0; v < kVoices; ++v) {
        buffers[v].resize(kRate / 2 + 97 * v);
        for (size_t i = 0; i < buffers[v].size(); ++i)
            buffers[v][i] = static_cast<int16_t>(12000.0 * std::sin(0.01 * double(i) * (1 + v % 7)));
        const float pan = float(v) / float(kVoices - 1);
        left[v] = 0.2f * (1.0f - pan) / 32768.0f;
        right[v] = 0.2f * pan / 32768.0f;
    }
    std::vector<float> out(kChunk * 2);
    for (auto _ : a_State) {
        for (uint32_t done = 0; done < kRate; done += kChunk) {
            const uint32_t frames = std::min(kChunk, kRate - done);
            std::fill(out.begin(), out.begin() + frames * 2, 0.0f);
            for (uint32_t v = 0; v < kVoices; ++v) {
                const std::vector<int16_t>& b = buffers[v];
                size_t p = at[v];
                for (uint32_t f = 0; f < frames; ++f) {
                    const float s = b[p];
                    out[2 * f] += s * left[v];
                    out[2 * f + 1] += s * right[v];
                    if (++p == b.size()) p = 0;
                }
                at[v] = p;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    const bool bReady = SetUp(&why);
    if (!bReady) std::fprintf(stderr, "AudioBench: not run: %s\n", why.c_str());
    bool bRan = false;
    if (bReady) {
        // Times in seconds per second of audio: the fraction of real time the mix takes.
        benchmark::RegisterBenchmark("Audio/hand_mix_64_int16", HandMix)->Unit(benchmark::kMillisecond)->MinTime(0.5);
        benchmark::RegisterBenchmark("Audio/game_mix_64_voices_2_streams", GameMix)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        RatioReporter reporter;
        bRan = reporter.RunAll(&argc, argv);
        if (bRan) {
            for (const char* name : {"Audio/hand_mix_64_int16", "Audio/game_mix_64_voices_2_streams"})
                if (reporter.Time(name) > 0) std::printf("fraction of real time %s: %.4f\n", name, reporter.Time(name) / 1e3);
            reporter.PrintRatio("64 voices and 2 streams through the kit and OpenAL / 64 int16 buffers by hand",
                                "Audio/game_mix_64_voices_2_streams", "Audio/hand_mix_64_int16");
        }
        benchmark::Shutdown();
    }
    TearDown();
    return bRan ? 0 : 1;
}
