// Particle plugin data: emitters, shared tables and classes, property layouts.
#include <cstring>
#include <string>

#include "formats/2d/TwoDTestStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/KitPlugins.h"
#include "formats/scene/ParticleStream.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/KitPluginData.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

namespace {

// Builds particle plugin data as bytes, reads it into a plugin container owned by the fixture and
// follows the resulting ring of emitters. Emitters hold classes and classes hold property tables,
// both shared through reference counts and listed globally while in use. Teardown therefore
// destroys the emitters first and then expects the lists to be empty, which makes every test a
// leak check as well. The property bytes an emitter reads are laid out by its table, so most tests
// pair a table with matching stream bytes and look at offsets in the result.
class ParticleStreamTest : public KitReadTest {
protected:
    void TearDown() override {
        m_Plugins.DestroyAll();
        KitReadTest::TearDown();
        // Nothing read stays listed once its emitters are gone.
        EXPECT_EQ(ParticleTableCount(), 0u);
        EXPECT_EQ(ParticleClassCount(PARTICLE_CLASS_EMITTER), 0u);
        EXPECT_EQ(ParticleClassCount(PARTICLE_CLASS_PARTICLE), 0u);
    }
    // The byte count is passed along with the stream so that the reader knows how much data
    // belongs to the plugin. What it reads ends up in m_Plugins, where Ring and First find it.
    bool Read(const Bytes& a_Data) {
        Open(a_Data, false);
        return ParticleAtomicStreamRead(m_pStream, static_cast<uint32_t>(a_Data.size()), &m_Atomic, &m_Plugins);
    }
    // Null when nothing was kept, which is how the failure tests see that a broken read left no
    // emitters.
    ParticleEmitterRing* Ring() { return static_cast<ParticleEmitterRing*>(m_Plugins.Get(kParticlePluginId)); }
    ParticleEmitter* First() { return Ring() ? Ring()->m_pFirst : nullptr; }
    // Copies the four bytes instead of casting the pointer, so the offset need not be aligned for
    // a word.
    static uint32_t WordIn(const uint8_t* a_pData, uint32_t a_ui32Offset) {
        uint32_t ui32Value;
        std::memcpy(&ui32Value, a_pData + a_ui32Offset, 4);
        return ui32Value;
    }
    // An emitter whose class has the properties (identifier, size) and their stream bytes.
    static EmitterSpec With(std::vector<std::pair<uint32_t, uint32_t>> a_Properties, Bytes a_Stream) {
        EmitterSpec spec;
        spec.m_EmitterTable.m_Properties = std::move(a_Properties);
        spec.m_Properties = std::move(a_Stream);
        return spec;
    }

    // Stands in for the owning atomic: the tests only compare its address with the one the
    // emitters keep, so an int is enough.
    int m_Atomic = 0;
    KitPluginData m_Plugins;
};

TEST_F(ParticleStreamTest, TwoEmittersShareTheirEmbeddedTablesAndClasses) {
    EmitterSpec first = With({{4, 16}, {0x1000001, 16}}, Cat({Words({1, 2, 3, 4}), Words({5, 6, 7, 8})}));
    EmitterSpec second = first;
    // The second emitter differs only in its property values, so the checks can tell shared
    // classes from data that each emitter must own.
    second.m_Properties = Cat({Words({9, 10, 11, 12}), Words({13, 14, 15, 16})});
    ASSERT_TRUE(Read(ParticlePluginData(3, {first, second}))) << KitLastError().m_szMessage;
    EXPECT_EQ(BinStreamRemaining(m_pStream), 0u);
    ASSERT_EQ(Ring()->m_ui32Count, 2u);
    ParticleEmitter* pFirst = First();
    ParticleEmitter* pSecond = pFirst->m_pNext;
    // The emitters form a ring: the last one points back to the first, so a walk must stop on the
    // count or on meeting the first again, not on null.
    EXPECT_EQ(pSecond->m_pNext, pFirst);
    EXPECT_EQ(pFirst->m_pEmitterClass, pSecond->m_pEmitterClass);
    EXPECT_EQ(pFirst->m_pParticleClass, pSecond->m_pParticleClass);
    // Two tables for two emitters: one for the emitter class and one for the particle class,
    // although both emitters embed their own copies.
    EXPECT_EQ(ParticleTableCount(), 2u);
    // References count direct holders only: the table is held by one class, and that class by two
    // emitters.
    EXPECT_EQ(pFirst->m_pEmitterClass->m_pTable->m_i32RefCount, 1);
    EXPECT_EQ(pFirst->m_pEmitterClass->m_i32RefCount, 2);
    EXPECT_EQ(pFirst->m_ui32Flags, 2u | kParticleEmitterStreamed);
    EXPECT_EQ(pFirst->m_ui32Word, 7u);
    EXPECT_EQ(pFirst->m_pAtomic, &m_Atomic);
    EXPECT_EQ(WordIn(ParticleEmitterProperty(pSecond, 4), 12), 12u);
    EXPECT_EQ(WordIn(ParticleEmitterProperty(pSecond, 0x1000001), 0), 13u);
    // Property 4 takes the first 16 bytes, so the next one starts at 16.
    EXPECT_EQ(ParticlePropertyOffset(pFirst->m_pEmitterClass->m_pTable, 0x1000001), 16);
}

TEST_F(ParticleStreamTest, EmitterPropertyFollowsTheStreamVersion) {
    // Stream version 2 reads property 1 without its last word, so the next property lines up.
    for (uint32_t ui32Version : {2u, 3u}) {
        SCOPED_TRACE(ui32Version);
        EmitterSpec spec = With({{1, 168}, {4, 16}},
                                Cat({EmitterPropertyBytes(ui32Version, 0x11, 0x11223344), Words({21, 22, 23, 24})}));
        ASSERT_TRUE(Read(ParticlePluginData(ui32Version, {spec}))) << KitLastError().m_szMessage;
        ParticleEmitter* pEmitter = First();
        const uint8_t* pEmitterData = ParticleEmitterProperty(pEmitter, 1);
        EXPECT_EQ(WordIn(pEmitterData, 0), 0x11u);
        EXPECT_EQ(WordIn(pEmitterData, 8), 0u);  // a gap the stream does not fill
        EXPECT_EQ(WordIn(pEmitterData, 156), 0x11u);
        // The colour word's top byte is red, stored first.
        EXPECT_EQ(pEmitterData[124], 0x11);
        EXPECT_EQ(pEmitterData[125], 0x22);
        EXPECT_EQ(pEmitterData[127], 0x44);
        EXPECT_EQ(WordIn(pEmitterData, 128), ui32Version >= 3 ? 0x11u : 0u);
        EXPECT_EQ(pEmitter->m_pTexture, nullptr);
        EXPECT_EQ(WordIn(ParticleEmitterProperty(pEmitter, 4), 0), 21u);
        // Emptied inside the loop so that version 3 starts without the emitter read for version 2.
        m_Plugins.DestroyAll();
    }
}

TEST_F(ParticleStreamTest, MatrixAndListPropertiesReadOnlyWhatIsThere) {
    // Without property 8 no matrix chunk is looked for; with it the matrix fills 64 bytes.
    EmitterSpec noMatrix = With({{4, 16}}, Words({1, 2, 3, 4}));
    // The property's 116 bytes are the 64 of the matrix and 13 words of 4 bytes, so the last word,
    // 13, lies at 112.
    EmitterSpec matrix = With({{8, 116}}, Cat({MatrixChunk(5.0f), Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})}));
    // Lists whose flags are 0 read no bytes; standard properties come before advanced ones.
    EmitterSpec noLists = With({{0x1000006, 44}, {4, 16}}, Words({31, 32, 33, 34, 2, 1, 0, 0, 0}));
    EmitterSpec lists =
        With({{0x1000006, kParticlePointListSize}}, Cat({Words({2, 1, 1, 1}), Bytes(24, 0xAB), Words({1}), Bytes(24, 0xCD)}));
    EmitterSpec array = With({{0x1000005, 52}}, Cat({Words({2}), Bytes(48, 0xEE)}));
    ASSERT_TRUE(Read(ParticlePluginData(3, {noMatrix, matrix, noLists, lists, array}))) << KitLastError().m_szMessage;
    // The five emitters follow one another without padding, so one byte too many or too few in any
    // of them would shift the rest.
    EXPECT_EQ(BinStreamRemaining(m_pStream), 0u);
    ParticleEmitter* pEmitter = First()->m_pNext;
    float fX;
    // Offset 48 is the start of the fourth 16-byte row of the matrix, where the 5 given to
    // MatrixChunk arrives.
    std::memcpy(&fX, ParticleEmitterProperty(pEmitter, 8) + 48, 4);
    EXPECT_EQ(fX, 5.0f);
    EXPECT_EQ(WordIn(ParticleEmitterProperty(pEmitter, 8), 112), 13u);
    pEmitter = pEmitter->m_pNext;
    EXPECT_EQ(WordIn(ParticleEmitterProperty(pEmitter, 0x1000006), 20), 0u);
    EXPECT_EQ(WordIn(ParticleEmitterProperty(pEmitter, 4), 0), 31u);
    pEmitter = pEmitter->m_pNext;
    const uint8_t* pLists = ParticleEmitterProperty(pEmitter, 0x1000006);
    // The directions start after room for 64 positions.
    EXPECT_EQ(pLists[20], 0xAB);
    EXPECT_EQ(pLists[44], 0);
    EXPECT_EQ(pLists[788], 0xCD);
    EXPECT_EQ(pLists[811], 0xCD);
    EXPECT_EQ(ParticleEmitterPointList(pEmitter)->m_ui32Count, 2u);
    pEmitter = pEmitter->m_pNext;
    EXPECT_EQ(WordIn(ParticleEmitterProperty(pEmitter, 0x1000005), 0), 2u);
    // The last byte of the property: a 4-byte count and two elements of 24 bytes make 52.
    EXPECT_EQ(ParticleEmitterProperty(pEmitter, 0x1000005)[51], 0xEE);
}

TEST_F(ParticleStreamTest, EmptyTableChunkHasNoProperties) {
    Bytes chunk = ParticleTableChunk(ParticleTableSpec{9, {}});
    EXPECT_EQ(chunk.size(), 12u + 8u);
    ASSERT_NE(Open(chunk, false), nullptr);
    ParticlePropertyTable* pTable = ParticleTableStreamRead(m_pStream);
    ASSERT_NE(pTable, nullptr);
    EXPECT_EQ(pTable->m_ui32Count, 0u);
    EXPECT_EQ(ParticlePropertyOffset(pTable, 1), -1);
    // The offsets have one entry more than there are properties, the last being the total size, so
    // even an empty table has an entry to read.
    EXPECT_EQ(pTable->m_pOffsets[0], 0u);
    // The caller owns the reference returned by the read. Without this release the table would
    // still be counted in TearDown.
    ParticleTableRelease(pTable);
}

// The size of the first property, 16 or 20, decides which way the others are changed. With 16, a
// size of 100 for 0x1000003 shrinks to 80; with 20 it grows to 120. Property 1 gains 4 bytes only
// in the second case, and property 4 keeps its size.
TEST_F(ParticleStreamTest, OldTablesAreBroughtToTheCurrentSizes) {
    struct Case {
        uint32_t first;  // the first property's size
        uint32_t id, size, adjusted;
    } cases[] = {
        {16, 0x1000002, 100, 88}, {16, 0x1000003, 100, 80}, {16, 0x1000004, 100, 88}, {16, 0x1000005, 100, 88},
        {16, 1, 160, 160},        {20, 1, 160, 164},        {20, 0x1000002, 100, 112}, {20, 0x1000003, 100, 120},
        {20, 0x1000004, 100, 120}, {20, 0x1000005, 100, 112}, {20, 4, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(Open(ParticleTableChunk(ParticleTableSpec{1, {{6, c.first}, {c.id, c.size}}}), false), nullptr);
        ParticlePropertyTable* pTable = ParticleTableStreamRead(m_pStream, 2);
        ASSERT_NE(pTable, nullptr);
        EXPECT_EQ(ParticlePropertySize(pTable, c.id), c.adjusted);
        // With two properties, entry 2 is the end of the data. Offsets must follow the adjusted
        // size: a first size of 20 and property 1 grown from 160 to 164 give 184. Sizes are
        // rounded up to 4, which changes none of the sizes used here.
        EXPECT_EQ(pTable->m_pOffsets[2], ((c.first + 3) & ~3u) + ((c.adjusted + 3) & ~3u));
        ParticleTableRelease(pTable);
    }
}

TEST_F(ParticleStreamTest, ClassesNotEmbeddedComeFromTheLoadedOnes) {
    EmitterSpec embedded = With({{4, 16}}, Words({1, 2, 3, 4}));
    EmitterSpec bare = embedded;
    // The emitter still names its classes but brings no chunks for them.
    bare.m_ui32Embedded = 0;
    // Alone, the classes are not loaded.
    EXPECT_FALSE(Read(ParticlePluginData(3, {bare})));
    ExpectFailure(KIT_ERR_BAD_DATA);
    // After an embedded emitter they are.
    ASSERT_TRUE(Read(ParticlePluginData(3, {embedded, bare}))) << KitLastError().m_szMessage;
    EXPECT_EQ(First()->m_pNext->m_pEmitterClass, First()->m_pEmitterClass);
}

TEST_F(ParticleStreamTest, BrokenEmittersFailAndLeaveNothing) {
    EmitterSpec good = With({{4, 16}}, Words({1, 2, 3, 4}));
    // The matrix alone would fit in 64 bytes, but the fields of property 8 take 116.
    EmitterSpec small = With({{8, 64}}, MatrixChunk());
    // Two elements in 80 bytes are 40 each, so with the count they need 84 bytes where the
    // property has 44, enough for one.
    EmitterSpec arrayTooLong = With({{0x1000002, 44}}, Cat({Words({2}), Bytes(80, 0)}));
    // No stream bytes are supplied, yet bad data is expected and not a short read: the size is
    // refused before anything is read for it.
    EmitterSpec huge = With({{4, 0x20000}}, {});
    EmitterSpec shortProperty = With({{4, 16}}, Words({1, 2}));
    Bytes wrongTable = ParticlePluginData(3, {good});
    // The emitter class chunk names table 5, which nothing loaded.
    wrongTable[wrongTable.size() - 16 - 4] = 5;
    Bytes missingChunk = Words({0x3000001, 0x10, 2, 0x20, 7, 1});  // embedded, without chunks
    Bytes tooMany = ParticlePluginData(3, {good});
    // The first word holds the version in its top byte and the emitter count below, so it becomes
    // 0x0300FFFF: 65535 emitters in data that hold one.
    tooMany[0] = 0xFF;
    tooMany[1] = 0xFF;
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t code;
    } cases[] = {
        {"property smaller than its fields", ParticlePluginData(3, {good, small}), KIT_ERR_BAD_DATA},
        {"array beyond its property", ParticlePluginData(3, {good, arrayTooLong}), KIT_ERR_BAD_DATA},
        {"properties beyond the bound", ParticlePluginData(3, {good, huge}), KIT_ERR_BAD_DATA},
        {"short property", ParticlePluginData(3, {good, shortProperty}), KIT_ERR_SHORT_READ},
        {"class of an unloaded table", wrongTable, KIT_ERR_BAD_DATA},
        {"table chunk missing", missingChunk, KIT_ERR_SHORT_READ},
        {"emitters beyond the bytes", tooMany, KIT_ERR_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitErrorClear();
        EXPECT_FALSE(Read(c.bytes));
        ExpectFailure(c.code);
        EXPECT_EQ(Ring(), nullptr);
        // Checked right after the read, so the tables must go with the failure itself and not wait
        // for TearDown.
        EXPECT_EQ(ParticleTableCount(), 0u);
    }
}

TEST_F(ParticleStreamTest, AtomicsCarryTheirEmittersThroughTheExtension) {
    // Attached before the atomic is read, so that its extension's particle chunk reaches the
    // particle reader.
    KitAttachPlugins();
    EmitterSpec spec = With({{4, 16}}, Words({1, 2, 3, 4}));
    Bytes atomic = AtomicChunk(0, 0, 5, GeometryChunk(SceneGeometry{}),
                               Extension({Chunk(kParticlePluginId, ParticlePluginData(3, {spec, spec}))}));
    ASSERT_NE(OpenAt(atomic, CHUNK_ATOMIC), nullptr);
    KitAtomic* pAtomic = AtomicStreamRead(m_pStream);
    ASSERT_NE(pAtomic, nullptr) << KitLastError().m_szMessage;
    auto* pRing = static_cast<ParticleEmitterRing*>(pAtomic->m_Plugins.Get(kParticlePluginId));
    ASSERT_NE(pRing, nullptr);
    EXPECT_EQ(pRing->m_ui32Count, 2u);
    EXPECT_EQ(pRing->m_pFirst->m_pAtomic, pAtomic);
    // These emitters belong to the atomic's own plugin data, not to the fixture's. Destroying it
    // must release them, or the counts in TearDown would not be 0.
    KitAtomicDestroy(pAtomic);

    // A broken emitter fails the atomic.
    spec.m_Properties = Words({1});
    atomic = AtomicChunk(0, 0, 5, GeometryChunk(SceneGeometry{}),
                         Extension({Chunk(kParticlePluginId, ParticlePluginData(3, {spec}))}));
    ASSERT_NE(OpenAt(atomic, CHUNK_ATOMIC), nullptr);
    EXPECT_EQ(AtomicStreamRead(m_pStream), nullptr);
}

}  // namespace

// All 65 positions are supplied, so the bytes do not run short. They would end at 20 + 65 * 12 =
// 800, past 788 where the directions begin. The message must name the count, which tells this
// refusal from others with the same code.
TEST_F(ParticleStreamTest, APointListOfMoreThan64PointsIsRefused) {
    EmitterSpec lists = With({{0x1000006, kParticlePointListSize}}, Cat({Words({65, 0, 0, 1}), Bytes(65 * 12, 0xAB)}));
    EXPECT_FALSE(Read(ParticlePluginData(3, {lists})));
    EXPECT_EQ(KitLastError().m_ui32Code, uint32_t(KIT_ERR_BAD_DATA));
    EXPECT_NE(std::string(KitLastError().m_szMessage).find("65 points"), std::string::npos) << KitLastError().m_szMessage;
    EXPECT_EQ(Ring(), nullptr) << "nothing kept";
}
