#pragma once
// Byte writers for the audio kit's chunks: waves, wave dictionaries (in either byte order)
// and stream files with segments, markers and tracks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioGuid.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

constexpr uint32_t kAudioStamp = 0x1C020065;  // version 0x37002, build 0x65

struct AudioFormatSpec {
    uint32_t rate = 22050;
    uint32_t dataSize = 0;
    uint8_t bits = 16;
    uint8_t channels = 1;
    uint8_t flags = 0;
    uint8_t reserved = 0;
    std::optional<AudioGuid> id;
    std::optional<std::vector<uint8_t>> extra;
};

struct WaveSpec {
    AudioFormatSpec stored;
    std::optional<AudioFormatSpec> playback;  // the stored format when not given
    uint32_t options = 0;
    std::optional<AudioGuid> id;
    std::optional<std::string> name;
    std::optional<AudioGuid> bufferKind;
    std::optional<AudioGuid> deviceKind;
    std::vector<uint8_t> samples;               // the data chunk's bytes, as written
    std::optional<uint32_t> dataChunkSize;      // a size that differs from the samples
    uint32_t headerStamp = kAudioStamp;
    uint32_t dataType = 0x804;
};

struct DictionarySpec {
    std::optional<AudioGuid> id;
    std::optional<std::string> name;
    uint8_t flags = 0;  // bit 3: everything after the chunk headers is byte-swapped
    std::vector<WaveSpec> waves;
    std::optional<uint32_t> count;                 // a count that differs from the waves
    std::vector<std::vector<uint8_t>> beforeWave;  // extra chunks before wave i's 0x802
    uint32_t waveStamp = kAudioStamp;
};

struct StreamMarkerSpec {
    std::optional<AudioGuid> id;
    std::optional<std::string> name;
};

struct StreamSegmentSpec {
    std::optional<AudioGuid> id;
    std::optional<std::string> name;
    std::optional<std::vector<uint32_t>> loopStarts;  // one per track
    std::optional<std::vector<StreamMarkerSpec>> markers;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
};

struct StreamTrackSpec {
    std::optional<AudioGuid> id;
    std::optional<std::string> name;
    uint32_t samplesPerFrameUnit = 1;
    uint32_t blockSize = 0;  // the word after it, which the reader passes over
    std::optional<AudioFormatSpec> format;
    uint16_t channelRun = 0;
    uint16_t frameUnit = 2;
    uint16_t spliceRepeat = 0;
    uint32_t bytesPerBlock = 0;
    uint32_t blockOffset = 0;
};

struct StreamSpec {
    std::optional<AudioGuid> id;
    std::optional<std::string> name;
    uint32_t blockSize = 2048;
    std::optional<uint32_t> firstBlockOffset;  // where the data lies when not given
    std::vector<StreamSegmentSpec> segments;
    std::vector<StreamTrackSpec> tracks;
    std::vector<uint8_t> data;
    std::optional<uint32_t> segmentCount;  // counts that differ from the tables
    std::optional<uint32_t> trackCount;
    std::optional<uint32_t> imageSize;  // prefix word that differs from the image
    uint32_t dataType = 0x80F;
};

// A 12-byte header and the payload.
std::vector<uint8_t> AudioChunk(uint32_t type, const std::vector<uint8_t>& payload, uint32_t stamp = kAudioStamp);
void WriteAudioGuid(ByteWriter& out, const AudioGuid& id, bool swap);
void WriteAudioFormat(ByteWriter& out, const AudioFormatSpec& format, bool swap, uint32_t align);
// 0x802 holding 0x803 and 0x804.
std::vector<uint8_t> WaveChunk(const WaveSpec& wave, bool swap);
// 0x80A and 0x80C with the waves: what a 0x809 container holds.
std::vector<uint8_t> WaveDictionaryChunks(const DictionarySpec& dictionary);
std::vector<uint8_t> SoundDictionaryChunk(const DictionarySpec& dictionary);
std::vector<uint8_t> StreamHeaderImage(const StreamSpec& stream);
// 0x80D holding 0x80E (prefix and image) and 0x80F; header word 36 is set to where the
// data will lie when the file starts at a_ui32At.
std::vector<uint8_t> StreamContainer(const StreamSpec& stream, uint32_t at = 0);

}  // namespace testdata

struct BinStream;

namespace testdata {

// A kit read stream over its own copy of the bytes, closed when it goes. Creates the
// engine heap the stream lives in when there is none yet.
class AudioReadStream {
public:
    explicit AudioReadStream(std::vector<uint8_t> bytes);
    ~AudioReadStream();
    AudioReadStream(const AudioReadStream&) = delete;
    AudioReadStream& operator=(const AudioReadStream&) = delete;
    BinStream* get() const { return m_pStream; }

private:
    std::vector<uint8_t> m_Bytes;
    BinStream* m_pStream = nullptr;
};

}  // namespace testdata
