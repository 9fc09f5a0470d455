// The sliding block: it moves away from a hero who comes near (straight away first, then
// along the other axis), never while it is part of a stack, slides on cell after cell
// until a cell stops it or it drops, rests for a while and then moves again; the puff of
// dust and the resting pose it comes to rest with; a hidden block at rest is left alone;
// its record.
#include <cmath>

#include "PushStackHeroFixture.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CAnimationPlayer.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/pushstacks/CKHkPushStackType1.h"
#include "support/gameplay/FakeCameraService.h"

namespace pushstacktest {
namespace {

using State = CKHkPushStack::EState;
using Slider = CKHkPushStackType1;

// Keeps the points it is asked to emit from (it stands at the origin: local is world).
class PuffFx : public CParticlesNodeFx {
public:
    bool AddEmissionPoint(const CVector3* a_pPosition, const CVector3*) override {
        m_Points.push_back(*a_pPosition);
        return true;
    }
    std::vector<CVector3> m_Points;
};

class PushStackType1Test : public PushStackHeroWorld {
protected:
    enum : int32_t {
        REF_SLIDER = 400,
        REF_SLIDER_NODE = 410,
        REF_SLIDER_TOP = 420,
        REF_DUST = 430,
        REF_ANIMS = 440,    // 440, 441: the blocks' own sets
        REF_BLENDER = 450,  // one per block
        REF_PUFF = 460,     // one per block
        REF_HOLDER_ANIMS = 470,
    };
    static constexpr int kSliders = 4;
    static constexpr int kAnimSets = 2;
    static constexpr float kFrame = 1.0f / 30.0f;
    // The block's own animations last kCycle but its stops; the holder's last kCycle but
    // its stop, kHolderStop. A resting pose that did not hold the block would run into its
    // end within a cycle: over more than a cycle of rest that would show.
    static constexpr uint32_t kBlockEntries = Slider::ANIM_RESTING + 1;
    static constexpr uint32_t kHolderEntries = Slider::HERO_STOP + 1;
    static constexpr float kCycle = 1.0f;
    static constexpr float kHolderStop = 2.5f;

    void SetUp() override {
        PushStackHeroWorld::SetUp();
        for (int i = 0; i < kSliders; ++i) {
            m_Resolver.m_Objects[REF_SLIDER + i] = &m_aSliders[i];
            m_Resolver.m_Objects[REF_SLIDER_NODE + i] = &m_aSliderNodes[i];
            // Each block's top: far off the floor, so that it is no ground where the blocks go.
            m_Resolver.m_Objects[REF_SLIDER_TOP + i] = AddGround(Floor(50.0f + 2.0f * i, 50.0f, 1.0f, 5.0f));
        }
        m_Resolver.m_Objects[REF_DUST] = &m_Dust;
        for (int i = 0; i < kSliders; ++i) {
            m_aBlenders[i].m_pSourceA = &m_aSources[i][0];
            m_aBlenders[i].m_pSourceB = &m_aSources[i][1];
            m_Resolver.m_Objects[REF_BLENDER + i] = &m_aBlenders[i];
            m_Resolver.m_Objects[REF_PUFF + i] = &m_aPuffs[i];
        }
        m_Resolver.m_Objects[REF_HOLDER_ANIMS] = &m_HolderAnims;
        // The camera looks on from within the blocks' animation range: their idle poses play.
        m_pSavedCamera = CKYellowPages::GetSrvCamera();
        CKYellowPages::SetSrvCamera(&m_Camera);
    }
    void TearDown() override {
        for (Slider& slider : m_aSliders) slider.Release();
        CKYellowPages::SetSrvCamera(m_pSavedCamera);
        PushStackHeroWorld::TearDown();
    }
    void ShapeGroup(testdata::PushStackGroupSpec* a_pSpec) override {
        PushStackHeroWorld::ShapeGroup(a_pSpec);
        if (m_bHolderAnimations) a_pSpec->heroAnimSets = {REF_HOLDER_ANIMS, REF_HOLDER_ANIMS, REF_HOLDER_ANIMS};
    }
    static void Fill(CAnimationDictionary& a_Set, std::vector<KitAnimation>& a_Animations, uint32_t a_ui32Count) {
        a_Animations.resize(a_ui32Count);
        a_Set.m_ui32Rows = 1;
        a_Set.m_ui32Columns = a_ui32Count;
        a_Set.m_pui32Handles = new uint32_t[a_ui32Count];
        a_Set.m_ppAnimations = new const KitAnimation*[a_ui32Count];
        for (uint32_t i = 0; i < a_ui32Count; ++i) {
            a_Set.m_pui32Handles[i] = i;
            a_Set.m_ppAnimations[i] = &a_Animations[i];
        }
    }
    // Block i animates with its own set a_iSet, plays through its blender and puffs its
    // slide dust into its recording node; its stops last a_fStop.
    void Animate(testdata::SlidingBlockSpec* a_pSpec, int a_i, int a_iSet, float a_fStop) {
        std::vector<KitAnimation>& animations = m_aBlockAnimations[a_iSet];
        if (animations.empty()) {
            Fill(m_aBlockAnims[a_iSet], animations, kBlockEntries);
            m_Resolver.m_Objects[REF_ANIMS + a_iSet] = &m_aBlockAnims[a_iSet];
        }
        for (uint32_t k = 0; k < kBlockEntries; ++k) animations[k].m_fDuration = kCycle;
        for (uint32_t k = Slider::ANIM_SLIDE_STOP; k < Slider::ANIM_SLIDE_STOP + 4; ++k)
            animations[k].m_fDuration = a_fStop;
        a_pSpec->block.animSet = REF_ANIMS + a_iSet;
        a_pSpec->block.blender = REF_BLENDER + a_i;
        a_pSpec->slideDustFx = REF_PUFF + a_i;
    }
    // Holders play from a set whose stop outlasts the others.
    void GiveHoldersAnimations() {
        Fill(m_HolderAnims, m_aHolderAnimations, kHolderEntries);
        for (KitAnimation& animation : m_aHolderAnimations) animation.m_fDuration = kCycle;
        m_aHolderAnimations[Slider::HERO_STOP].m_fDuration = kHolderStop;
        m_bHolderAnimations = true;
    }
    // The block's own animation now, or null.
    static const KitAnimation* OwnAnimation(const Slider& a_Slider) {
        const CKAnmKeyFrameController* pChannel =
            CAnimationPlayer::AsKeyFrame(a_Slider.m_oAnimPlayer.GetCurrentSource());
        return pChannel ? pChannel->m_pAnimation : nullptr;
    }
    bool PlaysResting(const Slider& a_Slider, int a_iSet) const {
        const KitAnimation* pAnimation = OwnAnimation(a_Slider);
        return pAnimation && pAnimation == &m_aBlockAnimations[a_iSet][Slider::ANIM_RESTING];
    }
    // Cells drawn '#' by a test are open to no mover.
    void ShapeGrid(testdata::NavNodeSpec* a_pNode) override {
        PushStackHeroWorld::ShapeGrid(a_pNode);
        for (auto [column, row] : m_ClosedCells) a_pNode->grid.rows[row][column] = '#';
    }

    testdata::SlidingBlockSpec SliderSpec(int a_i, float a_fX, float a_fZ, float a_fY = 0.0f) const {
        testdata::SlidingBlockSpec spec;
        spec.block.hook.node = REF_SLIDER_NODE + a_i;
        spec.block.group = REF_GROUP;
        spec.block.topGround = REF_SLIDER_TOP + a_i;
        spec.block.respawnPoint = {a_fX, a_fY, a_fZ};
        return spec;
    }
    bool LoadSlider(int a_i, const testdata::SlidingBlockSpec& a_Spec, int a_iKind = 0) {
        return scenetest::LoadRecord(&m_aSliders[a_i], testdata::RecordData(testdata::SlidingBlockRecord(a_Spec)),
                                     &m_Resolver, a_iKind);
    }
    // The world, the group of the sliding blocks given, the heroes in their corner; the
    // blocks placed and settled.
    void BuildSliders(std::vector<testdata::SlidingBlockSpec> a_Specs) {
        BuildCollision();
        BuildNavigation();
        BuildHeroes();
        testdata::PushStackGroupSpec group;
        group.rigs = {testdata::kNoRef, testdata::kNoRef, testdata::kNoRef};
        group.holdOffsets = {0.1f, 0.2f, 0.3f};
        group.group.members = REF_SLIDER;
        ShapeGroup(&group);
        ASSERT_TRUE(scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::PushStackGroupRecord(group)),
                                          &m_Resolver))
            << LastRecordError();
        m_Group.AfterLoad(0);
        for (size_t i = 0; i < a_Specs.size(); ++i) {
            if (i + 1 < a_Specs.size()) a_Specs[i].block.hook.nextInGroup = REF_SLIDER + static_cast<int32_t>(i) + 1;
            ASSERT_TRUE(LoadSlider(static_cast<int>(i), a_Specs[i])) << LastRecordError();
        }
        for (size_t i = 0; i < a_Specs.size(); ++i) {
            m_aSliders[i].AfterLoad(0);
            m_aSliders[i].ResetToInitial();
            m_aSliders[i].ActivateIf(0);
        }
        m_iSliders = static_cast<int>(a_Specs.size());
        StandAside();
        Run();  // placed
        Run();  // settled
    }
    void Run(float a_fDelta = kFrame) {
        m_Frame.Step(a_fDelta);
        for (int i = 0; i < m_iSliders; ++i) m_aSliders[i].Update(&m_Frame);
    }
    // Frames until the block is in the state; the time they took, -1 when it never got there.
    float RunUntil(Slider& a_Slider, uint8_t a_ui8State, float a_fLimit = 5.0f) {
        float fTime = 0.0f;
        while (a_Slider.GetState() != a_ui8State) {
            if (fTime > a_fLimit) return -1.0f;
            Run();
            fTime += kFrame;
        }
        return fTime;
    }
    // Hero i stands still at the point.
    void Stand(int a_iHero, float a_fX, float a_fZ, float a_fY = 0.0f) {
        Walk(a_iHero, a_fX, a_fZ, 1.0f, 0.0f);
        m_aHeroes[a_iHero].m_Position.y = a_fY;
        const CVector3 at{a_fX, a_fY, a_fZ};
        MatrixSetPos(m_aHeroNodes[a_iHero].GetModellingMatrix(), &at);
        m_aHeroNodes[a_iHero].MarkChanged();
        m_aHeroNodes[a_iHero].UpdateWorldMatrix();
    }
    // A ground over the cells of the rectangle, at the height given.
    CGround* Rect(float a_fX0, float a_fZ0, float a_fX1, float a_fZ1, float a_fY) {
        testdata::GroundSpec spec;
        spec.mesh.vertices = {{a_fX0, a_fY, a_fZ0}, {a_fX1, a_fY, a_fZ0}, {a_fX1, a_fY, a_fZ1}, {a_fX0, a_fY, a_fZ1}};
        spec.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
        spec.mesh.collisionFlags = 1;
        return AddGround(spec);
    }
    bool CellBlocked(float a_fX, float a_fZ) const {
        const int column = static_cast<int>(std::floor(a_fX + 5.0f));
        const int row = static_cast<int>(std::floor(a_fZ + 5.0f));
        return Blocked()[row][column] == '#';
    }
    static bool Resting(const Slider& a_Slider) { return a_Slider.IsResting(); }

    std::vector<KitAnimation> m_aBlockAnimations[kAnimSets];
    CAnimationDictionary m_aBlockAnims[kAnimSets];
    std::vector<KitAnimation> m_aHolderAnimations;
    CAnimationDictionary m_HolderAnims;
    CKAnmKeyFrameController m_aSources[kSliders][2];
    CKBlenderController m_aBlenders[kSliders];
    PuffFx m_aPuffs[kSliders];
    bool m_bHolderAnimations = false;
    testdata::FakeCameraService m_Camera;
    CKService* m_pSavedCamera = nullptr;
    Slider m_aSliders[kSliders];
    CNode m_aSliderNodes[kSliders];
    CParticlesNodeFx m_Dust;
    int m_iSliders = 0;
    std::vector<std::pair<int, int>> m_ClosedCells;
};

// ---------------------------------------------------------------- moving away

TEST_F(PushStackType1Test, ItMovesStraightAwayThenAlongTheOtherAxisAwayThenTowardTheHeroAndOnlyTheSecondTryLetsAHeroStand) {
    // The block at (0.5, 0.5); the cell behind it (-Z) is open to no mover. Hero 2 comes
    // near (the last hero is looked at first); heroes 0 and 1 stand in cells round it.
    m_ClosedCells = {{5, 4}};
    BuildSliders({SliderSpec(0, 0.5f, 0.5f)});
    Slider& slider = m_aSliders[0];
    ASSERT_EQ(slider.GetState(), State::STATE_IDLE);
    ASSERT_FALSE(Resting(slider));
    struct Stander {
        float x, z;
    };
    const Stander kAside{4.5f, 4.5f};
    struct Case {
        const char* name;
        Stander hero, first, second;  // the hero it runs from; the two others
        CVector3 expected;            // the way it goes (zero: nowhere, it rests)
    };
    const Case cases[] = {
        {"along x, nothing in the way: straight away", {-0.5f, 0.3f}, kAside, kAside, CVector3::XAxis},
        {"straight away taken by a hero: along z away from the hero", {-0.5f, 0.3f}, {1.5f, 0.5f}, kAside,
         CVector3::ZAxis},
        {"a hero in the second cell does not stop the second try", {-0.5f, 0.3f}, {1.5f, 0.5f}, {0.5f, 1.5f},
         CVector3::ZAxis},
        {"away along z is closed: toward the hero's side", {-0.5f, 0.7f}, {1.5f, 0.5f}, kAside, CVector3::ZAxis},
        {"a hero in the third cell stops the third try: it rests", {-0.5f, 0.7f}, {1.5f, 0.5f}, {0.5f, 1.5f},
         CVector3::Zero},
        {"along z, straight away closed: x away from the hero (+)", {0.3f, 1.5f}, kAside, kAside, CVector3::XAxis},
        {"along z, straight away closed: x away from the hero (-)", {0.7f, 1.5f}, kAside, kAside,
         CVector3::NegXAxis},
        {"along z, the second closed to a hero does not matter, only cells", {0.7f, 1.5f}, {-0.5f, 0.5f}, kAside,
         CVector3::NegXAxis},
    };
    for (const Case& c : cases) {
        Stand(0, c.first.x, c.first.z);
        Stand(1, c.second.x, c.second.z);
        Stand(2, c.hero.x, c.hero.z);
        slider.m_ui32StateFlags &= ~CKHkPushStack::FLAG_RESTING;
        const uint8_t next = slider.StateIdle(m_Frame.Step(kFrame), CKStateMachine::PHASE_UPDATE, State::STATE_IDLE);
        if (c.expected.x == 0.0f && c.expected.z == 0.0f) {
            EXPECT_EQ(next, State::STATE_IDLE) << c.name;
            EXPECT_TRUE(Resting(slider)) << c.name;
            EXPECT_EQ(slider.m_vBlockedTarget.x, 0.0f) << c.name << ": no cell taken";
            continue;
        }
        EXPECT_EQ(next, State::STATE_PUSH) << c.name;
        EXPECT_FALSE(Resting(slider)) << c.name;
        EXPECT_EQ(slider.m_vPushWorld.x, c.expected.x) << c.name;
        EXPECT_EQ(slider.m_vPushWorld.z, c.expected.z) << c.name;
        const CVector3 target{0.5f + c.expected.x, 0.0f, 0.5f + c.expected.z};
        EXPECT_NEAR(slider.m_vSlideTarget.x, target.x, 1e-5f) << c.name;
        EXPECT_NEAR(slider.m_vSlideTarget.z, target.z, 1e-5f) << c.name;
        EXPECT_NEAR(slider.m_vBlockedTarget.x, target.x, 1e-5f) << c.name;
        EXPECT_TRUE(CellBlocked(target.x, target.z)) << c.name << ": the cell it heads for is taken";
        SetPathBlockedAtPosition(slider.m_vBlockedTarget, false);
        slider.m_vBlockedTarget = CVector3::Zero;
    }
    // Beyond the flee distance nobody is run from.
    Stand(0, kAside.x, kAside.z);
    Stand(1, kAside.x, kAside.z);
    Stand(2, -1.6f, 0.5f);
    EXPECT_EQ(slider.StateIdle(m_Frame.Step(kFrame), CKStateMachine::PHASE_UPDATE, State::STATE_IDLE),
              State::STATE_IDLE);
    EXPECT_FALSE(Resting(slider));
}

TEST_F(PushStackType1Test, ABlockWithABlockOnTopBelowOrComingOntoItNeverMovesByItself) {
    BuildSliders({SliderSpec(0, 0.5f, 0.5f), SliderSpec(1, 3.5f, 3.5f)});
    Slider& slider = m_aSliders[0];
    Slider& other = m_aSliders[1];
    struct Case {
        const char* name;
        CKHkPushStack* Slider::*link;
    };
    const Case cases[] = {
        {"a block on top", &Slider::m_pAbove},
        {"a block below", &Slider::m_pBelow},
        {"a block coming onto it", &Slider::m_pIncoming},
    };
    for (const Case& c : cases) {
        slider.*c.link = &other;
        Stand(2, -0.5f, 0.5f);
        for (int i = 0; i < 10; ++i) Run();
        EXPECT_NE(slider.GetState(), State::STATE_PUSH) << c.name;
        EXPECT_NEAR(slider.GetWorldPosition().x, 0.5f, 1e-5f) << c.name;
        EXPECT_FALSE(CellBlocked(1.5f, 0.5f)) << c.name << ": no cell taken ahead";
        slider.*c.link = nullptr;
        StandAside();
        slider.ReleaseHero(true);
        slider.ChangeState(nullptr, State::STATE_IDLE);
        Run();
    }
    // Alone again, the same hero drives it off.
    Stand(2, -0.5f, 0.5f);
    Run();
    EXPECT_EQ(slider.GetState(), State::STATE_PUSH);
}

// ---------------------------------------------------------------- the slide

TEST_F(PushStackType1Test, TheSlideGoesOnOverFreeCellsAndStopsAtTheFirstCellItCannotEnterOrFallsWhereTheGroundDrops) {
    // Four rows, each a block at x = -3.5 driven toward +X by a hero at x = -4.5; each row
    // has four free cells, then at x = 1.5 what stops it.
    const float kRows[4] = {-2.5f, -0.5f, 1.5f, 3.5f};
    // A wall facing -X at x = 1.0.
    testdata::GroundSpec wall;
    wall.mesh.vertices = {{1.0f, 0.0f, kRows[0] - 0.5f}, {2.0f, 0.0f, kRows[0] - 0.5f},
                          {2.0f, 0.0f, kRows[0] + 0.5f}, {1.0f, 0.0f, kRows[0] + 0.5f}};
    wall.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    wall.mesh.collisionFlags = 1;
    wall.freeEdges = {{3, 0}};
    AddGround(wall);
    // A step of half the block's height.
    Rect(1.0f, kRows[1] - 0.5f, 2.0f, kRows[1] + 0.5f, 0.5f);
    // A cell no mover may enter.
    m_ClosedCells = {{6, static_cast<int>(kRows[2] + 5.0f)}};
    // A raised floor that ends at x = 1.
    Rect(-5.0f, kRows[3] - 0.5f, 1.0f, kRows[3] + 0.5f, 1.0f);
    BuildSliders({SliderSpec(0, -3.5f, kRows[0]), SliderSpec(1, -3.5f, kRows[1]), SliderSpec(2, -3.5f, kRows[2]),
                  SliderSpec(3, -3.5f, kRows[3], 1.0f)});
    struct Case {
        const char* name;
        float y;      // of the row's floor
        uint8_t end;  // the state the slide ends in
        CVector3 at;  // where the block ends
    };
    const Case cases[4] = {
        {"a wall", 0.0f, State::STATE_IDLE, {0.5f, 0.0f, kRows[0]}},
        {"a higher step", 0.0f, State::STATE_IDLE, {0.5f, 0.0f, kRows[1]}},
        {"a cell closed to blocks", 0.0f, State::STATE_IDLE, {0.5f, 0.0f, kRows[2]}},
        {"a drop: out level over it, then a fall", 1.0f, State::STATE_FALL, {1.5f, 1.0f, kRows[3]}},
    };
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        Slider& slider = m_aSliders[i];
        ASSERT_NEAR(slider.GetWorldPosition().y, c.y, 0.01f) << c.name;
        Stand(2, -4.5f, kRows[i], c.y);
        Run();
        ASSERT_EQ(slider.GetState(), State::STATE_PUSH) << c.name;
        StandAside();
        // Every frame it goes on along +X, a cell after another, never past where it ends.
        float fPrevious = slider.GetWorldPosition().x;
        int frames = 0;
        uint32_t ui32Cells = 0;
        while (slider.GetState() == State::STATE_PUSH && frames < 150) {
            Run();
            const CVector3 now = slider.GetWorldPosition();
            EXPECT_GE(now.x, fPrevious - 1e-5f) << c.name;
            EXPECT_LE(now.x, c.at.x + 1e-4f) << c.name;
            EXPECT_NEAR(now.z, c.at.z, 1e-5f) << c.name;
            if (std::floor(now.x) > std::floor(fPrevious)) ++ui32Cells;
            fPrevious = now.x;
            ++frames;
        }
        EXPECT_EQ(slider.GetState(), c.end) << c.name;
        EXPECT_GE(ui32Cells, 4u) << c.name << ": four free cells, and more than one frame to cross them";
        const CVector3 end = slider.GetWorldPosition();
        EXPECT_NEAR(end.x, c.at.x, 1e-4f) << c.name;
        EXPECT_NEAR(end.y, c.at.y, 0.01f) << c.name;
        EXPECT_NEAR(end.z, c.at.z, 1e-4f) << c.name;
        EXPECT_TRUE(Resting(slider)) << c.name << ": it rests where it stopped";
        if (c.end == State::STATE_IDLE) {
            EXPECT_TRUE(CellBlocked(c.at.x, c.at.z)) << c.name << ": it stands in its cell";
            EXPECT_FALSE(CellBlocked(-3.5f, c.at.z)) << c.name << ": the cell it left is free";
        }
    }
}

TEST_F(PushStackType1Test, AfterItStopsItRestsForItsRestDurationThenRunsFromTheHeroAgain) {
    // A step ahead stops the block at (0.5, 0.5); then a hero stands behind it.
    Rect(1.0f, 0.0f, 2.0f, 1.0f, 0.5f);
    testdata::SlidingBlockSpec spec = SliderSpec(0, -1.5f, 0.5f);
    spec.restDuration = 1.0f;
    BuildSliders({spec});
    Slider& slider = m_aSliders[0];
    Stand(2, -2.5f, 0.5f);
    Run();
    ASSERT_EQ(slider.GetState(), State::STATE_PUSH);
    ASSERT_GE(RunUntil(slider, State::STATE_IDLE), 0.0f);
    ASSERT_NEAR(slider.GetWorldPosition().x, 0.5f, 1e-4f);
    ASSERT_TRUE(Resting(slider));
    Stand(2, -0.5f, 0.5f);
    const float fWaited = RunUntil(slider, State::STATE_PUSH, 3.0f);
    EXPECT_GE(fWaited, 1.0f) << "it stays while it rests, a hero next to it";
    EXPECT_LE(fWaited, 1.0f + 3.0f * kFrame);
    EXPECT_FALSE(Resting(slider));
    EXPECT_EQ(slider.m_vPushWorld.z, 1.0f) << "straight away is the step: it goes aside, away from the hero";
}

TEST_F(PushStackType1Test, PushedByItsHolderItSlidesOnPastTheCellOfThePushUntilACellStopsIt) {
    // A step at (3.5, 0.5); hero 0 holds the block at (0.5, 0.5) from -X and pushes +X.
    Rect(3.0f, 0.0f, 4.0f, 1.0f, 0.5f);
    BuildSliders({SliderSpec(0, 0.5f, 0.5f)});
    Slider& slider = m_aSliders[0];
    Stand(0, -0.5f, 0.5f);
    Hold(slider, 0, 0);
    ASSERT_EQ(slider.GetState(), State::STATE_HOLD);
    slider.StateHold(m_Frame.Step(kFrame), CKStateMachine::PHASE_UPDATE, State::STATE_HOLD);  // the first pass
    slider.m_fHoldTime = 0.5f;
    slider.m_vStick = CVector3::XAxis;
    slider.m_ui8StickMagnitude = 200;
    ListenTo(slider);
    Fired(slider);
    ASSERT_EQ(slider.StateHold(m_Frame.Step(kFrame), CKStateMachine::PHASE_UPDATE, State::STATE_HOLD),
              State::STATE_PUSH);
    slider.ChangeState(&m_Frame, State::STATE_PUSH);
    EXPECT_NEAR(slider.m_vSlideTarget.x, 1.5f, 1e-5f) << "the cell of the push";
    EXPECT_EQ(Fired(slider), std::vector<uint32_t>{CKHkPushStack::EVENT_PUSH_STARTED});
    ASSERT_GE(RunUntil(slider, State::STATE_IDLE), 0.0f);
    EXPECT_NEAR(slider.GetWorldPosition().x, 2.5f, 1e-4f) << "on past the cell pushed to, up to the step";
    EXPECT_NEAR(slider.GetWorldPosition().z, 0.5f, 1e-4f);
    EXPECT_TRUE(Resting(slider));
    EXPECT_EQ(slider.m_pHero, nullptr) << "a holder with nothing to play lets go";
    const std::vector<uint32_t> fired = Fired(slider);
    EXPECT_NE(std::find(fired.begin(), fired.end(), CKHkPushStack::EVENT_PUSH_ENDED), fired.end());
}

// ---------------------------------------------------------------- coming to rest

TEST_F(PushStackType1Test, ComingToRestInIdleItPuffsItsDustOnceAtItsCellWhileSettlingThenPlaysItsRestingPose) {
    // Two rows, each a block at x = -1.5 driven toward +X by a hero behind it; a ledge
    // half a block high from x = 1 stops both at x = 0.5. Each has its own set: the stop
    // of the first lasts long, the stop of the second is over before the moment of the puff.
    struct Case {
        const char* name;
        float z;
        float stop;         // the settling animation's length
        bool puffWithRest;  // the puff comes with the resting pose rather than before it
    };
    const Case cases[kAnimSets] = {
        {"a long settling animation", 0.5f, 2.0f, false},
        {"a settling animation over before the puff's moment", 2.5f, 0.5f, true},
    };
    std::vector<testdata::SlidingBlockSpec> specs;
    for (int i = 0; i < kAnimSets; ++i) {
        Rect(1.0f, cases[i].z - 0.5f, 2.0f, cases[i].z + 0.5f, 0.5f);
        testdata::SlidingBlockSpec spec = SliderSpec(i, -1.5f, cases[i].z);
        spec.restDuration = 10.0f;
        Animate(&spec, i, i, cases[i].stop);
        specs.push_back(spec);
    }
    BuildSliders(specs);
    Stand(2, -2.5f, cases[0].z);
    Stand(1, -2.5f, cases[1].z);
    Run();
    for (int i = 0; i < kAnimSets; ++i) ASSERT_EQ(m_aSliders[i].GetState(), State::STATE_PUSH) << cases[i].name;
    StandAside();
    // The frames each block stopped in, puffed in and began its resting pose in.
    int aiStop[kAnimSets] = {-1, -1}, aiPuff[kAnimSets] = {-1, -1}, aiRest[kAnimSets] = {-1, -1};
    constexpr int kFrames = 150;
    for (int frame = 0; frame < kFrames; ++frame) {
        Run();
        for (int i = 0; i < kAnimSets; ++i) {
            if (aiStop[i] < 0 && m_aSliders[i].GetState() == State::STATE_IDLE) aiStop[i] = frame;
            if (aiPuff[i] < 0 && !m_aPuffs[i].m_Points.empty()) aiPuff[i] = frame;
            if (aiRest[i] < 0 && PlaysResting(m_aSliders[i], i)) aiRest[i] = frame;
        }
    }
    for (int i = 0; i < kAnimSets; ++i) {
        const Case& c = cases[i];
        const Slider& slider = m_aSliders[i];
        ASSERT_GE(aiStop[i], 0) << c.name;
        ASSERT_GE(aiRest[i], 0) << c.name << ": the resting pose comes";
        ASSERT_LE(aiRest[i] + 45, kFrames) << c.name << ": more than a cycle of rest was run";
        EXPECT_NEAR(slider.GetWorldPosition().x, 0.5f, 1e-4f) << c.name;
        EXPECT_GT(aiPuff[i], aiStop[i]) << c.name << ": no puff while sliding or as it stops";
        if (c.puffWithRest)
            EXPECT_EQ(aiPuff[i], aiRest[i]) << c.name;
        else
            EXPECT_LT(aiPuff[i], aiRest[i]) << c.name << ": midway through the settling";
        ASSERT_EQ(m_aPuffs[i].m_Points.size(), 1u) << c.name << ": one puff, not one a frame";
        const CVector3 point = m_aPuffs[i].m_Points[0];
        EXPECT_NEAR(point.x, 0.5f, 1e-4f) << c.name << ": where it stopped";
        EXPECT_NEAR(point.y, 0.0f, 0.01f) << c.name;
        EXPECT_NEAR(point.z, c.z, 1e-4f) << c.name;
        EXPECT_TRUE(m_aPuffs[i].m_ui32Flags & CParticlesNodeFx::kBurst) << c.name;
        EXPECT_TRUE(m_aPuffs[i].m_ui32Flags & CParticlesNodeFx::kEmitting) << c.name;
        EXPECT_TRUE(PlaysResting(slider, i)) << c.name;
        EXPECT_TRUE(Resting(slider)) << c.name;
        EXPECT_EQ(slider.GetState(), State::STATE_IDLE) << c.name;
    }
}

TEST_F(PushStackType1Test, StoppedUnderItsHolderItPuffsOnceAsItsStopEndsAndRestsWhileTheHolderFinishes) {
    // A ledge at (3.5, 0.5); hero 0 holds the block at (0.5, 0.5) from -X and pushes +X.
    // The holder's stop outlasts the block's, which keeps the block in Push after its own.
    Rect(3.0f, 0.0f, 4.0f, 1.0f, 0.5f);
    GiveHoldersAnimations();
    testdata::SlidingBlockSpec spec = SliderSpec(0, 0.5f, 0.5f);
    spec.restDuration = 10.0f;
    Animate(&spec, 0, 0, 0.5f);
    BuildSliders({spec});
    Slider& slider = m_aSliders[0];
    Stand(0, -0.5f, 0.5f);
    Hold(slider, 0, 0);
    ASSERT_EQ(slider.GetState(), State::STATE_HOLD);
    // Block and holder hang on the rig as the walk to it leaves them.
    slider.AttachToRig(slider.GetRigBlockSpot());
    slider.AttachHeroToRig(&m_aHeroes[0], slider.GetRigHeroSpot());
    // The frame keeps the length of the last one run.
    slider.StateHold(&m_Frame, CKStateMachine::PHASE_UPDATE, State::STATE_HOLD);  // the first pass
    slider.m_fHoldTime = 0.5f;
    slider.m_vStick = CVector3::XAxis;
    slider.m_ui8StickMagnitude = 200;
    ASSERT_EQ(slider.StateHold(&m_Frame, CKStateMachine::PHASE_UPDATE, State::STATE_HOLD),
              State::STATE_PUSH);
    slider.ChangeState(&m_Frame, State::STATE_PUSH);
    ASSERT_NE(m_aHeroes[0].GetCurrentAnimation(), nullptr) << "the holder pushes";
    // Frames of Push: the one it stopped in, the one it puffed in, the one its resting
    // pose began in, and how many it stayed on.
    int stop = -1, puff = -1, rest = -1, frames = 0;
    for (; frames < 200; ++frames) {
        Run();
        if (slider.GetState() != State::STATE_PUSH) break;
        if (stop < 0 && Resting(slider)) stop = frames;
        if (puff < 0 && !m_aPuffs[0].m_Points.empty()) puff = frames;
        if (rest < 0 && PlaysResting(slider, 0)) rest = frames;
    }
    EXPECT_EQ(slider.GetState(), State::STATE_HOLD) << "the holder keeps it";
    EXPECT_NEAR(slider.GetWorldPosition().x, 2.5f, 1e-4f);
    ASSERT_GE(stop, 0) << "it stopped in Push";
    ASSERT_GE(rest, 0) << "its resting pose began in Push";
    EXPECT_GT(rest, stop) << "after its stop";
    EXPECT_EQ(puff, rest) << "the puff comes with the resting pose";
    EXPECT_GT((frames - 1 - rest) * kFrame, kCycle) << "Push went on over more than a cycle of rest";
    for (int i = 0; i < 30; ++i) Run();
    ASSERT_EQ(m_aPuffs[0].m_Points.size(), 1u) << "one puff, not one a frame";
    EXPECT_NEAR(m_aPuffs[0].m_Points[0].x, 2.5f, 1e-4f) << "where it stopped";
    EXPECT_NEAR(m_aPuffs[0].m_Points[0].z, 0.5f, 1e-4f);
}

// ---------------------------------------------------------------- what is left alone

TEST_F(PushStackType1Test, AHiddenBlockWaitingInIdleWithoutAReappearanceToCountIsNotUpdatedAtAll) {
    BuildSliders({SliderSpec(0, 0.5f, 0.5f), SliderSpec(1, 3.5f, 3.5f)});
    Slider& slider = m_aSliders[0];
    slider.Hide();
    Stand(2, -0.5f, 0.5f);
    // What any update would do: forget the step block and run a reset request.
    slider.m_pStepBlock = &m_aSliders[1];
    CKObjectParam param(nullptr);
    slider.HandleMessage(CKHkPushStack::MSG_RESET, &param);
    for (int i = 0; i < 5; ++i) Run();
    EXPECT_EQ(slider.m_pStepBlock, &m_aSliders[1]);
    EXPECT_TRUE(slider.m_ui32StateFlags & CKHkPushStack::FLAG_RESET_REQUESTED) << "still waiting";
    EXPECT_EQ(slider.GetState(), State::STATE_IDLE);
    EXPECT_NEAR(slider.GetWorldPosition().x, 0.5f, 1e-5f);
    // Counting down to reappear, it is updated.
    slider.m_fHiddenTime = 1.0f;
    Run();
    EXPECT_EQ(slider.m_pStepBlock, nullptr);
    EXPECT_FALSE(slider.m_ui32StateFlags & CKHkPushStack::FLAG_RESET_REQUESTED);
}

TEST_F(PushStackType1Test, LeavingAFallOrAGroupLiftTheBlockRests) {
    BuildSliders({SliderSpec(0, 0.5f, 0.5f)});
    Slider& slider = m_aSliders[0];
    for (uint8_t ui8State : {State::STATE_FALL, State::STATE_GROUP_LIFT}) {
        slider.ChangeState(nullptr, ui8State);
        EXPECT_FALSE(Resting(slider)) << int(ui8State) << ": not on the way in";
        slider.ChangeState(nullptr, State::STATE_IDLE);
        EXPECT_TRUE(Resting(slider)) << int(ui8State);
        slider.m_ui32StateFlags &= ~CKHkPushStack::FLAG_RESTING;
    }
}

// ---------------------------------------------------------------- the record

TEST_F(PushStackType1Test, TheRecordReadsBackAndABadOneIsRefusedNamingThePartAtFault) {
    BuildSliders({});
    CKBaseObject* pMade = CreateObjectById(Slider::kClassId);
    ASSERT_NE(pMade, nullptr) << "made by the registry";
    EXPECT_TRUE(pMade->IsKindOf(CKHkPushStack::kClassId));
    DestroyObject(pMade);

    testdata::SlidingBlockSpec good = SliderSpec(0, 0.5f, 0.5f);
    good.block.height = 1.25f;
    good.fleeDistance = 2.5f;
    good.slideSpeedMax = 7.0f;
    good.slideAcceleration = 12.0f;
    good.restDuration = 3.0f;
    good.slideDustFx = REF_DUST;
    ASSERT_TRUE(LoadSlider(0, good)) << LastRecordError();
    Slider& slider = m_aSliders[0];
    EXPECT_FLOAT_EQ(slider.GetHeight(), 1.25f) << "the push stack's part first";
    EXPECT_EQ(slider.GetGroup(), &m_Group);
    EXPECT_FLOAT_EQ(slider.m_fFleeDistance, 2.5f);
    EXPECT_FLOAT_EQ(slider.m_fSlideSpeedMax, 7.0f);
    EXPECT_FLOAT_EQ(slider.m_fSlideAcceleration, 12.0f);
    EXPECT_FLOAT_EQ(slider.m_fRestDuration, 3.0f);
    EXPECT_EQ(slider.m_pSlideDustFx, &m_Dust);
    int32_t i32End = 0;
    const std::vector<uint8_t> saved = testdata::RecordData(testdata::PushStackSavedRecord({1.0f, 0.0f, 2.0f}, -1));
    EXPECT_TRUE(scenetest::LoadRecord(&slider, saved, &m_Resolver, 4, &i32End));
    EXPECT_EQ(i32End, static_cast<int32_t>(saved.size())) << "a saved state holds nothing more";
    slider.Release();

    struct BadCase {
        const char* name;
        testdata::SlidingBlockSpec spec;
        const char* record;
    };
    std::vector<BadCase> cases;
    auto bad = [&](const char* a_szName, const char* a_szRecord) -> testdata::SlidingBlockSpec& {
        cases.push_back({a_szName, SliderSpec(1, 0.5f, 0.5f), a_szRecord});
        return cases.back().spec;
    };
    bad("cut short in the dust reference", "sliding block").missingBytes = 2;
    bad("cut short in the numbers", "sliding block").missingBytes = 10;
    bad("cut short in the push stack's part", "push stack").missingBytes = 40;
    bad("a flee distance that is no number", "sliding block").fleeDistance = std::nanf("");
    bad("an infinite rest", "sliding block").restDuration = INFINITY;
    bad("a negative flee distance", "sliding block").fleeDistance = -1.0f;
    bad("a negative rest", "sliding block").restDuration = -0.5f;
    bad("a slide that never moves", "sliding block").slideSpeedMax = 0.0f;
    bad("a slide that never gathers speed", "sliding block").slideAcceleration = -3.0f;
    bad("a dust that is a plain node", "sliding block").slideDustFx = REF_NOT_A_GROUP;
    bad("a push stack of no height", "push stack").block.height = 0.0f;
    for (BadCase& c : cases) {
        c.spec.block.hook.flags = 0x40;
        ClearLastRecordError();
        Slider& block = m_aSliders[1];
        EXPECT_FALSE(LoadSlider(1, c.spec)) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find(std::string(c.record) + " record"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(block.m_ui32Flags, 0u) << c.name << ": the hook record is put back";
        EXPECT_EQ(block.GetNode(), nullptr) << c.name;
        EXPECT_EQ(block.GetGroup(), nullptr) << c.name;
        block.Release();
    }
}

}  // namespace
}  // namespace pushstacktest
