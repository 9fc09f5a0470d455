// Skinned atomics drawn by the kit: a bar of three bones read from its chunks, bent by an
// animation on its hierarchy, skinned by the device or by the kit into a dynamic buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/anim/AnimationStream.h"
#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/KitPlugins.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealWindow.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"
#include "support/platform/GoldenPicture.h"
#include "support/platform/Sanitizers.h"
#include "writers/graphics/SkinnedModel.h"
#include "graphics/NullKitFixture.h"

namespace {

using namespace testdata;

constexpr uint8_t kBarColour[4] = {230, 150, 60, 255};

// The first frame of the tree that carries a bone hierarchy, depth first.
KitHAnimHierarchy* FindHierarchy(KitFrame* a_pFrame) {
    // Siblings are walked in the loop and children by recursion, and a frame's own hierarchy is
    // tried before those below it. A null start skips the loop and gives null.
    for (; a_pFrame; a_pFrame = a_pFrame->m_pNext) {
        if (KitHAnimHierarchy* pHierarchy = KitFrameGetHierarchy(a_pFrame)) return pHierarchy;
        if (KitHAnimHierarchy* pHierarchy = FindHierarchy(a_pFrame->m_pChild)) return pHierarchy;
    }
    return nullptr;
}

// The bar clump and its bending animation (each joint 0 to 135 degrees over 3 seconds),
// posed through the hierarchy its frames carry.
struct PosedBar {
    // The clump and the animation are owned here. m_pHierarchy belongs to the clump's frames, so
    // it is not destroyed separately, and null in it is the mark of a bar that could not be set
    // up.
    KitClump* m_pClump = nullptr;
    KitAnimation* m_pAnimation = nullptr;
    KitHAnimHierarchy* m_pHierarchy = nullptr;

    // The default animation turns each joint by 135 / 3 = 45 degrees a second, so time 1 is a bend
    // of 45 degrees and time 2 one of 90.
    explicit PosedBar(const testdata::Bytes& a_Clump = SkinnedBarClump(kBarColour),
                      const testdata::Bytes& a_Animation = SkinnedBarBendAnimation(kSkinnedBarBones, 135.0f, 3.0f))
        : m_pClump(nullkit::ReadFirst(a_Clump, CHUNK_CLUMP, ClumpStreamRead)),
          m_pAnimation(nullkit::ReadFirst(a_Animation, CHUNK_ANIMATION, AnimationStreamRead)) {
        // A constructor cannot use the fatal assertions of the test library, so a failed read only
        // leaves m_pHierarchy null for Ready() to report.
        if (!m_pClump || !m_pAnimation) return;
        m_pHierarchy = FindHierarchy(m_pClump->m_pFrame);
        // The steps run in this order and stop at the first that fails. The hierarchy is attached
        // to its frames before it is given the animation and then handed to the atomic. Any
        // failure clears m_pHierarchy, so a half-connected bar never counts as ready.
        if (!m_pHierarchy || !KitHAnimHierarchyAttach(m_pHierarchy) ||
            !KitAnimInterpolatorSetCurrentAnim(m_pHierarchy->m_pInterpolator, m_pAnimation) ||
            !KitSkinAtomicSetHAnimHierarchy(Atomic(), m_pHierarchy))
            m_pHierarchy = nullptr;
    }
    // The clump goes first because the interpolator of its hierarchy was set to play the
    // animation.
    ~PosedBar() {
        KitClumpDestroy(m_pClump);
        KitAnimationDestroy(m_pAnimation);
    }
    // A copy would hold the same two pointers and destroy them a second time.
    PosedBar(const PosedBar&) = delete;
    PosedBar& operator=(const PosedBar&) = delete;

    bool Ready() const { return m_pHierarchy != nullptr; }
    // Neither this nor Skin() checks m_pClump, so both are for use after Ready() has returned
    // true.
    KitAtomic* Atomic() const { return m_pClump->m_pAtomics; }
    const KitSkin* Skin() const { return KitGeometryGetSkin(Atomic()->m_pGeometry); }
    // The frames are synchronised first, then the time is set, and only then are the bone matrices
    // built from both. A draw or KitPositions() uses the matrices left by the latest call, so
    // moving a frame or changing the hierarchy's flags has to come before this one.
    bool PoseAt(float a_fTime) {
        KitFrameSyncHierarchy(m_pClump->m_pFrame);
        return KitAnimInterpolatorSetCurrentTime(m_pHierarchy->m_pInterpolator, a_fTime) &&
               KitHAnimHierarchyUpdateWorldMatrices(m_pHierarchy);
    }
    // The skinned positions as the kit computes them for the current pose.
    std::vector<float> KitPositions() const {
        // The bind positions of the first morph target are skinned on the CPU, giving three floats
        // a vertex. This is the reference that the drawn vertices are compared with.
        std::vector<KitMatrix> matrices(kSkinnedBarBones);
        std::vector<float> positions(kSkinnedBarVertices * 3);
        bool bDone = KitSkinBuildMatrices(Skin(), m_pHierarchy, nullptr, matrices.data(), kSkinnedBarBones) &&
                     KitSkinVertices(Skin(), matrices.data(), kSkinnedBarBones,
                                     Atomic()->m_pGeometry->m_pMorphTargets[0].m_pPositions, nullptr, positions.data(),
                                     nullptr);
        // A failure is recorded without stopping the test, and the vector is returned at its full
        // size either way, so callers can still index it.
        EXPECT_TRUE(bDone);
        return positions;
    }
    // Another atomic over the same skinned geometry and hierarchy (its own device copy).
    KitAtomic* Clone() const {
        // The caller owns the clone and must destroy it before the bar whose hierarchy it is given
        // here.
        KitAtomic* pClone = KitAtomicClone(Atomic());
        KitSkinAtomicSetHAnimHierarchy(pClone, m_pHierarchy);
        return pClone;
    }
};

// ---------------------------------------------------------------- on the null GPU

platform::NullGpu& DrawGpu() { return platform::NullPlatform::Get().gpu; }

class SkinnedDrawTest : public nullkit::NullKitFixture {
protected:
    void SetUp() override {
        NullKitFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before anything is read with the kit.
        if (HasFatalFailure()) return;
        m_pBar = std::make_unique<PosedBar>();
        ASSERT_TRUE(m_pBar->Ready());
    }
    void TearDown() override {
        // Clones refer to the bar's geometry and hierarchy, so they go before the bar, and the bar
        // goes before the base fixture is taken down.
        for (KitAtomic* pAtomic : m_Clones) KitAtomicDestroy(pAtomic);
        m_pBar.reset();
        NullKitFixture::TearDown();
    }

    // Each call gives an atomic that has not been drawn yet, so a changed bone limit is not masked
    // by buffers made under the earlier limit. TearDown destroys the clones.
    KitAtomic* Clone() { return m_Clones.emplace_back(m_pBar->Clone()); }

    // The positions of the last draw's vertices.
    static std::vector<float> DrawnPositions() {
        // The vertices are read as they were handed to the device. When the kit skins they are
        // already bent, and when the device skins they are still at rest and need
        // DeviceSkinnedPositions() instead.
        const platform::NullGpu& gpu = DrawGpu();
        const platform::GpuVertexLayout& layout = gpu.m_LastState.layout;
        std::vector<float> positions(gpu.m_ui32LastVertexCount * 3);
        for (uint32_t v = 0; v < gpu.m_ui32LastVertexCount; ++v)
            std::memcpy(&positions[v * 3], gpu.m_LastVertices.data() + v * layout.stride + layout.position, 12);
        return positions;
    }

    // What the device makes of the last skinned draw: each vertex by its weighted bones.
    static std::vector<float> DeviceSkinnedPositions() {
        const platform::NullGpu& gpu = DrawGpu();
        const platform::GpuVertexLayout& layout = gpu.m_LastState.layout;
        // The positions start at zero because the loop below adds up one weighted part for each
        // bone.
        std::vector<float> positions(gpu.m_ui32LastVertexCount * 3, 0.0f);
        for (uint32_t v = 0; v < gpu.m_ui32LastVertexCount; ++v) {
            const uint8_t* p = gpu.m_LastVertices.data() + v * layout.stride;
            float afPoint[3], afWeights[4];
            std::memcpy(afPoint, p + layout.position, 12);
            std::memcpy(afWeights, p + layout.boneWeights, 16);
            for (int slot = 0; slot < 4; ++slot) {
                size_t bone = p[layout.boneIndices + slot];
                // Unused slots are skipped, and so is a bone whose 16 floats were not uploaded.
                // With 48 floats held, bone 2 needs (2 + 1) * 16 = 48 and is used, while bone 3
                // would need 64 and is passed over.
                if (afWeights[slot] == 0.0f || (bone + 1) * 16 > gpu.m_LastBones.size()) continue;
                // The matrices act on row vectors: elements 0, 4 and 8 make x, and the translation
                // sits in elements 12 to 14.
                const float* m = &gpu.m_LastBones[bone * 16];
                for (int c = 0; c < 3; ++c)
                    positions[v * 3 + c] +=
                        afWeights[slot] * (afPoint[0] * m[c] + afPoint[1] * m[4 + c] + afPoint[2] * m[8 + c] + m[12 + c]);
            }
        }
        return positions;
    }

    // The vertex buffer handle of the last call is the key into the null GPU's buffers. A dynamic
    // buffer marks the path where the kit writes the skinned vertices itself.
    bool LastBufferDynamic() { return DrawGpu().m_Buffers[DrawGpu().m_LastCall.vertices].dynamic; }

    std::unique_ptr<PosedBar> m_pBar;
    std::vector<KitAtomic*> m_Clones;
};

TEST_F(SkinnedDrawTest, TheDeviceSkinsWhenItHoldsTheBonesElseTheKitDoes) {
    ASSERT_TRUE(m_pBar->PoseAt(1.0f));
    struct Case {
        int32_t maxBones;
        bool device;
    } cases[] = {{0, false}, {2, false}, {3, true}, {64, true}};
    // The bar has three bones, so limits 2 and 3 lie on either side of the switch: one short goes
    // to the kit, an exact fit goes to the device.
    for (const Case& c : cases) {
        DrawGpu().m_Caps.maxBones = c.maxBones;
        ASSERT_TRUE(KitAtomicRender(Clone())) << c.maxBones;
        const platform::GpuState& state = DrawGpu().m_LastState;
        // A negative offset stands for an element the layout lacks, so both offsets must be zero
        // or more for the vertices to carry what the device needs.
        EXPECT_EQ(state.layout.boneIndices >= 0 && state.layout.boneWeights >= 0, c.device) << c.maxBones;
        EXPECT_EQ(state.boneCount, c.device ? int32_t(kSkinnedBarBones) : 0) << c.maxBones;
        EXPECT_EQ(LastBufferDynamic(), !c.device) << c.maxBones;
    }
}

TEST_F(SkinnedDrawTest, KitAndDeviceSkinningPlaceTheVerticesAlike) {
    ASSERT_TRUE(m_pBar->PoseAt(2.0f));  // each joint bent by 90 degrees: the bar turns back down
    // A limit of no bones forces the kit's path.
    DrawGpu().m_Caps.maxBones = 0;
    ASSERT_TRUE(KitAtomicRender(m_pBar->Atomic()));
    ASSERT_TRUE(LastBufferDynamic());
    // This copy is taken now because the device draw further down replaces the null GPU's last
    // vertices.
    std::vector<float> kit = DrawnPositions();
    std::vector<float> expected = m_pBar->KitPositions();
    ASSERT_EQ(kit.size(), expected.size());
    for (size_t i = 0; i < kit.size(); ++i) EXPECT_FLOAT_EQ(kit[i], expected[i]) << i;
    // The top, three units up when straight, comes back to the ground one unit aside.
    for (uint32_t v = kSkinnedBarTopVertex; v < kSkinnedBarVertices; ++v) {
        // The three unit lengths run up, aside and down again, so the top ends at height 0 and 1
        // away in y. The sign of y is left open, and the wide tolerance leaves room for vertices
        // standing off the bar's axis.
        EXPECT_NEAR(std::fabs(kit[v * 3 + 1]), 1.0f, 0.26f) << v;
        EXPECT_NEAR(kit[v * 3 + 2], 0.0f, 1e-4f) << v;
    }

    DrawGpu().m_Caps.maxBones = 64;
    ASSERT_TRUE(KitAtomicRender(Clone()));
    ASSERT_FALSE(LastBufferDynamic());
    std::vector<float> device = DeviceSkinnedPositions();
    ASSERT_EQ(device.size(), kit.size());
    // The weighted sums come from two separate pieces of arithmetic, so a small absolute tolerance
    // replaces the nearly exact comparison used above.
    for (size_t i = 0; i < kit.size(); ++i) EXPECT_NEAR(device[i], kit[i], 1e-5f) << i;
}

// The points (x, y, z each) carried by a row-major matrix of 16 floats.
std::vector<float> Transformed(const std::vector<float>& a_Points, const float a_afMatrix[16]) {
    std::vector<float> out(a_Points.size());
    // Testing v + 2 against the size keeps the loop off an incomplete last triple and is also
    // right for an empty vector, where subtracting from the unsigned size would wrap round.
    for (size_t v = 0; v + 2 < a_Points.size(); v += 3)
        for (int c = 0; c < 3; ++c)
            out[v + c] = a_Points[v] * a_afMatrix[c] + a_Points[v + 1] * a_afMatrix[4 + c] +
                         a_Points[v + 2] * a_afMatrix[8 + c] + a_afMatrix[12 + c];
    return out;
}

// The bar as exporters of a model made on y write it, its root turned a quarter about x,
// wherever its hierarchy sits: skinned at rest it stands where the same atomic stands drawn
// unskinned (its root's turn counted once, its top three units above its foot), and bent
// it is where the plain bar bends to, on both skinning paths.
TEST_F(SkinnedDrawTest, ATurnedRootCountsOnceAsItDoesUnskinned) {
    const struct {
        TurnedBarLayout layout;
        const char* name;
    } layouts[] = {{TurnedBarLayout::RootIsFirstBone, "the turned root is the first bone"},
                   {TurnedBarLayout::RootAboveBones, "the turned root above the bones"},
                   {TurnedBarLayout::RaisedFirstBone, "a raised first bone under the turned root"}};
    ASSERT_TRUE(m_pBar->PoseAt(2.0f));
    // The plain bar's bend is computed once, before the loop, and serves as the reference for all
    // six combinations of layout and path.
    const std::vector<float> plainBent = m_pBar->KitPositions();
    for (const auto& layout : layouts)
        for (int32_t i32MaxBones : {0, 64}) {
            SCOPED_TRACE(testing::Message() << layout.name << ", " << (i32MaxBones ? "device" : "kit") << " skinning");
            const float fRise = TurnedBarRise(layout.layout);
            // A new bar is built for every combination, so no buffer from the other skinning path
            // is carried over.
            PosedBar turned(TurnedBarClump(kBarColour, layout.layout),
                            TurnedBarBendAnimation(layout.layout, 135.0f, 3.0f));
            ASSERT_TRUE(turned.Ready());
            DrawGpu().m_Caps.maxBones = i32MaxBones;
            // On the device path the buffer holds the vertices at rest, so the uploaded bones have
            // to be applied here before the results can be compared.
            auto drawn = [&] { return i32MaxBones ? DeviceSkinnedPositions() : DrawnPositions(); };

            ASSERT_TRUE(turned.PoseAt(0.0f));
            // Without a hierarchy the atomic is drawn plain and its frame's turn is only in the
            // world matrix, which Transformed() then applies. The hierarchy must be set again
            // before the skinned draw.
            KitSkinAtomicSetHAnimHierarchy(turned.Atomic(), nullptr);
            ASSERT_TRUE(KitAtomicRender(turned.Atomic()));
            const std::vector<float> unskinned = Transformed(DrawnPositions(), DrawGpu().m_LastState.world);
            KitSkinAtomicSetHAnimHierarchy(turned.Atomic(), turned.m_pHierarchy);
            ASSERT_TRUE(KitAtomicRender(turned.Atomic()));
            const std::vector<float> rest = drawn();
            ASSERT_EQ(rest.size(), size_t(kSkinnedBarVertices) * 3);
            ASSERT_EQ(unskinned.size(), rest.size());
            for (size_t i = 0; i < rest.size(); ++i) EXPECT_NEAR(rest[i], unskinned[i], 1e-4f) << "vertex " << i / 3;
            for (uint32_t v = kSkinnedBarTopVertex; v < kSkinnedBarVertices; ++v)
                EXPECT_NEAR(rest[v * 3 + 2], 3.0f + fRise, 1e-4f) << "top vertex " << v;

            ASSERT_TRUE(turned.PoseAt(2.0f));
            ASSERT_TRUE(KitAtomicRender(turned.Atomic()));
            const std::vector<float> bent = drawn();
            ASSERT_EQ(bent.size(), plainBent.size());
            // Index i % 3 == 2 is the z of a vertex, for example index 5 for vertex 1. Only that
            // coordinate is shifted by the layout's rise.
            for (size_t i = 0; i < bent.size(); ++i)
                EXPECT_NEAR(bent[i], plainBent[i] + (i % 3 == 2 ? fRise : 0.0f), 1e-4f) << "vertex " << i / 3;
        }
}

void MoveFrame(KitFrame* a_pFrame, float a_fX, float a_fY, float a_fZ) {
    // Only the translation is replaced and the axes stay as they were. The matrix is written in
    // place, so the frame has to be told of the change afterwards.
    a_pFrame->m_Modelling.m_afPos[0] = a_fX;
    a_pFrame->m_Modelling.m_afPos[1] = a_fY;
    a_pFrame->m_Modelling.m_afPos[2] = a_fZ;
    KitFrameUpdateObjects(a_pFrame);
}

TEST_F(SkinnedDrawTest, APosePutInItsOwnSpaceSkinsEachAtomicWhereItsFrameStands) {
    // The flag is set before PoseAt(), which builds the matrices that depend on it.
    m_pBar->m_pHierarchy->m_ui32Flags |= KIT_HANIM_LOCAL_SPACE_MATRICES;
    MoveFrame(m_pBar->m_pClump->m_pFrame, 0.0f, 0.0f, 50.0f);  // ignored in its own space
    ASSERT_TRUE(m_pBar->PoseAt(1.0f));
    // Two atomics sharing the pose, on frames 10 apart along x, on both skinning paths.
    KitFrame* apFrames[2] = {KitFrameCreate(), KitFrameCreate()};
    MoveFrame(apFrames[1], 10.0f, 0.0f, 0.0f);
    for (int32_t i32MaxBones : {0, 64}) {
        DrawGpu().m_Caps.maxBones = i32MaxBones;
        std::vector<float> drawn[2];
        for (int i = 0; i < 2; ++i) {
            KitAtomic* pAtomic = Clone();
            KitAtomicSetFrame(pAtomic, apFrames[i]);
            ASSERT_TRUE(KitAtomicRender(pAtomic)) << i32MaxBones;
            // Neither reader applies the world matrix of the draw, so the frame's place must
            // already be in the uploaded bones or in the vertices the kit wrote.
            drawn[i] = i32MaxBones ? DeviceSkinnedPositions() : DrawnPositions();
        }
        ASSERT_EQ(drawn[0].size(), drawn[1].size());
        ASSERT_EQ(drawn[0].size(), size_t(kSkinnedBarVertices) * 3);
        std::vector<float> expected = m_pBar->KitPositions();
        for (size_t v = 0; v < kSkinnedBarVertices; ++v)
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(drawn[0][v * 3 + c], expected[v * 3 + c], 1e-4f) << i32MaxBones << " " << v;
                EXPECT_NEAR(drawn[1][v * 3 + c], expected[v * 3 + c] + (c == 0 ? 10.0f : 0.0f), 1e-4f)
                    << i32MaxBones << " " << v;
            }
    }
    // The clones live until TearDown, so they let go of these frames before the frames are
    // destroyed.
    for (KitAtomic* pAtomic : m_Clones) KitAtomicSetFrame(pAtomic, nullptr);
    for (KitFrame* pFrame : apFrames) KitFrameDestroyHierarchy(pFrame);
}

TEST_F(SkinnedDrawTest, AnotherPoseRewritesTheSameBuffer) {
    DrawGpu().m_Caps.maxBones = 0;
    ASSERT_TRUE(m_pBar->PoseAt(0.0f));
    ASSERT_TRUE(KitAtomicRender(m_pBar->Atomic()));
    std::vector<float> straight = DrawnPositions();
    // The handle and the number of buffers are both kept: the same handle with an unchanged count
    // shows that the second pose was written in place.
    platform::GpuBuffer buffer = DrawGpu().m_LastCall.vertices;
    size_t buffers = DrawGpu().m_Buffers.size();
    ASSERT_TRUE(m_pBar->PoseAt(2.0f));
    ASSERT_TRUE(KitAtomicRender(m_pBar->Atomic()));
    EXPECT_EQ(DrawGpu().m_LastCall.vertices, buffer);
    EXPECT_EQ(DrawGpu().m_Buffers.size(), buffers);
    EXPECT_EQ(DrawnPositions(), m_pBar->KitPositions());
    // This rules out a buffer that still holds the first pose.
    EXPECT_NE(DrawnPositions(), straight);
}

TEST_F(SkinnedDrawTest, ABoneIndexPastTheSkinsBonesIsRefused) {
    // The first vertex leans wholly on bone 3 of a three-bone skin.
    KitSkin* pSkin = KitGeometryGetSkin(m_pBar->Atomic()->m_pGeometry);
    // The lowest byte holds the first slot's bone and the other three are kept, so 0x00000100
    // would become 0x00000103. Valid bones here are 0 to 2, so 3 is the first one out of range.
    pSkin->m_pIndices[0] = (pSkin->m_pIndices[0] & ~0xFFu) | kSkinnedBarBones;
    ASSERT_TRUE(m_pBar->PoseAt(1.0f));
    for (int32_t i32MaxBones : {0, 64}) {
        DrawGpu().m_Caps.maxBones = i32MaxBones;
        // A refusal has to show twice, as a null result and as a draw count that has not moved.
        int iDraws = DrawGpu().m_iDraws;
        EXPECT_EQ(KitAtomicRender(Clone()), nullptr) << i32MaxBones;
        EXPECT_EQ(DrawGpu().m_iDraws, iDraws) << i32MaxBones;
    }
}

TEST_F(SkinnedDrawTest, AHierarchyWithFewerNodesThanBonesDrawsNothing) {
    KitHAnimHierarchy* pSmall = KitHAnimHierarchyCreate(2, 0, kKitHAnimKeyFrameSize);
    ASSERT_NE(pSmall, nullptr);
    // The matrices are brought up to date so that the missing third node is what the draw is
    // refused for.
    ASSERT_TRUE(KitHAnimHierarchyUpdateMatrices(pSmall));
    KitAtomic* pClone = Clone();
    KitSkinAtomicSetHAnimHierarchy(pClone, pSmall);
    int iDraws = DrawGpu().m_iDraws;
    EXPECT_EQ(KitAtomicRender(pClone), nullptr);
    EXPECT_EQ(DrawGpu().m_iDraws, iDraws);
    // The clone outlives this hierarchy, so it is detached before the hierarchy is destroyed.
    KitSkinAtomicSetHAnimHierarchy(pClone, nullptr);
    KitHAnimHierarchyDestroy(pSmall);
}

// ---------------------------------------------------------------- on the real GPU

class SkinnedGoldenTest : public testing::Test {
protected:
    static constexpr int kSize = 96;

    // The last argument of 0 keeps a video driver already chosen in the environment. The variable
    // is set before any test of the suite creates a window.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    void SetUp() override {
        K_SKIP_SINGLE_THREADED_GPU_TEST_UNDER_TSAN();
        KitAttachPlugins();
        auto proc = [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
        ASSERT_TRUE(m_Windows.RegisterClass("SkinnedGolden", proc));
        m_pWindow = m_Windows.Create("SkinnedGolden", "skinned", kSize, kSize, false);
        ASSERT_NE(m_pWindow, nullptr);
        m_pSavedGpu = platform::Get().gpu;
        // The real GPU is put in place before the engine starts, and the former one is kept for
        // TearDown.
        platform::Get().gpu = &m_Gpu;
        ASSERT_TRUE(KitEngineInit(nullptr, 0, 0));
        ASSERT_TRUE(KitEngineOpen(m_pWindow));
        ASSERT_TRUE(KitEngineStart());
        m_bStarted = true;
        m_pRaster = KitRasterCreateTyped(kSize, kSize, 32, KIT_RASTER_TYPE_CAMERA);
        m_pZRaster = KitRasterCreateTyped(kSize, kSize, 0, KIT_RASTER_TYPE_ZBUFFER);
        m_pCamera = KitCameraCreate();
        m_pCameraFrame = KitFrameCreate();
        // From the side (-x), the bar's bending plane facing the camera, z up.
        KitMatrix& m = m_pCameraFrame->m_Modelling;
        // The camera stands 7 units back and looks along +x. Right is up cross at: (0, 0, 1) x (1,
        // 0, 0) = (0, 1, 0).
        const float afRight[3] = {0, 1, 0}, afUp[3] = {0, 0, 1}, afAt[3] = {1, 0, 0}, afPos[3] = {-7, 0, 1.2f};
        std::memcpy(m.m_afRight, afRight, 12);
        std::memcpy(m.m_afUp, afUp, 12);
        std::memcpy(m.m_afAt, afAt, 12);
        std::memcpy(m.m_afPos, afPos, 12);
        // The flag holds because the three axes are of unit length and at right angles. Other axes
        // written here must keep to that.
        m.m_ui32Flags = KIT_MATRIX_ORTHONORMAL;
        KitFrameUpdateObjects(m_pCameraFrame);
        KitCameraSetFrame(m_pCamera, m_pCameraFrame);
        KitCameraSetRaster(m_pCamera, m_pRaster);
        KitCameraSetZRaster(m_pCamera, m_pZRaster);
        KitCameraSetViewWindow(m_pCamera, 0.35f, 0.35f);
        KitCameraSetNearClipPlane(m_pCamera, 0.1f);
        KitCameraSetFarClipPlane(m_pCamera, 100.0f);
        const float afAmbient[3] = {0.35f, 0.35f, 0.4f};
        KitDeviceSetAmbient(afAmbient);
        KitDeviceLight light;
        // The direction is close to unit length: 0.36 + 0.25 + 0.3844 = 0.9944 for the sum of
        // squares.
        const float afDirection[3] = {0.6f, -0.5f, -0.62f};
        std::memcpy(light.m_afDirection, afDirection, 12);
        KitDeviceSetLights(&light, 1);
    }

    void TearDown() override {
        // TearDown also runs after SetUp has skipped the test, when there is no engine to stop.
        if (!m_bStarted) return;
        // The order undoes SetUp: the camera goes before the frame and rasters it refers to, these
        // go before the engine, and the GPU and window are given up once the engine is closed.
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pCameraFrame);
        KitRasterDestroy(m_pRaster);
        KitRasterDestroy(m_pZRaster);
        KitEngineStop();
        KitEngineClose();
        KitEngineTerm();
        platform::Get().gpu = m_pSavedGpu;
        m_Windows.Destroy(m_pWindow);
        m_Windows.UnregisterClass("SkinnedGolden");
    }

    std::vector<uint8_t> Draw(KitAtomic* a_pAtomic) {
        const uint8_t aClear[4] = {32, 40, 56, 255};
        // Colour and depth are both cleared, so one pose leaves nothing behind in the picture of
        // the next.
        EXPECT_TRUE(KitCameraClear(m_pCamera, aClear, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z));
        EXPECT_EQ(KitCameraBeginUpdate(m_pCamera), m_pCamera);
        EXPECT_TRUE(KitAtomicRender(a_pAtomic));
        KitCameraEndUpdate(m_pCamera);
        EXPECT_TRUE(KitCameraShowRaster(m_pCamera, m_pWindow, 0));
        // The fill value makes pixels that were never read back stand out from a black picture.
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Gpu.ReadPixels(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    platform::RealWindow m_Windows;
    // The GPU is built on m_Windows, so it must stay declared after it: members are constructed in
    // this order and destroyed in reverse.
    platform::RealGpu m_Gpu{m_Windows};
    platform::Gpu* m_pSavedGpu = nullptr;
    void* m_pWindow = nullptr;
    bool m_bStarted = false;
    KitRaster* m_pRaster = nullptr;
    KitRaster* m_pZRaster = nullptr;
    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pCameraFrame = nullptr;
};

TEST_F(SkinnedGoldenTest, TheBarBendsThroughThreePosesOnTheDevice) {
    ASSERT_GE(m_Gpu.Caps().maxBones, int32_t(kSkinnedBarBones)) << "the device skins these bones itself";
    // The bar is local to the test body, so it is destroyed before TearDown stops the engine.
    PosedBar bar;
    ASSERT_TRUE(bar.Ready());
    const struct {
        float time;
        const char* golden;
    } poses[] = {{0.0f, "skinned_bar_straight"}, {1.0f, "skinned_bar_bent_45"}, {2.0f, "skinned_bar_bent_90"}};
    for (const auto& pose : poses) {
        ASSERT_TRUE(bar.PoseAt(pose.time));
        std::vector<uint8_t> pixels = Draw(bar.Atomic());
        // The last argument follows the picture's size: 96 * 96 / 200 is 46 in whole numbers.
        EXPECT_TRUE(testsupport::MatchesGolden("graphics", pose.golden, kSize, kSize, pixels.data(), 2, false,
                                               kSize * kSize / 200));
    }
}

}  // namespace
