/*
 * Feeds complete stream files, built in memory from a spec, to the header reader, then tests the
 * calculations that work on the result. Music gives a valid spec that the tests change before
 * StreamContainer turns it into bytes. The fixture's Read runs the reader and keeps the header,
 * the notification and the stream position it stopped at. Segments, tracks and positions are then
 * checked against the spec, and broken files against the expected notification and error code. The
 * last test works out a ring buffer plan from sizes alone and reads no file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioStreamFile.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "platform/audio/StreamHeader.h"
#include "writers/formats/AudioChunks.h"

using namespace testdata;
using Bytes = std::vector<uint8_t>;

namespace {

const AudioGuid kStreamId = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
const AudioGuid kSegmentId = {0x51525354, 0x5556, 0x5758, {1, 1, 2, 3, 5, 8, 13, 21}};
const AudioGuid kMarkerId = {0x61626364, 0x6566, 0x6768, {0, 0, 0, 0, 0, 0, 0, 1}};
const AudioGuid kUnknownFormat = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// The rate is the same for all tracks built here, 44100, which the seconds-to-bytes checks rely
// on.
AudioFormatSpec TrackFormat(uint32_t a_ui32Index, uint8_t a_ui8Channels) {
    AudioFormatSpec format;
    format.rate = 44100;
    format.channels = a_ui8Channels;
    format.id = g_aAudioFormatIds[a_ui32Index];
    return format;
}

// Two segments of four 64-byte blocks; two tracks sharing each block half and half.
StreamSpec Music() {
    // The optional pieces are mixed on purpose of coverage: the first segment has a name and no
    // identifier, the second the reverse, and the second marker has neither.
    StreamSpec spec;
    spec.blockSize = 64;
    StreamSegmentSpec intro;
    intro.dataSize = 256;
    intro.name = "Intro";
    StreamSegmentSpec loop;
    loop.id = kSegmentId;
    // 256 bytes are four blocks of 64. The second segment begins where the first ends, and the 512
    // data bytes below cover exactly both.
    loop.dataSize = 256;
    loop.dataOffset = 256;
    loop.loopStarts = std::vector<uint32_t>{0, 40};
    loop.markers = std::vector<StreamMarkerSpec>{{kMarkerId, "Drop"}, {std::nullopt, std::nullopt}};
    spec.segments = {intro, loop};
    StreamTrackSpec left;
    left.format = TrackFormat(AUDIO_FORMAT_PCM, 1);
    left.format->extra = Bytes{1, 2, 3};
    left.name = "Left";
    left.bytesPerBlock = 32;
    left.frameUnit = 2;
    left.samplesPerFrameUnit = 1;
    // The copy takes over format, extra bytes and block share. Only the name and the offset
    // change, so the tracks fill bytes 0 to 31 and 32 to 63 of each block.
    StreamTrackSpec right = left;
    right.name = "Right channel";
    right.blockOffset = 32;
    spec.tracks = {left, right};
    spec.data = Bytes(512, 0x5A);
    return spec;
}

// Each test starts with an empty error record, and TearDown destroys whatever header is still
// held. That includes null after a refused read, so the destroy call has to accept it.
class AudioStreamFileTest : public ::testing::Test {
protected:
    void SetUp() override { KitErrorClear(); }
    void TearDown() override { StreamHeaderDestroy(m_pHeader); }
    // The new header replaces the pointer without destroying the old one. A test that reads
    // several good files must destroy the header and set the pointer to null before the next call.
    // The stream ends with this function, so its position is noted here.
    StreamHeader* Read(const Bytes& a_Bytes) {
        AudioReadStream stream(a_Bytes);
        m_pHeader = StreamHeaderRead(stream.get(), &m_ui32Notify);
        m_ui64Position = BinStreamTell(stream.get());
        return m_pHeader;
    }

    StreamHeader* m_pHeader = nullptr;
    uint32_t m_ui32Notify = 99;
    uint64_t m_ui64Position = 0;
};

TEST_F(AudioStreamFileTest, HeaderGivesSegmentsMarkersAndTracksAndStopsAtTheData) {
    StreamSpec spec = Music();
    spec.id = kStreamId;
    spec.name = "Stage one";
    Bytes skipped = AudioChunk(0x123, Bytes(10, 0xEE));
    Bytes bytes = skipped;
    // The chunk in front is 12 + 10 = 22 bytes long. The container is given that start because the
    // first block's offset counts from the beginning of the file, not of the container.
    Bytes container = StreamContainer(spec, static_cast<uint32_t>(skipped.size()));
    bytes.insert(bytes.end(), container.begin(), container.end());

    ASSERT_NE(Read(bytes), nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(m_ui32Notify, STREAM_NOTIFY_READY);
    EXPECT_EQ(m_ui64Position, m_pHeader->m_ui32FirstBlockOffset);
    // The reader stops at the first data byte, so exactly the 512 bytes of blocks remain. A caller
    // can go on to read blocks from there.
    EXPECT_EQ(m_ui64Position + 512, bytes.size());
    EXPECT_EQ(m_pHeader->m_ui32DataChunkSize, 512u);
    EXPECT_TRUE(m_pHeader->m_bHasId);
    EXPECT_EQ(m_pHeader->m_Id, kStreamId);
    EXPECT_STREQ(m_pHeader->m_szName, "Stage one");
    EXPECT_EQ(m_pHeader->m_ui32BlockSize, 64u);

    ASSERT_EQ(m_pHeader->m_ui32SegmentCount, 2u);
    const StreamSegment& intro = m_pHeader->m_pSegments[0];
    EXPECT_STREQ(intro.m_szName, "Intro");
    EXPECT_FALSE(intro.m_bHasId);
    EXPECT_EQ(intro.m_pui32LoopStarts, nullptr);
    EXPECT_EQ(intro.m_pMarkers, nullptr);
    const StreamSegment& loop = m_pHeader->m_pSegments[1];
    EXPECT_EQ(loop.m_Id, kSegmentId);
    // An identifier does not imply a name: the pieces are present or absent one by one, and an
    // absent one reads as a null pointer or a false flag.
    EXPECT_EQ(loop.m_szName, nullptr);
    ASSERT_NE(loop.m_pui32LoopStarts, nullptr);
    EXPECT_EQ(loop.m_pui32LoopStarts[1], 40u);
    EXPECT_EQ(loop.m_ui32DataOffset, 256u);
    ASSERT_EQ(loop.m_ui32MarkerCount, 2u);
    EXPECT_EQ(loop.m_pMarkers[0].m_Id, kMarkerId);
    EXPECT_STREQ(loop.m_pMarkers[0].m_szName, "Drop");
    EXPECT_FALSE(loop.m_pMarkers[1].m_bHasId);
    EXPECT_EQ(loop.m_pMarkers[1].m_szName, nullptr);

    ASSERT_EQ(m_pHeader->m_ui32TrackCount, 2u);
    const StreamTrack& right = m_pHeader->m_pTracks[1];
    EXPECT_STREQ(m_pHeader->m_pTracks[0].m_szName, "Left");
    EXPECT_STREQ(right.m_szName, "Right channel");
    EXPECT_EQ(right.m_ui32BlockOffset, 32u);
    ASSERT_TRUE(right.m_bHasFormat);
    EXPECT_EQ(right.m_Format.m_ui32SampleRate, 44100u);
    EXPECT_TRUE(AudioFormatHasId(right.m_Format, AUDIO_FORMAT_PCM));
    ASSERT_EQ(right.m_Format.m_ui32ExtraSize, 3u);
    // The extra bytes come from {1, 2, 3}, so index 1 holds 2. They belong to the format of each
    // track and are read for the second as well as the first.
    EXPECT_EQ(right.m_Format.m_pExtra[1], 2);
}

// Some writers leave every optional piece out and the track's block-size word 0; others
// give the stream, every segment and every track an identifier and a name, and the word
// the track's block size. Both read to the same layout.
TEST_F(AudioStreamFileTest, HeadersWithAndWithoutTheOptionalPiecesRead) {
    const AudioGuid kTrackId = {0x71727374, 0x7576, 0x7778, {7, 7, 7, 7, 7, 7, 7, 7}};
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "every piece" : "no optional piece");
        StreamSpec spec = Music();
        // Markers are dropped in both rounds, while the loop starts stay and are checked in both.
        spec.segments[1].markers.reset();
        for (StreamSegmentSpec& segment : spec.segments) segment.id.reset(), segment.name.reset();
        for (StreamTrackSpec& track : spec.tracks) track.name.reset();
        if (full) {
            spec.id = kStreamId;
            spec.name = "Stage one";
            for (size_t i = 0; i < spec.segments.size(); ++i) {
                spec.segments[i].id = kSegmentId;
                // The identifiers differ by index, so a reader that gave both segments the same
                // one would be noticed.
                spec.segments[i].id->m_ui32Data1 += static_cast<uint32_t>(i);
                spec.segments[i].name = "Segment " + std::to_string(i);
            }
            for (size_t i = 0; i < spec.tracks.size(); ++i) {
                spec.tracks[i].id = kTrackId;
                spec.tracks[i].id->m_ui16Data2 = static_cast<uint16_t>(i);
                spec.tracks[i].name = "Track " + std::to_string(i) + " with a longer name";
                // This word is 32 here and stays 0 in the other round. The layout checked below
                // comes from the bytes per block and the block offset, which are the same in both.
                spec.tracks[i].blockSize = spec.tracks[i].bytesPerBlock;
            }
        }
        const Bytes bytes = StreamContainer(spec);
        ASSERT_NE(Read(bytes), nullptr) << KitLastError().m_szMessage;
        EXPECT_EQ(m_ui32Notify, STREAM_NOTIFY_READY);
        EXPECT_EQ(m_ui64Position, m_pHeader->m_ui32FirstBlockOffset);
        EXPECT_EQ(m_ui64Position + 512, bytes.size());
        EXPECT_EQ(m_pHeader->m_bHasId, full);
        EXPECT_EQ(m_pHeader->m_szName != nullptr, full);
        if (full) EXPECT_STREQ(m_pHeader->m_szName, "Stage one");
        ASSERT_EQ(m_pHeader->m_ui32SegmentCount, 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            const StreamSegment& segment = m_pHeader->m_pSegments[i];
            EXPECT_EQ(segment.m_bHasId, full);
            EXPECT_EQ(segment.m_ui32DataSize, 256u);
            EXPECT_EQ(segment.m_ui32DataOffset, 256u * i);
            // Without the optional pieces there is no name or identifier to compare, and building
            // a std::string from the null name would be undefined.
            if (!full) {
                EXPECT_EQ(segment.m_szName, nullptr);
                continue;
            }
            EXPECT_EQ(segment.m_Id.m_ui32Data1, kSegmentId.m_ui32Data1 + i);
            EXPECT_EQ(std::string(segment.m_szName), "Segment " + std::to_string(i));
        }
        ASSERT_NE(m_pHeader->m_pSegments[1].m_pui32LoopStarts, nullptr);
        EXPECT_EQ(m_pHeader->m_pSegments[1].m_pui32LoopStarts[1], 40u);
        ASSERT_EQ(m_pHeader->m_ui32TrackCount, 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            const StreamTrack& track = m_pHeader->m_pTracks[i];
            EXPECT_EQ(track.m_bHasId, full);
            EXPECT_EQ(track.m_ui32BlockSize, full ? 32u : 0u);
            EXPECT_EQ(track.m_ui32BytesPerBlock, 32u);
            EXPECT_EQ(track.m_ui32BlockOffset, 32u * i);
            ASSERT_TRUE(track.m_bHasFormat);
            EXPECT_EQ(track.m_Format.m_ui32SampleRate, 44100u);
            ASSERT_EQ(track.m_Format.m_ui32ExtraSize, 3u);
            if (!full) {
                EXPECT_EQ(track.m_szName, nullptr);
                continue;
            }
            EXPECT_EQ(track.m_Id.m_ui16Data2, i);
            EXPECT_EQ(std::string(track.m_szName), "Track " + std::to_string(i) + " with a longer name");
        }
        // Both steps are needed: the next Read overwrites the pointer, and TearDown would
        // otherwise destroy the last header a second time.
        StreamHeaderDestroy(m_pHeader);
        m_pHeader = nullptr;
    }
}

TEST_F(AudioStreamFileTest, OnlyTheFirstContainerIsRead) {
    StreamSpec first = Music();
    first.name = "first";
    StreamSpec second = Music();
    second.name = "second";
    Bytes bytes = StreamContainer(first);
    // The second container is valid and knows its true position, so it could be read in its own
    // right. Reading ends at the first one's data and does not get that far.
    Bytes more = StreamContainer(second, static_cast<uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), more.begin(), more.end());
    ASSERT_NE(Read(bytes), nullptr) << KitLastError().m_szMessage;
    EXPECT_STREQ(m_pHeader->m_szName, "first");
}

TEST_F(AudioStreamFileTest, StereoTracksOfTheFixedFrameFormatsGetTheirFrameUnits) {
    // Stereo tracks of the two IMA formats get 64 samples a unit, 36 bytes a unit and channel runs
    // of 4, whatever the file says. The mono and console cases keep the stored 1, 2 and 7.
    struct Case {
        uint32_t format;
        uint8_t channels;
        uint32_t samplesPerUnit;
        uint16_t frameUnit, channelRun;
    } cases[] = {{AUDIO_FORMAT_IMA_ADPCM, 2, 64, 36, 4},
                 {AUDIO_FORMAT_IMA_ADPCM_2, 2, 64, 36, 4},
                 {AUDIO_FORMAT_IMA_ADPCM, 1, 1, 2, 7},
                 {AUDIO_FORMAT_CONSOLE_ADPCM, 2, 1, 2, 7}};
    for (const Case& c : cases) {
        StreamSpec spec = Music();
        spec.tracks[0].format = TrackFormat(c.format, c.channels);
        // The stored run of 7 matches none of the fixed values, so the result tells whether it was
        // kept or replaced.
        spec.tracks[0].channelRun = 7;
        spec.tracks[1].format = TrackFormat(AUDIO_FORMAT_IMA_ADPCM, 2);  // only the first track counts
        ASSERT_NE(Read(StreamContainer(spec)), nullptr) << KitLastError().m_szMessage;
        EXPECT_EQ(m_pHeader->m_pTracks[0].m_ui32SamplesPerFrameUnit, c.samplesPerUnit) << c.format;
        EXPECT_EQ(m_pHeader->m_pTracks[0].m_ui16FrameUnit, c.frameUnit) << c.format;
        EXPECT_EQ(m_pHeader->m_pTracks[0].m_ui16ChannelRun, c.channelRun) << c.format;
        // The second track is stereo IMA too but keeps its stored unit of 2.
        EXPECT_EQ(m_pHeader->m_pTracks[1].m_ui16FrameUnit, 2) << c.format;
        StreamHeaderDestroy(m_pHeader);
        m_pHeader = nullptr;
    }
}

TEST_F(AudioStreamFileTest, BadFilesNotifyWhatFailedAndLeaveNoHeader) {
    // The change is made to the spec before it is written, so the file is consistent around one
    // wrong value. The inner lambda holds a copy of the change because it runs later, when the
    // case is built.
    auto shaped = [](std::function<void(StreamSpec&)> shape) {
        return [shape]() {
            StreamSpec spec = Music();
            shape(spec);
            return StreamContainer(spec);
        };
    };
    // Here the finished bytes are changed instead, for values that the spec gives no way to set.
    auto patched = [](std::function<void(Bytes&)> patch) {
        return [patch]() {
            Bytes bytes = StreamContainer(Music());
            patch(bytes);
            return bytes;
        };
    };
    // Offsets in a container: 0x80E header at 12, prefix at 24, image at 44.
    struct Case {
        // Several cases sit right at a limit. The prefix runs from 24 to 44, so 19 bytes is one
        // too few; the fixed part of the image is 44 bytes, and 43 is one too few. A track at
        // offset 33 with 32 bytes ends at 65 in a block of 64. The marker count is patched past
        // the image start, the fixed part and the first segment's 32-byte record, at byte 16 of
        // the second.
        const char* what;
        std::function<Bytes()> build;
        uint32_t notify;
        uint32_t code;
    } cases[] = {
        {"no container", [] { return AudioChunk(0x80E, Bytes(30, 0)); }, STREAM_NOTIFY_NOT_FOUND, KIT_ERR_SHORT_READ},
        {"container without a header", [] { return AudioChunk(0x80D, AudioChunk(0x80F, Bytes(4, 0))); },
         STREAM_NOTIFY_NOT_FOUND, KIT_ERR_SHORT_READ},
        {"header chunk shorter than its prefix", [] { return AudioChunk(0x80D, AudioChunk(0x80E, Bytes(19, 0))); },
         STREAM_NOTIFY_READ_FAILED, KIT_ERR_SHORT_READ},
        {"image larger than its chunk", shaped([](StreamSpec& s) { s.imageSize = 100000; }), STREAM_NOTIFY_READ_FAILED,
         KIT_ERR_SHORT_READ},
        {"image shorter than the fixed part", shaped([](StreamSpec& s) { s.imageSize = 43; }), STREAM_NOTIFY_BAD_HEADER,
         KIT_ERR_SHORT_READ},
        {"no data chunk after the header", shaped([](StreamSpec& s) { s.dataType = 0x80E; }), STREAM_NOTIFY_BAD_HEADER,
         KIT_ERR_BAD_DATA},
        {"header at the end of the file",
         [] {
             Bytes bytes = StreamContainer(Music());
             // This takes off the 512 data bytes and the 12-byte header of the data chunk, so the
             // file ends just after the header chunk.
             return Bytes(bytes.begin(), bytes.end() - 512 - 12);
         },
         STREAM_NOTIFY_BAD_HEADER, KIT_ERR_BAD_DATA},
        {"unknown track format", shaped([](StreamSpec& s) { s.tracks[1].format->id = kUnknownFormat; }),
         STREAM_NOTIFY_BAD_HEADER, KIT_ERR_BAD_DATA},
        {"block size 0",
         shaped([](StreamSpec& s) {
             s.blockSize = 0;
             // The tracks are emptied too. Otherwise they would lie outside a block of size 0, and
             // that could be the reason for the refusal.
             for (StreamTrackSpec& t : s.tracks) t.bytesPerBlock = t.blockOffset = 0;
         }),
         STREAM_NOTIFY_BAD_HEADER, KIT_ERR_BAD_DATA},
        {"track outside its block", shaped([](StreamSpec& s) { s.tracks[1].blockOffset = 33; }), STREAM_NOTIFY_BAD_HEADER,
         KIT_ERR_BAD_DATA},
        {"segment count beyond the image", shaped([](StreamSpec& s) { s.segmentCount = 0x08000000; }),
         STREAM_NOTIFY_BAD_HEADER, KIT_ERR_SHORT_READ},
        {"track count beyond the image", shaped([](StreamSpec& s) { s.trackCount = 0xFFFFFFFF; }),
         STREAM_NOTIFY_BAD_HEADER, KIT_ERR_SHORT_READ},
        {"marker count beyond the image", patched([](Bytes& b) { b[44 + 44 + 32 + 16] = 0xFF; b[44 + 44 + 32 + 17] = 0xFF; }),
         STREAM_NOTIFY_BAD_HEADER, KIT_ERR_SHORT_READ},
        {"unterminated name",
         [] {
             StreamSpec spec = Music();
             // Fifteen letters and the terminator make 16 bytes. The terminator must be the
             // image's last byte for the patch below to hit it; another length might leave padding
             // there.
             spec.tracks[1].name = std::string(15, 'x');  // the image ends with this name
             Bytes bytes = StreamContainer(spec);
             // Counting back from the end: 512 data bytes, 12 for the data chunk's header, then
             // one more to reach the terminator.
             size_t nameEnd = bytes.size() - 512 - 12 - 1;
             bytes[nameEnd] = 'x';
             return bytes;
         },
         STREAM_NOTIFY_BAD_HEADER, KIT_ERR_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the record cleared, the module and code below can come only from this case. Read
        // leaves m_pHeader null after a refusal, so there is nothing to destroy between rounds.
        KitErrorClear();
        EXPECT_EQ(Read(c.build()), nullptr);
        EXPECT_EQ(m_ui32Notify, c.notify);
        EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_AUDIO) << KitLastError().m_szMessage;
        EXPECT_EQ(KitLastError().m_ui32Code, c.code) << KitLastError().m_szMessage;
    }
}

TEST_F(AudioStreamFileTest, OnlyRwsExtensionsAreStreamFiles) {
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"MUSIC\\0\\STRA0.rws", true}, {"music/0/stra0.RWS", true}, {"speech\\1_en0.Rws;1", true},
                 {"a.rwsx", false},           {"rws", false},              {"a.wav", false},
                 {"dir.rws\\file", false},    {"a.rws;2", false},          {nullptr, false}};
    // Case does not matter, and the extension has to stand at the end of the name with its dot. A
    // trailing ";1" is allowed but ";2" is not. A null name is refused, and the message puts a
    // word in its place.
    for (const Case& c : cases) EXPECT_EQ(StreamFileSourceNameAccepted(c.name), c.accepted) << (c.name ? c.name : "null");
}

TEST_F(AudioStreamFileTest, PositionsFallOnWholeFrameUnitsOfTheCurrentSegment) {
    StreamSpec spec = Music();
    // Unit size times channels is the step for positions in the first track: 4 x 2 = 8 bytes. The
    // second track keeps 2 x 1 = 2.
    spec.tracks[0].frameUnit = 4;
    spec.tracks[0].format->channels = 2;
    spec.tracks[0].samplesPerFrameUnit = 2;
    ASSERT_NE(Read(StreamContainer(spec)), nullptr) << KitLastError().m_szMessage;
    uint64_t ui64Data = m_pHeader->m_ui32FirstBlockOffset;

    // Offsets count a single track's bytes, 32 to a block. Offset 70 in track 1 is 2 blocks and 6
    // bytes; 6 is already a multiple of 2 and stays, and 2 of the 4 blocks remain. Offset 128 is
    // exactly the segment's end and is accepted with no blocks remaining, while 160 is refused.
    struct Case {
        uint32_t segment, track, offset;
        bool ok;
        uint32_t block, inBlock, remaining;
        uint64_t file;
    } cases[] = {
        {0, 0, 0, true, 0, 0, 4, 0},
        {0, 0, 33, true, 1, 8, 3, 64},   // 1 byte into block 1, rounded up to 4 bytes x 2 channels
        {1, 1, 70, true, 2, 6, 2, 256 + 128},
        {1, 1, 128, true, 4, 0, 0, 256 + 256},
        {1, 1, 160, false, 0, 0, 0, 0},  // past the segment
        {2, 0, 0, false, 0, 0, 0, 0},
        {0, 2, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        StreamPosition position;
        ASSERT_EQ(StreamHeaderLocate(m_pHeader, c.segment, c.track, c.offset, &position), c.ok) << c.offset;
        // The position means something only after success, so refused cases end here.
        if (!c.ok) continue;
        EXPECT_EQ(position.m_ui32BlockIndex, c.block) << c.offset;
        EXPECT_EQ(position.m_ui32BlockOffset, c.inBlock) << c.offset;
        EXPECT_EQ(position.m_ui32BlocksRemaining, c.remaining) << c.offset;
        // The file position is that of the block's first byte. Neither the offset inside the block
        // nor the track's own place in it is added: offset 33 gives 64, with the 8 reported
        // separately.
        EXPECT_EQ(position.m_ui64FilePosition, ui64Data + c.file) << c.offset;
    }

    // 44100 samples a second, 2 samples per frame unit: 0.0001 s is 4.41 samples, 3 units.
    EXPECT_EQ(StreamTrackSecondsToBytes(m_pHeader, 0, 0.0001), 3u * 2 * 4);
    // One second is 44100 samples, or 22050 units of 2 samples, with no rounding: 22050 x 2
    // channels x 4 bytes = 176400.
    EXPECT_EQ(StreamTrackSecondsToBytes(m_pHeader, 0, 1.0), 22050u * 2 * 4);
    // This track has one sample per unit, so 4.41 samples round up to 5 units, 10 bytes in all.
    EXPECT_EQ(StreamTrackSecondsToBytes(m_pHeader, 1, 0.0001), 5u * 1 * 2);
    EXPECT_EQ(StreamTrackSecondsToBytes(m_pHeader, 0, 0), 0u);
}

TEST_F(AudioStreamFileTest, LoopOffsetIsTheLatestLoopStartsPlaceInItsBlock) {
    // The result is the loop start's place in its block as a fraction of 2^32, plus 1. Start 40
    // lies 8 bytes into a 32-byte share: 8/32 gives 0x40000000, and with the 1 added 0x40000001.
    // Start 48 lies 16 bytes in and gives 0x80000001. A start on a block boundary gives plain 0,
    // without the added 1.
    struct Case {
        std::optional<std::vector<uint32_t>> loops;
        uint64_t offset;
    } cases[] = {
        {std::nullopt, 0},
        {std::vector<uint32_t>{0, 64}, 0},               // both on block boundaries
        {std::vector<uint32_t>{0, 40}, (8ull << 32) / 32 + 1},
        {std::vector<uint32_t>{40, 24}, (8ull << 32) / 32 + 1},  // the second starts earlier: not counted
        {std::vector<uint32_t>{40, 48}, (16ull << 32) / 32 + 1},
    };
    for (const Case& c : cases) {
        StreamSpec spec = Music();
        spec.segments[1].loopStarts = c.loops;
        ASSERT_NE(Read(StreamContainer(spec)), nullptr) << KitLastError().m_szMessage;
        EXPECT_EQ(StreamSegmentLoopOffset(m_pHeader, 1), c.offset);
        // The first segment has no loop starts in any round and gives 0 whatever the second one
        // holds.
        EXPECT_EQ(StreamSegmentLoopOffset(m_pHeader, 0), 0u);
        StreamHeaderDestroy(m_pHeader);
        m_pHeader = nullptr;
    }
}

TEST_F(AudioStreamFileTest, RingTakesItsDefaultsFromTheReadSize) {
    // A block of 64 takes 120 bytes in the ring and 84 in the splice ring. 700 bytes thus hold 5
    // blocks, 119 hold none and fail the plan, while 83 splice bytes give no splice blocks and do
    // not fail it.
    struct Case {
        const char* what;
        uint64_t ring, splice;
        uint32_t perRead, threshold, spliceCount;
        bool ok;
        uint32_t blocks, reads, refillAt, spliceBlocks;
    } cases[] = {
        {"as the sound code asks", 0, 0, 7, 0, 2, true, 7, 7, 4, 2},
        {"nothing given", 0, 0, 0, 0, 0, true, 2, 1, 1, 0},
        {"ring of 5 blocks and a bit", 5 * 120 + 100, 0, 0, 0, 1, true, 5, 2, 3, 1},
        {"reads and threshold clamped to the ring", 3 * 120, 0, 9, 9, 0, true, 3, 3, 0, 0},
        {"splice ring too small for a block", 0, 83, 4, 1, 0, true, 4, 4, 3, 0},
        {"ring too small for a block", 119, 0, 0, 0, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        StreamRingPlan plan;
        // The arguments follow a different order from the table: the splice size comes after the
        // threshold here but right after the ring size there.
        ASSERT_EQ(StreamRingPlanMake(64, c.ring, c.perRead, c.threshold, c.splice, c.spliceCount, &plan), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(plan.m_ui32BlockCount, c.blocks) << c.what;
        EXPECT_EQ(plan.m_ui32BlocksPerRead, c.reads) << c.what;
        // The refill point is the block count less the threshold. With none given, half the blocks
        // rounded down are used: 7 - 3 = 4 and 5 - 2 = 3. A threshold of 9 is clamped to the 3
        // blocks of the ring and gives 0.
        EXPECT_EQ(StreamRingRefillAt(plan), c.refillAt) << c.what;
        EXPECT_EQ(plan.m_ui32SpliceBlocks, c.spliceBlocks) << c.what;
        // The size covers whole blocks, so the first case's two come to 168 bytes and a plan
        // without splice blocks has 0.
        EXPECT_EQ(plan.m_ui64SpliceBytes, c.spliceBlocks * 84u) << c.what;
    }
}

}  // namespace
