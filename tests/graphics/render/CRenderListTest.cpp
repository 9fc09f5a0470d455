// The render lists as a frame uses them: how each kind orders what the traversal queued,
// which states it sets per renderable, and that nothing is left queued after a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicsFixture.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CRenderListKinds.h"
#include "platform/kit/KitRenderState.h"

namespace graphicstest {
namespace {

using Names = std::vector<std::string>;

class RenderListTest : public GraphicsFixture {
protected:
    void TearDown() override {
        for (auto& pFake : m_Fakes) Renderer()->RemoveRendable(pFake.get());
        GraphicsFixture::TearDown();
        m_Fakes.clear();
    }
    // A renderable updated every frame; the first made is the first to queue itself.
    FakeRendable* Make(const char* a_szName, uint32_t a_ui32List, float a_fKey = 0.0f) {
        m_Fakes.push_back(std::make_unique<FakeRendable>(a_szName, a_ui32List, a_fKey));
        FakeRendable* pFake = m_Fakes.back().get();
        return pFake;
    }
    // The renderable list runs newest first: add in reverse so that they arrive in order.
    void Register() {
        for (auto it = m_Fakes.rbegin(); it != m_Fakes.rend(); ++it) Renderer()->AddRendable(it->get());
    }
    void Frame() {
        FakeRendable::Draws().clear();
        RenderFrame();
    }
    const DrawRecord& DrawOf(const std::string& a_Name) {
        for (const DrawRecord& record : FakeRendable::Draws())
            if (record.m_Name == a_Name) return record;
        static DrawRecord s_None{};
        ADD_FAILURE() << a_Name << " was not drawn";
        return s_None;
    }

    std::vector<std::unique_ptr<FakeRendable>> m_Fakes;
};

TEST_F(RenderListTest, SortedKindsDrawByDescendingKeyAndEqualKeysInArrivalOrder) {
    for (uint32_t list : {3u, 7u, 8u, 11u, 16u, 17u}) {
        for (auto& pFake : m_Fakes) Renderer()->RemoveRendable(pFake.get());
        m_Fakes.clear();
        Make("a", list, 1.0f);
        Make("b", list, 3.0f);
        Make("c", list, 3.0f);
        Make("d", list, 2.0f);
        Make("e", list, 3.0f);
        Register();
        Frame();
        EXPECT_EQ(FakeRendable::DrawnNames(), (Names{"b", "c", "e", "d", "a"})) << "list " << list;
        for (auto& pFake : m_Fakes) EXPECT_EQ(pFake->m_iSortKeyRefreshes, 1) << "list " << list;
    }
}

// The order insertion by key gives: each arrival goes after every renderable already there
// whose key is greater or equal, found by walking the chain from its head.
Names InsertionOrder(const std::vector<float>& a_Keys) {
    std::vector<size_t> chain;
    for (size_t i = 0; i < a_Keys.size(); ++i) {
        size_t at = 0;
        while (at < chain.size() && a_Keys[chain[at]] >= a_Keys[i]) ++at;
        chain.insert(chain.begin() + std::ptrdiff_t(at), i);
    }
    Names names;
    for (size_t i : chain) names.push_back(std::to_string(i));
    return names;
}

// Keys with ties, signed zeros, infinities and keys that are not numbers (which stop every
// later walk), in every kind that places by key: the drawn order is the insertion order.
TEST_F(RenderListTest, KeyedKindsDrawInTheOrderOfInsertionAfterEveryGreaterOrEqualKey) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    std::vector<float> longTable;
    uint32_t ui32Seed = 12345;
    for (int i = 0; i < 300; ++i) {
        ui32Seed = ui32Seed * 1664525u + 1013904223u;
        longTable.push_back(i == 150 ? kNaN : float((ui32Seed >> 16) % 12) * 0.25f);
    }
    struct Case {
        const char* name;
        std::vector<float> keys;
        Names expected;  // empty: the insertion order computed above
    } cases[] = {
        {"all equal", {1, 1, 1, 1, 1}, {"0", "1", "2", "3", "4"}},
        {"rising", {1, 2, 3, 4}, {"3", "2", "1", "0"}},
        {"ties mixed", {2, 1, 2, 3, 1, 3, 2}, {"3", "5", "0", "2", "6", "1", "4"}},
        {"falling with ties", {5, 5, 4, 4, 4, 1}, {"0", "1", "2", "3", "4", "5"}},
        {"signed zeros and infinities", {0.0f, -0.0f, kInf, -kInf, 0.0f, kInf}, {"2", "5", "0", "1", "4", "3"}},
        {"not numbers", {1, kNaN, 3, 2, kNaN, 5, 0}, {"5", "6", "4", "2", "3", "1", "0"}},
        {"a not-number first", {kNaN, 2, 2, 7}, {"3", "1", "2", "0"}},
        {"long, twelve keys and a not-number", longTable, {}},
    };
    for (uint32_t list : {0u, 3u, 7u, 8u, 9u, 11u, 12u, 13u, 16u, 17u, 22u}) {
        for (const Case& c : cases) {
            for (auto& pFake : m_Fakes) Renderer()->RemoveRendable(pFake.get());
            m_Fakes.clear();
            for (size_t i = 0; i < c.keys.size(); ++i) Make(std::to_string(i).c_str(), list, c.keys[i]);
            Register();
            Frame();
            const Names expected = c.expected.empty() ? InsertionOrder(c.keys) : c.expected;
            EXPECT_EQ(expected, InsertionOrder(c.keys)) << c.name;
            EXPECT_EQ(FakeRendable::DrawnNames(), expected) << c.name << ", list " << list;
        }
    }
}

TEST_F(RenderListTest, FrontKindsDrawLastInFirstOut) {
    for (uint32_t list : {5u, 6u, 10u, 19u}) {
        for (auto& pFake : m_Fakes) Renderer()->RemoveRendable(pFake.get());
        m_Fakes.clear();
        Make("a", list, 3.0f);
        Make("b", list, 1.0f);
        Make("c", list, 2.0f);
        Register();
        Frame();
        EXPECT_EQ(FakeRendable::DrawnNames(), (Names{"c", "b", "a"})) << "list " << list;
    }
}

// Chained lists link a follower right after a leader that is in the same list; a follower
// whose leader is in another list, or in none, goes in by its own key.
TEST_F(RenderListTest, ChainedRenderablesFollowTheirLeaderOnlyInTheSameList) {
    FakeRendable* pLeader = Make("leader", 9, 5.0f);
    Make("plain", 9, 3.0f);
    FakeRendable* pFollower = Make("follower", 9, 9.0f);
    pFollower->m_pBatchLeader = pLeader;
    FakeRendable* pSecond = Make("second", 9, 0.0f);
    pSecond->m_pBatchLeader = pFollower;
    FakeRendable* pElsewhere = Make("elsewhere", 12, 1.0f);
    FakeRendable* pOwnKey = Make("own-key", 9, 4.0f);
    pOwnKey->m_pBatchLeader = pElsewhere;
    FakeRendable* pNowhere = Make("nowhere", 9, 0.0f);
    pNowhere->m_bQueue = false;
    FakeRendable* pLonely = Make("lonely", 9, 0.5f);
    pLonely->m_pBatchLeader = pNowhere;
    Register();
    Frame();
    EXPECT_EQ(FakeRendable::DrawnNames(),
              (Names{"leader", "follower", "second", "own-key", "plain", "lonely", "elsewhere"}));
    for (auto& pFake : m_Fakes) EXPECT_EQ(pFake->m_ui32Flags & CRendable::kInList, 0u) << pFake->m_Name;
}

TEST_F(RenderListTest, TranslucentKindsWriteDepthUnlessAdditiveOrOpaqueBlended) {
    struct Case {
        const char* name;
        bool blended;
        uint8_t alpha;
        int mode;
        uintptr_t depthWrite;
    } cases[] = {
        {"plain", false, 255, 1, 1},
        {"additive", false, 128, 2, 0},
        {"opaque-blend", true, 255, 1, 0},
        {"half-blend", true, 128, 1, 1},
        {"subtractive", true, 128, 3, 1},
    };
    for (uint32_t list : {9u, 11u, 16u}) {
        for (auto& pFake : m_Fakes) Renderer()->RemoveRendable(pFake.get());
        m_Fakes.clear();
        float key = 10.0f;
        for (const Case& c : cases) {
            FakeRendable* pFake = Make(c.name, list, key--);
            pFake->m_bBlended = c.blended;
            pFake->m_ui8Alpha = c.alpha;
            pFake->m_iMode = c.mode;
        }
        Register();
        Frame();
        for (const Case& c : cases) EXPECT_EQ(DrawOf(c.name).m_uDepthWrite, c.depthWrite) << c.name << " list " << list;
    }
    // A blended kind without the depth-write rule keeps its preset: no depth writes.
    for (auto& pFake : m_Fakes) pFake->m_ui32Flags = 8;
    Frame();
    for (const Case& c : cases) EXPECT_EQ(DrawOf(c.name).m_uDepthWrite, 0u) << c.name;
}

TEST_F(RenderListTest, AlphaTestReferenceFollowsTheRenderablesAlpha) {
    struct Case {
        const char* name;
        bool tested;
        uint8_t alpha;
        uintptr_t function;
        uintptr_t reference;
    } cases[] = {
        {"opaque", true, 255, KIT_CMP_GREATER, 200},
        {"half", true, 128, KIT_CMP_GREATER, 100},
        {"untested", false, 64, KIT_CMP_ALWAYS, 100},  // the reference stays as it was
        {"again", true, 255, KIT_CMP_GREATER, 200},
    };
    float key = 10.0f;
    for (const Case& c : cases) {
        FakeRendable* pFake = Make(c.name, 7, key--);
        pFake->m_bAlphaTested = c.tested;
        pFake->m_ui8Alpha = c.alpha;
        pFake->m_iMode = 1;
    }
    Register();
    Frame();
    for (const Case& c : cases) {
        EXPECT_EQ(DrawOf(c.name).m_uAlphaFunction, c.function) << c.name;
        EXPECT_EQ(DrawOf(c.name).m_uAlphaReference, c.reference) << c.name;
    }
}

TEST_F(RenderListTest, BlendModesSetTheirFactorsAndTheSwitchFollowsTheMode) {
    struct Case {
        int mode;
        uintptr_t source, destination;
        uint32_t blending;
    } cases[] = {
        {0, KIT_BLEND_ONE, KIT_BLEND_ZERO, 0},
        {1, KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA, 1},
        {2, KIT_BLEND_SRCALPHA, KIT_BLEND_ONE, 1},
        {3, KIT_BLEND_ZERO, KIT_BLEND_INVSRCCOLOR, 1},
    };
    float key = 10.0f;
    for (const Case& c : cases) Make(std::to_string(c.mode).c_str(), 11, key--)->m_iMode = c.mode;
    Register();
    Frame();
    for (const Case& c : cases) {
        const DrawRecord& draw = DrawOf(std::to_string(c.mode));
        EXPECT_EQ(draw.m_uSourceBlend, c.source) << c.mode;
        EXPECT_EQ(draw.m_uDestinationBlend, c.destination) << c.mode;
        EXPECT_EQ(draw.m_ui32AlphaBlending, c.blending) << c.mode;
    }
}

// A list that counts the presets it sets, put in place of one of the renderer's lists.
class CountingList : public COpaqueRenderList {
public:
    void SetStates() override {
        ++m_iSetStates;
        COpaqueRenderList::SetStates();
    }
    int m_iSetStates = 0;
};

TEST_F(RenderListTest, AnEmptyListIsNotDrawn) {
    CountingList counting;
    CRenderList*& pSlot = Renderer()->GetRenderLists()[6];
    CRenderList* pOriginal = pSlot;
    pSlot = &counting;
    Frame();
    EXPECT_EQ(counting.m_iSetStates, 0);
    Make("one", 6);
    Register();
    Frame();
    EXPECT_EQ(counting.m_iSetStates, 1);
    EXPECT_EQ(FakeRendable::DrawnNames(), Names{"one"});
    pSlot = pOriginal;
}

TEST_F(RenderListTest, LightsChangeOnlyBetweenRenderablesThatWantOtherOnes) {
    CLightManager* pLights = Renderer()->GetLightManager();
    ASSERT_NE(pLights, nullptr);
    FakeRendable* pA = Make("a", 5);
    FakeRendable* pB = Make("b", 5);
    FakeRendable* pC = Make("c", 5);
    Register();
    Frame();
    const uint32_t ui32Same = pLights->GetApplyCount();
    Frame();
    const uint32_t ui32PerFrame = pLights->GetApplyCount() - ui32Same;
    // Drawn c, b, a: the ambient-only pair in the middle asks for one change, a for one back.
    pB->m_ui32Flags |= CRendable::kAmbientOnly;
    pC->m_ui32Flags |= CRendable::kAmbientOnly;
    const uint32_t ui32Before = pLights->GetApplyCount();
    Frame();
    EXPECT_EQ(pLights->GetApplyCount() - ui32Before, ui32PerFrame + 2);
    (void)pA;
}

TEST_F(RenderListTest, SkippingThe3dListsDiscardsThemAndStillDrawsTheOverlay) {
    FakeRendable* pWorld = Make("world", 6);
    FakeRendable* pPost = Make("post", 16);
    Make("overlay", 18);
    Register();
    Renderer()->SetFlags(CRenderer::kFlagSkip3d);
    Frame();
    EXPECT_EQ(FakeRendable::DrawnNames(), Names{"overlay"});
    EXPECT_EQ(pWorld->m_ui32Flags & CRendable::kInList, 0u);
    EXPECT_EQ(pPost->m_ui32Flags & CRendable::kInList, 0u);
    EXPECT_EQ(Renderer()->GetFlags() & CRenderer::kOneFrameFlags, 0u) << "one frame only";
    Frame();
    EXPECT_EQ(FakeRendable::DrawnNames(), (Names{"world", "post", "overlay"}));
}

TEST_F(RenderListTest, SkippingTheOverlayDiscardsItsLists) {
    Make("world", 5);
    Make("overlay", 19);
    Make("top", 22);
    Register();
    Renderer()->SetFlags(CRenderer::kFlagSkipOverlay);
    Frame();
    EXPECT_EQ(FakeRendable::DrawnNames(), Names{"world"});
    Frame();
    EXPECT_EQ(FakeRendable::DrawnNames(), (Names{"world", "overlay", "top"}));
}

// Queues itself twice a frame, as a geometry does that two nodes list, or a node and the
// renderer.
class TwiceQueued : public FakeRendable {
public:
    using FakeRendable::FakeRendable;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override {
        FakeRendable::Update(a_ppRenderLists, a_pFrame, a_pCamera, a_iDistanceCull, a_fMaxDistanceSq);
        FakeRendable::Update(a_ppRenderLists, a_pFrame, a_pCamera, a_iDistanceCull, a_fMaxDistanceSq);
    }
};

// A second Add of a renderable already queued would link it into its own chain: every
// kind of list keeps it once, and draws it once.
TEST_F(RenderListTest, ARenderableQueuedTwiceInAFrameIsDrawnOnce) {
    for (uint32_t list = 0; list < CRenderer::kRenderListCount; ++list) {
        for (auto& pFake : m_Fakes) Renderer()->RemoveRendable(pFake.get());
        m_Fakes.clear();
        FakeRendable* pLeader = Make("leader", list, 2.0f);
        m_Fakes.push_back(std::make_unique<TwiceQueued>("twice", list, 1.0f));
        FakeRendable* pTwice = m_Fakes.back().get();
        m_Fakes.push_back(std::make_unique<TwiceQueued>("follower", list, 3.0f));
        m_Fakes.back()->m_pBatchLeader = pTwice;
        Register();
        Frame();
        Names drawn = FakeRendable::DrawnNames();
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, (Names{"follower", "leader", "twice"})) << "list " << list;
        for (auto& pFake : m_Fakes) EXPECT_EQ(pFake->m_ui32Flags & CRendable::kInList, 0u) << pFake->m_Name;
        (void)pLeader;
    }
}

TEST_F(RenderListTest, TheFrameCounterRunsFromOneTo65534AndNeverReadsZero) {
    Make("stamp", 5);
    Register();
    Renderer()->SetFrameNumber(65533);
    std::vector<uint16_t> frames;
    for (int i = 0; i < 3; ++i) {
        Frame();
        frames.push_back(DrawOf("stamp").m_ui16Frame);
    }
    EXPECT_EQ(frames, (std::vector<uint16_t>{65534, 1, 2}));
    EXPECT_EQ(m_pGraphic->GetFrameNumber(), 2);
}

}  // namespace
}  // namespace graphicstest
