// Materials seen from outside: what a record binds and reads, the fallback when the
// device cannot draw a kind, and what the layers do to the texture-coordinate matrices
// frame after frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "graphics/render/CMaterial.h"
#include "platform/kit/scene/KitMatFx.h"
#include "platform/kit/textures/KitTexture.h"
#include "graphics/SceneFixture.h"

using namespace scenetest;

namespace {

// Answers SupportsKind from a given set of kinds and declines to draw any atomic, so a material's
// fallback depends on that set alone.
class ShaderKinds : public CMaterialShaderSupport {
public:
    explicit ShaderKinds(std::set<uint32_t> a_Kinds) : m_Kinds(std::move(a_Kinds)) {}
    bool SupportsKind(uint32_t a_ui32Kind) override { return m_Kinds.count(a_ui32Kind) != 0; }
    bool TakesAtomic(KitAtomic*, uint32_t) override { return false; }
    void PrepareDraw(KitAtomic*) override {}
    std::set<uint32_t> m_Kinds;
};

// Installs a shader manager's answers for the life of the scope.
class ScopedShaders {
public:
    // The support object is shared by all materials through CMaterial and is not owned here. It
    // must outlive the scope, whose destructor clears the pointer so that no later test calls into
    // an object that is gone. Passing null stands for a device without a shader manager.
    explicit ScopedShaders(CMaterialShaderSupport* a_pSupport) { CMaterial::SetShaderSupport(a_pSupport); }
    ~ScopedShaders() { CMaterial::SetShaderSupport(nullptr); }
};

// The kind sits in the bits from kKindShift upward; the extra bits are merged in unchanged and so
// must not reach into them.
uint32_t Flags(uint32_t a_ui32Kind, uint32_t a_ui32Extra = 0) { return (a_ui32Kind << CMaterial::kKindShift) | a_ui32Extra; }

// Layer 0 bits: type, animates u (0x8), animates v (0x10), steps u (0x20), steps v (0x40).
uint32_t Layer0(uint32_t a_ui32Bits) { return a_ui32Bits << CMaterial::kLayer0Shift; }

// Fixture that writes material records by hand, field by field. The body of a record has to match
// its kind and layer types exactly, since these decide which fields the load reads.
class Material : public SceneFixture {
protected:
    // A material loaded from a record naming a geometry with a kit material of the effects type.
    CMaterial* Load(int32_t a_i32MatFxType, const std::function<void(testdata::ByteWriter&)>& a_Body,
                    bool* a_pbOk = nullptr) {
        m_pGeometry = MakeGeometryWithMaterial(a_i32MatFxType);
        CMaterial* pMaterial = Make<CMaterial>();
        // The table is replaced on every load, so the reference 0 written below always names the
        // geometry just made.
        m_Resolver.m_Objects = {m_pGeometry};
        testdata::ByteWriter record;
        record.Ref(0);
        a_Body(record);
        bool bOk = LoadRecord(pMaterial, record.bytes, &m_Resolver);
        // A failed load is reported only to a caller that passes a_pbOk; the material is returned
        // either way, so that tests can look at what a refusal left behind.
        if (a_pbOk) *a_pbOk = bOk;
        return pMaterial;
    }
    // A kind-5 material whose layer 0 scrolls.
    CMaterial* Scrolling(uint32_t a_ui32Bits, float a_fSpeedU, uint8_t a_ui8StepsU, float a_fPauseU) {
        return Load(KIT_MATFX_UV_TRANSFORM, [&](testdata::ByteWriter& w) {
            w.U32(Flags(5, CMaterial::kLayersAnimated | Layer0(a_ui32Bits)));
            // The order is speed u and v, steps u and v, then pause u and v. The v fields are
            // zero, so only u can move.
            w.F32(a_fSpeedU).F32(0.0f).U8(a_ui8StepsU).U8(0).F32(a_fPauseU).F32(0.0f);
            w.F32(50.0f);
        });
    }

    CGeometry* m_pGeometry = nullptr;
    TableResolver m_Resolver;
};

}  // namespace

// The material and the kit material know each other after the load, and the material adds one
// matrix per layer to the kit's effect slot. Release has to undo both, because the kit material
// stays with the geometry.
TEST_F(Material, LoadBindsTheGeometrysFirstKitMaterialAndReadsTheKindsFields) {
    bool bOk = false;
    CMaterial* pMaterial = Load(KIT_MATFX_DUAL_UV_TRANSFORM, [](testdata::ByteWriter& w) {
        // Layer 0 is of type 2, the sprite sheet, and layer 1 of type 4, the wobble, so the two
        // blocks below differ in length and a wrong reading order would garble both.
        w.U32(Flags(6, CMaterial::kLayersAnimated | Layer0(2) | (4u << CMaterial::kLayer1Shift)));
        // Layer 1 (wobble) is read first, then layer 0 (sprite sheet).
        w.F32(0.5f).F32(2.0f).F32(0.25f).F32(3.0f).U8(1);
        w.F32(0.0f).F32(0.0f).U16(4).U16(2).F32(2.0f).F32(1.5f);
        // The float that closes the record comes after the layer fields and ends up in m_fValue,
        // so its value also shows that the fields before it were read at their right lengths.
        w.F32(12.5f);
    }, &bOk);
    ASSERT_TRUE(bOk) << LastRecordError();
    KitMaterial* pKitMaterial = m_pGeometry->GetRwGeometry()->m_Materials.m_ppMaterials[0];
    EXPECT_EQ(pMaterial->GetKitMaterial(), pKitMaterial);
    EXPECT_EQ(CMaterial::FromKitMaterial(pKitMaterial), pMaterial);
    EXPECT_EQ(pMaterial->m_Params.m_aLayers[1].m_Wobble.m_fFrequencyV, 3.0f);
    EXPECT_EQ(pMaterial->m_Params.m_aLayers[0].m_Sprite.m_ui16Columns, 4);
    EXPECT_EQ(pMaterial->m_Params.m_aLayers[0].m_Sprite.m_fScale, 1.5f);
    EXPECT_EQ(pMaterial->m_fValue, 12.5f);
    ASSERT_NE(pMaterial->GetUVTransformByIndex(0), nullptr);
    ASSERT_NE(pMaterial->GetUVTransformByIndex(1), nullptr);
    EXPECT_EQ(pMaterial->GetUVTransform()->m_ui32Flags & CMatrix::kFlagIdentity, CMatrix::kFlagIdentity);
    // From here on only the kit material is looked at, which the geometry still holds.
    pMaterial->Release();
    KitMatFxSlot* pSlot = KitMatFxFindSlot(KitMaterialGetMatFx(pKitMaterial), KIT_MATFX_SLOT_UV_TRANSFORM);
    ASSERT_NE(pSlot, nullptr);
    EXPECT_EQ(pSlot->m_Transform.m_pBase, nullptr) << "the matrices it made go with it";
    EXPECT_EQ(pSlot->m_Transform.m_pDual, nullptr);
    EXPECT_EQ(CMaterial::FromKitMaterial(pKitMaterial), nullptr);
}

TEST_F(Material, BadRecordsAreRefused) {
    struct Case {
        const char* m_szName;
        std::function<void(testdata::ByteWriter&)> m_Body;
        const char* m_szText;
    } cases[] = {
        {"kind 12", [](testdata::ByteWriter& w) { w.U32(Flags(12)).F32(0); }, "material kind 12"},
        {"eight alpha references",
         [](testdata::ByteWriter& w) { w.U32(Flags(9)).U8(8).U32(0).U16(0).U8(0).F32(0); }, "8 alpha references"},
        {"a record cut short", [](testdata::ByteWriter& w) { w.U32(Flags(7)).U8(0); }, ""},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        bool bOk = true;
        CMaterial* pMaterial = Load(KIT_MATFX_NONE, c.m_Body, &bOk);
        EXPECT_FALSE(bOk) << c.m_szName;
        EXPECT_NE(std::string(LastRecordError()).find(c.m_szText), std::string::npos) << c.m_szName;
        // The geometry reference at the start of the record is good, yet the material must not
        // stay bound to it once a later field is refused.
        EXPECT_EQ(pMaterial->GetKitMaterial(), nullptr) << c.m_szName << ": nothing is kept";
        // This reference is static and shared by all materials, so a refused record that left
        // something in it would affect others.
        EXPECT_EQ(CMaterial::ScreenEffectReference().m_pObject, nullptr) << c.m_szName;
    }
}

// Kind 10 falls back to 11 if that is supported and keeps its texture; otherwise 10 and 11 both
// end as kind 0 and give the texture up. Kind 3 has nothing to fall back to, so it stays and is
// merely marked as converted.
TEST_F(Material, UnsupportedKindsFallBackAlongTheChain) {
    // One texture serves all cases, so its reference count at the end shows whether any of them
    // kept or dropped one reference too many.
    KitTexture* pTexture = KitTextureCreate(nullptr);
    struct Case {
        const char* m_szName;
        std::set<uint32_t> m_Supported;
        bool m_bShaderManager;
        uint32_t m_ui32Kind;
        uint32_t m_ui32Expected;
        bool m_bKeepsTexture;
    } cases[] = {
        {"no shader manager: kind 10 ends as 0", {}, false, 10, 0, false},
        {"no shader manager: kind 9 is supported", {}, false, 9, 9, true},
        {"neither 10 nor 11: kind 0", {0, 1, 2}, true, 10, 0, false},
        {"11 supported: kind 11 keeps the texture", {0, 11}, true, 10, 11, true},
        {"11 unsupported: 11 ends as 0", {0}, true, 11, 0, false},
        {"a kind without conversion stays, marked", {0}, true, 3, 3, true},
    };
    for (const Case& c : cases) {
        ShaderKinds shaders(c.m_Supported);
        // Declared after shaders and so destroyed before it, which means the pointer is cleared
        // while the object still exists.
        ScopedShaders scope(c.m_bShaderManager ? &shaders : nullptr);
        CMaterial* pMaterial = Load(KIT_MATFX_NONE, [&](testdata::ByteWriter& w) {
            w.U32(Flags(c.m_ui32Kind));
            // Kinds 9, 10 and 11 carry fields of their own between the flags and the closing
            // float; kind 3 is written without any.
            if (c.m_ui32Kind == 9) w.U8(0).U32(0).U16(0).U8(0);
            if (c.m_ui32Kind == 10) w.U8(0).U8(0).U8(0).I32(0).String16("tex").I32(0);
            if (c.m_ui32Kind == 11) w.String16("tex");
            w.F32(0.0f);
        });
        // The test's resolver finds no texture; give the field one to follow.
        if (c.m_ui32Kind >= 10) {
            // The material gives back a reference for the texture it holds, so one has to be taken
            // on its behalf before the pointer is stored.
            KitTextureAddRef(pTexture);
            pMaterial->m_Params.m_Shader.m_pTexture = pTexture;
        }
        pMaterial->GetKitMaterial()->m_fSpecular = 0.5f;
        // The fallback happens here and not during the load, which is why the texture and the
        // specular value can be set in between.
        pMaterial->AfterLoad(0);
        EXPECT_EQ(pMaterial->GetKind(), c.m_ui32Expected) << c.m_szName;
        EXPECT_EQ((pMaterial->m_ui32Flags & CMaterial::kConverted) != 0, c.m_ui32Kind != c.m_ui32Expected ||
                                                                           c.m_ui32Kind == 3)
            << c.m_szName;
        if (c.m_ui32Kind >= 10) {
            EXPECT_EQ(pMaterial->m_Params.m_Shader.m_pTexture != nullptr, c.m_bKeepsTexture) << c.m_szName;
            // Falling back to kind 0 also sets the specular value to zero, while kind 11 leaves
            // the 0.5 from above alone.
            EXPECT_EQ(pMaterial->GetKitMaterial()->m_fSpecular, c.m_bKeepsTexture ? 0.5f : 0.0f) << c.m_szName;
        }
        pMaterial->Release();
    }
    // The one reference left is that of the creation above: a fallback to kind 0 gives the
    // material's back at once, the other cases on Release.
    EXPECT_EQ(KitTextureRefCount(pTexture), 1) << "every reference the materials took went back";
    KitTextureDestroy(pTexture);
}

// The offset advances by speed times delta and wraps at 1: 0.9 + 0.5 x 1 = 1.4 becomes 0.4. The
// absolute time of 3 seconds plays no part.
TEST_F(Material, ContinuousScrollWraps) {
    CMaterial* pMaterial = Scrolling(0x8, 0.5f, 0, 0.0f);
    CMatrix* pMatrix = pMaterial->GetUVTransform();
    ASSERT_NE(pMatrix, nullptr);
    pMatrix->m_Pos.x = 0.9f;
    m_Timer.Set(3.0f, 1.0f);
    pMaterial->UpdateLayers(&m_Timer);
    EXPECT_NEAR(pMatrix->m_Pos.x, 0.4f, 1e-6f);
    // The matrix now holds an offset, so the identity mark has to go; code that trusts the mark
    // would otherwise ignore the scroll.
    EXPECT_EQ(pMatrix->m_ui32Flags & CMatrix::kFlagIdentity, 0u);
}

TEST_F(Material, SteppedScrollPausesAtEachStepAndSnapsBackFromTheEnd) {
    // Four steps, one second of pause, a quarter per 0.1 s frame at speed 2.5.
    CMaterial* pMaterial = Scrolling(0x8 | 0x20, 2.5f, 4, 1.0f);
    CMatrix* pMatrix = pMaterial->GetUVTransform();
    ASSERT_NE(pMatrix, nullptr);
    std::vector<float> stops;
    // No offset in this test is negative, so the first frame always counts as a movement.
    float fLast = -1.0f;
    int iSameFrames = 0;
    m_Timer.Set(0.0f, 0.1f);
    // Six stops cover more than one round. The limit of 100 frames ends the loop if the layer
    // never pauses, and the size check below then fails.
    for (int iFrame = 0; iFrame < 100 && stops.size() < 6; ++iFrame) {
        pMaterial->UpdateLayers(&m_Timer);
        float fU = pMatrix->m_Pos.x;
        // Exact comparison is meant: during a pause the offset must not change at all, not even by
        // a rounding error.
        if (fU == fLast) {
            // A stop: counted once, when it has lasted a second.
            if (++iSameFrames == 10) stops.push_back(fU);
        } else {
            iSameFrames = 0;
        }
        fLast = fU;
    }
    // After 0.75 comes 0 and not 1, since the end of the range is the same picture as its start.
    // The second 0.25 shows that the stepping goes on after the snap.
    std::vector<float> expected = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f};
    ASSERT_EQ(stops.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(stops[i], expected[i], 1e-6f) << "stop " << i;
}

// The sheet has 4 columns and 2 rows and runs through its 8 frames in 2 seconds. At 1.3 seconds
// that is 1.3 / 2 x 8 = 5.2, so frame 5: column 1, row 1, with offsets 1/4 and 1/2. The 0.5 at the
// end is the scale on both axes.
TEST_F(Material, SpriteSheetShowsTheFrameOfTheTime) {
    CMaterial* pMaterial = Load(KIT_MATFX_UV_TRANSFORM, [](testdata::ByteWriter& w) {
        w.U32(Flags(5, CMaterial::kLayersAnimated | Layer0(2)));
        w.F32(0.0f).F32(0.0f).U16(4).U16(2).F32(2.0f).F32(0.5f);
        w.F32(0.0f);
    });
    CMatrix* pMatrix = pMaterial->GetUVTransform();
    ASSERT_NE(pMatrix, nullptr);
    // The absolute time picks the frame here, unlike scrolling, which adds up deltas.
    m_Timer.Set(1.3f, 0.1f);
    pMaterial->UpdateLayers(&m_Timer);
    EXPECT_FLOAT_EQ(pMatrix->m_Pos.x, 0.25f);
    EXPECT_FLOAT_EQ(pMatrix->m_Pos.y, 0.5f);
    EXPECT_FLOAT_EQ(pMatrix->m_Right.x, 0.5f);
    EXPECT_FLOAT_EQ(pMatrix->m_Up.y, 0.5f);
    EXPECT_EQ(pMatrix->m_ui32Flags, CMatrix::kTypeOrthogonal);
}

// The clock carries a delta of 1 second that would move the layer by 0.5, so only the paused flag
// can keep it still.
TEST_F(Material, APausedFrameRecordMovesNoLayer) {
    CMaterial* pMaterial = Scrolling(0x8, 0.5f, 0, 0.0f);
    CMatrix* pMatrix = pMaterial->GetUVTransform();
    ASSERT_NE(pMatrix, nullptr);
    CMatrix before = *pMatrix;
    m_Timer.Set(3.0f, 1.0f, CKTimer::PAUSED);
    pMaterial->UpdateLayers(&m_Timer);
    // The bytes of the whole matrix are compared, so a changed flag is caught as well as a changed
    // offset.
    EXPECT_EQ(std::memcmp(&before, pMatrix, sizeof(CMatrix)), 0);
}

// Both effects are computed from the absolute time of 0.5 seconds and not accumulated. The shear
// has amplitude 0.5 and frequency 2, giving 0.5 x sin(2 x 0.5). The wobble does the same to the u
// offset, and moves v with its own amplitude 0.25 and frequency 1 along a cosine.
TEST_F(Material, ShearAndWobbleFollowTheTime) {
    CMaterial* pShear = Load(KIT_MATFX_UV_TRANSFORM, [](testdata::ByteWriter& w) {
        w.U32(Flags(5, CMaterial::kLayersAnimated | Layer0(3))).F32(0.5f).F32(2.0f).F32(0.0f);
    });
    CMaterial* pWobble = Load(KIT_MATFX_UV_TRANSFORM, [](testdata::ByteWriter& w) {
        w.U32(Flags(5, CMaterial::kLayersAnimated | Layer0(4))).F32(0.5f).F32(2.0f).F32(0.25f).F32(1.0f).U8(1).F32(0.0f);
    });
    m_Timer.Set(0.5f, 0.1f);
    pShear->UpdateLayers(&m_Timer);
    pWobble->UpdateLayers(&m_Timer);
    EXPECT_FLOAT_EQ(pShear->GetUVTransform()->m_Up.x, 0.5f * std::sin(1.0f));
    // The shear changes only how far u shifts with v; the v scale itself has to remain 1.
    EXPECT_FLOAT_EQ(pShear->GetUVTransform()->m_Up.y, 1.0f);
    EXPECT_FLOAT_EQ(pWobble->GetUVTransform()->m_Pos.x, 0.5f * std::sin(1.0f));
    EXPECT_FLOAT_EQ(pWobble->GetUVTransform()->m_Pos.y, 0.25f * std::cos(0.5f));
}
