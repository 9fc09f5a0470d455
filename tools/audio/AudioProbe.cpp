/*
 * Turns the bytes of an audio file into a readable listing, one line for the file and one for each
 * wave, segment and track. AudioProbeDescribe picks the reader by the first chunk type: wave
 * dictionaries go to DescribeDictionary, anything else to DescribeStream. Both parse the bytes
 * into an object, append text through Line and destroy the object before they return. When parsing
 * fails, the error text takes its reason from the readers' shared last error, which is therefore
 * cleared at the start.
 */
#include "tools/audio/AudioProbe.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioStreamFile.h"
#include "formats/audio/AudioWaveStream.h"
#include "formats/KitError.h"
#include "formats/audio/StreamFileSource.h"
#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioWave.h"
#include "platform/audio/AudioWaveDictionary.h"
#include "platform/audio/StreamHeader.h"
#include "writers/formats/AudioChunks.h"

namespace testdata {

namespace {

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments from the third on against the format in the second.
void Line(std::string* a_pText, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string* a_pText, const char* a_szFormat, ...) {
    char line[512];
    va_list args;
    va_start(args, a_szFormat);
    // A line longer than 511 characters is cut there, and the newline is still added after it.
    std::vsnprintf(line, sizeof line, a_szFormat, args);
    va_end(args);
    *a_pText += line;
    *a_pText += '\n';
}

const char* Plural(uint32_t a_ui32Count) { return a_ui32Count == 1 ? "" : "s"; }

// The decoder's name; for a format without one, what the format is.
std::string DecoderName(const AudioFormat& a_Format, AudioDecoder* a_pDecoder) {
    // When a decoder is found it is also left in a_pDecoder, which the dictionary listing uses to
    // count frames.
    if (AudioDecoderFind(a_Format, a_pDecoder, nullptr)) return a_pDecoder->name;
    const char* format = a_Format.m_pFormatId ? AudioFormatIdName(AudioFormatIdIndex(*a_Format.m_pFormatId)) : "";
    return format[0] ? std::string(format) + ", no decoder" : "no decoder";
}

std::string Seconds(uint64_t a_ui64Frames, uint32_t a_ui32Rate) {
    // A rate of 0 means that no time can be given, and it must not reach the division. Otherwise
    // 22050 frames at 44100 Hz read "0.500 s".
    if (a_ui32Rate == 0) return "? s";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(a_ui64Frames) / a_ui32Rate);
    return text;
}

std::string Quoted(const char* a_szName) {
    // Keeps a missing name apart from an empty one, which is shown as two quotes.
    if (!a_szName) return "(no name)";
    std::string quoted(1, '"');
    quoted.append(a_szName).push_back('"');
    return quoted;
}

std::string KitReason() {
    const char* message = KitLastError().m_szMessage;
    // A reader can refuse the bytes without leaving a message, so there is a general reason to
    // fall back on.
    return message[0] ? message : "the reader refused it";
}

bool DescribeDictionary(const std::vector<uint8_t>& a_Bytes, std::string* a_pText, std::string* a_pError) {
    AudioReadStream stream(a_Bytes);
    AudioWaveDictionary* dictionary =
        WaveDictionaryStreamRead(nullptr, stream.get(), nullptr, &g_AudioMemoryBufferKind, nullptr, 0);
    if (!dictionary) {
        *a_pError = "not a wave dictionary: " + KitReason();
        return false;
    }
    Line(a_pText, "wave dictionary %s: %u wave%s", Quoted(dictionary->m_szName).c_str(), dictionary->m_ui32Count,
         Plural(dictionary->m_ui32Count));
    uint32_t index = 0;
    for (const AudioWave* wave = dictionary->m_pFirst; wave; wave = wave->m_pNext, ++index) {
        const AudioFormat& format = wave->m_StoredFormat;
        AudioDecoder decoder;
        const std::string coding = DecoderName(format, &decoder);
        uint64_t frames = 0;
        // A decoder with a unit size counts the frames from the data size. Without one the samples
        // are taken as plain: 1000 bytes of 16 bits and 2 channels are 8000 / 32 = 250 frames.
        // With no bits or channels the count stays 0. The 64-bit product keeps large sizes from
        // overflowing.
        if (decoder.unitBytes) {
            frames = AudioDecoderFrames(decoder, wave->m_ui32DataSize);
        } else if (format.m_ui8BitsPerSample && format.m_ui8Channels) {
            frames = uint64_t{wave->m_ui32DataSize} * 8 / (uint32_t{format.m_ui8BitsPerSample} * format.m_ui8Channels);
        }
        Line(a_pText, "  wave %u %s: %u Hz, %u bits, %u channel%s, %s, %llu frames, %s", index,
             Quoted(wave->m_szName).c_str(), format.m_ui32SampleRate, format.m_ui8BitsPerSample, format.m_ui8Channels,
             Plural(format.m_ui8Channels), coding.c_str(), static_cast<unsigned long long>(frames),
             Seconds(frames, format.m_ui32SampleRate).c_str());
    }
    // Destroyed only after the loop, because the waves and their names belong to the dictionary.
    AudioWaveDictionaryDestroy(dictionary);
    return true;
}

// Frames one block holds of the first track: what turns a segment's blocks into time.
uint64_t FramesPerBlock(const StreamHeader& a_Header) {
    if (a_Header.m_ui32TrackCount == 0) return 0;
    const StreamTrack& track = a_Header.m_pTracks[0];
    if (track.m_ui16FrameUnit == 0) return 0;
    // Dividing first drops an incomplete unit. With 2048 bytes per block, a unit of 16 bytes and
    // 28 samples per unit this is 128 * 28 = 3584 samples, or 1792 frames for two channels.
    uint64_t samples = uint64_t{track.m_ui32BytesPerBlock} / track.m_ui16FrameUnit * track.m_ui32SamplesPerFrameUnit;
    const uint32_t channels = track.m_bHasFormat ? track.m_Format.m_ui8Channels : 1;
    const bool oneRun = track.m_bHasFormat && (track.m_Format.m_ui8Flags & AUDIO_FORMAT_ONE_RUN);
    // With the one-run flag the samples are not shared out among the channels. The test for 0
    // channels keeps the division valid.
    return oneRun || channels == 0 ? samples : samples / channels;
}

bool DescribeStream(const std::vector<uint8_t>& a_Bytes, std::string* a_pText, std::string* a_pError) {
    AudioReadStream stream(a_Bytes);
    uint32_t notify = 0;
    StreamHeader* header = StreamHeaderRead(stream.get(), &notify);
    if (!header) {
        *a_pError = "not a wave dictionary or stream file: " + KitReason();
        return false;
    }
    const uint32_t blockSize = header->m_ui32BlockSize;
    // Only the first track gives the rate, as it does the frames per block. Without a track or a
    // format it is 0, and Seconds then shows "? s".
    const uint32_t rate = header->m_ui32TrackCount && header->m_pTracks[0].m_bHasFormat
                              ? header->m_pTracks[0].m_Format.m_ui32SampleRate
                              : 0;
    const uint64_t framesPerBlock = FramesPerBlock(*header);
    Line(a_pText, "stream file %s: block size %u bytes, %u segment%s, %u track%s", Quoted(header->m_szName).c_str(),
         blockSize, header->m_ui32SegmentCount, Plural(header->m_ui32SegmentCount), header->m_ui32TrackCount,
         Plural(header->m_ui32TrackCount));
    for (uint32_t s = 0; s < header->m_ui32SegmentCount; ++s) {
        const StreamSegment& segment = header->m_pSegments[s];
        // 10000 bytes in blocks of 4096 are 2 blocks and 1808 bytes over. With a block size of 0
        // nothing is divided, and the whole size is listed as the rest.
        const uint32_t blocks = blockSize ? segment.m_ui32DataSize / blockSize : 0;
        const uint32_t rest = blockSize ? segment.m_ui32DataSize % blockSize : segment.m_ui32DataSize;
        std::string loops = "none";
        // The array holds one loop start per track, listed in track order; a null pointer stands
        // for a segment without any.
        if (segment.m_pui32LoopStarts) {
            loops.clear();
            for (uint32_t t = 0; t < header->m_ui32TrackCount; ++t)
                loops += (t ? ", " : "") + std::to_string(segment.m_pui32LoopStarts[t]);
        }
        std::string partial = rest ? " and " + std::to_string(rest) + " bytes" : "";
        // The time covers the whole blocks only; the bytes left over are printed but not counted
        // in it.
        Line(a_pText, "  segment %u %s: %u bytes, %u block%s%s, %s, loop starts %s", s, Quoted(segment.m_szName).c_str(),
             segment.m_ui32DataSize, blocks, Plural(blocks), partial.c_str(),
             framesPerBlock ? Seconds(blocks * framesPerBlock, rate).c_str() : "? s", loops.c_str());
    }
    for (uint32_t t = 0; t < header->m_ui32TrackCount; ++t) {
        const StreamTrack& track = header->m_pTracks[t];
        // Without a format there is no rate, channel count or decoder to name, so only the sizes
        // are listed.
        if (!track.m_bHasFormat) {
            Line(a_pText, "  track %u %s: no format, %u bytes per block, frame unit %u bytes", t,
                 Quoted(track.m_szName).c_str(), track.m_ui32BytesPerBlock, track.m_ui16FrameUnit);
            continue;
        }
        AudioDecoder decoder;
        const StreamTrackLayout layout = StreamTrackLayoutOf(header, t);
        const std::string runs =
            layout.m_ui32Runs > 1 ? ", channels in runs of " + std::to_string(layout.m_ui32RunBytes) + " bytes" : "";
        Line(a_pText, "  track %u %s: %s, %u Hz, %u channel%s, %u bytes per block, frame unit %u bytes%s", t,
             Quoted(track.m_szName).c_str(), DecoderName(track.m_Format, &decoder).c_str(),
             track.m_Format.m_ui32SampleRate, track.m_Format.m_ui8Channels, Plural(track.m_Format.m_ui8Channels),
             track.m_ui32BytesPerBlock, track.m_ui16FrameUnit, runs.c_str());
    }
    StreamHeaderDestroy(header);
    return true;
}

uint32_t FirstChunkType(const std::vector<uint8_t>& a_Bytes) {
    // Fewer than four bytes cannot hold a type, and the check keeps the reads below inside the
    // vector.
    if (a_Bytes.size() < 4) return 0;
    // The lowest byte comes first: 01 02 00 00 reads as 0x201. The top byte is made unsigned
    // before its shift, so that a value of 0x80 or more does not move into an int's sign bit.
    return a_Bytes[0] | a_Bytes[1] << 8 | a_Bytes[2] << 16 | static_cast<uint32_t>(a_Bytes[3]) << 24;
}

}  // namespace

bool AudioProbeDescribe(const std::vector<uint8_t>& a_Bytes, std::string* a_pText, std::string* a_pError) {
    // Clears what an earlier call left, so that KitReason cannot report an old message for these
    // bytes.
    KitErrorClear();
    a_pText->clear();
    a_pError->clear();
    switch (FirstChunkType(a_Bytes)) {
    // The min keeps the start within a file shorter than 12 bytes, which then passes on an empty
    // vector for the reader to refuse.
    case AUDIO_CHUNK_SOUND_DICTIONARY:
        // The dictionary's own chunks follow the container's 12-byte header.
        return DescribeDictionary(std::vector<uint8_t>(a_Bytes.begin() + std::min<size_t>(12, a_Bytes.size()),
                                                       a_Bytes.end()),
                                  a_pText, a_pError);
    case AUDIO_CHUNK_DICTIONARY_HEADER:
        return DescribeDictionary(a_Bytes, a_pText, a_pError);
    // Every other type is tried as a stream file, which is why the error text of DescribeStream
    // names both formats.
    default:
        return DescribeStream(a_Bytes, a_pText, a_pError);
    }
}

}  // namespace testdata
