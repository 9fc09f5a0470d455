#pragma once
// Sample decoders of the audio kit, chosen by the format identifier of a wave or a stream
// track. Every decoder writes 16-bit signed interleaved frames.
//
//   no identifier, identifier 0, identifier 3   linear PCM: 8-bit unsigned or 16-bit signed
//                                               little-endian, by the bits per sample
//   identifiers 4 and 8                         4-bit ADPCM in frame units of 36 bytes per
//                                               channel giving 64 frames (below)
//   identifiers 1, 2, 5, 6, 7, 9                none: refused with the audio error
//
// ADPCM frame unit of C channels: C headers of 4 bytes (the predictor, 16-bit signed
// little-endian; the step index 0..88; a zero byte), then the 32 data bytes of each
// channel in runs of 4 bytes taken in channel order. Each data byte holds two samples,
// the low nibble first. The samples follow the standard IMA step and index tables.
#include <cstdint>

struct AudioFormat;

constexpr uint32_t kAudioAdpcmUnitBytes = 36;   // per channel
constexpr uint32_t kAudioAdpcmUnitFrames = 64;
constexpr uint32_t kAudioAdpcmRunBytes = 4;

enum class AudioCoding : uint8_t { None, Pcm8, Pcm16, Adpcm };

struct AudioDecoder {
    AudioCoding coding = AudioCoding::None;
    uint32_t channels = 0;          // 1 or 2
    uint32_t unitBytes = 0;         // bytes of one decodable unit, all channels
    uint32_t unitFrames = 0;        // frames one unit gives
    const char* name = "";
};

// False (with a reason) for an identifier without a decoder, a channel count other than
// 1 or 2, or bits that do not suit the coding.
bool AudioDecoderFind(const AudioFormat& format, AudioDecoder* decoder, const char** why);
// Frames that bytes of data give (whole units only).
uint32_t AudioDecoderFrames(const AudioDecoder& decoder, uint32_t bytes);
// Decodes the whole units of data into out (room for AudioDecoderFrames frames);
// answers the frames written.
uint32_t AudioDecode(const AudioDecoder& decoder, const uint8_t* data, uint32_t bytes, int16_t* out);

// The encoder the sample writers and tests use: frames of interleaved 16-bit input
// (padded with silence to whole units) into ADPCM units; answers the bytes written
// (out needs units x 36 x channels bytes).
uint32_t AudioEncodeAdpcm(const int16_t* in, uint32_t frames, uint32_t channels, uint8_t* out);
inline uint32_t AudioAdpcmBytesFor(uint32_t frames, uint32_t channels) {
    return (frames + kAudioAdpcmUnitFrames - 1) / kAudioAdpcmUnitFrames * kAudioAdpcmUnitBytes * channels;
}
