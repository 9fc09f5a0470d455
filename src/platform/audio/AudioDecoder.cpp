/*
 * Turns PCM, float, IMA ADPCM and console ADPCM bytes into interleaved 16-bit samples, and encodes
 * the two ADPCM forms. AudioDecoderFind maps a format to an AudioDecoder, which gives the bytes
 * and frames of one unit, the smallest block that decodes whole; AudioDecoderFrames and
 * AudioDecode work from that description. Both encoders run the decoder's own sample step on each
 * nibble they choose, so their predictions follow what playback rebuilds. IMA units carry their
 * starting state in a header, while console frames depend on the history left by the frame before.
 */
#include "platform/audio/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioFormat.h"

namespace {

const int16_t kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the whole nibble, so the row repeats for the sign bit. Small magnitudes (0 to 3)
// shrink the step slowly, large ones grow it fast.
const int8_t kIndexStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Running state of one IMA channel: the last output sample and a position in kSteps, which must
// stay within 0 to 88.
struct AdpcmState {
    int32_t predictor = 0;
    int32_t index = 0;
};

// The console ADPCM's predictor pairs, in 64ths.
const int32_t kConsolePairs[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
// At shift 0 a nibble is scaled by 4096, so -8 reaches -32768, the full 16-bit range.
constexpr uint32_t kConsoleMaxShift = 12;

// Adding 32 before the shift by 6 rounds to the nearest whole. With the pair {115, -52}, last 1000
// and beforeLast 900 give (115000 - 46800 + 32) >> 6 = 1066, which carries the rise on.
int32_t ConsolePredict(const AudioDecodeHistory& a_History, const int32_t* a_pPair) {
    return (a_History.last * a_pPair[0] + a_History.beforeLast * a_pPair[1] + 32) >> 6;
}

// Adds the scaled nibble to the prediction; at shift 10 a nibble of 3 adds 12. The shift must not
// exceed 12, or the shift count goes negative. The history takes the clamped value, the same one
// that is output.
int16_t ConsoleSample(AudioDecodeHistory* a_pHistory, int32_t a_i32Nibble, uint32_t a_ui32Shift, const int32_t* a_pPair) {
    const int32_t value =
        std::clamp(a_i32Nibble * (1 << (kConsoleMaxShift - a_ui32Shift)) + ConsolePredict(*a_pHistory, a_pPair), -32768, 32767);
    a_pHistory->beforeLast = a_pHistory->last;
    a_pHistory->last = value;
    return static_cast<int16_t>(value);
}

// The low half of a byte comes first. For 0xF3, index 0 gives 3 and index 1 gives 15 - 16 = -1.
int32_t SignedNibble(const uint8_t* a_pNibbles, uint32_t a_ui32Index) {
    const uint8_t byte = a_pNibbles[a_ui32Index / 2];
    const int32_t nibble = (a_ui32Index & 1) ? byte >> 4 : byte & 0x0F;
    return nibble >= 8 ? nibble - 16 : nibble;
}

// One channel's 16-byte frame into every stride-th sample of out.
void DecodeConsoleFrame(const uint8_t* a_pFrame, AudioDecodeHistory* a_pHistory, int16_t* a_pOut, uint32_t a_ui32Stride) {
    // The first byte holds the predictor above and the shift below. Stored values outside the
    // tables still decode: a shift of 13 to 15 counts as 12, and a predictor of 5 or more as pair
    // 0, which predicts nothing.
    const uint32_t ui32Predictor = a_pFrame[0] >> 4;
    const uint32_t ui32Shift = std::min<uint32_t>(a_pFrame[0] & 0x0F, kConsoleMaxShift);
    const int32_t* pPair = kConsolePairs[ui32Predictor < 5 ? ui32Predictor : 0];
    // Nibbles start at the third byte; the second is not read.
    for (uint32_t i = 0; i < kAudioConsoleFrameSamples; ++i)
        a_pOut[i * a_ui32Stride] = ConsoleSample(a_pHistory, SignedNibble(a_pFrame + 2, i), ui32Shift, pPair);
}

// Tries every predictor and shift on 28 samples from the history; writes the frame that
// strays least and leaves the history where its decoding ends.
void EncodeConsoleFrame(const int32_t* a_pIn, AudioDecodeHistory* a_pHistory, uint8_t* a_pFrame) {
    int64_t i64Best = INT64_MAX;
    uint8_t aui8Best[kAudioConsoleFrameSamples] = {};
    uint32_t ui32BestPredictor = 0, ui32BestShift = 0;
    AudioDecodeHistory bestEnd;
    for (uint32_t p = 0; p < 5; ++p) {
        for (uint32_t shift = 0; shift <= kConsoleMaxShift; ++shift) {
            const int32_t scale = 1 << (kConsoleMaxShift - shift);
            // Each of the 65 combinations starts from its own copy of the history, so one attempt
            // cannot disturb the next.
            AudioDecodeHistory h = *a_pHistory;
            uint8_t aui8Nibbles[kAudioConsoleFrameSamples];
            int64_t i64Error = 0;
            // Stops as soon as the error reaches the best so far. The nibbles then stay partly
            // unwritten, which does no harm because the comparison after the loop rejects that
            // attempt.
            for (uint32_t i = 0; i < kAudioConsoleFrameSamples && i64Error < i64Best; ++i) {
                const int32_t residual = a_pIn[i] - ConsolePredict(h, kConsolePairs[p]);
                // Nearest step, rounding halves up.
                int32_t q = residual + scale / 2;
                // Division truncates towards zero, so negative values are moved down first to get
                // a floor. At scale 4 a residual of -7 becomes -5, then -8, then -2.
                q = (q >= 0 ? q : q - scale + 1) / scale;
                q = std::clamp(q, -8, 7);
                // Decodes the clamped nibble just chosen, so the error measures real output and
                // later predictions include the drift.
                const int32_t got = ConsoleSample(&h, q, shift, kConsolePairs[p]);
                i64Error += static_cast<int64_t>(got - a_pIn[i]) * (got - a_pIn[i]);
                aui8Nibbles[i] = static_cast<uint8_t>(q & 0x0F);
            }
            if (i64Error < i64Best) {
                i64Best = i64Error;
                std::memcpy(aui8Best, aui8Nibbles, sizeof aui8Best);
                ui32BestPredictor = p;
                ui32BestShift = shift;
                bestEnd = h;
            }
        }
    }
    a_pFrame[0] = static_cast<uint8_t>(ui32BestPredictor << 4 | ui32BestShift);
    a_pFrame[1] = 0;
    for (uint32_t i = 0; i < kAudioConsoleFrameSamples; i += 2)
        a_pFrame[2 + i / 2] = static_cast<uint8_t>(aui8Best[i] | aui8Best[i + 1] << 4);
    *a_pHistory = bestEnd;
}

// Reads a little-endian float and scales by 32767, so 1.0 gives 32767 and -1.0 gives -32767;
// louder values are clamped. NaN is caught first because clamping would let it through to the
// rounding.
int16_t FloatSample(const uint8_t* a_pBytes) {
    const uint32_t ui32Bits = a_pBytes[0] | a_pBytes[1] << 8 | a_pBytes[2] << 16 | static_cast<uint32_t>(a_pBytes[3]) << 24;
    float f;
    std::memcpy(&f, &ui32Bits, sizeof f);
    if (std::isnan(f)) return 0;
    return static_cast<int16_t>(std::lround(std::clamp(static_cast<double>(f) * 32767.0, -32768.0, 32767.0)));
}

// Rebuilds a difference from an eighth of the step plus a quarter, a half and a whole step for
// bits 0, 1 and 2; bit 3 is the sign. At index 8 the step is 16, so nibble 5 adds 2 + 4 + 16 = 22
// and moves the index to 12.
int16_t DecodeNibble(AdpcmState* s, uint8_t nibble) {
    const int32_t step = kSteps[s->index];
    int32_t diff = step >> 3;
    if (nibble & 1) diff += step >> 2;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 4) diff += step;
    s->predictor += (nibble & 8) ? -diff : diff;
    s->predictor = std::clamp(s->predictor, -32768, 32767);
    // The clamp keeps the next lookup in kSteps inside the table.
    s->index = std::clamp(s->index + kIndexStep[nibble], 0, 88);
    return static_cast<int16_t>(s->predictor);
}

// Takes sign and magnitude, then subtracts a whole, a half and a quarter step where they fit. With
// step 16, predictor 0 and sample 25, it picks 4 and 2, giving nibble 6, which decodes to 26.
uint8_t EncodeSample(AdpcmState* s, int32_t sample) {
    const int32_t step = kSteps[s->index];
    int32_t diff = sample - s->predictor;
    uint8_t nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    if (diff >= step) nibble |= 4, diff -= step;
    if (diff >= (step >> 1)) nibble |= 2, diff -= step >> 1;
    if (diff >= (step >> 2)) nibble |= 1;
    DecodeNibble(s, nibble);  // keeps the encoder on the decoder's track
    return nibble;
}

}  // namespace

// On failure the decoder is left default-constructed and the reason goes to why, which may be
// null; on success the reason is an empty string.
bool AudioDecoderFind(const AudioFormat& format, AudioDecoder* decoder, const char** why) {
    *decoder = AudioDecoder();
    const char* reason = nullptr;
    const uint32_t channels = format.m_ui8Channels;
    // A format without an identifier is taken as PCM.
    const uint32_t index = format.m_pFormatId ? AudioFormatIdIndex(*format.m_pFormatId) : AUDIO_FORMAT_PCM;
    switch (index) {
    case AUDIO_FORMAT_PCM:
        if (format.m_ui8BitsPerSample == 8) {
            *decoder = {AudioCoding::Pcm8, channels, channels, 1u, "PCM 8-bit"};
        } else if (format.m_ui8BitsPerSample == 16) {
            *decoder = {AudioCoding::Pcm16, channels, 2u * channels, 1u, "PCM 16-bit"};
        } else {
            reason = "PCM plays at 8 or 16 bits per sample";
        }
        break;
    case AUDIO_FORMAT_FLOAT:
        if (format.m_ui8BitsPerSample == 32) {
            *decoder = {AudioCoding::Float32, channels, 4u * channels, 1u, "float 32-bit"};
        } else {
            reason = "float samples play at 32 bits per sample";
        }
        break;
    case AUDIO_FORMAT_IMA_ADPCM:
    case AUDIO_FORMAT_IMA_ADPCM_2:
        *decoder = {AudioCoding::ImaAdpcm, channels, kAudioImaUnitBytes * channels, kAudioImaUnitFrames, "IMA ADPCM"};
        break;
    case AUDIO_FORMAT_CONSOLE_ADPCM:
        *decoder = {AudioCoding::ConsoleAdpcm, channels, kAudioConsoleFrameBytes * channels, kAudioConsoleFrameSamples,
                    "console ADPCM"};
        break;
    case AUDIO_FORMAT_DSP_ADPCM: reason = "no decoder for DSP ADPCM"; break;
    case AUDIO_FORMAT_AC3: reason = "no decoder for AC3"; break;
    case AUDIO_FORMAT_WMA: reason = "no decoder for WMA"; break;
    case AUDIO_FORMAT_MP3: reason = "no decoder for MP3"; break;
    case AUDIO_FORMAT_UNNAMED: reason = "no decoder for the format {2F1D8147-A7C4-31E6-DE44-227A957FA71A}"; break;
    default: reason = "no decoder for an unknown format"; break;
    }
    // Checked last, so an unsupported format is reported ahead of its channel count. AudioDecode
    // relies on this limit: its local state arrays hold two channels.
    if (!reason && channels != 1 && channels != 2) {
        *decoder = AudioDecoder();
        reason = "only one or two channels play";
    }
    if (why) *why = reason ? reason : "";
    return reason == nullptr;
}

// Narrows the unit to one channel's share: 16-bit stereo goes from 4 bytes to 2. The frames per
// unit stay, since a frame counts one sample for each channel.
AudioDecoder AudioDecoderOneChannel(const AudioDecoder& decoder) {
    AudioDecoder one = decoder;
    if (decoder.channels > 1) {
        one.channels = 1;
        one.unitBytes = decoder.unitBytes / decoder.channels;
    }
    return one;
}

// Counts whole units only, so a trailing partial one is dropped: 10 bytes of 16-bit stereo give 2
// frames. A decoder with no unit size gives 0 instead of dividing by zero.
uint32_t AudioDecoderFrames(const AudioDecoder& decoder, uint32_t bytes) {
    if (decoder.unitBytes == 0) return 0;
    return bytes / decoder.unitBytes * decoder.unitFrames;
}

// The output must have room for AudioDecoderFrames times the channel count in samples; the return
// value counts frames, not samples. Only console ADPCM uses the history.
uint32_t AudioDecode(const AudioDecoder& decoder, const uint8_t* data, uint32_t bytes, int16_t* out,
                     AudioDecodeHistory* history) {
    const uint32_t frames = AudioDecoderFrames(decoder, bytes);
    const uint32_t channels = decoder.channels;
    const uint32_t units = frames / (decoder.unitFrames ? decoder.unitFrames : 1);
    switch (decoder.coding) {
    case AudioCoding::None:
        return 0;
    case AudioCoding::Pcm8:
        // 8-bit samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512.
        for (uint32_t i = 0; i < frames * channels; ++i) out[i] = static_cast<int16_t>((data[i] - 128) << 8);
        return frames;
    case AudioCoding::Pcm16:
        for (uint32_t i = 0; i < frames * channels; ++i) {
            out[i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        }
        return frames;
    case AudioCoding::Float32:
        for (uint32_t i = 0; i < frames * channels; ++i) out[i] = FloatSample(data + 4 * i);
        return frames;
    case AudioCoding::ConsoleAdpcm: {
        AudioDecodeHistory fresh[2];
        // A caller decoding a stream in pieces passes one history entry per channel and gets it
        // back updated. Without one, decoding starts from silence.
        AudioDecodeHistory* h = history ? history : fresh;
        for (uint32_t u = 0; u < units; ++u) {
            for (uint32_t c = 0; c < channels; ++c) {
                // Channels alternate by whole frames in the data but by single samples in the
                // output, hence the channel offset and stride.
                DecodeConsoleFrame(data + (u * channels + c) * kAudioConsoleFrameBytes, &h[c],
                                   out + u * kAudioConsoleFrameSamples * channels + c, channels);
            }
        }
        return frames;
    }
    case AudioCoding::ImaAdpcm:
        break;
    }
    for (uint32_t u = 0; u < units; ++u) {
        const uint8_t* unit = data + u * decoder.unitBytes;
        int16_t* dst = out + u * kAudioImaUnitFrames * channels;
        AdpcmState state[2];
        for (uint32_t c = 0; c < channels; ++c) {
            state[c].predictor = static_cast<int16_t>(unit[4 * c] | (unit[4 * c + 1] << 8));
            // The index comes from the data, so it is capped to the last entry of kSteps before
            // use.
            state[c].index = std::min<int32_t>(unit[4 * c + 2], 88);
        }
        const uint8_t* body = unit + 4 * channels;
        // Runs of 4 bytes (8 frames) per channel, in channel order.
        for (uint32_t run = 0; run < 8; ++run) {
            for (uint32_t c = 0; c < channels; ++c) {
                const uint8_t* bytesOfRun = body + (run * channels + c) * kAudioImaRunBytes;
                for (uint32_t b = 0; b < kAudioImaRunBytes; ++b) {
                    // Each byte holds two frames, low nibble first: byte 3 of run 2 gives frames
                    // 22 and 23.
                    const uint32_t frame = run * 8 + b * 2;
                    dst[frame * channels + c] = DecodeNibble(&state[c], bytesOfRun[b] & 0x0F);
                    dst[(frame + 1) * channels + c] = DecodeNibble(&state[c], bytesOfRun[b] >> 4);
                }
            }
        }
    }
    return frames;
}

// Returns the bytes written, or 0 for an unsupported channel count. Frames are rounded up to whole
// units, so the output needs room for the full last unit, whose missing samples are encoded as
// zero.
uint32_t AudioEncodeImaAdpcm(const int16_t* in, uint32_t frames, uint32_t channels, uint8_t* out) {
    if (channels != 1 && channels != 2) return 0;
    const uint32_t units = (frames + kAudioImaUnitFrames - 1) / kAudioImaUnitFrames;
    // Lives across units, so the step size stays adapted to the signal instead of starting again
    // at each header.
    AdpcmState state[2];
    auto sampleAt = [&](uint32_t frame, uint32_t c) -> int32_t { return frame < frames ? in[frame * channels + c] : 0; };
    for (uint32_t u = 0; u < units; ++u) {
        uint8_t* unit = out + u * kAudioImaUnitBytes * channels;
        const uint32_t first = u * kAudioImaUnitFrames;
        for (uint32_t c = 0; c < channels; ++c) {
            // The header carries the state the unit starts from, so each unit decodes alone.
            const auto predictor = static_cast<uint16_t>(static_cast<int16_t>(state[c].predictor));
            unit[4 * c] = static_cast<uint8_t>(predictor & 0xFF);
            unit[4 * c + 1] = static_cast<uint8_t>(predictor >> 8);
            unit[4 * c + 2] = static_cast<uint8_t>(state[c].index);
            unit[4 * c + 3] = 0;
        }
        uint8_t* body = unit + 4 * channels;
        for (uint32_t run = 0; run < 8; ++run) {
            for (uint32_t c = 0; c < channels; ++c) {
                uint8_t* bytesOfRun = body + (run * channels + c) * kAudioImaRunBytes;
                for (uint32_t b = 0; b < kAudioImaRunBytes; ++b) {
                    const uint32_t frame = first + run * 8 + b * 2;
                    const uint8_t low = EncodeSample(&state[c], sampleAt(frame, c));
                    const uint8_t high = EncodeSample(&state[c], sampleAt(frame + 1, c));
                    bytesOfRun[b] = static_cast<uint8_t>(low | (high << 4));
                }
            }
        }
    }
    return units * kAudioImaUnitBytes * channels;
}

// Rounds up to whole frames and pads with zeros as the IMA encoder does.
uint32_t AudioEncodeConsoleAdpcm(const int16_t* in, uint32_t frames, uint32_t channels, uint8_t* out) {
    if (channels != 1 && channels != 2) return 0;
    const uint32_t units = (frames + kAudioConsoleFrameSamples - 1) / kAudioConsoleFrameSamples;
    // Carried from frame to frame but not stored in the output, so a decoder must start from zero
    // history and take the frames in order to match.
    AudioDecodeHistory history[2];
    int32_t samples[kAudioConsoleFrameSamples];
    for (uint32_t u = 0; u < units; ++u) {
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t i = 0; i < kAudioConsoleFrameSamples; ++i) {
                const uint32_t frame = u * kAudioConsoleFrameSamples + i;
                samples[i] = frame < frames ? in[frame * channels + c] : 0;
            }
            EncodeConsoleFrame(samples, &history[c], out + (u * channels + c) * kAudioConsoleFrameBytes);
        }
    }
    return units * kAudioConsoleFrameBytes * channels;
}
