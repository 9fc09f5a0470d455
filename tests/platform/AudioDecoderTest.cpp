/*
 * Checks how a sound format is matched to a decoder and what the decoders produce.
 * AudioDecoderFind fills a decoder from a format or gives a reason for refusing, and AudioDecode
 * then turns bytes into 16-bit samples and returns the number of frames. PCM is compared with
 * exact values, while ADPCM goes through the encoder and back and is compared within a tolerance.
 */
#include "platform/audio/AudioDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/audio/AudioFormat.h"

namespace {

// The format returned points at the caller's id, which must therefore outlive it. A negative index
// leaves the format without an identifier.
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

TEST(AudioDecoder, ChoosesByIdentifierAndRefusesTheRest) {
    struct Case {
        int id;
        uint8_t bits, channels;
        AudioCoding coding;
    } cases[] = {
        {-1, 16, 2, AudioCoding::Pcm16}, {0, 8, 1, AudioCoding::Pcm8},  {3, 16, 1, AudioCoding::Pcm16},
        {4, 4, 2, AudioCoding::Adpcm},   {8, 4, 1, AudioCoding::Adpcm}, {1, 16, 1, AudioCoding::None},
        {9, 16, 1, AudioCoding::None},   {0, 24, 1, AudioCoding::None}, {0, 16, 6, AudioCoding::None},
    };
    for (const Case& c : cases) {
        AudioGuid id;
        const AudioFormat format = FormatWith(c.id, c.bits, c.channels, &id);
        AudioDecoder decoder;
        const char* why = nullptr;
        const bool found = AudioDecoderFind(format, &decoder, &why);
        EXPECT_EQ(found, c.coding != AudioCoding::None) << "id " << c.id;
        EXPECT_EQ(decoder.coding, c.coding) << "id " << c.id;
        // The reason is set in both outcomes and is empty on success. Callers that do not need it
        // may pass null, as the tests below do.
        EXPECT_EQ(found, *why == '\0') << why;
    }
}

TEST(AudioDecoder, PcmDecodesToSixteenBits) {
    AudioGuid id;
    AudioDecoder decoder;
    ASSERT_TRUE(AudioDecoderFind(FormatWith(0, 8, 1, &id), &decoder, nullptr));
    // Eight-bit samples are unsigned around 128 and scaled by 256: 0 gives -128 * 256 = -32768,
    // and 255 gives 127 * 256 = 32512, not the full 32767.
    const uint8_t bytes8[] = {0, 128, 255};
    int16_t out[3];
    ASSERT_EQ(AudioDecode(decoder, bytes8, 3, out), 3u);
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 32512);

    ASSERT_TRUE(AudioDecoderFind(FormatWith(-1, 16, 2, &id), &decoder, nullptr));
    // Low byte first: 0x34, 0x12 is 0x1234 and 0x00, 0x80 is -32768. A stereo frame takes 4 bytes,
    // so 5 bytes hold one.
    const uint8_t bytes16[] = {0x34, 0x12, 0x00, 0x80, 0xFF};  // the odd byte is no whole frame
    EXPECT_EQ(AudioDecoderFrames(decoder, 5), 1u);
    ASSERT_EQ(AudioDecode(decoder, bytes16, 5, out), 1u);
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], -32768);
}

TEST(AudioDecoder, AdpcmFollowsASineClosely) {
    for (uint32_t channels : {1u, 2u}) {
        const uint32_t frames = 1000;
        std::vector<int16_t> in(frames * channels);
        for (uint32_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < channels; ++c) {
                // The second channel swings twice as fast, so swapped channels would not pass.
                in[f * channels + c] = static_cast<int16_t>(12000 * std::sin(f * 0.05 * (c + 1)));
            }
        }
        std::vector<uint8_t> encoded(AudioAdpcmBytesFor(frames, channels));
        ASSERT_EQ(AudioEncodeAdpcm(in.data(), frames, channels, encoded.data()), encoded.size());
        AudioGuid id;
        AudioDecoder decoder;
        ASSERT_TRUE(AudioDecoderFind(FormatWith(4, 4, static_cast<uint8_t>(channels), &id), &decoder, nullptr));
        const uint32_t decodedFrames = AudioDecoderFrames(decoder, static_cast<uint32_t>(encoded.size()));
        // A unit holds 64 frames, so 1000 frames round up to 16 units and 24 frames more come out
        // than went in.
        ASSERT_EQ(decodedFrames, 1024u);  // 16 whole units
        std::vector<int16_t> out(decodedFrames * channels);
        ASSERT_EQ(AudioDecode(decoder, encoded.data(), static_cast<uint32_t>(encoded.size()), out.data()), decodedFrames);
        int worst = 0;
        // The first unit is left out, as ADPCM needs some samples to adapt its step to the signal.
        // The comparison ends at frame 1000, where the input ends.
        for (uint32_t i = 64 * channels; i < frames * channels; ++i) worst = std::max(worst, std::abs(out[i] - in[i]));
        EXPECT_LT(worst, 1200) << channels << " channels";
        // Each unit starts from its own header: decoding the second unit alone gives the same frames.
        std::vector<int16_t> alone(64 * channels);
        // A unit takes 36 bytes per channel: 64 samples of 4 bits are 32 bytes, which leaves 4 for
        // the header.
        AudioDecode(decoder, encoded.data() + 36 * channels, 36 * channels, alone.data());
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), out.begin() + 64 * channels));
    }
}

}  // namespace
