#include "platform/audio/AudioDecoder.h"

#include <algorithm>

#include "platform/audio/AudioFormat.h"

namespace {

const int16_t kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int8_t kIndexStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct AdpcmState {
    int32_t predictor = 0;
    int32_t index = 0;
};

int16_t DecodeNibble(AdpcmState* s, uint8_t nibble) {
    const int32_t step = kSteps[s->index];
    int32_t diff = step >> 3;
    if (nibble & 1) diff += step >> 2;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 4) diff += step;
    s->predictor += (nibble & 8) ? -diff : diff;
    s->predictor = std::clamp(s->predictor, -32768, 32767);
    s->index = std::clamp(s->index + kIndexStep[nibble], 0, 88);
    return static_cast<int16_t>(s->predictor);
}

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

bool AudioDecoderFind(const AudioFormat& format, AudioDecoder* decoder, const char** why) {
    *decoder = AudioDecoder();
    const char* reason = nullptr;
    const uint32_t index = format.m_pFormatId ? AudioFormatIdIndex(*format.m_pFormatId) : AUDIO_FORMAT_ID_0;
    if (format.m_ui8Channels != 1 && format.m_ui8Channels != 2) {
        reason = "only one or two channels play";
    } else if (index == AUDIO_FORMAT_ID_0 || index == AUDIO_FORMAT_ID_3) {
        if (format.m_ui8BitsPerSample == 8) {
            *decoder = {AudioCoding::Pcm8, format.m_ui8Channels, format.m_ui8Channels, 1u, "PCM 8-bit"};
        } else if (format.m_ui8BitsPerSample == 16) {
            *decoder = {AudioCoding::Pcm16, format.m_ui8Channels, 2u * format.m_ui8Channels, 1u, "PCM 16-bit"};
        } else {
            reason = "PCM plays at 8 or 16 bits per sample";
        }
    } else if (index == AUDIO_FORMAT_ID_4 || index == AUDIO_FORMAT_ID_8) {
        *decoder = {AudioCoding::Adpcm, format.m_ui8Channels, kAudioAdpcmUnitBytes * format.m_ui8Channels,
                    kAudioAdpcmUnitFrames, "ADPCM"};
    } else {
        reason = "no decoder for the sample format";
    }
    if (why) *why = reason ? reason : "";
    return reason == nullptr;
}

uint32_t AudioDecoderFrames(const AudioDecoder& decoder, uint32_t bytes) {
    if (decoder.unitBytes == 0) return 0;
    return bytes / decoder.unitBytes * decoder.unitFrames;
}

uint32_t AudioDecode(const AudioDecoder& decoder, const uint8_t* data, uint32_t bytes, int16_t* out) {
    const uint32_t frames = AudioDecoderFrames(decoder, bytes);
    const uint32_t channels = decoder.channels;
    switch (decoder.coding) {
    case AudioCoding::None:
        return 0;
    case AudioCoding::Pcm8:
        for (uint32_t i = 0; i < frames * channels; ++i) out[i] = static_cast<int16_t>((data[i] - 128) << 8);
        return frames;
    case AudioCoding::Pcm16:
        for (uint32_t i = 0; i < frames * channels; ++i) {
            out[i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        }
        return frames;
    case AudioCoding::Adpcm:
        break;
    }
    const uint32_t units = bytes / decoder.unitBytes;
    for (uint32_t u = 0; u < units; ++u) {
        const uint8_t* unit = data + u * decoder.unitBytes;
        int16_t* dst = out + u * kAudioAdpcmUnitFrames * channels;
        AdpcmState state[2];
        for (uint32_t c = 0; c < channels; ++c) {
            state[c].predictor = static_cast<int16_t>(unit[4 * c] | (unit[4 * c + 1] << 8));
            state[c].index = std::min<int32_t>(unit[4 * c + 2], 88);
        }
        const uint8_t* body = unit + 4 * channels;
        // Runs of 4 bytes (8 frames) per channel, in channel order.
        for (uint32_t run = 0; run < 8; ++run) {
            for (uint32_t c = 0; c < channels; ++c) {
                const uint8_t* bytesOfRun = body + (run * channels + c) * kAudioAdpcmRunBytes;
                for (uint32_t b = 0; b < kAudioAdpcmRunBytes; ++b) {
                    const uint32_t frame = run * 8 + b * 2;
                    dst[frame * channels + c] = DecodeNibble(&state[c], bytesOfRun[b] & 0x0F);
                    dst[(frame + 1) * channels + c] = DecodeNibble(&state[c], bytesOfRun[b] >> 4);
                }
            }
        }
    }
    return frames;
}

uint32_t AudioEncodeAdpcm(const int16_t* in, uint32_t frames, uint32_t channels, uint8_t* out) {
    if (channels != 1 && channels != 2) return 0;
    const uint32_t units = (frames + kAudioAdpcmUnitFrames - 1) / kAudioAdpcmUnitFrames;
    AdpcmState state[2];
    auto sampleAt = [&](uint32_t frame, uint32_t c) -> int32_t { return frame < frames ? in[frame * channels + c] : 0; };
    for (uint32_t u = 0; u < units; ++u) {
        uint8_t* unit = out + u * kAudioAdpcmUnitBytes * channels;
        const uint32_t first = u * kAudioAdpcmUnitFrames;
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
                uint8_t* bytesOfRun = body + (run * channels + c) * kAudioAdpcmRunBytes;
                for (uint32_t b = 0; b < kAudioAdpcmRunBytes; ++b) {
                    const uint32_t frame = first + run * 8 + b * 2;
                    const uint8_t low = EncodeSample(&state[c], sampleAt(frame, c));
                    const uint8_t high = EncodeSample(&state[c], sampleAt(frame + 1, c));
                    bytesOfRun[b] = static_cast<uint8_t>(low | (high << 4));
                }
            }
        }
    }
    return units * kAudioAdpcmUnitBytes * channels;
}
