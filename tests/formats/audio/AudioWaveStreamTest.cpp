/*
 * Builds sound chunks in memory and checks what the dictionary and wave readers make of them:
 * well-formed input, odd shapes that are accepted, and input that must be refused. Specs pass from
 * the small builders through the chunk writers into a read stream, and the result is compared by
 * field and by sample. The fixture owns the dictionary last read and compares the count of loaded
 * dictionaries before and after each test. A test that reads several dictionaries successfully
 * must therefore destroy each one and null the pointer before the next read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioWaveStream.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/audio/AudioWave.h"
#include "platform/audio/AudioWaveDictionary.h"
#include "writers/formats/AudioChunks.h"

using namespace testdata;
using Bytes = std::vector<uint8_t>;

namespace {

const AudioGuid kDictionaryId = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
const AudioGuid kWaveId = {0xA1B2C3D4, 0xE5F6, 0x0718, {9, 10, 11, 12, 13, 14, 15, 16}};
// Registered as a buffer kind only inside the last test; elsewhere it stands for an identifier the
// reader cannot resolve, be it a format or a buffer kind.
const AudioGuid kOtherKind = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// The sample rate stays at the spec's default, which the flags test reads back as 22050.
AudioFormatSpec Pcm(uint32_t dataSize, uint8_t bits = 16, uint8_t channels = 1) {
    AudioFormatSpec format;
    format.dataSize = dataSize;
    format.bits = bits;
    format.channels = channels;
    format.id = g_aAudioFormatIds[AUDIO_FORMAT_PCM];
    return format;
}

// The byte count has to be taken before the samples are moved away. The memory buffer kind is
// filled in because a read without a device must resolve one; a wave that names none is refused.
WaveSpec Wave(Bytes samples, uint8_t bits = 16, uint8_t channels = 1) {
    WaveSpec wave;
    wave.stored = Pcm(static_cast<uint32_t>(samples.size()), bits, channels);
    wave.samples = std::move(samples);
    wave.bufferKind = g_AudioMemoryBufferKind.m_Id;
    return wave;
}

// Copies the declared size rather than the filled part, so the zeros behind a short data chunk
// show up in comparisons.
Bytes Data(const AudioWave* a_pWave) { return Bytes(a_pWave->m_pData, a_pWave->m_pData + a_pWave->m_ui32DataSize); }

class AudioWaveStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitErrorClear();
        // Taken as a baseline because the count is global; the checks compare against it instead
        // of against zero.
        m_ui32Loaded = AudioWaveDictionaryLoadedCount();
    }
    void TearDown() override {
        // The pointer is still null in tests that read no dictionary or whose reads failed. The
        // count is compared only after this destroy, so that the fixture's own dictionary is not
        // reported as left behind.
        AudioWaveDictionaryDestroy(m_pDictionary);
        EXPECT_EQ(AudioWaveDictionaryLoadedCount(), m_ui32Loaded) << "a dictionary was left behind";
    }
    // Keeps the result in the fixture so that TearDown frees it. It overwrites the pointer without
    // freeing what was there, and a failed read stores null. The stream ends with this call, while
    // the dictionary is used long after it.
    AudioWaveDictionary* Read(const Bytes& a_Bytes, uint32_t a_ui32Flags = 0, const AudioOutputDevice* a_pDevice = nullptr) {
        AudioReadStream stream(a_Bytes);
        m_pDictionary = WaveDictionaryStreamRead(nullptr, stream.get(), a_pDevice, nullptr, nullptr, a_ui32Flags);
        return m_pDictionary;
    }

    AudioWaveDictionary* m_pDictionary = nullptr;
    uint32_t m_ui32Loaded = 0;
};

TEST_F(AudioWaveStreamTest, ChunkHeadersDecodeTheStampAndTheSearchChecksTheVersionOfTheFoundChunkOnly) {
    // The accepted stamps carry the current version and 0x35000; 0x34F3F and 0x37003 fall on
    // either side of the accepted range. The bare 0x310 is refused as well.
    struct Case {
        uint32_t stamp;
        bool found;
    } cases[] = {{kAudioStamp, true}, {KitPackStamp(0x35000, 1), true}, {KitPackStamp(0x37003, 1), false},
                 {KitPackStamp(0x34F3F, 1), false}, {0x310, false}};
    for (const Case& c : cases) {
        Bytes bytes = AudioChunk(0x80B, Bytes(6, 0xEE), 0);  // another type, never version-checked
        Bytes wave = AudioChunk(AUDIO_CHUNK_WAVE, {1, 2, 3, 4}, c.stamp);
        bytes.insert(bytes.end(), wave.begin(), wave.end());
        AudioReadStream stream(bytes);
        uint32_t size = 0, version = 0;
        EXPECT_EQ(AudioFindChunk(stream.get(), AUDIO_CHUNK_WAVE, &size, &version), c.found) << std::hex << c.stamp;
        if (c.found) {
            EXPECT_EQ(size, 4u);
            // The first chunk takes 12 header bytes and 6 of payload, the wave's header another
            // 12: the stream stands at 30, on the first payload byte.
            EXPECT_EQ(BinStreamTell(stream.get()), 30u);
        } else {
            EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_AUDIO);
            EXPECT_EQ(KitLastError().m_ui32Code, KIT_ERR_BAD_VERSION);
        }
    }
    // One byte short of the 12 that a chunk header takes.
    AudioReadStream shortStream(Bytes(11, 0));
    AudioChunkHeader header;
    EXPECT_EQ(AudioReadChunkHeader(shortStream.get(), &header, true), nullptr);
    EXPECT_EQ(KitLastError().m_ui32Code, KIT_ERR_SHORT_READ);
}

TEST_F(AudioWaveStreamTest, SwapsReverseBytesByUnit) {
    // Only units of 2 and 4 swap, and only whole units: seven bytes hold three pairs, so the 7
    // stays, or one group of four, so 5, 6 and 7 stay. Units 3 and 1 leave the bytes as they were.
    struct Case {
        uint32_t unit;
        Bytes expected;
    } cases[] = {{2, {2, 1, 4, 3, 6, 5, 7}}, {4, {4, 3, 2, 1, 5, 6, 7}}, {3, {1, 2, 3, 4, 5, 6, 7}}, {1, {1, 2, 3, 4, 5, 6, 7}}};
    for (const Case& c : cases) {
        Bytes bytes = {1, 2, 3, 4, 5, 6, 7};
        AudioSwapSamples(bytes.data(), 7, c.unit);
        EXPECT_EQ(bytes, c.expected) << c.unit;
    }
    Bytes odd = {1, 2, 3, 4, 5};
    // Reverses the whole run and returns the number of exchanged pairs: 5 / 2 = 2, with the middle
    // byte staying put.
    EXPECT_EQ(AudioSwapBytes(odd.data(), 5), 2u);
    EXPECT_EQ(odd, (Bytes{5, 4, 3, 2, 1}));
}

TEST_F(AudioWaveStreamTest, DictionaryKeepsItsIdentityAndEveryWaveInOrder) {
    DictionarySpec spec;
    spec.id = kDictionaryId;
    spec.name = "Level sounds";
    WaveSpec first = Wave({1, 0, 2, 0, 3, 0});
    first.id = kWaveId;
    first.name = "Footstep";
    first.stored.extra = Bytes{7, 8, 9};
    WaveSpec second = Wave({10, 20, 30, 40}, 8, 2);
    second.stored.rate = 11025;
    spec.waves = {first, second};

    // As the sound dictionary finds it: the container after other chunks.
    Bytes bytes = AudioChunk(0x16, Bytes(8, 0));
    Bytes container = SoundDictionaryChunk(spec);
    bytes.insert(bytes.end(), container.begin(), container.end());
    AudioReadStream stream(bytes);
    // The find leaves the stream behind the container's header, which is where the dictionary
    // reader has to start.
    ASSERT_TRUE(BinStreamFindChunk(stream.get(), AUDIO_CHUNK_SOUND_DICTIONARY, nullptr, nullptr));
    m_pDictionary = WaveDictionaryStreamRead(nullptr, stream.get(), nullptr, nullptr, nullptr, 0);
    ASSERT_NE(m_pDictionary, nullptr) << KitLastError().m_szMessage;
    // The reader must use up exactly the container, or a caller reading on would start at the
    // wrong chunk.
    EXPECT_EQ(BinStreamRemaining(stream.get()), 0u);
    EXPECT_EQ(AudioWaveDictionaryLoadedCount(), m_ui32Loaded + 1);
    ASSERT_NE(m_pDictionary->m_pId, nullptr);
    EXPECT_EQ(*m_pDictionary->m_pId, kDictionaryId);
    EXPECT_STREQ(m_pDictionary->m_szName, "Level sounds");
    ASSERT_EQ(m_pDictionary->m_ui32Count, 2u);

    const AudioWave* pFirst = AudioWaveDictionaryWaveAt(m_pDictionary, 0);
    EXPECT_EQ(Data(pFirst), (Bytes{1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(pFirst->m_ui32Filled, 6u);
    EXPECT_STREQ(pFirst->m_szName, "Footstep");
    ASSERT_NE(pFirst->m_pId, nullptr);
    EXPECT_EQ(*pFirst->m_pId, kWaveId);
    // Compares addresses: the identifier in the file is resolved to the registered kind object
    // itself, not to a copy.
    EXPECT_EQ(pFirst->m_pBufferKind, &g_AudioMemoryBufferKind);
    EXPECT_TRUE(AudioFormatHasId(pFirst->m_StoredFormat, AUDIO_FORMAT_PCM));
    ASSERT_EQ(pFirst->m_StoredFormat.m_ui32ExtraSize, 3u);
    EXPECT_EQ(pFirst->m_StoredFormat.m_pExtra[2], 9);
    // Without a target format the wave plays in the format it was stored in.
    EXPECT_TRUE(AudioFormatEqual(pFirst->m_StoredFormat, pFirst->m_Format));

    const AudioWave* pSecond = AudioWaveDictionaryWaveAt(m_pDictionary, 1);
    EXPECT_EQ(Data(pSecond), (Bytes{10, 20, 30, 40}));
    EXPECT_EQ(pSecond->m_Format.m_ui32SampleRate, 11025u);
    EXPECT_EQ(pSecond->m_Format.m_ui8Channels, 2);
    // An identifier or name absent from the file gives a null pointer, not an empty value.
    EXPECT_EQ(pSecond->m_pId, nullptr);
    EXPECT_EQ(pSecond->m_szName, nullptr);
}

TEST_F(AudioWaveStreamTest, SwappedDictionaryReadsLikeTheNativeOneAndSwapsOnlyWideSamples) {
    struct Case {
        uint8_t bits;
        Bytes expected;
    } cases[] = {{8, {1, 2, 3, 4, 5, 6, 7, 8}}, {16, {2, 1, 4, 3, 6, 5, 8, 7}}, {32, {4, 3, 2, 1, 8, 7, 6, 5}}};
    for (const Case& c : cases) {
        DictionarySpec spec;
        spec.id = kDictionaryId;
        WaveSpec wave = Wave({1, 2, 3, 4, 5, 6, 7, 8}, c.bits, 2);
        // A rate whose bytes all differ exposes a missed swap: 0x00012345 would come back as
        // 0x45230100.
        wave.stored.rate = 0x00012345;
        wave.stored.extra = Bytes{1, 2};
        wave.id = kWaveId;
        // The second, equal wave shows that the swapping goes on past the first one.
        spec.waves = {wave, wave};
        // Read passes no flags of its own, so the reader has to learn about the swap from the
        // dictionary header.
        spec.flags = AUDIO_DICTIONARY_SWAPPED;

        ASSERT_NE(Read(WaveDictionaryChunks(spec)), nullptr) << KitLastError().m_szMessage;
        EXPECT_EQ(*m_pDictionary->m_pId, kDictionaryId);
        ASSERT_EQ(m_pDictionary->m_ui32Count, 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            const AudioWave* pWave = AudioWaveDictionaryWaveAt(m_pDictionary, i);
            EXPECT_EQ(Data(pWave), c.expected) << int(c.bits);
            EXPECT_EQ(pWave->m_StoredFormat.m_ui32SampleRate, 0x00012345u);
            EXPECT_EQ(pWave->m_StoredFormat.m_ui32DataSize, 8u);
            EXPECT_EQ(pWave->m_StoredFormat.m_ui32ExtraSize, 2u);
            EXPECT_TRUE(AudioFormatHasId(pWave->m_StoredFormat, AUDIO_FORMAT_PCM));
            EXPECT_EQ(*pWave->m_pId, kWaveId);
        }
        // The next pass overwrites the pointer, and the null keeps TearDown from destroying this
        // dictionary again should that read never happen.
        AudioWaveDictionaryDestroy(m_pDictionary);
        m_pDictionary = nullptr;
    }
}

TEST_F(AudioWaveStreamTest, ListShapesTheReaderAccepts) {
    struct Case {
        const char* what;
        std::function<void(DictionarySpec&)> shape;
        std::vector<Bytes> expected;  // each wave's samples
        // Bytes that really came from the data chunk, which can be fewer than the wave's declared
        // size.
        std::vector<uint32_t> filled;
    } cases[] = {
        {"no waves", [](DictionarySpec&) {}, {}, {}},
        {"another chunk before a wave",
         [](DictionarySpec& d) {
             d.waves = {Wave({1, 2}), Wave({3, 4})};
             // Chunks of other types are skipped until the wave turns up, even one with an empty
             // payload.
             d.beforeWave = {AudioChunk(0x123, Bytes(5, 0xAA), 0), AudioChunk(0x80B, {}, 0)};
         },
         {{1, 2}, {3, 4}},
         {2, 2}},
        {"data chunk shorter than the samples, then another wave",
         [](DictionarySpec& d) {
             WaveSpec cut = Wave({1, 2});
             // The format declares 6 bytes but the chunk brings 2: the buffer gets the full 6 with
             // a zeroed tail, and the filled count stays 2.
             cut.stored.dataSize = 6;
             d.waves = {cut, Wave({9, 9})};
         },
         {{1, 2, 0, 0, 0, 0}, {9, 9}},
         {2, 2}},
        {"data chunk longer than the samples",
         [](DictionarySpec& d) {
             WaveSpec longer = Wave({1, 2, 3, 4});
             // Only 2 of the 4 stored bytes belong to the wave. The reader must still step over
             // the other two, or it would miss the wave behind them.
             longer.stored.dataSize = 2;
             d.waves = {longer, Wave({5, 6})};
         },
         {{1, 2}, {5, 6}},
         {2, 2}},
        {"stream ends inside the last data chunk",
         [](DictionarySpec& d) {
             WaveSpec cut = Wave({1, 2, 3});
             // The chunk claims 40 bytes and the stream ends after 3. That is accepted because the
             // format asks for just those 3.
             cut.dataChunkSize = 40;
             d.waves = {Wave({7, 7}), cut};
         },
         {{7, 7}, {1, 2, 3}},
         {2, 3}},
        {"names of 15 and 16 letters keep the fields after them in place",
         [](DictionarySpec& d) {
             // With its terminator the first name takes 16 bytes and the second 17, so the two lie
             // on either side of a multiple of four. The device kind read back below shows that
             // the longer name did not shift it.
             WaveSpec fifteen = Wave({1, 1});
             fifteen.name = std::string(15, 'a');
             WaveSpec sixteen = Wave({2, 2});
             sixteen.name = std::string(16, 'b');
             sixteen.deviceKind = kOtherKind;
             d.waves = {fifteen, sixteen};
         },
         {{1, 1}, {2, 2}},
         {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DictionarySpec spec;
        c.shape(spec);
        ASSERT_NE(Read(WaveDictionaryChunks(spec)), nullptr) << KitLastError().m_szMessage;
        // Has to stop here on a mismatch, since the loop below indexes the waves by the expected
        // count.
        ASSERT_EQ(m_pDictionary->m_ui32Count, c.expected.size());
        for (uint32_t i = 0; i < c.expected.size(); ++i) {
            const AudioWave* pWave = AudioWaveDictionaryWaveAt(m_pDictionary, i);
            EXPECT_EQ(Data(pWave), c.expected[i]);
            EXPECT_EQ(pWave->m_ui32Filled, c.filled[i]);
            if (spec.waves[i].name) {
                EXPECT_EQ(pWave->m_szName, *spec.waves[i].name);
            }
            if (spec.waves[i].deviceKind) {
                EXPECT_EQ(*pWave->m_pDeviceKindId, kOtherKind);
            }
        }
        AudioWaveDictionaryDestroy(m_pDictionary);
        m_pDictionary = nullptr;
    }
}

TEST_F(AudioWaveStreamTest, BadDictionariesAreRefusedWithTheChunkAndLeaveNothingBehind) {
    // Damages the finished bytes of a valid one-wave dictionary. The patch is captured by value
    // because the returned lambda outlives this call.
    auto withBytes = [](std::function<void(Bytes&)> patch) {
        return [patch](DictionarySpec& d, Bytes& bytes) {
            d.waves = {Wave({1, 2})};
            bytes = WaveDictionaryChunks(d);
            patch(bytes);
        };
    };
    // Changes the spec before it is written, for faults the writer can express itself; the chunk
    // sizes then still fit the contents.
    auto withSpec = [](std::function<void(DictionarySpec&)> shape) {
        return [shape](DictionarySpec& d, Bytes& bytes) {
            d.waves = {Wave({1, 2})};
            shape(d);
            bytes = WaveDictionaryChunks(d);
        };
    };
    // The byte patches rely on the dictionary header being the first chunk: its type starts at
    // byte 0, its size at 4 and its stamp at 8. Cutting to 48 bytes keeps exactly that chunk, 12
    // header bytes plus the 36-byte minimum record. A count of 1000 is refused at the list itself,
    // while a count of 3 for two waves, one of them 200 bytes long, is expected to fail as a short
    // read with no chunk checked.
    struct Case {
        const char* what;
        std::function<void(DictionarySpec&, Bytes&)> build;
        uint32_t code;
        // Zero means the reported chunk type is not compared.
        uint32_t chunk;
    } cases[] = {
        {"not a dictionary header", withBytes([](Bytes& b) { b[0] = 0x0B; }), KIT_ERR_BAD_DATA, 0x80B},
        {"dictionary header without a version", withBytes([](Bytes& b) { std::memset(&b[8], 0, 4); }),
         KIT_ERR_BAD_VERSION, AUDIO_CHUNK_DICTIONARY_HEADER},
        {"dictionary record under 36 bytes", [](DictionarySpec&, Bytes& b) { b = AudioChunk(0x80A, Bytes(35, 0)); },
         KIT_ERR_BAD_DATA, AUDIO_CHUNK_DICTIONARY_HEADER},
        {"dictionary record past the end", withBytes([](Bytes& b) { b[4] = 0xFF; b[5] = 0xFF; }), KIT_ERR_SHORT_READ,
         AUDIO_CHUNK_DICTIONARY_HEADER},
        {"unterminated dictionary name",
         [](DictionarySpec&, Bytes& b) {
             ByteWriter record;
             // The first 36 bytes are the smallest record accepted, so the refusal comes from the
             // two letters that follow without a terminating zero.
             record.U32(0).U32(1).Zeros(28).U8('x').U8('y');
             b = AudioChunk(0x80A, record.bytes);
         },
         KIT_ERR_BAD_DATA, AUDIO_CHUNK_DICTIONARY_HEADER},
        {"wave list missing", withBytes([](Bytes& b) { b.resize(48); }), KIT_ERR_SHORT_READ, 0},
        {"count larger than the bytes left", withSpec([](DictionarySpec& d) { d.count = 1000; }), KIT_ERR_SHORT_READ,
         AUDIO_CHUNK_WAVE_LIST},
        {"count beyond the waves", withSpec([](DictionarySpec& d) { d.waves.push_back(Wave(Bytes(200, 1))); d.count = 3; }),
         KIT_ERR_SHORT_READ, 0},
        {"wave of an old version", withSpec([](DictionarySpec& d) { d.waveStamp = KitPackStamp(0x34F3F, 1); }),
         KIT_ERR_BAD_VERSION, AUDIO_CHUNK_WAVE},
        {"wave of a newer version", withSpec([](DictionarySpec& d) { d.waveStamp = KitPackStamp(0x37003, 1); }),
         KIT_ERR_BAD_VERSION, AUDIO_CHUNK_WAVE},
        {"wave header without a version", withSpec([](DictionarySpec& d) { d.waves[0].headerStamp = 0; }),
         KIT_ERR_BAD_VERSION, AUDIO_CHUNK_WAVE_HEADER},
        {"unknown format identifier",
         withSpec([](DictionarySpec& d) { d.waves[0].stored.id = kOtherKind; }), KIT_ERR_BAD_DATA, AUDIO_CHUNK_WAVE_HEADER},
        {"unknown playback format identifier",
         withSpec([](DictionarySpec& d) { d.waves[0].playback = Pcm(2); d.waves[0].playback->id = kWaveId; }),
         KIT_ERR_BAD_DATA, AUDIO_CHUNK_WAVE_HEADER},
        // The stored format's extra size lies at byte 112, the wave header's size at 80.
        {"extra format bytes past the record",
         [](DictionarySpec& d, Bytes& b) {
             d.waves = {Wave({1, 2})};
             d.waves[0].stored.extra = Bytes(4, 0);
             b = WaveDictionaryChunks(d);
             // With its size at 80, the wave header chunk starts at 76 and its record at 88, which
             // puts this field 24 bytes into the record. It now claims 240 extra bytes where 4
             // were written.
             b[112] = 0xF0;
         },
         KIT_ERR_SHORT_READ, AUDIO_CHUNK_WAVE_HEADER},
        {"unregistered buffer kind", withSpec([](DictionarySpec& d) { d.waves[0].bufferKind = kOtherKind; }),
         KIT_ERR_BAD_DATA, AUDIO_CHUNK_WAVE_HEADER},
        {"no buffer kind at all", withSpec([](DictionarySpec& d) { d.waves[0].bufferKind.reset(); }), KIT_ERR_BAD_DATA,
         AUDIO_CHUNK_WAVE_HEADER},
        {"unterminated wave name",
         [](DictionarySpec& d, Bytes& b) {
             d.waves = {Wave({1, 2})};
             d.waves[0].name = std::string(20, 'n');
             b = WaveDictionaryChunks(d);
             b[80] = 96 + 10;  // the record ends inside the name
         },
         KIT_ERR_BAD_DATA, AUDIO_CHUNK_WAVE_HEADER},
        {"wave over the size limit",
         withSpec([](DictionarySpec& d) { d.waves[0].stored.dataSize = kAudioMaxWaveBytes + 1; }), KIT_ERR_BAD_DATA,
         AUDIO_CHUNK_WAVE_HEADER},
        {"no data chunk", withSpec([](DictionarySpec& d) { d.waves[0].dataType = 0x805; }), KIT_ERR_BAD_DATA, 0x805},
        {"second wave bad after a good one",
         withSpec([](DictionarySpec& d) { d.waves.push_back(Wave({3, 4})); d.waves[1].stored.id = kOtherKind; }),
         KIT_ERR_BAD_DATA, AUDIO_CHUNK_WAVE_HEADER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DictionarySpec spec;
        Bytes bytes;
        c.build(spec, bytes);
        // Clears the previous case's error, so that the checks below cannot pass on a stale one.
        KitErrorClear();
        EXPECT_EQ(Read(bytes), nullptr);
        // Shows that a dictionary given up halfway is released, also when its first wave had
        // already been read.
        EXPECT_EQ(AudioWaveDictionaryLoadedCount(), m_ui32Loaded);
        EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_AUDIO) << KitLastError().m_szMessage;
        EXPECT_EQ(KitLastError().m_ui32Code, c.code) << KitLastError().m_szMessage;
        if (c.chunk) {
            EXPECT_EQ(KitLastError().m_ui32ChunkType, c.chunk) << KitLastError().m_szMessage;
        }
        EXPECT_NE(std::strstr(KitLastError().m_szMessage, "offset"), nullptr) << KitLastError().m_szMessage;
    }
}

TEST_F(AudioWaveStreamTest, GivenDictionaryKeepsItsWavesWhenNewOnesFail) {
    DictionarySpec good;
    good.waves = {Wave({1, 2})};
    ASSERT_NE(Read(WaveDictionaryChunks(good)), nullptr);

    DictionarySpec bad;
    bad.id = kDictionaryId;  // skipped: the given dictionary keeps its own identity
    bad.waves = {Wave({3, 4}), Wave({5, 6})};
    // The first new wave reads well and the second fails, so the reader has to take back one it
    // had finished.
    bad.waves[1].bufferKind = kOtherKind;
    AudioReadStream failing(WaveDictionaryChunks(bad));
    // Called directly rather than through Read, which would replace the fixture's pointer with
    // null and lose the dictionary that is still alive.
    EXPECT_EQ(WaveDictionaryStreamRead(m_pDictionary, failing.get(), nullptr, nullptr, nullptr, 0), nullptr);
    ASSERT_EQ(m_pDictionary->m_ui32Count, 1u);
    EXPECT_EQ(Data(m_pDictionary->m_pFirst), (Bytes{1, 2}));

    // The same list with its one fault mended is appended behind the old wave: 1 + 2 = 3, with the
    // new waves last.
    bad.waves[1].bufferKind = g_AudioMemoryBufferKind.m_Id;
    AudioReadStream succeeding(WaveDictionaryChunks(bad));
    EXPECT_EQ(WaveDictionaryStreamRead(m_pDictionary, succeeding.get(), nullptr, nullptr, nullptr, 0), m_pDictionary);
    EXPECT_EQ(m_pDictionary->m_ui32Count, 3u);
    EXPECT_EQ(m_pDictionary->m_pId, nullptr);
    EXPECT_EQ(Data(m_pDictionary->m_pLast), (Bytes{5, 6}));
}

TEST_F(AudioWaveStreamTest, ReadFlagsDeviceAndTargetFormatShapeTheWave) {
    // Never registered: the reader takes it straight from the device instead of looking it up.
    // Static, because waves point to it.
    static const AudioBufferKind kDeviceKind = {kOtherKind, 8, "device"};
    AudioOutputDevice device;
    device.m_pBufferKind = &kDeviceKind;
    AudioFormat target;
    target.m_ui32SampleRate = 48000;
    target.m_ui8Channels = 1;
    AudioFormat noRate;
    noRate.m_ui8Channels = 2;

    // Options come from the file and flags from the caller. Either of the two low option bits
    // marks a wave, and bit 3 passes through on its own: 3 | 8 on a stereo wave leaves just
    // AUDIO_WAVE_OPTION_3. The mark follows the channels of the playing format, not of the stored
    // one: a stereo file with a mono target is marked, a mono file with a stereo target is not.
    struct Case {
        const char* what;
        uint32_t options;
        uint8_t channels;
        uint32_t flags;
        const AudioOutputDevice* device;
        const AudioFormat* target;
        uint32_t waveFlags;
        bool keepsName, keepsId;
        const AudioBufferKind* kind;
        uint32_t rate;
    } cases[] = {
        {"file options mark a mono wave", 2, 1, 0, nullptr, nullptr, AUDIO_WAVE_MARKED, true, true, &g_AudioMemoryBufferKind, 22050},
        {"stereo waves are never marked", 3 | 8, 2, 0, nullptr, nullptr, AUDIO_WAVE_OPTION_3, true, true, &g_AudioMemoryBufferKind, 22050},
        {"override clears the file's options", 3, 1, WAVE_READ_OPTIONS_OVERRIDE, nullptr, nullptr, 0, true, true, &g_AudioMemoryBufferKind, 22050},
        {"override marks", 0, 1, WAVE_READ_OPTIONS_OVERRIDE | WAVE_READ_OPTION_MARK, nullptr, nullptr, AUDIO_WAVE_MARKED, true, true, &g_AudioMemoryBufferKind, 22050},
        {"name and identifier dropped", 0, 1, WAVE_READ_NO_NAME | WAVE_READ_NO_ID, nullptr, nullptr, 0, false, false, &g_AudioMemoryBufferKind, 22050},
        {"device brings its buffer kind", 0, 1, 0, &device, nullptr, 0, true, true, &kDeviceKind, 22050},
        {"target format keeps its rate", 1, 2, 0, nullptr, &target, AUDIO_WAVE_MARKED, true, true, &g_AudioMemoryBufferKind, 48000},
        {"file rate forced over the target's", 0, 1, WAVE_READ_FILE_RATE, nullptr, &target, 0, true, true, &g_AudioMemoryBufferKind, 22050},
        {"target without a rate takes the file's", 1, 1, 0, nullptr, &noRate, 0, true, true, &g_AudioMemoryBufferKind, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveSpec spec = Wave({1, 2, 3, 4}, 16, c.channels);
        spec.options = c.options;
        spec.name = "Bell";
        spec.id = kWaveId;
        spec.deviceKind = kOtherKind;  // read only without a device
        AudioReadStream stream(WaveChunk(spec, false));
        // Moves the stream past the wave chunk's header, where WaveStreamRead expects to begin.
        ASSERT_TRUE(AudioFindChunk(stream.get(), AUDIO_CHUNK_WAVE, nullptr, nullptr));
        AudioWave* pWave = WaveStreamRead(stream.get(), nullptr, c.device, c.target, c.flags, nullptr);
        ASSERT_NE(pWave, nullptr) << KitLastError().m_szMessage;
        EXPECT_EQ(pWave->m_ui32Flags, c.waveFlags);
        EXPECT_EQ(pWave->m_szName != nullptr, c.keepsName);
        EXPECT_EQ(pWave->m_pId != nullptr, c.keepsId);
        EXPECT_EQ(pWave->m_pBufferKind, c.kind);
        EXPECT_EQ(pWave->m_pDeviceKindId != nullptr, c.device == nullptr);
        EXPECT_EQ(pWave->m_Format.m_ui32SampleRate, c.rate);
        EXPECT_EQ(pWave->m_StoredFormat.m_ui32SampleRate, 22050u);
        // A target format changes how the wave is described, not its bytes.
        EXPECT_EQ(Data(pWave), (Bytes{1, 2, 3, 4}));
        // Fields the flags drop must still be consumed from the stream.
        EXPECT_EQ(BinStreamRemaining(stream.get()), 0u);
        // No dictionary holds this wave, so the test frees it.
        AudioWaveDestroy(pWave);
    }
}

TEST_F(AudioWaveStreamTest, RegisteredBufferKindsAreFoundByIdentifier) {
    static const AudioBufferKind kKind = {kOtherKind, 0, "other"};
    ASSERT_TRUE(AudioBufferKindRegister(&kKind));
    // A kind that is already registered is refused.
    EXPECT_FALSE(AudioBufferKindRegister(&kKind));
    WaveSpec spec = Wave({1, 2});
    spec.bufferKind = kOtherKind;
    AudioReadStream stream(WaveChunk(spec, false));
    ASSERT_TRUE(AudioFindChunk(stream.get(), AUDIO_CHUNK_WAVE, nullptr, nullptr));
    AudioWave* pWave = WaveStreamRead(stream.get(), nullptr, nullptr, nullptr, 0, nullptr);
    // Comes before the assertion, which would leave the test on a failed read and keep the kind
    // registered, while other tests need this identifier to be unknown. The wave's pointer stays
    // valid because the kind is static.
    AudioBufferKindUnregister(&kKind);
    ASSERT_NE(pWave, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pWave->m_pBufferKind, &kKind);
    AudioWaveDestroy(pWave);
    EXPECT_EQ(AudioBufferKindFind(kOtherKind), nullptr);
}

}  // namespace
