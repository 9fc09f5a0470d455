#pragma once
// Sample decoders of the audio kit, chosen by the format identifier of a wave or a stream
// track. Every decoder writes 16-bit signed interleaved frames.
//
//   PCM, or no identifier    linear PCM: 8-bit unsigned or 16-bit signed little-endian, by
//                            the bits per sample
//   float                    32-bit IEEE float little-endian, full scale at 1.0
//   IMA ADPCM (either id)    4-bit IMA ADPCM in frame units of 36 bytes per channel giving
//                            64 frames (below)
//   console ADPCM            4-bit ADPCM in frames of 16 bytes per channel giving 28
//                            samples (below)
//   the others               none: refused with a reason that names the format
//
// IMA ADPCM frame unit of C channels: C headers of 4 bytes (the predictor, 16-bit signed
// little-endian; the step index 0..88; a zero byte), then the 32 data bytes of each
// channel in runs of 4 bytes taken in channel order. Each data byte holds two samples,
// the low nibble first. The samples follow the standard IMA step and index tables.
//
// Console ADPCM frame of one channel: a byte with the predictor in its high nibble and
// the shift in its low one, a flags byte (not needed to decode), then 14 bytes of 28
// nibbles, the low nibble first. A sample is the signed nibble scaled by 2^(12 - shift)
// plus the predictor pair's weighted sum of the channel's two previous samples (pairs
// 0/0, 60/0, 115/-52, 98/-55, 122/-60 in 64ths). A predictor past 4 predicts nothing and
// a shift past 12 counts as 12. C channels take one frame each in turn, so a unit of
// 16 x C bytes gives 28 frames. The two previous samples carry from frame to frame.
#include <cstdint>

struct AudioFormat;

constexpr uint32_t kAudioImaUnitBytes = 36;  // per channel
constexpr uint32_t kAudioImaUnitFrames = 64;
constexpr uint32_t kAudioImaRunBytes = 4;
constexpr uint32_t kAudioConsoleFrameBytes = 16;  // per channel
constexpr uint32_t kAudioConsoleFrameSamples = 28;

enum class AudioCoding : uint8_t { None, Pcm8, Pcm16, Float32, ImaAdpcm, ConsoleAdpcm };

struct AudioDecoder {
    AudioCoding coding = AudioCoding::None;
    uint32_t channels = 0;          // 1 or 2
    uint32_t unitBytes = 0;         // bytes of one decodable unit, all channels
    uint32_t unitFrames = 0;        // frames one unit gives
    const char* name = "";
};

// What one channel's decoding carries from a call to the next (the console ADPCM's two
// previous samples). A fresh one starts from silence.
struct AudioDecodeHistory {
    int32_t last = 0;
    int32_t beforeLast = 0;
};

// False (with a reason) for an identifier without a decoder (the reason names the
// format), a channel count other than 1 or 2, or bits that do not suit the coding.
bool AudioDecoderFind(const AudioFormat& format, AudioDecoder* decoder, const char** why);
// The same coding for one channel of the decoder's, as a channel stored in its own run.
AudioDecoder AudioDecoderOneChannel(const AudioDecoder& decoder);
// Frames that bytes of data give (whole units only).
uint32_t AudioDecoderFrames(const AudioDecoder& decoder, uint32_t bytes);
// Decodes the whole units of data into out (room for AudioDecoderFrames frames);
// answers the frames written. history, when given, holds one entry per channel: it is
// where decoding starts and is left where it ended, so data cut into pieces decode as
// one; without it decoding starts from silence.
uint32_t AudioDecode(const AudioDecoder& decoder, const uint8_t* data, uint32_t bytes, int16_t* out,
                     AudioDecodeHistory* history = nullptr);

// The encoders the sample writers and tests use: frames of interleaved 16-bit input
// (padded with silence to whole units) into units of the layout above; answer the bytes
// written (out needs AudioImaAdpcmBytesFor or AudioConsoleAdpcmBytesFor bytes).
uint32_t AudioEncodeImaAdpcm(const int16_t* in, uint32_t frames, uint32_t channels, uint8_t* out);
inline uint32_t AudioImaAdpcmBytesFor(uint32_t frames, uint32_t channels) {
    return (frames + kAudioImaUnitFrames - 1) / kAudioImaUnitFrames * kAudioImaUnitBytes * channels;
}
uint32_t AudioEncodeConsoleAdpcm(const int16_t* in, uint32_t frames, uint32_t channels, uint8_t* out);
inline uint32_t AudioConsoleAdpcmBytesFor(uint32_t frames, uint32_t channels) {
    return (frames + kAudioConsoleFrameSamples - 1) / kAudioConsoleFrameSamples * kAudioConsoleFrameBytes * channels;
}
