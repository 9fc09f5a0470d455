/*
 * Turns an audio file into 16-bit stereo samples by playing it on a loopback output and pulling
 * the mix in fixed chunks, then wraps samples as WAV bytes. The first four bytes pick the route:
 * wave dictionaries go through one voice, anything else through a stream player that reopens the
 * file by path. Both routes append to the same rendering and measure each part as the growth of
 * its sample vector. The device is opened first and closed last, around whatever voice or player
 * the route creates.
 */
#include "tools/audio/AudioProbeRender.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioStreamPlayer.h"
#include "formats/audio/AudioWaveStream.h"
#include "formats/KitError.h"
#include "formats/audio/StreamFileSource.h"
#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioWave.h"
#include "platform/audio/AudioWaveDictionary.h"
#include "platform/audio/StreamHeader.h"
#include "writers/formats/AudioChunks.h"

namespace testdata {

namespace {

// Rendering advances in whole chunks, so a part's length is a multiple of 1024 frames, and one
// that is cut ends on the first chunk boundary past the limit: 26,460,000 frames become 25,840
// chunks, or 26,460,160 frames.
constexpr uint32_t kChunkFrames = 1024;
// No wave or segment of a probe plays longer than this: a stream that never ends is cut.
constexpr uint32_t kMostFrames = kAudioProbeRate * 600;

// Mixes the next chunk of the output onto the end of the rendering.
bool RenderChunk(AudioProbeRendering* a_pOut) {
    float afMix[kChunkFrames * 2];
    if (!platform::Get().audio->RenderLoopback(afMix, kChunkFrames)) return false;
    // Clamping comes before scaling so that a loud mix saturates instead of wrapping in the cast.
    // 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16384, since lround rounds halves away from
    // zero.
    for (float f : afMix)
        a_pOut->stereo.push_back(static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f)));
    return true;
}

std::string Part(const char* a_szWhat, uint32_t a_ui32Index, const char* a_szName, size_t a_Frames) {
    char line[256];
    // A long name is cut to fit the buffer, and a null name prints as empty quotes.
    std::snprintf(line, sizeof line, "%s %u \"%s\": %zu frames", a_szWhat, a_ui32Index, a_szName ? a_szName : "",
                  a_Frames);
    return line;
}

bool RenderDictionary(AudioOutputDevice* a_pDevice, const std::vector<uint8_t>& a_Bytes, AudioProbeRendering* a_pOut,
                      std::string* a_pError) {
    AudioReadStream stream(a_Bytes);
    AudioWaveDictionary* dictionary =
        WaveDictionaryStreamRead(nullptr, stream.get(), nullptr, &g_AudioMemoryBufferKind, nullptr, 0);
    if (!dictionary) {
        *a_pError = std::string("not a wave dictionary: ") + KitLastError().m_szMessage;
        return false;
    }
    AudioVoice* voice = AudioVoiceCreate(a_pDevice);
    bool ok = voice != nullptr;
    uint32_t index = 0;
    for (AudioWave* wave = dictionary->m_pFirst; ok && wave; wave = wave->m_pNext, ++index) {
        const size_t first = a_pOut->stereo.size() / 2;
        // The update is closed below even when the wave is refused, so begin and end stay paired.
        AudioOutputBeginUpdate(a_pDevice);
        ok = AudioVoiceSetWave(voice, wave);
        if (ok) {
            AudioVoiceSetPosition(voice, 0);
            AudioVoicePlay(voice);
        }
        AudioOutputEndUpdate(a_pDevice);
        // The length is counted from this wave's own start, so earlier waves do not use up its
        // limit.
        while (ok && AudioVoiceIsPlaying(voice) && a_pOut->stereo.size() / 2 - first < kMostFrames)
            ok = RenderChunk(a_pOut);
        AudioVoiceStop(voice);
        // The voice lets go of the wave before the dictionary that holds it is destroyed.
        AudioVoiceSetWave(voice, nullptr);
        a_pOut->parts.push_back(Part("wave", index, wave->m_szName, a_pOut->stereo.size() / 2 - first));
    }
    if (!ok) *a_pError = voice ? "a wave did not play" : "the output has no voice";
    AudioVoiceDestroy(voice);
    AudioWaveDictionaryDestroy(dictionary);
    return ok;
}

// One round of the stream players, waiting for reads in flight so that the offline mix,
// faster than real time, never runs dry.
void Pump(AudioStreamPlayer* a_pPlayer) {
    // Polls until the player is neither opening nor starved and its source has no read in flight.
    // It gives up after 2000 sleeps of at least 500 microseconds, about a second or more, so
    // callers must check the state themselves.
    AudioStreamPlayersPoll();
    for (int i = 0; i < 2000; ++i) {
        StreamFileSource* source = AudioStreamPlayerSource(a_pPlayer);
        const uint32_t state = AudioStreamPlayerGetState(a_pPlayer);
        if (state != AUDIO_STREAM_OPENING && state != AUDIO_STREAM_STARVED && !(source && source->m_bBusy)) return;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        AudioStreamPlayersPoll();
    }
}

bool RenderStream(AudioOutputDevice* a_pDevice, const std::string& a_Path, AudioProbeRendering* a_pOut,
                  std::string* a_pError) {
    // Manual mode spans the player's whole life: on before it is created, off after it is
    // destroyed or when creation fails.
    AudioStreamPlayersSetManual(true);
    AudioStreamPlayer* player = AudioStreamPlayerCreate(a_pDevice);
    if (!player) {
        AudioStreamPlayersSetManual(false);
        *a_pError = "the output has no voice for a stream player";
        return false;
    }
    AudioStreamPlayerSetSource(player, a_Path.c_str());
    Pump(player);
    StreamFileSource* source = AudioStreamPlayerSource(player);
    bool ok = AudioStreamPlayerGetState(player) == AUDIO_STREAM_STOPPED && source && source->m_pHeader;
    if (!ok) *a_pError = std::string("the stream does not open: ") + AudioStreamPlayerGetError(player);
    // Zero segments after a failed open skips the loop, which relies on the source and header
    // being there.
    const uint32_t segments = ok ? source->m_pHeader->m_ui32SegmentCount : 0;
    for (uint32_t s = 0; ok && s < segments; ++s) {
        const size_t first = a_pOut->stereo.size() / 2;
        AudioStreamPlayerSetPosition(player, static_cast<int32_t>(s), 0.0f);
        AudioStreamPlayerPlay(player);
        for (;;) {
            Pump(player);
            const uint32_t state = AudioStreamPlayerGetState(player);
            if (state == AUDIO_STREAM_STOPPED || state == AUDIO_STREAM_NO_MEDIA) break;
            // Reaching the limit leaves ok true and moves on to the next segment; a failed chunk
            // clears it and ends the outer loop too.
            if (a_pOut->stereo.size() / 2 - first >= kMostFrames || !(ok = RenderChunk(a_pOut))) break;
        }
        if (AudioStreamPlayerGetState(player) == AUDIO_STREAM_NO_MEDIA) {
            *a_pError = std::string("the stream stopped: ") + AudioStreamPlayerGetError(player);
            ok = false;
        }
        a_pOut->parts.push_back(Part("segment", s, source->m_pHeader->m_pSegments[s].m_szName,
                                     a_pOut->stereo.size() / 2 - first));
    }
    AudioStreamPlayerDestroy(player);
    AudioStreamPlayersSetManual(false);
    return ok;
}

// Appends the low a_iBytes bytes, lowest first, for at most four: 44100 (0xAC44) in four bytes is
// 44 AC 00 00.
void Le(std::vector<uint8_t>* a_pOut, uint32_t a_ui32Value, int a_iBytes) {
    for (int i = 0; i < a_iBytes; ++i) a_pOut->push_back(static_cast<uint8_t>(a_ui32Value >> (8 * i)));
}

}  // namespace

bool AudioProbeRender(const std::string& a_Path, const std::vector<uint8_t>& a_Bytes, AudioProbeRendering* a_pOut,
                      std::string* a_pError) {
    // Clears the kit's last error, which RenderDictionary quotes when the dictionary cannot be
    // read.
    KitErrorClear();
    *a_pOut = AudioProbeRendering();
    AudioOutputDevice* device = AudioOutputOpen(true);
    if (!device) {
        *a_pError = "no loopback output opens";
        return false;
    }
    uint32_t type = 0;
    // Reads the type lowest byte first, so 09 08 00 00 is 0x809. Bytes missing from a shorter file
    // count as zero.
    for (size_t i = 0; i < 4 && i < a_Bytes.size(); ++i) type |= static_cast<uint32_t>(a_Bytes[i]) << (8 * i);
    bool ok;
    // The container's 12-byte chunk header is skipped so that the reader starts at the dictionary
    // chunk inside; the min keeps the start within a shorter file, which then yields no bytes.
    if (type == AUDIO_CHUNK_SOUND_DICTIONARY)
        ok = RenderDictionary(device, std::vector<uint8_t>(a_Bytes.begin() + std::min<size_t>(12, a_Bytes.size()),
                                                           a_Bytes.end()),
                              a_pOut, a_pError);
    else if (type == AUDIO_CHUNK_DICTIONARY_HEADER)
        ok = RenderDictionary(device, a_Bytes, a_pOut, a_pError);
    else
        ok = RenderStream(device, a_Path, a_pOut, a_pError);
    AudioOutputClose(device);
    return ok;
}

std::vector<uint8_t> AudioProbeWavBytes(const std::vector<int16_t>& a_Stereo, uint32_t a_ui32Rate) {
    // One second at 44100 Hz is 88200 samples, so 176400 data bytes and a 176444-byte file.
    const uint32_t dataBytes = static_cast<uint32_t>(a_Stereo.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto tag = [&out](const char* a_szTag) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(a_szTag[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: the 44 header bytes less 8, plus the
    // data.
    Le(&out, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    Le(&out, 16, 4);
    Le(&out, 1, 2);  // PCM
    Le(&out, 2, 2);  // channels
    Le(&out, a_ui32Rate, 4);
    Le(&out, a_ui32Rate * 4, 4);  // bytes a second
    Le(&out, 4, 2);               // bytes a frame
    Le(&out, 16, 2);              // bits
    tag("data");
    Le(&out, dataBytes, 4);
    for (int16_t s : a_Stereo) Le(&out, static_cast<uint16_t>(s), 2);
    return out;
}

}  // namespace testdata
