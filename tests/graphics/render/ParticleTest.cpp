// Particle tanks read from particle-geometry records, their bounds and queuing, the tanks
// that particle systems make on first use, and the surface particles that draw a tank
// over a level geometry with a distance fade.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "core/loading/RecordErrors.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CKSurfaceParticlesRendable.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CParticleGeometry.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/KitRenderState.h"
#include "writers/graphics/GraphicsRecords.h"
#include "graphics/SceneFixture.h"

using namespace scenetest;

namespace {

// Loads particle tanks from records written in memory; the surface-particle tests build on it too.
// Object references in the records are looked up through m_Resolver.
class Particles : public SceneFixture {
protected:
    // Loads a tank record; answers whether the stream held together, and where it stopped.
    bool LoadTank(CParticleGeometry* a_pGeometry, const testdata::ParticleTankSpec& a_Spec, int32_t* a_pi32End = nullptr,
                  size_t* a_pSize = nullptr) {
        testdata::ByteWriter out;
        testdata::ParticleTankRecord(a_Spec)(out);
        // The written size, which a caller compares with the end offset to see that the loader
        // consumed the whole record.
        if (a_pSize) *a_pSize = out.bytes.size();
        return LoadRecord(a_pGeometry, out.bytes, &m_Resolver, 0, a_pi32End);
    }
    // Distinct, well-formed bytes: floats 1, 2, 3, ... offset by a_fBase.
    static testdata::Bytes Pattern(uint32_t a_ui32Bytes, float a_fBase) {
        // Whole floats only: Pattern(24, 1.0f) gives the six floats 1 to 6, and a size that is not
        // a multiple of four would be cut down to one.
        std::vector<float> values(a_ui32Bytes / 4);
        for (size_t i = 0; i < values.size(); ++i) values[i] = a_fBase + float(i);
        return testdata::FloatBytes(values);
    }
    // Finds the tank field that holds the constant of a mask bit, for bits 9 to 15. Bits 14 and 15
    // share the texture coordinates through the default, so a bit outside the range would land
    // there too.
    const void* ConstantOf(KitParticleTank* a_pTank, uint32_t a_ui32Bit) {
        switch (a_ui32Bit) {
            case 9: return a_pTank->m_afSize;
            case 10: return a_pTank->m_aui8Colour;
            case 11: return a_pTank->m_afMatrix;
            case 12: return &a_pTank->m_fRotation;
            case 13: return a_pTank->m_aaui8VertexColours;
            default: return a_pTank->m_afTexCoords;
        }
    }

    TableResolver m_Resolver;
};

// A camera at the origin looking along +z, as the main camera.
class MainCamera {
public:
    MainCamera() {
        m_pCamera = KitCameraCreate();
        m_pFrame = KitFrameCreate();
        KitCameraSetFrame(m_pCamera, m_pFrame);
        // The previous main camera is remembered so that the destructor can put it back.
        m_pSaved = g_pMainCamera;
        g_pMainCamera = m_pCamera;
    }
    ~MainCamera() {
        // The global is restored before the camera dies, so it does not point at a destroyed one.
        // The frame is detached first and destroyed separately, after the camera.
        g_pMainCamera = m_pSaved;
        KitCameraSetFrame(m_pCamera, nullptr);
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pFrame);
    }

private:
    KitCamera* m_pCamera;
    KitFrame* m_pFrame;
    KitCamera* m_pSaved;
};

}  // namespace

TEST_F(Particles, ATankTakesEachKindOfTheMaskFromTheStream) {
    // Each bit is loaded alone in a record of its own, so a kind read with the wrong size shows as
    // a wrong end offset for that bit.
    for (uint32_t ui32Bit = 0; ui32Bit <= 16; ++ui32Bit) {
        SCOPED_TRACE("mask bit " + std::to_string(ui32Bit));
        const uint32_t ui32Kind = 1u << ui32Bit;
        testdata::ParticleTankSpec spec;
        spec.mask = ui32Kind;
        // Bits 0 to 8 are per-particle arrays, and the tank has to be created with them to have
        // something to lock. The constants above are left out here; the check further down expects
        // loading to switch them on.
        spec.dataFlags = ui32Bit < 9 ? ui32Kind : 0;
        spec.count = 2;
        spec.maxCount = 2;
        spec.sphere = {1, 2, 3, 4};
        spec.texture = "spark";
        // An array holds one element for each of the two particles, a constant a single value for
        // the whole tank.
        const uint32_t ui32Bytes = ui32Bit < 9 ? 2 * KitParticleDataSize(ui32Bit) : KitParticleDataSize(ui32Bit);
        // The first float is the bit number plus one, so the data is never zero at its start and
        // differs from bit to bit.
        testdata::Bytes data = Pattern(ui32Bytes, float(ui32Bit) + 1.0f);
        // A kind of size zero contributes no block to the record.
        if (ui32Bytes) spec.data.push_back(data);

        CParticleGeometry* pGeometry = Make<CParticleGeometry>();
        int32_t i32End = 0;
        size_t size = 0;
        ASSERT_TRUE(LoadTank(pGeometry, spec, &i32End, &size)) << LastRecordError();
        EXPECT_EQ(size_t(i32End), size) << "the whole record is read, texture name included";
        KitParticleTank* pTank = pGeometry->GetParticleTank();
        ASSERT_NE(pTank, nullptr);
        EXPECT_EQ(pTank->m_ui32Count, 2u);
        EXPECT_EQ(pTank->m_ui32MaxCount, 2u);
        EXPECT_EQ(pTank->m_ui32Locked, 0u) << "the arrays are unlocked after loading";
        EXPECT_EQ(pTank->m_ui32Flags & (KIT_PRT_TANK_STREAMED | KIT_PRT_TANK_BLEND_SET),
                  KIT_PRT_TANK_STREAMED | KIT_PRT_TANK_BLEND_SET);
        // The sphere written in the record has to arrive in both the atomic and the world sphere,
        // with the flag that marks it as local.
        const float* pfLocal = pGeometry->GetAtomic()->m_afBoundingSphere;
        EXPECT_EQ(std::vector<float>(pfLocal, pfLocal + 4), (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(std::memcmp(pGeometry->GetWorldSphere(), pfLocal, 16), 0);
        EXPECT_TRUE(pGeometry->m_ui32Flags & CRendable::kLocalSphere);
        // Arrays are compared through a lock, constants through their field. Bit 16 is neither, so
        // for it the checks on the record's end and the common fields are what counts.
        if (ui32Bit < 9) {
            uint8_t* pArray = KitParticleTankLock(pTank, ui32Kind);
            ASSERT_NE(pArray, nullptr);
            EXPECT_EQ(std::memcmp(pArray, data.data(), data.size()), 0);
            // Pairs with the lock above; the tank counts its locks in m_ui32Locked.
            KitParticleTankUnlock(pTank);
        } else if (ui32Bit < 16) {
            EXPECT_TRUE(pTank->m_ui32DataFlags & ui32Kind) << "the constant is in use";
            EXPECT_EQ(std::memcmp(ConstantOf(pTank, ui32Bit), data.data(), data.size()), 0);
        }
        EXPECT_EQ(pGeometry->GetRwGeometry(), pTank->m_pGeometry);
    }
}

TEST_F(Particles, AKindTheTankCannotLockIsPassedOverAndTheStreamStaysInStep) {
    testdata::ParticleTankSpec spec;
    // The mask says what the stream contains, the data flags what the tank has arrays for.
    // Positions are in the first and missing from the second.
    spec.mask = KIT_PRT_POSITION | KIT_PRT_COLOUR | KIT_PRT_CONST_SIZE;
    spec.dataFlags = KIT_PRT_COLOUR;  // no positions to lock
    spec.count = 2;
    spec.maxCount = 2;
    testdata::Bytes colours = {1, 2, 3, 4, 5, 6, 7, 8};
    // The blocks follow the mask from its lowest bit: 24 bytes of positions, 8 of colours, 8 of
    // size. If the positions were not stepped over, the colours would be filled from the float
    // 1.0f and everything after would be shifted.
    spec.data = {Pattern(24, 1.0f), colours, testdata::FloatBytes({3.0f, 5.0f})};
    CParticleGeometry* pGeometry = Make<CParticleGeometry>();
    int32_t i32End = 0;
    size_t size = 0;
    ASSERT_TRUE(LoadTank(pGeometry, spec, &i32End, &size)) << LastRecordError();
    EXPECT_EQ(size_t(i32End), size);
    KitParticleTank* pTank = pGeometry->GetParticleTank();
    ASSERT_NE(pTank, nullptr);
    // Array 0 holds positions and array 1 colours. The first was never made, yet the second has
    // its right bytes.
    EXPECT_EQ(pTank->m_apArrays[0], nullptr);
    EXPECT_EQ(std::memcmp(pTank->m_apArrays[1], colours.data(), 8), 0);
    EXPECT_EQ(pTank->m_afSize[0], 3.0f);
    EXPECT_EQ(pTank->m_afSize[1], 5.0f);
}

TEST_F(Particles, TheTransparencyModeGivesTheTankItsBlendAndTheParticleLists) {
    struct Case {
        uint32_t m_ui32Mode;
        int32_t m_i32Src, m_i32Dst;
        bool m_bVertexAlpha;
        uint32_t m_ui32List;
    } cases[] = {
        {0, KIT_BLEND_ONE, KIT_BLEND_ZERO, false, 13},
        {1, KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA, true, 13},
        {2, KIT_BLEND_SRCALPHA, KIT_BLEND_ONE, true, 14},
        {3, KIT_BLEND_ZERO, KIT_BLEND_INVSRCCOLOR, true, 13},
    };
    for (const Case& c : cases) {
        testdata::ParticleTankSpec spec;
        // The mode is packed into the renderable's flags beside the translucent bit, and it is
        // what the loader picks the blend from.
        spec.geometry.flags = CRendable::kTranslucent | (c.m_ui32Mode << CRendable::kModeShift);
        spec.mask = 0;
        spec.maxCount = 1;
        CParticleGeometry* pGeometry = Make<CParticleGeometry>();
        ASSERT_TRUE(LoadTank(pGeometry, spec)) << LastRecordError();
        KitParticleTank* pTank = pGeometry->GetParticleTank();
        ASSERT_NE(pTank, nullptr);
        EXPECT_EQ(pTank->m_i32SrcBlend, c.m_i32Src) << "mode " << c.m_ui32Mode;
        EXPECT_EQ(pTank->m_i32DstBlend, c.m_i32Dst) << "mode " << c.m_ui32Mode;
        EXPECT_EQ(pTank->m_bVertexAlpha, c.m_bVertexAlpha) << "mode " << c.m_ui32Mode;
        // The list is read after ChooseRenderList has run. Of the four modes, mode 2, whose
        // destination blend is one, goes to list 14 and the others to 13.
        pGeometry->ChooseRenderList();
        EXPECT_EQ(pGeometry->GetRenderList(), c.m_ui32List) << "mode " << c.m_ui32Mode;
        EXPECT_TRUE(pGeometry->m_ui32Flags & CRendable::kLocalSphere);
    }
}

TEST_F(Particles, AnEmptyTankIsNeverQueuedAndGetsAZeroSphere) {
    testdata::ParticleTankSpec spec;
    spec.mask = KIT_PRT_POSITION;
    spec.maxCount = 2;
    spec.count = 0;
    // A sphere far from zero, so the zeros expected at the end must come from UpdateBounds and not
    // from the record.
    spec.sphere = {5, 5, 5, 9};
    // Arrays are stored for the maximum, not the count: two positions of 12 bytes are in the
    // stream although no particle is alive.
    spec.data = {Pattern(24, 1.0f)};
    CParticleGeometry* pGeometry = Make<CParticleGeometry>();
    ASSERT_TRUE(LoadTank(pGeometry, spec)) << LastRecordError();
    EXPECT_FALSE(pGeometry->HasContent());
    pGeometry->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0.0f);
    // ListOf answers -1 for a renderable that is in no list.
    EXPECT_EQ(m_Lists.ListOf(pGeometry), -1);
    pGeometry->UpdateBounds();
    const float* pf = pGeometry->GetAtomic()->m_afBoundingSphere;
    EXPECT_EQ(std::vector<float>(pf, pf + 4), (std::vector<float>{0, 0, 0, 0}));

    // One particle more and it is queued.
    pGeometry->GetParticleTank()->m_ui32Count = 1;
    // The content check follows the live count of the tank, so raising it by hand is enough for
    // the next Update to queue the geometry.
    EXPECT_TRUE(pGeometry->HasContent());
    pGeometry->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0.0f);
    EXPECT_NE(m_Lists.ListOf(pGeometry), -1);
}

TEST_F(Particles, BoundsCentreOnTheExtentWithRadiusOfTheFarthestParticlePlusOneTimesOnePointOne) {
    testdata::ParticleTankSpec spec;
    spec.mask = KIT_PRT_POSITION;
    spec.maxCount = 4;
    spec.count = 3;  // the fourth position is past the count and must not count
    // The three live points span x 0 to 4 and y 0 to 3, so the centre is (2, 1.5, 0). The corner
    // (0, 0, 0) is sqrt(4 + 2.25) = 2.5 away, and the radius is (2.5 + 1) * 1.1 = 3.85. Counting
    // the fourth point would move the centre to (50, 50, 50).
    spec.data = {testdata::FloatBytes({0, 0, 0, 4, 0, 0, 2, 3, 0, 100, 100, 100})};
    CParticleGeometry* pGeometry = Make<CParticleGeometry>();
    ASSERT_TRUE(LoadTank(pGeometry, spec)) << LastRecordError();
    // Set beforehand so that the check below can see UpdateBounds clear it.
    pGeometry->GetAtomic()->m_ui32InterpolatorFlags |= 0x2;
    pGeometry->UpdateBounds();
    const float* pf = pGeometry->GetAtomic()->m_afBoundingSphere;
    EXPECT_FLOAT_EQ(pf[0], 2.0f);
    EXPECT_FLOAT_EQ(pf[1], 1.5f);
    EXPECT_FLOAT_EQ(pf[2], 0.0f);
    EXPECT_NEAR(pf[3], (2.5f + 1.0f) * 1.1f, 1e-4f);
    EXPECT_EQ(pGeometry->GetAtomic()->m_ui32InterpolatorFlags & 0x2, 0u);
    // UpdateBounds has to read the positions and must leave no lock behind.
    EXPECT_EQ(pGeometry->GetParticleTank()->m_ui32Locked, 0u);
}

TEST_F(Particles, BadTankRecordsAreRefusedAndLeaveNothingBuilt) {
    // Each case is wrong in one way, named by a piece of the expected message. A count of 5 over a
    // maximum of 4 comes with the full 48 bytes for four positions, so the count alone is at
    // fault. Ten thousand positions would need 120000 bytes where 64 are given.
    struct Case {
        const char* m_szName;
        uint32_t m_ui32Mask, m_ui32DataFlags, m_ui32Count, m_ui32Max;
        uint32_t m_ui32DataBytes;
        const char* m_szText;
    } cases[] = {
        {"a maximum past the cap", 0x1, 0x1, 0, kKitParticleTankMaxCount + 1, 0, "more than"},
        {"a count past the maximum", 0x1, 0x1, 5, 4, 48, "past its maximum"},
        {"arrays longer than the stream", 0x9, 0x9, 0, 10000, 64, "left"},
        {"unknown data flags", 0x1, 0x10001, 0, 1, 12, "unknown kinds"},
        {"a constant cut short", 0x800, 0, 0, 1, 8, "left"},
    };
    for (const Case& c : cases) {
        testdata::ParticleTankSpec spec;
        spec.mask = c.m_ui32Mask;
        spec.dataFlags = c.m_ui32DataFlags;
        spec.count = c.m_ui32Count;
        spec.maxCount = c.m_ui32Max;
        spec.data = {Pattern(c.m_ui32DataBytes, 1.0f)};
        CParticleGeometry* pGeometry = Make<CParticleGeometry>();
        // Cleared so that the text read afterwards belongs to this case and not to the one before.
        ClearLastRecordError();
        EXPECT_FALSE(LoadTank(pGeometry, spec)) << c.m_szName;
        std::string text = LastRecordError();
        // rfind with position 0 can match at the very start only, so this tests for the prefix.
        EXPECT_EQ(text.rfind("K_Err: ", 0), 0u) << c.m_szName << ": " << text;
        EXPECT_NE(text.find("offset"), std::string::npos) << c.m_szName << ": " << text;
        EXPECT_NE(text.find(c.m_szText), std::string::npos) << c.m_szName << ": " << text;
        // A refused record must leave the geometry without an atomic, so no half-built tank can be
        // drawn.
        EXPECT_EQ(pGeometry->GetAtomic(), nullptr) << c.m_szName;
    }
}

TEST_F(Particles, AParticleSystemMakesItsTankOnFirstAskingAndFillsItAsItRuns) {
    // An emitter whose standard property emits 2 particles of size 2 x 3 in a box every
    // tenth of a second, each living a second, at most 6 of them.
    ParticlePropertyTable* pTable = ParticleTableCreate(0x71, 1, std::array<uint32_t, 1>{PARTICLE_PROP_EMITTER}.data(),
                                                        std::array<uint32_t, 1>{168}.data());
    // Both classes are made from the one table before this test lets go of its own hold on it.
    ParticleClass* pEmitterClass = ParticleClassCreate(PARTICLE_CLASS_EMITTER, 0x71, pTable);
    ParticleClass* pParticleClass = ParticleClassCreate(PARTICLE_CLASS_PARTICLE, 0x72, pTable);
    ParticleTableRelease(pTable);
    ParticleEmitter* pEmitter = ParticleEmitterCreate(pEmitterClass, pParticleClass);
    ASSERT_NE(pEmitter, nullptr);
    ParticleStandardEmitter* pStd = ParticleEmitterStandard(pEmitter);
    ASSERT_NE(pStd, nullptr);
    // Two particles per emission and a maximum of six mean that three emissions fill the tank.
    // With a life of one second none of them has died after 0.3 seconds, so the count at the end
    // is exactly 6.
    pStd->m_ui32MaxCount = 6;
    pStd->m_afEmitterSize[0] = pStd->m_afEmitterSize[1] = pStd->m_afEmitterSize[2] = 2.0f;
    pStd->m_i32ParticlesPerEmission = 2;
    pStd->m_fParticleLife = 1.0f;
    pStd->m_fEmissionGap = 0.1f;
    const uint8_t aui8Colour[4] = {200, 100, 50, 255};
    std::memcpy(pStd->m_aui8Colour, aui8Colour, 4);
    pStd->m_afDefaultSize[0] = 2.0f;
    pStd->m_afDefaultSize[1] = 3.0f;
    pEmitter->m_ui32Flags = kParticleEmitterActive | kParticleEmitterEmit;

    CParticleGeometry* pGeometry = Make<CParticleGeometry>();
    // No record is loaded here: the atomic is made by hand and the emitter ring hung on it as a
    // plugin, which is what makes IsParticleSystem true. The ring is handed over together with
    // ParticleRingDestroy as its destroy routine.
    pGeometry->m_pAtomic = KitAtomicCreate();
    ParticleEmitterRing* pRing = new ParticleEmitterRing;
    ParticleRingAdd(pRing, pEmitter);
    pGeometry->m_pAtomic->m_Plugins.Set(kParticlePluginId, pRing, ParticleRingDestroy);
    ASSERT_TRUE(pGeometry->IsParticleSystem());

    // The asking itself builds the tank, so the emitter's tank pointer can be examined only after
    // this call.
    KitGeometry* pKitGeometry = pGeometry->GetRwGeometry();
    ASSERT_NE(pEmitter->m_pTank, nullptr);
    EXPECT_EQ(pKitGeometry, pEmitter->m_pTank->m_pGeometry);
    EXPECT_EQ(pEmitter->m_pTank->m_ui32Count, 0u) << "making the tank emits nothing";
    // The box is 2 on each side, so its corners lie sqrt(1 + 1 + 1), about 1.732, from its middle.
    EXPECT_GE(pGeometry->m_pAtomic->m_afBoundingSphere[3], std::sqrt(3.0f)) << "the sphere holds the box";
    EXPECT_EQ(pGeometry->GetRwGeometry(), pKitGeometry) << "the tank is made once";
    // True although the count is still 0, unlike a loaded tank that is empty: a particle system
    // has to be drawn for its tank to begin filling.
    EXPECT_TRUE(pGeometry->HasContent());

    // Three steps of a tenth: three batches of two, the tank full at its maximum.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ParticleEmitterStep(pEmitter, 0.1f));
    EXPECT_EQ(pEmitter->m_pTank->m_ui32Count, 6u);
    const float* pfPositions = reinterpret_cast<const float*>(pEmitter->m_pTank->m_apArrays[0]);
    for (uint32_t i = 0; i < 6 * 3; ++i) EXPECT_LE(std::abs(pfPositions[i]), 1.0f) << "inside the box, no speed";
    // Looks at the sixth and last particle, 4 * 5 bytes in, and compares red, green and blue;
    // alpha is left out.
    EXPECT_EQ(std::memcmp(pEmitter->m_pTank->m_apArrays[1] + 4 * 5, aui8Colour, 3), 0);
    // Array 2 holds width and height pairs, so the first two floats are the default size of
    // particle 0.
    const float* pfSizes = reinterpret_cast<const float*>(pEmitter->m_pTank->m_apArrays[2]);
    EXPECT_EQ(pfSizes[0], 2.0f);
    EXPECT_EQ(pfSizes[1], 3.0f);
}

// ---------------------------------------------------------------- surface particles

TEST(SurfaceParticleFades, FollowTheDepthBetweenNearAndFar) {
    // Near is 10 and far is 20. At 12.5 a quarter of the way is gone: 0.25 * 255 = 63.75 gives 63
    // for the dissolve and 0.75 * 255 = 191.25 gives 191 for the alpha, both cut down. The zoom
    // window's half-width there is 0.5 / 0.7501, so it widens past 0 to 1 with depth, then
    // collapses to the middle at far.
    struct Case {
        float m_fDepth;
        uint8_t m_ui8Dissolve, m_ui8Alpha;
        float m_fLow, m_fHigh;
    } cases[] = {
        {15.0f, 127, 127, 0.5f - 0.5f / 0.5001f, 0.5f + 0.5f / 0.5001f},
        {10.0f, 0, 255, 0.0f, 1.0f},
        {-5.0f, 0, 255, 0.0f, 1.0f},  // behind the camera: no fade, the whole window
        {20.0f, 255, 0, 0.5f, 0.5f},
        {12.5f, 63, 191, 0.5f - 0.5f / 0.7501f, 0.5f + 0.5f / 0.7501f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKSurfaceParticlesRendable::DissolveReference(c.m_fDepth, 10, 20), c.m_ui8Dissolve) << c.m_fDepth;
        EXPECT_EQ(CKSurfaceParticlesRendable::AlphaFactor(c.m_fDepth, 10, 20), c.m_ui8Alpha) << c.m_fDepth;
        float afWindow[4];
        CKSurfaceParticlesRendable::ZoomWindow(c.m_fDepth, 10, 20, afWindow);
        // The window is stored as low, low, high, high: the first pair is one corner of the
        // texture coordinates, the second the opposite one.
        EXPECT_NEAR(afWindow[0], c.m_fLow, 1e-5f) << c.m_fDepth;
        EXPECT_NEAR(afWindow[1], c.m_fLow, 1e-5f) << c.m_fDepth;
        EXPECT_NEAR(afWindow[2], c.m_fHigh, 1e-5f) << c.m_fDepth;
        EXPECT_NEAR(afWindow[3], c.m_fHigh, 1e-5f) << c.m_fDepth;
    }
}

TEST(SurfaceParticleColours, MultiplyEachParticleByTheTankColourOnAllFourCorners) {
    KitParticleTank* pTank = KitParticleTankCreate(KIT_PRT_COLOUR, 2);
    ASSERT_NE(pTank, nullptr);
    pTank->m_ui32Count = 2;
    const uint8_t aui8Colours[8] = {255, 128, 0, 255, 10, 20, 30, 40};
    std::memcpy(pTank->m_apArrays[1], aui8Colours, 8);
    const uint8_t aui8Tank[4] = {255, 255, 255, 128};
    // The tank's own colour is read from its material, so that is where the test puts it.
    std::memcpy(KitParticleTankGetMaterial(pTank)->m_aui8Colour, aui8Tank, 4);
    uint32_t aui32Out[2 * 4 * 2] = {};  // a stride of two words, to see it kept
    // The stride is 8 bytes, so corner v of particle p starts at word (4p + v) * 2: particle 1
    // begins at word 8.
    CKSurfaceParticlesRendable::ParticleColours(reinterpret_cast<uint8_t*>(aui32Out), 8, 2, pTank);
    for (int v = 0; v < 4; ++v) {
        // The word is alpha, red, green, blue from the top: alpha 255 * 128 / 255 = 128 is 0x80,
        // followed by 255, 128 and 0.
        EXPECT_EQ(aui32Out[v * 2], 0x80FF8000u) << v;
        EXPECT_EQ(aui32Out[8 + v * 2], 0x140A141Eu) << v;  // alpha 40 x 128 / 255 = 20
        EXPECT_EQ(aui32Out[v * 2 + 1], 0u) << "between vertices";
    }
    KitParticleTankDestroy(pTank);
}

// A surface whose material carries a surface-particle record, a tank that the record names, and
// the renderable that draws the tank over the surface. The tests change one of these and call Draw
// directly.
class SurfaceParticles : public Particles {
protected:
    void SetUp() override {
        Particles::SetUp();
        m_pParticles = Make<CParticleGeometry>();
        // The tank is made without a record, with room for four positions, and one particle is
        // declared alive so that it is not empty.
        m_pParticles->m_pAtomic = KitParticleTankAtomicCreate(KIT_PRT_POSITION, 4);
        m_pParticles->GetParticleTank()->m_ui32Count = 1;
        m_pSurface = MakeGeometry(0, 0, 0, 1);
        // With the camera at the origin looking along +z the sphere's centre has depth 15, halfway
        // between the near 10 and far 20 set below. That is where the fades of 127 and 0.5 in the
        // tests come from.
        const float afWorld[4] = {0, 0, 15, 2};
        std::memcpy(m_pSurface->m_pAtomic->m_afWorldBoundingSphere, afWorld, 16);
        m_pMaterial = Make<CMaterial>();
        m_pMaterial->m_ui32Flags |= CMaterial::kSurfaceParticles;
        m_pMaterial->m_pEmitter = new SurfaceParticleRecord();
        m_pMaterial->m_pEmitter->m_fNear = 10.0f;
        m_pMaterial->m_pEmitter->m_fFar = 20.0f;
        m_pMaterial->m_pEmitter->m_pParticleGeometry = m_pParticles;
        m_pSurface->m_pMaterial = m_pMaterial;
        m_pRendable = Make<CKSurfaceParticlesRendable>();
        m_pRendable->m_pSurfaceGeometry = m_pSurface;
        const uint8_t aui8Colour[4] = {10, 20, 30, 255};
        std::memcpy(m_pRendable->m_aui8Colour, aui8Colour, 4);
        // Has to come last: it reaches the record through the surface and its material, and
        // installs the colour routine on the tank the record names, so those links must already be
        // in place.
        m_pRendable->AfterLoad(0);
    }
    void TearDown() override {
        // The material was linked by hand, so the link is cut by hand before the base fixture
        // tears its objects down.
        m_pSurface->m_pMaterial = nullptr;
        Particles::TearDown();
    }

    // Being a member, it is made before SetUp runs and destroyed after TearDown, so a main camera
    // is present for the whole test.
    MainCamera m_Camera;
    CParticleGeometry* m_pParticles = nullptr;
    CGeometry* m_pSurface = nullptr;
    CMaterial* m_pMaterial = nullptr;
    // Attached to the surface geometry; its record is the material's.
    CKSurfaceParticlesRendable* m_pRendable = nullptr;
};

TEST_F(SurfaceParticles, AfterLoadTakesTheMaterialsRecordAndPutsItsColoursOnTheTank) {
    EXPECT_EQ(m_pRendable->m_pSurface, m_pMaterial->m_pEmitter);
    EXPECT_EQ(m_pParticles->GetParticleTank()->m_pfnColours, &CKSurfaceParticlesRendable::ParticleColours);
    // The renderable's flags are its list number: 7 here puts it in list 7.
    m_pRendable->m_ui32Flags = 7;
    m_pRendable->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0.0f);
    EXPECT_EQ(m_Lists.ListOf(m_pRendable), 7);
}

TEST_F(SurfaceParticles, AnAlphaFadeScalesTheColoursAlphaAndTheTankTakesTheSurfaceSphere) {
    m_pMaterial->m_pEmitter->m_ui32FadeMode = CKSurfaceParticlesRendable::FADE_ALPHA;
    // Set so that the check after drawing can see it cleared when the tank takes over the
    // surface's sphere.
    m_pParticles->GetAtomic()->m_ui32InterpolatorFlags |= 0x2;
    m_pRendable->Draw(&m_Timer);
    KitParticleTank* pTank = m_pParticles->GetParticleTank();
    // At depth 15 the alpha factor is 127, so 255 * 127 / 255 = 127. The colour's red, green and
    // blue are copied unchanged.
    EXPECT_EQ(std::vector<uint8_t>(pTank->m_aui8Colour, pTank->m_aui8Colour + 4),
              (std::vector<uint8_t>{10, 20, 30, 127}));
    KitAtomic* pAtomic = m_pParticles->GetAtomic();
    // These are the numbers of the surface's world sphere, now in the bounding sphere of the
    // particles' atomic.
    EXPECT_EQ(std::vector<float>(pAtomic->m_afBoundingSphere, pAtomic->m_afBoundingSphere + 4),
              (std::vector<float>{0, 0, 15, 2}));
    EXPECT_EQ(pAtomic->m_ui32InterpolatorFlags & 0x2, 0u);
    EXPECT_TRUE(pAtomic->m_ui8Private & 0x1) << "world bounds marked dirty";
}

TEST_F(SurfaceParticles, AZoomSetsTheTanksConstantCoordinates) {
    m_pMaterial->m_pEmitter->m_ui32FadeMode = CKSurfaceParticlesRendable::FADE_ZOOM;
    m_pRendable->Draw(&m_Timer);
    KitParticleTank* pTank = m_pParticles->GetParticleTank();
    EXPECT_TRUE(pTank->m_ui32DataFlags & KIT_PRT_CONST_UV2);
    // The half-width at depth 15, the same value as in the first case of the fade table; the
    // window runs from about -0.5 to 1.5.
    const float fHalf = 0.5f / 0.5001f;
    EXPECT_NEAR(pTank->m_afTexCoords[0], 0.5f - fHalf, 1e-5f);
    EXPECT_NEAR(pTank->m_afTexCoords[1], 0.5f - fHalf, 1e-5f);
    EXPECT_NEAR(pTank->m_afTexCoords[2], 0.5f + fHalf, 1e-5f);
    EXPECT_NEAR(pTank->m_afTexCoords[3], 0.5f + fHalf, 1e-5f);
}

TEST_F(SurfaceParticles, AnUnknownFadeModeDrawsTheColourAsItIs) {
    KitParticleTank* pTank = m_pParticles->GetParticleTank();
    // Tries a zero, a value a little higher and the largest one, to show that an unhandled mode
    // still draws instead of failing.
    for (uint32_t ui32Mode : {0u, 4u, 0xFFFFFFFFu}) {
        m_pMaterial->m_pEmitter->m_ui32FadeMode = ui32Mode;
        // The flag is cleared for each mode, so finding it set afterwards would mean that this
        // draw had zoomed.
        pTank->m_ui32DataFlags &= ~uint32_t(KIT_PRT_CONST_UV2);
        // Taken before drawing: both the depth of the render-state stack and the alpha reference
        // must be the same afterwards.
        const int iDepth = m_pRenderer->GetRenderStateDepth();
        const uintptr_t uReference = KitRenderStateGet(KIT_RS_ALPHATESTFUNCTIONREF);
        m_pRendable->Draw(&m_Timer);
        // The renderable's colour is still copied to the tank, with its alpha of 255 not scaled.
        EXPECT_EQ(std::vector<uint8_t>(pTank->m_aui8Colour, pTank->m_aui8Colour + 4),
                  (std::vector<uint8_t>{10, 20, 30, 255}))
            << ui32Mode;
        EXPECT_FALSE(pTank->m_ui32DataFlags & KIT_PRT_CONST_UV2) << ui32Mode;
        EXPECT_EQ(KitRenderStateGet(KIT_RS_ALPHATESTFUNCTIONREF), uReference) << ui32Mode;
        EXPECT_EQ(m_pRenderer->GetRenderStateDepth(), iDepth) << ui32Mode;
        EXPECT_EQ(std::memcmp(m_pParticles->GetAtomic()->m_afBoundingSphere, m_pSurface->GetWorldSphere(), 16), 0)
            << "drawn over the surface";
    }
}

TEST_F(SurfaceParticles, ADissolveKeepsTheRenderStatesBalanced) {
    m_pMaterial->m_pEmitter->m_ui32FadeMode = CKSurfaceParticlesRendable::FADE_DISSOLVE;
    // What is checked is the balance around the draw: states pushed must be popped again and the
    // alpha reference put back, or later draws would inherit the dissolve.
    const int iDepth = m_pRenderer->GetRenderStateDepth();
    const uintptr_t uReference = KitRenderStateGet(KIT_RS_ALPHATESTFUNCTIONREF);
    m_pRendable->Draw(&m_Timer);
    EXPECT_EQ(m_pRenderer->GetRenderStateDepth(), iDepth);
    EXPECT_EQ(KitRenderStateGet(KIT_RS_ALPHATESTFUNCTIONREF), uReference);
    // The sphere copied from the surface shows that the draw went through, so the balance above
    // was not kept merely by drawing nothing.
    EXPECT_EQ(std::memcmp(m_pParticles->GetAtomic()->m_afBoundingSphere, m_pSurface->GetWorldSphere(), 16), 0);
}

TEST_F(SurfaceParticles, ASurfaceBeyondFarIsNotDrawnAndItsParticlesAreLeftAlone) {
    m_pMaterial->m_pEmitter->m_ui32FadeMode = CKSurfaceParticlesRendable::FADE_ALPHA;
    // Moves the surface to depth 25, past the far distance of 20.
    m_pSurface->m_pAtomic->m_afWorldBoundingSphere[2] = 25.0f;
    KitAtomic* pAtomic = m_pParticles->GetAtomic();
    // A sphere that the surface does not have; if it survives, Draw returned before touching the
    // atomic.
    const float afSentinel[4] = {7, 7, 7, 7};
    std::memcpy(pAtomic->m_afBoundingSphere, afSentinel, 16);
    // Cleared so that a dirty mark set by Draw would be noticed.
    pAtomic->m_ui8Private = 0;
    m_pRendable->Draw(&m_Timer);
    EXPECT_EQ(std::memcmp(pAtomic->m_afBoundingSphere, afSentinel, 16), 0);
    EXPECT_EQ(pAtomic->m_ui8Private, 0u);
    // The renderable's red is 10, so a tank that still shows 255 was not given its colour.
    EXPECT_EQ(m_pParticles->GetParticleTank()->m_aui8Colour[0], 255) << "the colour word is not copied either";
}

TEST_F(SurfaceParticles, WithoutATankTheRecordDrawsNothing) {
    CGeometry* pPlain = MakeGeometry(0, 0, 0, 1);
    // The record now names an ordinary geometry, which has no particle tank; TankGeometry answers
    // null for it and Draw has to stop there.
    m_pMaterial->m_pEmitter->m_pParticleGeometry = pPlain;
    EXPECT_EQ(CKSurfaceParticlesRendable::TankGeometry(m_pMaterial->m_pEmitter), nullptr);
    // A copy taken before drawing, since the check compares the geometry's sphere with itself over
    // time.
    const float afBefore[4] = {pPlain->m_pAtomic->m_afBoundingSphere[0], pPlain->m_pAtomic->m_afBoundingSphere[1],
                               pPlain->m_pAtomic->m_afBoundingSphere[2], pPlain->m_pAtomic->m_afBoundingSphere[3]};
    m_pRendable->Draw(&m_Timer);
    EXPECT_EQ(std::memcmp(pPlain->m_pAtomic->m_afBoundingSphere, afBefore, 16), 0);
}

TEST_F(SurfaceParticles, TheRenderableRecordReadsItsSurfaceAndColour) {
    // References in a record are positions in this list, so surfaceGeometry 0 stands for
    // m_pSurface.
    m_Resolver.m_Objects = {m_pSurface};
    testdata::SurfaceParticlesSpec spec;
    spec.flags = 9;
    spec.surfaceGeometry = 0;
    spec.colour = {1, 2, 3, 4};
    testdata::ByteWriter out;
    testdata::SurfaceParticlesRecord(spec)(out);
    CKSurfaceParticlesRendable* pRendable = Make<CKSurfaceParticlesRendable>();
    ASSERT_TRUE(LoadRecord(pRendable, out.bytes, &m_Resolver)) << LastRecordError();
    EXPECT_EQ(pRendable->m_pSurfaceGeometry, m_pSurface);
    EXPECT_EQ(pRendable->GetRenderList(), 9u);
    EXPECT_EQ(std::vector<uint8_t>(pRendable->m_aui8Colour, pRendable->m_aui8Colour + 4),
              (std::vector<uint8_t>{1, 2, 3, 4}));

    // A material record with a surface-particle record installs the colours at once.
    KitParticleTankSetColourRoutine(m_pParticles->GetParticleTank(), nullptr);
    // The material record refers to two objects: its geometry is entry 0, and its particle
    // geometry is entry 1, the tank.
    m_Resolver.m_Objects = {m_pSurface, m_pParticles};
    testdata::MaterialSpec material;
    material.geometry = 0;
    testdata::SurfaceParticleSpec surface;
    surface.fadeMode = 2;
    surface.nearDistance = 3.0f;
    surface.farDistance = 9.0f;
    surface.particleGeometry = 1;
    testdata::ByteWriter materialBytes;
    testdata::SurfaceMaterialRecord(material, surface)(materialBytes);
    CMaterial* pMaterial = Make<CMaterial>();
    ASSERT_TRUE(LoadRecord(pMaterial, materialBytes.bytes, &m_Resolver)) << LastRecordError();
    ASSERT_NE(pMaterial->m_pEmitter, nullptr);
    EXPECT_EQ(pMaterial->m_pEmitter->m_ui32FadeMode, 2u);
    EXPECT_EQ(pMaterial->m_pEmitter->m_fFar, 9.0f);
    EXPECT_EQ(pMaterial->m_pEmitter->m_pParticleGeometry, m_pParticles);
    // The routine was set to null before the material was loaded, so finding it here proves that
    // this load installed it, not the AfterLoad call in SetUp.
    EXPECT_EQ(m_pParticles->GetParticleTank()->m_pfnColours, &CKSurfaceParticlesRendable::ParticleColours);
}
