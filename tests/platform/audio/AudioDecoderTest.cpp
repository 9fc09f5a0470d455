/*
 * Checks how a decoder is chosen for an audio format and what samples it then produces.
 * AudioDecoderFind takes a format and either fills in an AudioDecoder or gives a reason for
 * refusing; that decoder then goes to AudioDecode together with the raw bytes. AudioDecode and
 * AudioDecoderFrames count frames, not samples, so a stereo result holds twice as many values. The
 * expected samples are worked out by hand, while the ADPCM encoders are checked by encoding and
 * decoding again. A format only points at its identifier, so the AudioGuid has to outlive the
 * format.
 */
#include "platform/audio/AudioDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/AudioFormat.h"

namespace {

// A negative index leaves the format without an identifier and *id untouched. Otherwise the
// returned format points at the caller's id, which must stay alive as long as the format is used.
AudioFormat FormatWith(int idIndex, uint8_t bits, uint8_t channels, AudioGuid* id) {
    AudioFormat format;
    format.m_ui32SampleRate = 22050;
    format.m_ui8BitsPerSample = bits;
    format.m_ui8Channels = channels;
    if (idIndex >= 0) {
        *id = g_aAudioFormatIds[idIndex];
        format.m_pFormatId = id;
    }
    return format;
}

// "{D01BD217-3587-4EED-B9D9-B8E86EA9B995}" as the kit stores it: the first three groups
// are numbers, the last eight bytes go in order.
AudioGuid ParseGuid(const char* text) {
    // The %x conversions write whole unsigned values, so the parts are read wide and narrowed
    // afterwards. The fourth group and the last one together fill b: "B9D9-B8E8..." gives b[0] =
    // 0xB9, b[1] = 0xD9, b[2] = 0xB8. That makes three numbers and eight bytes, the 11 conversions
    // expected.
    unsigned d1, d2, d3, b[8];
    EXPECT_EQ(std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                          &b[4], &b[5], &b[6], &b[7]),
              11)
        << text;
    AudioGuid id{d1, static_cast<uint16_t>(d2), static_cast<uint16_t>(d3), {}};
    for (int i = 0; i < 8; ++i) id.m_aui8Data4[i] = static_cast<uint8_t>(b[i]);
    return id;
}

// Each identifier as other readers of the kit's files record it: what it decodes to, or
// the format the refusal names.
TEST(AudioDecoder, EveryKnownIdentifierDecodesOrIsRefusedByItsName) {
    struct Case {
        const char* guid;
        uint8_t bits;
        AudioCoding coding;
        const char* name;  // the decoder's name, or what the refusal must name
    } cases[] = {
        {"{D01BD217-3587-4EED-B9D9-B8E86EA9B995}", 16, AudioCoding::Pcm16, "PCM 16-bit"},
        {"{D9EA9798-BBBC-447B-96B2-654759102E16}", 4, AudioCoding::ConsoleAdpcm, "console ADPCM"},
        {"{632FA22B-11DD-458F-AA27-A5C346E9790E}", 4, AudioCoding::ImaAdpcm, "IMA ADPCM"},
        {"{EF386593-B611-432D-957F-A71ADE44227A}", 4, AudioCoding::ImaAdpcm, "IMA ADPCM"},
        {"{DA1E4382-2C99-4C61-AD99-7F364B211537}", 32, AudioCoding::Float32, "float 32-bit"},
        {"{F86215B0-31D5-4C29-BD37-CDBF9BD10C53}", 4, AudioCoding::None, "DSP ADPCM"},
        {"{3F1D8147-B7C4-41E6-A69B-3CC0025B33C7}", 16, AudioCoding::None, "WMA"},
        {"{BACFB36E-529D-4692-BF53-324256B0734F}", 16, AudioCoding::None, "MP3"},
        {"{A30DB390-58A9-43C4-B9D2-55D84D3AE754}", 16, AudioCoding::None, "AC3"},
        {"{2F1D8147-A7C4-31E6-DE44-227A957FA71A}", 16, AudioCoding::None, "{2F1D8147-A7C4-31E6-DE44-227A957FA71A}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        AudioGuid id = ParseGuid(c.guid);
        // Being known and being decodable are separate things: WMA, MP3 and AC3 must be found in
        // the table here and are still refused below.
        ASSERT_LT(AudioFormatIdIndex(id), uint32_t{AUDIO_FORMAT_ID_COUNT}) << "the readers must know it";
        for (uint8_t channels : {1, 2}) {
            AudioFormat format;
            format.m_ui8BitsPerSample = c.bits;
            format.m_ui8Channels = channels;
            format.m_pFormatId = &id;
            AudioDecoder decoder;
            const char* why = nullptr;
            const bool found = AudioDecoderFind(format, &decoder, &why);
            // A refusal has to leave the coding at None, so the decoder can be judged by this
            // field as well as by the return value.
            EXPECT_EQ(decoder.coding, c.coding);
            EXPECT_EQ(found, c.coding != AudioCoding::None);
            if (found) {
                EXPECT_STREQ(decoder.name, c.name);
                EXPECT_EQ(decoder.channels, channels);
                // Success sets the reason to an empty string; it does not leave the pointer null.
                EXPECT_STREQ(why, "");
            } else {
                // The last identifier in the table has no name of its own, so its refusal must
                // quote the identifier's text.
                EXPECT_NE(std::strstr(why, c.name), nullptr) << why;
            }
        }
    }
}

TEST(AudioDecoder, BitsAndChannelsThatDoNotSuitTheCodingAreRefused) {
    // An id of -1 stands for a format without identifier, which is taken as PCM with the coding
    // chosen by its bits. The refused rows each break one thing: the sample width (24-bit PCM,
    // 16-bit float) or the channel count (6 for PCM, 3 for console ADPCM).
    struct Case {
        int id;
        uint8_t bits, channels;
        AudioCoding coding;
    } cases[] = {
        {-1, 16, 2, AudioCoding::Pcm16},
        {-1, 8, 1, AudioCoding::Pcm8},
        {AUDIO_FORMAT_PCM, 8, 2, AudioCoding::Pcm8},
        {AUDIO_FORMAT_PCM, 24, 1, AudioCoding::None},
        {AUDIO_FORMAT_PCM, 16, 6, AudioCoding::None},
        {AUDIO_FORMAT_FLOAT, 16, 1, AudioCoding::None},
        {AUDIO_FORMAT_CONSOLE_ADPCM, 4, 3, AudioCoding::None},
    };
    for (const Case& c : cases) {
        AudioGuid id;
        const AudioFormat format = FormatWith(c.id, c.bits, c.channels, &id);
        AudioDecoder decoder;
        const char* why = nullptr;
        const bool found = AudioDecoderFind(format, &decoder, &why);
        EXPECT_EQ(found, c.coding != AudioCoding::None) << "id " << c.id;
        EXPECT_EQ(decoder.coding, c.coding) << "id " << c.id;
        // The reason is empty exactly when a decoder was found.
        EXPECT_EQ(found, *why == '\0') << why;
    }
}

TEST(AudioDecoder, PcmAndFloatDecodeToSixteenBits) {
    AudioGuid id;
    AudioDecoder decoder;
    // The reason is optional: null is passed when the caller does not want it.
    ASSERT_TRUE(AudioDecoderFind(FormatWith(AUDIO_FORMAT_PCM, 8, 1, &id), &decoder, nullptr));
    const uint8_t bytes8[] = {0, 128, 255};
    int16_t out[4];
    ASSERT_EQ(AudioDecode(decoder, bytes8, 3, out), 3u);
    // Eight-bit samples are unsigned with 128 as silence, so a byte becomes (byte - 128) x 256: 0
    // gives -32768 and 255 gives 127 x 256 = 32512, a little short of full scale.
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 32512);

    ASSERT_TRUE(AudioDecoderFind(FormatWith(AUDIO_FORMAT_PCM, 16, 2, &id), &decoder, nullptr));
    const uint8_t bytes16[] = {0x34, 0x12, 0x00, 0x80, 0xFF};  // the odd byte is no whole frame
    EXPECT_EQ(AudioDecoderFrames(decoder, 5), 1u);
    ASSERT_EQ(AudioDecode(decoder, bytes16, 5, out), 1u);
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], -32768);

    // 0.5, -1.0, 2.0 (beyond full scale), NaN; little-endian.
    ASSERT_TRUE(AudioDecoderFind(FormatWith(AUDIO_FORMAT_FLOAT, 32, 2, &id), &decoder, nullptr));
    const uint8_t floats[] = {0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0, 0x40, 0, 0, 0xC0, 0x7F};
    // A stereo float frame takes 8 bytes, so 15 bytes hold one whole frame.
    EXPECT_EQ(AudioDecoderFrames(decoder, 15), 1u);
    ASSERT_EQ(AudioDecode(decoder, floats, 16, out), 2u);
    // Floats are scaled by 32767 and rounded: 0.5 gives 16383.5, which becomes 16384, and -1.0
    // gives -32767, not -32768. The value 2.0 is clamped and NaN turns into silence.
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -32767);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], 0);
}

// A stereo unit worked out by hand from the step and index tables: channel 0 starts at 0
// with step index 0, channel 1 at -100 with the largest step, where it clamps.
TEST(AudioDecoder, ImaAdpcmDecodesAHandWorkedUnit) {
    // One stereo unit is 72 bytes: a 4-byte header for each channel, then 4-byte runs of nibbles
    // taking turns between the channels. Channel 0's header stays all zero.
    uint8_t unit[72] = {};
    // The start value is little-endian, 0xFF9C = -100, followed by step index 88, the last entry
    // of the step table.
    const uint8_t header1[4] = {0x9C, 0xFF, 88, 0};
    std::memcpy(unit + 4, header1, 4);
    unit[8] = 0x87;   // channel 0's first run: nibbles 7, 8, 0, 0, ...
    unit[12] = 0x0F;  // channel 1's first run: nibbles 15, 0, 0, ...
    AudioGuid id;
    AudioDecoder decoder;
    ASSERT_TRUE(AudioDecoderFind(FormatWith(AUDIO_FORMAT_IMA_ADPCM_2, 4, 2, &id), &decoder, nullptr));
    int16_t out[128];
    // Each channel has 32 data bytes, or 64 nibbles, and yields 64 frames; the header's start
    // value is not itself put out as a sample.
    ASSERT_EQ(AudioDecode(decoder, unit, sizeof unit, out), 64u);
    // Low nibble first. At step 7, nibble 7 adds 0 + 7 + 3 + 1 = 11 and raises the index by 8 to
    // step 16. Nibble 8 is the sign alone and takes off 16 / 8 = 2, giving 9. Each zero nibble
    // after that adds an eighth of the step, rounded down to 1, while the index falls by one.
    const int16_t left[] = {11, 9, 10, 11, 12, 13};
    // Nibble 15 at step 32767 takes off 61436, so -100 is clamped to -32768. The index is already
    // at its top and stays there, so the next zero nibble adds 32767 / 8 = 4095 and gives -28673;
    // then the step shrinks.
    const int16_t right[] = {-32768, -28673, -24949, -21564};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[2 * i], left[i]) << "left " << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[2 * i + 1], right[i]) << "right " << i;
}

// Two frames worked out by hand: the first (no prediction, shift 8: nibbles x 16) ends on
// 80 and 112; the second (pair 115/-52 in 64ths, shift 12) predicts from those.
TEST(AudioDecoder, ConsoleAdpcmDecodesHandWorkedFramesAndCarriesItsHistory) {
    // Three frames of 16 bytes. In a frame's first byte the high nibble picks the predictor and
    // the low nibble the shift; samples start at byte 2, so 14 bytes give 28 samples, low nibble
    // first. A nibble is signed and multiplied by 2 to the power (12 - shift).
    uint8_t frames[48] = {};
    frames[0] = 0x08;
    frames[2] = 0xE1;   // nibbles 1, -2
    frames[15] = 0x75;  // nibbles 5, 7
    frames[16] = 0x2C;
    frames[18] = 0x83;  // nibbles 3, -8
    frames[32] = 0x5F;  // predictor 5 predicts nothing, shift 15 counts as 12
    frames[34] = 0x0F;  // nibble -1
    const int16_t first[] = {16, -32, 0};
    // The first prediction is (112 x 115 - 80 x 52 + 32) / 64 = 136 from the last two samples of
    // the frame before. The second is (139 x 115 - 112 x 52 + 32) / 64 = 159, so it already builds
    // on the new 139.
    const int16_t second[] = {139, 151, 158};  // 136 + 3, 159 - 8, 158 + 0
    AudioGuid id;
    AudioDecoder decoder;
    ASSERT_TRUE(AudioDecoderFind(FormatWith(AUDIO_FORMAT_CONSOLE_ADPCM, 4, 1, &id), &decoder, nullptr));
    int16_t out[84];
    // 47 bytes are two whole frames and 15 bytes over, so 2 x 28 samples come out.
    ASSERT_EQ(AudioDecode(decoder, frames, 47, out), 56u) << "whole frames only";
    ASSERT_EQ(AudioDecode(decoder, frames, sizeof frames, out), 84u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], first[i]) << i;
    EXPECT_EQ(out[26], 80);
    EXPECT_EQ(out[27], 112);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[28 + i], second[i]) << i;
    EXPECT_EQ(out[56], -1);

    // Frame by frame with a history decodes as one piece; without it, from silence.
    int16_t piece[28];
    AudioDecodeHistory history;
    // This call is made for the history it leaves behind; the next one overwrites its samples. The
    // frames must go through in order, as each predicts from the end of the last.
    AudioDecode(decoder, frames, 16, piece, &history);
    AudioDecode(decoder, frames + 16, 16, piece, &history);
    EXPECT_TRUE(std::equal(piece, piece + 28, out + 28));
    AudioDecode(decoder, frames + 16, 16, piece);
    EXPECT_EQ(piece[0], 3);

    // Two channels take one frame each in turn.
    ASSERT_TRUE(AudioDecoderFind(FormatWith(AUDIO_FORMAT_CONSOLE_ADPCM, 4, 2, &id), &decoder, nullptr));
    ASSERT_EQ(AudioDecode(decoder, frames, 32, out), 28u);
    // Bytes 0 to 15 become the left channel and 16 to 31 the right. The right channel starts from
    // its own silence, so its first sample is 3 and not the 139 that the same frame gives in mono.
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], -32);
    EXPECT_EQ(out[3], -3);  // (3 x 115 + 32) / 64 - 8
}

TEST(AudioDecoder, TheAdpcmEncodersFollowASineClosely) {
    // Describes one encoder so that both go through the same checks. The encode function takes
    // samples, frame count, channel count and output; bytesFor gives the size the output must
    // have. The last member is the limit that the largest sample error must stay below.
    struct Coding {
        uint32_t id;
        uint32_t unitFrames, unitBytes;
        uint32_t (*encode)(const int16_t*, uint32_t, uint32_t, uint8_t*);
        uint32_t (*bytesFor)(uint32_t, uint32_t);
        int worst;
    } codings[] = {
        {AUDIO_FORMAT_IMA_ADPCM, kAudioImaUnitFrames, kAudioImaUnitBytes, &AudioEncodeImaAdpcm, &AudioImaAdpcmBytesFor, 1200},
        {AUDIO_FORMAT_CONSOLE_ADPCM, kAudioConsoleFrameSamples, kAudioConsoleFrameBytes, &AudioEncodeConsoleAdpcm,
         &AudioConsoleAdpcmBytesFor, 600},
    };
    for (const Coding& coding : codings) {
        for (uint32_t channels : {1u, 2u}) {
            SCOPED_TRACE(std::string(AudioFormatIdName(coding.id)) + ", " + std::to_string(channels) + " channels");
            const uint32_t frames = 1000;
            std::vector<int16_t> in(frames * channels);
            for (uint32_t f = 0; f < frames; ++f) {
                for (uint32_t c = 0; c < channels; ++c) {
                    // The second channel runs at twice the frequency of the first, so swapped or
                    // mixed channels would show as large errors.
                    in[f * channels + c] = static_cast<int16_t>(12000 * std::sin(f * 0.05 * (c + 1)));
                }
            }
            std::vector<uint8_t> encoded(coding.bytesFor(frames, channels));
            ASSERT_EQ(coding.encode(in.data(), frames, channels, encoded.data()), encoded.size());
            AudioGuid id;
            AudioDecoder decoder;
            ASSERT_TRUE(AudioDecoderFind(FormatWith(static_cast<int>(coding.id), 4, static_cast<uint8_t>(channels), &id),
                                         &decoder, nullptr));
            // A partly filled last unit still counts as a whole one. With units of 64 frames, 1000
            // frames need 16 units and decode to 1024; with 28 they need 36 and decode to 1008.
            const uint32_t units = (frames + coding.unitFrames - 1) / coding.unitFrames;
            const uint32_t decodedFrames = AudioDecoderFrames(decoder, static_cast<uint32_t>(encoded.size()));
            ASSERT_EQ(decodedFrames, units * coding.unitFrames);
            EXPECT_EQ(encoded.size(), units * coding.unitBytes * channels);
            std::vector<int16_t> out(decodedFrames * channels);
            ASSERT_EQ(AudioDecode(decoder, encoded.data(), static_cast<uint32_t>(encoded.size()), out.data()),
                      decodedFrames);
            int worst = 0;
            // The first 64 frames are not measured, and the loop ends at the input's length
            // because the rest of the last unit has no input to compare with. The subtraction is
            // done in int, so it cannot overflow.
            for (uint32_t i = 64 * channels; i < frames * channels; ++i) worst = std::max(worst, std::abs(out[i] - in[i]));
            EXPECT_LT(worst, coding.worst);
        }
    }
    // Each IMA unit starts from its own header: decoding the second unit alone gives the same frames.
    std::vector<int16_t> in(128);
    for (uint32_t f = 0; f < 128; ++f) in[f] = static_cast<int16_t>(9000 * std::sin(f * 0.2));
    std::vector<uint8_t> encoded(AudioImaAdpcmBytesFor(128, 1));
    AudioEncodeImaAdpcm(in.data(), 128, 1, encoded.data());
    AudioGuid id;
    AudioDecoder decoder;
    ASSERT_TRUE(AudioDecoderFind(FormatWith(AUDIO_FORMAT_IMA_ADPCM, 4, 1, &id), &decoder, nullptr));
    // 128 mono frames make two units of 36 bytes, so the second unit starts at byte 36 and its 64
    // frames must match the second half of the whole.
    std::vector<int16_t> whole(128), alone(64);
    AudioDecode(decoder, encoded.data(), 72, whole.data());
    AudioDecode(decoder, encoded.data() + 36, 36, alone.data());
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), whole.begin() + 64));
}

}  // namespace
