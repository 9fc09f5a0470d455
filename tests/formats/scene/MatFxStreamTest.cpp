// The material-effects plugin: effect types and their slots on materials, textures that
// no dictionary holds, refused chunks, and the atomic's flag.
#include <functional>
#include <string>

#include "formats/scene/MatFxStream.h"
#include "formats/scene/MaterialStream.h"
#include "platform/kit/scene/KitMatFx.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/formats/PluginChunks.h"
#include "formats/TextureTestFixture.h"

using namespace testdata;

namespace {

// Checks material effects by building chunk bytes, reading them through a whole material and
// comparing the slots that come out. Setup fills a dictionary with four named textures, and the
// slots take theirs from it by name. One material at a time is kept in the fixture: a new read
// destroys the previous one, so an effects pointer is good only until the next read. Reference
// counts are checked as well as values: a count of 1 means that only the dictionary still holds
// the texture. Effects are also written out and read back, and the atomic's flag is checked on its
// own without a material.
class MatFxStreamTest : public TextureTestBase {
protected:
    void SetUp() override {
        TextureTestBase::SetUp();
        KitTexDictionary* pDictionary = KitTexDictionaryCreate();
        // The four widths differ, so a value derived from a width shows which texture it came
        // from: 1/64 can only be "wall", while "bump" would give 1/32.
        for (auto [szName, ui32Width] : {std::pair{"wall", 64u}, {"bump", 32u}, {"env", 16u}, {"dual", 8u}}) {
            KitTexture* pTexture =
                KitTextureCreate(KitRasterCreate(ui32Width, 4, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, 0, 1));
            KitTextureSetName(pTexture, szName);
            KitTexDictionaryAddTexture(pDictionary, pTexture);
        }
    }
    // The material is released before the base fixture is torn down, the reverse of the order of
    // setup. The pointer is null here when the last read was refused or when the test has already
    // destroyed the material.
    void TearDown() override {
        KitMaterialDestroy(m_pMaterial);
        TextureTestBase::TearDown();
    }
    // A material (textured when a_szTexture is given) with the chunk in its extension.
    const KitMatFx* Read(const Bytes& a_Chunk, const std::string& a_szTexture = "") {
        // The previous material goes before the new one is read, so its texture references do not
        // add to the counts a test checks afterwards. On the first call the pointer is still null.
        KitMaterialDestroy(m_pMaterial);
        SceneMaterial material;
        material.m_szTexture = a_szTexture;
        material.m_Extension = Chunk(0x3, a_Chunk);
        m_pMaterial = MaterialStreamRead(Open(MaterialChunk(material)));
        return m_pMaterial ? KitMaterialGetMatFx(m_pMaterial) : nullptr;
    }
    // Looks only in the newest dictionary, so it finds the fixture's textures as long as a test
    // creates no dictionary of its own.
    static KitTexture* Named(const char* a_szName) { return KitTexDictionaryFind(KitTexDictionaryNewest(), a_szName); }
    // Stands in "none" for a null texture, which matches none of the fixture's names, so a missing
    // texture shows up as a failed comparison and is not dereferenced.
    static const char* NameOf(const KitTexture* a_pTexture) { return a_pTexture ? a_pTexture->m_szName : "none"; }

    KitMaterial* m_pMaterial = nullptr;
};

TEST_F(MatFxStreamTest, EachEffectTypeFillsItsSlots) {
    using Check = std::function<void(const KitMatFx&)>;
    // One row per effect: the type stored in the chunk decides the kinds of both slots, and the
    // check then looks at the fields. Type 3 gives bump and environment as {1, 2}, and type 6
    // gives {5, 4}, while types 1, 2, 4 and 5 leave the second slot at 0.
    struct Case {
        const char* name;
        Bytes chunk;
        int32_t kinds[2];
        Check check;
    } cases[] = {
        {"bump", MatFxMaterialChunk(1, MatFxSlotBump(0.5f, "wall", "bump"), MatFxSlotNone()), {1, 0},
         [](const KitMatFx& fx) {
             EXPECT_STREQ(NameOf(fx.m_aSlots[0].m_Bump.m_pBumpedTexture), "wall");
             EXPECT_STREQ(NameOf(fx.m_aSlots[0].m_Bump.m_pBumpTexture), "bump");
             EXPECT_FLOAT_EQ(fx.m_aSlots[0].m_Bump.m_fCoefficient, 0.5f);
             // The inverse width comes from the bumped texture and not from the bump map: "wall"
             // is 64 wide, so 1/64 is expected where "bump" would give 1/32.
             EXPECT_FLOAT_EQ(fx.m_aSlots[0].m_Bump.m_fInvBumpWidth, 1.0f / 64);
         }},
        {"environment", MatFxMaterialChunk(2, MatFxSlotEnv(0.25f, 1, "env"), MatFxSlotNone()), {2, 0},
         [](const KitMatFx& fx) {
             EXPECT_STREQ(NameOf(fx.m_aSlots[0].m_Env.m_pTexture), "env");
             EXPECT_FLOAT_EQ(fx.m_aSlots[0].m_Env.m_fCoefficient, 0.25f);
             EXPECT_TRUE(fx.m_aSlots[0].m_Env.m_bFrameBufferAlpha);
         }},
        {"bump and environment", MatFxMaterialChunk(3, MatFxSlotBump(2, "wall", ""), MatFxSlotEnv(0.5f, 0, "")), {1, 2},
         [](const KitMatFx& fx) {
             EXPECT_STREQ(NameOf(fx.m_aSlots[0].m_Bump.m_pBumpedTexture), "wall");
             EXPECT_EQ(fx.m_aSlots[0].m_Bump.m_pBumpTexture, nullptr);
             EXPECT_EQ(fx.m_aSlots[1].m_Env.m_pTexture, nullptr);
             EXPECT_FLOAT_EQ(fx.m_aSlots[1].m_Env.m_fCoefficient, 0.5f);
             EXPECT_FALSE(fx.m_aSlots[1].m_Env.m_bFrameBufferAlpha);
         }},
        {"dual", MatFxMaterialChunk(4, MatFxSlotDual(1, 2, "dual"), MatFxSlotNone()), {4, 0},
         [](const KitMatFx& fx) {
             EXPECT_STREQ(NameOf(fx.m_aSlots[0].m_Dual.m_pTexture), "dual");
             EXPECT_EQ(fx.m_aSlots[0].m_Dual.m_i32SrcBlend, 1);
             EXPECT_EQ(fx.m_aSlots[0].m_Dual.m_i32DstBlend, 2);
         }},
        {"transform", MatFxMaterialChunk(5, MatFxSlotNone(5), MatFxSlotNone()), {5, 0}, [](const KitMatFx&) {}},
        {"dual with transform", MatFxMaterialChunk(6, MatFxSlotNone(5), MatFxSlotDual(7, 8, "")), {5, 4},
         [](const KitMatFx& fx) {
             EXPECT_EQ(fx.m_aSlots[1].m_Dual.m_i32SrcBlend, 7);
             EXPECT_EQ(fx.m_aSlots[1].m_Dual.m_i32DstBlend, 8);
         }},
        // Fields of a kind the type has no slot for find no place.
        {"stored kind without a slot", MatFxMaterialChunk(6, MatFxSlotBump(1, "wall", ""), MatFxSlotNone()), {5, 4},
         [](const KitMatFx& fx) {
             EXPECT_EQ(fx.m_aSlots[1].m_Dual.m_i32SrcBlend, kKitMatFxDualSrcBlend);
             EXPECT_EQ(fx.m_aSlots[1].m_Dual.m_i32DstBlend, kKitMatFxDualDstBlend);
             EXPECT_EQ(KitTextureRefCount(Named("wall")), 1);
         }},
        {"none", MatFxMaterialChunk(0, MatFxSlotNone(), MatFxSlotNone()), {0, 0}, [](const KitMatFx&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KitMatFx* pEffects = Read(c.chunk);
        // Stops the test on null, as the lines below dereference the effects.
        ASSERT_NE(pEffects, nullptr) << KitLastError().m_szMessage;
        EXPECT_EQ(pEffects->m_aSlots[0].m_i32Kind, c.kinds[0]);
        EXPECT_EQ(pEffects->m_aSlots[1].m_i32Kind, c.kinds[1]);
        c.check(*pEffects);
    }
    // The material's references go with it.
    KitMaterialDestroy(m_pMaterial);
    // Cleared because TearDown destroys whatever this pointer holds, which would otherwise be a
    // second destroy of the same material.
    m_pMaterial = nullptr;
    for (const char* szName : {"wall", "bump", "env", "dual"}) EXPECT_EQ(KitTextureRefCount(Named(szName)), 1) << szName;
}

// A bump map alone derives the bumped texture from the material's own texture; textures
// no dictionary holds stay empty and the read goes on.
TEST_F(MatFxStreamTest, BumpMapAloneAndMissingTextures) {
    // The bumped name is left empty while the material is textured with "wall", so the slot falls
    // back to "wall" and takes its inverse width of 1/64 from there.
    const KitMatFx* pEffects = Read(MatFxMaterialChunk(1, MatFxSlotBump(1, "", "bump"), MatFxSlotNone()), "wall");
    ASSERT_NE(pEffects, nullptr) << KitLastError().m_szMessage;
    EXPECT_STREQ(NameOf(pEffects->m_aSlots[0].m_Bump.m_pBumpTexture), "bump");
    EXPECT_STREQ(NameOf(pEffects->m_aSlots[0].m_Bump.m_pBumpedTexture), "wall");
    EXPECT_FLOAT_EQ(pEffects->m_aSlots[0].m_Bump.m_fInvBumpWidth, 1.0f / 64);
    EXPECT_EQ(KitTextureRefCount(Named("bump")), 2);  // the dictionary's and the slot's

    // This material has no texture of its own, so there is nothing to fall back on and the bumped
    // texture stays null. Unknown names are no error: the effects are still returned.
    pEffects = Read(MatFxMaterialChunk(3, MatFxSlotBump(1, "gone", "lost"), MatFxSlotEnv(1, 0, "absent")));
    ASSERT_NE(pEffects, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pEffects->m_aSlots[0].m_Bump.m_pBumpedTexture, nullptr);
    EXPECT_EQ(pEffects->m_aSlots[0].m_Bump.m_pBumpTexture, nullptr);
    EXPECT_EQ(pEffects->m_aSlots[1].m_Env.m_pTexture, nullptr);
}

TEST_F(MatFxStreamTest, BadChunksAreRefused) {
    Bytes cut = MatFxMaterialData(2, MatFxSlotEnv(1, 0, ""), MatFxSlotNone());
    // The data are shortened before the chunk header is put round them, so the header is built for
    // the cut data and the shortage shows only when the slot fields are read.
    cut.resize(cut.size() - 6);
    Bytes damagedTexture = TextureChunk("env");
    // A chunk header takes 12 bytes: type, size and version stamp, four each, so the stamp is at 8
    // to 11. The bytes 10 03 00 00 make 0x310 in little-endian order, which shifted left by 8 bits
    // is 0x31000.
    damagedTexture[8] = 0x10;  // stamp of version 0x31000
    damagedTexture[9] = 0x03;
    damagedTexture[10] = damagedTexture[11] = 0;
    Bytes damagedStruct = TextureChunk("env");
    // The same stamp one level down: the inner struct's header begins at byte 12, after the
    // texture's own, so its stamp is at 12 + 8 = 20. The outer header stays acceptable.
    damagedStruct[20] = 0x10, damagedStruct[21] = 0x03, damagedStruct[22] = damagedStruct[23] = 0;
    struct Case {
        const char* name;
        Bytes chunk;
        // Type of the chunk the error must name. A damaged texture header is reported as 0x6, the
        // texture, and faults in the effect data as 0x120. With 0 the type is not checked.
        uint32_t chunkType;
    } cases[] = {
        {"type 7", MatFxMaterialChunk(7, MatFxSlotNone(), MatFxSlotNone()), 0x120},
        {"negative type", MatFxMaterialChunk(-1, MatFxSlotNone(), MatFxSlotNone()), 0x120},
        {"slot kind 3", MatFxMaterialChunk(3, MatFxSlotNone(3), MatFxSlotNone()), 0x120},
        {"flag without its texture", MatFxMaterialChunk(2, Cat({Words({2}), Reals({1}), Words({0, 1})}), {}), 0x120},
        {"fields cut", Chunk(0x120, cut), 0x120},
        {"texture of a rejected version",
         MatFxMaterialChunk(2, Cat({Words({2}), Reals({1}), Words({0, 1}), damagedTexture}), MatFxSlotNone()), 0x6},
        {"texture struct of a rejected version",
         MatFxMaterialChunk(2, Cat({Words({2}), Reals({1}), Words({0, 1}), damagedStruct}), MatFxSlotNone()), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so an error left by the case before cannot satisfy the checks
        // below.
        KitErrorClear();
        EXPECT_EQ(Read(c.chunk), nullptr);
        // Shows that the whole material was refused, since a null result alone could also come
        // from a material without effects.
        EXPECT_EQ(m_pMaterial, nullptr);
        EXPECT_NE(KitLastError().m_ui32Code, 0u) << KitLastError().m_szMessage;
        if (c.chunkType) {
            EXPECT_EQ(KitLastError().m_ui32ChunkType, c.chunkType) << KitLastError().m_szMessage;
        }
    }
    // None of the refused reads may leave a reference to "env" behind.
    EXPECT_EQ(KitTextureRefCount(Named("env")), 1);
}

// What the writer gives reads back to the same effects.
TEST_F(MatFxStreamTest, WrittenEffectsReadBack) {
    for (const Bytes& chunk : {MatFxMaterialChunk(3, MatFxSlotBump(0.5f, "wall", "bump"), MatFxSlotEnv(0.25f, 1, "env")),
                               MatFxMaterialChunk(6, MatFxSlotNone(5), MatFxSlotDual(3, 4, "dual"))}) {
        ASSERT_NE(Read(chunk), nullptr) << KitLastError().m_szMessage;
        // The size is asked for first because the writer takes it as an argument. It is later
        // compared with the bytes really written.
        int32_t i32Size = MatFxMaterialStreamSize(m_pMaterial);
        BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
        ASSERT_TRUE(MatFxMaterialStreamWrite(pOut, uint32_t(i32Size), m_pMaterial));
        BinStreamMemory written;
        ASSERT_TRUE(BinStreamClose(pOut, &written));
        Bytes data(written.m_pBlock, written.m_pBlock + written.m_ui32Size);
        // Closing a memory stream hands its block to the caller, so it is copied into data first
        // and then freed here.
        MemFree(written.m_pBlock);
        EXPECT_EQ(data.size(), size_t(i32Size));
        // A plain copy of the structure: its texture pointers carry no references of their own.
        KitMatFx before = *KitMaterialGetMatFx(m_pMaterial);
        KitMaterial* pFirst = m_pMaterial;
        // Read destroys m_pMaterial before it reads again. The extra reference keeps the first
        // material, and with it the textures the copy points to, alive until the comparison is
        // done.
        KitMaterialAddRef(pFirst);
        // The writer gives only the chunk's contents, so the header is added here before they are
        // read again.
        const KitMatFx* pAgain = Read(Chunk(0x120, data));
        ASSERT_NE(pAgain, nullptr) << KitLastError().m_szMessage;
        EXPECT_EQ(pAgain->m_i32Type, before.m_i32Type);
        // Fields of all three kinds are compared whatever kind the slot has, so those it does not
        // use must agree too. Textures are compared by address, which works because both reads
        // look their names up in the same dictionary.
        for (int s = 0; s < 2; ++s) {
            const KitMatFxSlot& a = before.m_aSlots[s];
            const KitMatFxSlot& b = pAgain->m_aSlots[s];
            EXPECT_EQ(b.m_i32Kind, a.m_i32Kind);
            EXPECT_EQ(b.m_Bump.m_pBumpedTexture, a.m_Bump.m_pBumpedTexture);
            EXPECT_EQ(b.m_Bump.m_pBumpTexture, a.m_Bump.m_pBumpTexture);
            EXPECT_EQ(b.m_Bump.m_fCoefficient, a.m_Bump.m_fCoefficient);
            EXPECT_EQ(b.m_Env.m_pTexture, a.m_Env.m_pTexture);
            EXPECT_EQ(b.m_Env.m_fCoefficient, a.m_Env.m_fCoefficient);
            EXPECT_EQ(b.m_Env.m_bFrameBufferAlpha, a.m_Env.m_bFrameBufferAlpha);
            EXPECT_EQ(b.m_Dual.m_pTexture, a.m_Dual.m_pTexture);
            EXPECT_EQ(b.m_Dual.m_i32SrcBlend, a.m_Dual.m_i32SrcBlend);
            EXPECT_EQ(b.m_Dual.m_i32DstBlend, a.m_Dual.m_i32DstBlend);
        }
        KitMaterialDestroy(pFirst);
    }
}

TEST_F(MatFxStreamTest, AtomicFlagWritesOnlyWhenEnabled) {
    KitAtomic* pAtomic = KitAtomicCreate();
    // An atomic without effects reports size 0, so there is nothing to write for it. Enabling them
    // changes the size to 4 bytes, one word holding 1, and also sets the pipeline.
    EXPECT_EQ(MatFxAtomicStreamSize(pAtomic), 0);
    ASSERT_TRUE(KitAtomicEnableMatFx(pAtomic));
    EXPECT_EQ(pAtomic->m_ui32PipelineId, uint32_t(KIT_PLUGIN_MATFX));
    ASSERT_EQ(MatFxAtomicStreamSize(pAtomic), 4);
    BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
    ASSERT_TRUE(MatFxAtomicStreamWrite(pOut, 4, pAtomic));
    BinStreamMemory written;
    ASSERT_TRUE(BinStreamClose(pOut, &written));
    EXPECT_EQ(Bytes(written.m_pBlock, written.m_pBlock + written.m_ui32Size), Words({1}));
    MemFree(written.m_pBlock);
    KitAtomicDestroy(pAtomic);
}

}  // namespace
