// The states that move a push stack: the push that carries the block one cell per cycle of
// the holder's rig and chains cells while the stick is held, the pull that takes a final
// step toward a drop, the side move that leaves a leader holding the next face, the
// refusal and the strain, the push that ends on a pressure stone; the fall over an edge,
// onto killing ground or into no ground at all, and the wobble after a landing.
#include <cmath>

#include "PushStackHeroFixture.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/stones/CKHkPressionStone.h"
#include "writers/puzzles/StoneRecords.h"

namespace pushstacktest {
namespace {

using MoveState = CKHkPushStack::EState;

// Keeps the points it is asked to emit from (world and local agree: it stands at the origin).
class MovesPointsFx : public CParticlesNodeFx {
public:
    bool AddEmissionPoint(const CVector3* a_pPosition, const CVector3*) override {
        m_Points.push_back(*a_pPosition);
        return true;
    }
    std::vector<CVector3> m_Points;
};

// The block's helpers that the states keep to themselves.
struct MovesExposed : CKHkPushStack {
    using CKHkPushStack::kVoidFallDepth;
    using CKHkPushStack::TurnHandleIndex;
};

class PushStackMovesTest : public PushStackHeroWorld {
protected:
    enum : int32_t {
        REF_RIG_ANIMS = 400,
        REF_HERO_ANIMS = 401,
        REF_DUST = 402,
        REF_LAND = 403,
        REF_APPEAR = 404,
        REF_TRAIL = 405,
        REF_SOUNDS = 406,
        REF_STONE_NODE = 407,
        REF_STONE_PLATE = 408,
        REF_STONE_TOP = 409,
    };
    // Every rig animation but the rest lasts kRigCycle, every holder animation kHeroCycle
    // but the idle, the refusals and the strains: a push cycle at full speed lasts 1 s.
    static constexpr uint32_t kRigEntries = 25;
    static constexpr uint32_t kHeroEntries = 40;
    static constexpr float kRigCycle = 0.5f;
    static constexpr float kHeroCycle = 1.0f;
    static constexpr float kHeroIdle = 2.0f;
    static constexpr float kHeroRefuse = 0.6f;
    static constexpr float kHeroStrain = 0.8f;
    static constexpr float k30 = 1.0f / 30.0f;

    void SetUp() override {
        PushStackHeroWorld::SetUp();
        Fill(m_RigAnims, m_aRigAnimations, kRigEntries, [](uint32_t i) { return i == 0 ? 1.0f : kRigCycle; });
        Fill(m_HeroAnims, m_aHeroAnimations, kHeroEntries, [](uint32_t i) {
            if (i == 0) return kHeroIdle;
            return (i >= 8 && i < 12) ? kHeroRefuse : (i >= 12 && i < 16) ? kHeroStrain : kHeroCycle;
        });
        m_Resolver.m_Objects[REF_RIG_ANIMS] = &m_RigAnims;
        m_Resolver.m_Objects[REF_HERO_ANIMS] = &m_HeroAnims;
        m_Resolver.m_Objects[REF_DUST] = &m_Dust;
        m_Resolver.m_Objects[REF_LAND] = &m_Land;
        m_Resolver.m_Objects[REF_APPEAR] = &m_Appear;
        m_Resolver.m_Objects[REF_TRAIL] = &m_Trail;
        m_Sounds.m_ppSounds = new CKSound*[2]{&m_aSounds[0], &m_aSounds[1]};
        m_Sounds.m_ui32Count = 2;
        m_Resolver.m_Objects[REF_SOUNDS] = &m_Sounds;
        for (int i = 0; i < kHeroes; ++i) m_aRigs[i].SetController(&m_aRigChannels[i]);
        StandAside();
    }
    void TearDown() override {
        for (CAnimatedNode& rig : m_aRigs) rig.SetController(nullptr);
        PushStackHeroWorld::TearDown();
    }
    void ShapeGroup(testdata::PushStackGroupSpec* a_pSpec) override {
        PushStackHeroWorld::ShapeGroup(a_pSpec);
        a_pSpec->rigAnimSet = REF_RIG_ANIMS;
        a_pSpec->heroAnimSets = {REF_HERO_ANIMS, REF_HERO_ANIMS, REF_HERO_ANIMS};
        a_pSpec->trailNode = REF_TRAIL;
    }
    template <class F>
    static void Fill(CAnimationDictionary& a_Set, std::vector<KitAnimation>& a_Animations, uint32_t a_ui32Count,
                     F a_Duration) {
        a_Animations.resize(a_ui32Count);
        a_Set.m_ui32Rows = 1;
        a_Set.m_ui32Columns = a_ui32Count;
        a_Set.m_pui32Handles = new uint32_t[a_ui32Count];
        a_Set.m_ppAnimations = new const KitAnimation*[a_ui32Count];
        for (uint32_t i = 0; i < a_ui32Count; ++i) {
            a_Animations[i].m_fDuration = a_Duration(i);
            a_Set.m_pui32Handles[i] = i;
            a_Set.m_ppAnimations[i] = &a_Animations[i];
        }
    }

    // Block i at the cell, with the dust, landing, appear effects and the sounds.
    testdata::PushStackSpec MovingBlock(int a_i, float a_fX, float a_fY, float a_fZ) const {
        testdata::PushStackSpec spec = BlockSpec(a_i, a_fX, a_fZ);
        spec.respawnPoint = {a_fX, a_fY, a_fZ};
        spec.dustFx = REF_DUST;
        spec.landFx = REF_LAND;
        spec.appearFx = REF_APPEAR;
        spec.sounds = REF_SOUNDS;
        return spec;
    }
    // A square of ground one cell wide over the cell whose centre is given.
    CGround* Cell(float a_fX, float a_fZ, float a_fHeight, uint8_t a_ui8Flags = 0) {
        testdata::GroundSpec spec = Floor(a_fX - 0.5f, a_fZ - 0.5f, 1.0f, a_fHeight);
        spec.mesh.extra = a_ui8Flags;
        return AddGround(spec);
    }
    static void Pad(CKHkY6Hero& a_Hero, const CVector3& a_Stick, uint8_t a_ui8Magnitude, bool a_bGrab = false) {
        a_Hero.SetFlag(CKHkY6HeroBase::STATUS, 6, true);
        a_Hero.m_StickDirection = a_Stick;
        a_Hero.m_ui8StickMagnitude = a_ui8Magnitude;
        a_Hero.m_afAnalogValues[1] = 1.0f;
        a_Hero.SetFlag(CKHkY6HeroBase::HOLD, 21, a_bGrab);
    }
    void Stand(int a_iHero, const CVector3& a_At) {
        Walk(a_iHero, a_At.x, a_At.z, 1.0f, 0.0f);
        m_aHeroes[a_iHero].m_Position.y = a_At.y;
        MatrixSetPos(m_aHeroNodes[a_iHero].GetModellingMatrix(), &a_At);
        m_aHeroNodes[a_iHero].MarkChanged();
    }
    // Hero i holds the block from its -X side as the walk to the rig leaves it: block and
    // holder hang on the rig, the first pass is done, a leader has held it long enough.
    void HoldAt(CKHkPushStack& a_Block, int a_iHero) {
        const CVector3 block = a_Block.GetWorldPosition();
        Stand(a_iHero, {block.x - 1.0f, block.y, block.z});
        CKHkY6Hero& hero = m_aHeroes[a_iHero];
        a_Block.m_i32HandleSide = 0;
        a_Block.m_ui8HandleIndex = 0;
        a_Block.m_pHero = &hero;
        ASSERT_TRUE(a_Block.TakeHero(&a_Block.m_pHero, true));
        CAnimatedNode& rig = m_aRigs[a_iHero];
        if (!hero.IsLeader()) {
            // A follower is not given the rig: it is put where a leader's would be.
            MatrixSetPos(rig.GetModellingMatrix(), &block);
            rig.AlignUpRight(&CVector3::YAxis, &CVector3::XAxis);
            rig.MarkChanged();
        }
        rig.UpdateWorldMatrix();
        a_Block.AttachToRig(a_Block.GetRigBlockSpot());
        a_Block.AttachHeroToRig(&hero, a_Block.GetRigHeroSpot());
        a_Block.ChangeState(nullptr, MoveState::STATE_HOLD);
        Pad(hero, CVector3::Zero, 0);
        RunFrame();  // the first pass
        ASSERT_EQ(a_Block.GetState(), MoveState::STATE_HOLD);
        a_Block.m_fHoldTime = hero.IsLeader() ? 0.5f : 0.0f;
        ListenTo(a_Block);
        m_Events.m_Signals.clear();
    }
    // The stick along the axis for a_fHold seconds, then centred; frames of a_fDelta until
    // the block leaves Push. The time from the stick's first frame to the end of the push
    // (-1 when it never ends).
    float PushFor(CKHkPushStack& a_Block, const CVector3& a_Stick, float a_fHold, float a_fDelta,
                  float a_fLimit = 10.0f) {
        CKHkY6Hero& hero = *a_Block.m_pHero;
        Pad(hero, a_Stick, 200);
        bool bPushed = false;
        for (float t = 0.0f; t < a_fLimit;) {
            if (t >= a_fHold) Pad(hero, CVector3::Zero, 0);
            RunFrame(a_fDelta);
            t += a_fDelta;
            if (a_Block.GetState() == MoveState::STATE_PUSH)
                bPushed = true;
            else if (bPushed)
                return t;
        }
        return -1.0f;
    }
    // Frames until the block leaves the state; the time they took (-1: it stayed).
    float RunWhile(CKHkPushStack& a_Block, uint8_t a_ui8State, float a_fDelta, float a_fLimit = 5.0f) {
        float t = 0.0f;
        while (a_Block.GetState() == a_ui8State) {
            if (t > a_fLimit) return -1.0f;
            RunFrame(a_fDelta);
            t += a_fDelta;
        }
        return t;
    }
    static uint32_t Count(const std::vector<uint32_t>& a_Events, uint32_t a_ui32Event) {
        return static_cast<uint32_t>(std::count(a_Events.begin(), a_Events.end(), a_ui32Event));
    }
    const KitAnimation* RigAnimation(uint32_t a_ui32Index) const { return &m_aRigAnimations[a_ui32Index]; }
    const KitAnimation* HeroAnimation(uint32_t a_ui32Index) const { return &m_aHeroAnimations[a_ui32Index]; }
    static void ExpectAxis(const CVector3& a_Actual, const CVector3& a_Expected, const char* a_szWhat) {
        EXPECT_NEAR(a_Actual.x, a_Expected.x, 1e-4f) << a_szWhat;
        EXPECT_NEAR(a_Actual.y, a_Expected.y, 1e-4f) << a_szWhat;
        EXPECT_NEAR(a_Actual.z, a_Expected.z, 1e-4f) << a_szWhat;
    }

    std::vector<KitAnimation> m_aRigAnimations;
    std::vector<KitAnimation> m_aHeroAnimations;
    CAnimationDictionary m_RigAnims;
    CAnimationDictionary m_HeroAnims;
    CKAnmKeyFrameController m_aRigChannels[kHeroes];
    MovesPointsFx m_Dust;
    CParticlesNodeFx m_Land;  // a real node without a point list
    MovesPointsFx m_Appear;
    MovesPointsFx m_Trail;
    CKSound m_aSounds[2];
    CKSoundDictionaryID m_Sounds;
};

// ---------------------------------------------------------------- pushing

TEST_F(PushStackMovesTest, AHeldStickPushesOneCellPerRigCycleAndFiresTheChainsEventsOnce) {
    Build({MovingBlock(0, -2.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    HoldAt(block, 0);
    CKHkY6Hero& hero = m_aHeroes[0];
    Pad(hero, CVector3::XAxis, 200);
    RunFrame();
    ASSERT_EQ(block.GetState(), MoveState::STATE_PUSH);
    EXPECT_EQ(m_aRigs[0].GetAnimation(), RigAnimation(1));
    EXPECT_EQ(hero.GetCurrentAnimation(), HeroAnimation(2));
    EXPECT_EQ(block.m_oMotion.m_fValue, 0.0f) << "the push ramps up from rest";

    // The stick stays held for three and a half cycles. The cycle at full speed lasts the
    // rig's 0.5 s over the holder's ratio 0.5; the first one ramps up for a third of a
    // second first. A cell ends in the frame whose step would pass the cycle's end.
    std::vector<std::pair<float, float>> cells;  // (time, x) of each cell reached
    float t = 0.0f, fLastX = -2.5f;
    uint32_t ui32PushFrames = 0;
    size_t dustBefore = m_Dust.m_Points.size();
    while (t < 3.7f) {
        ui32PushFrames += block.GetState() == MoveState::STATE_PUSH;
        RunFrame();
        t += k30;
        if (t < 0.05f) {
            EXPECT_NEAR(m_aSounds[0].m_fPitch, 0.7f + 0.3f * block.m_oMotion.m_fValue, 1e-6f) << "rises with the ramp";
            EXPECT_TRUE(m_aSounds[0].Loops());
        }
        const float x = World(m_aBlockNodes[0]).x;
        if (std::fabs(x - fLastX) > 1e-4f) {
            cells.emplace_back(t, x);
            fLastX = x;
        }
        ASSERT_EQ(block.GetState(), MoveState::STATE_PUSH) << "no stop between cells, " << t;
    }
    ASSERT_EQ(cells.size(), 3u);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_NEAR(cells[i].second, -1.5f + float(i), 1e-4f) << "one whole cell each cycle";
        const float fExpected = 7.0f / 6.0f + float(i);
        EXPECT_NEAR(cells[i].first, fExpected, k30 + 1e-4f) << "cell " << i;
    }
    EXPECT_NEAR(World(m_aBlockNodes[0]).z, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(m_aSounds[0].m_fPitch, 1.0f) << "full speed";
    EXPECT_EQ(m_Dust.m_Points.size() - dustBefore, ui32PushFrames) << "dust every frame of the push";
    for (size_t i = dustBefore; i < m_Dust.m_Points.size(); ++i)
        EXPECT_NEAR(m_Dust.m_Points[i].z, 0.5f, 1e-4f) << "where the block is";

    // Let go of the stick: the cycle under way is finished, then the block is held still.
    Pad(hero, CVector3::Zero, 0);
    const float fRest = RunWhile(block, MoveState::STATE_PUSH, k30);
    EXPECT_GT(fRest, 0.1f) << "the cycle is not cut short";
    EXPECT_EQ(block.GetState(), MoveState::STATE_HOLD);
    EXPECT_NEAR(World(m_aBlockNodes[0]).x, 1.5f, 1e-4f);
    EXPECT_EQ(block.m_pHero, &hero);
    const std::vector<uint32_t> events = Fired(block);
    EXPECT_EQ(Count(events, CKHkPushStack::EVENT_PUSH_STARTED), 1u);
    EXPECT_EQ(Count(events, CKHkPushStack::EVENT_PUSH_ENDED), 1u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), CKHkPushStack::EVENT_PUSH_STARTED);
    EXPECT_EQ(events.back(), CKHkPushStack::EVENT_PUSH_ENDED);
}

TEST_F(PushStackMovesTest, APushAtThirtyAndAtAHundredAndFortyFourFramesASecondEndsOnTheSameCellAtTheSameTime) {
    Build({MovingBlock(0, -2.5f, 0.0f, 0.5f), MovingBlock(1, -2.5f, 0.0f, -2.5f)});
    RunFrame();
    RunFrame();
    const float afDeltas[2] = {1.0f / 30.0f, 1.0f / 144.0f};
    float afTimes[2] = {};
    for (int run = 0; run < 2; ++run) {
        CKHkPushStack& block = m_aBlocks[run];
        HoldAt(block, 0);
        // Held into the second cell, which is finished.
        afTimes[run] = PushFor(block, CVector3::XAxis, 1.6f, afDeltas[run]);
        EXPECT_EQ(block.GetState(), MoveState::STATE_HOLD) << run;
        EXPECT_NEAR(World(m_aBlockNodes[run]).x, -0.5f, 1e-4f) << "two cells, run " << run;
        block.ReleaseHero(true);
        block.ChangeState(nullptr, MoveState::STATE_IDLE);
        RunFrame(afDeltas[run]);
    }
    // A cell may end up to a frame late (the frame that ends a cycle moves the block
    // instead of the animation), and so may the decision: at most one frame of the slower
    // rate for each cell and one for the decision.
    const float fTolerance = 3.0f / 30.0f;
    EXPECT_NEAR(afTimes[0], afTimes[1], fTolerance);
    const float fExpected = 7.0f / 6.0f + 1.0f;
    for (int run = 0; run < 2; ++run) EXPECT_NEAR(afTimes[run], fExpected, fTolerance) << run;
}

TEST_F(PushStackMovesTest, APullTowardADropMovesOneCellAndTheHolderLetsGo) {
    // A platform one height up under the block and its holder; the floor below behind it.
    AddGround(Floor(-1.0f, 0.0f, 2.0f, 1.0f));
    Build({MovingBlock(0, 0.5f, 1.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    HoldAt(block, 0);
    const float fHeight = World(m_aBlockNodes[0]).y;
    ASSERT_NEAR(fHeight, 1.0f, 0.01f);
    const float fTime = PushFor(block, CVector3::NegXAxis, 10.0f, k30);
    ASSERT_GT(fTime, 0.0f);
    EXPECT_EQ(block.GetState(), MoveState::STATE_IDLE);
    const CVector3 position = World(m_aBlockNodes[0]);
    EXPECT_NEAR(position.x, -0.5f, 1e-4f) << "one cell back, though the stick is still held";
    EXPECT_NEAR(position.y, fHeight, 0.01f) << "on the platform";
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_EQ(m_aHeroes[0].GetHolder(), nullptr);
    EXPECT_EQ(m_aBlockNodes[0].m_pParent, &m_Scene) << "off the rig";
    const std::vector<uint32_t> events = Fired(block);
    EXPECT_EQ(Count(events, CKHkPushStack::EVENT_PUSH_STARTED), 1u);
    EXPECT_EQ(Count(events, CKHkPushStack::EVENT_RELEASED), 1u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), CKHkPushStack::EVENT_PUSH_ENDED);
}

TEST(PushStackMovesTurn, ASideMoveGivesTheLeaderTheNextHandleRoundTheBlock) {
    struct Case {
        uint8_t index, right, left;
    };
    const Case cases[] = {{0, 3, 2}, {1, 2, 3}, {2, 0, 1}, {3, 1, 0}, {4, 4, 4}, {5, 5, 5}, {255, 255, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(MovesExposed::TurnHandleIndex(c.index, true), c.right) << int(c.index);
        EXPECT_EQ(MovesExposed::TurnHandleIndex(c.index, false), c.left) << int(c.index);
    }
}

TEST_F(PushStackMovesTest, ASideMoveLeavesALeaderAtTheNextFaceOfABlockThatHasNotTurned) {
    struct Case {
        const char* name;
        CVector3 stick;
        float hold;  // seconds the stick is held
        uint8_t handle;
        int32_t side;
        CVector3 rigAt;
        float z;  // where the block ends
    };
    const Case cases[] = {
        // Toward the rig's right (-Z): the rig turns toward decreasing heading; held on,
        // the next cell is pushed from the new face.
        {"to the right, held on", CVector3::NegZAxis, 1.6f, 3, 3, CVector3::NegZAxis, -1.5f},
        {"to the left", CVector3::ZAxis, 0.5f, 2, 2, CVector3::ZAxis, 1.5f},
    };
    Build({MovingBlock(0, 0.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    for (const Case& c : cases) {
        block.ReleaseHero(true);
        block.ChangeState(nullptr, MoveState::STATE_IDLE);
        const CVector3 start{0.5f, 0.0f, 0.5f};
        MatrixSetPos(m_aBlockNodes[0].GetModellingMatrix(), &start);
        m_aBlockNodes[0].MarkChanged();
        RunFrame();
        HoldAt(block, 0);
        m_aBlockNodes[0].UpdateWorldMatrix();
        const CMatrix before = *m_aBlockNodes[0].GetWorldMatrix();
        EXPECT_GT(PushFor(block, c.stick, c.hold, k30), 0.0f) << c.name;
        EXPECT_EQ(block.GetState(), MoveState::STATE_HOLD) << c.name;
        EXPECT_EQ(block.m_pHero, &m_aHeroes[0]) << c.name;
        EXPECT_EQ(block.m_ui8HandleIndex, c.handle) << c.name;
        EXPECT_EQ(block.m_i32HandleSide, c.side) << c.name;
        m_aRigs[0].UpdateWorldMatrix();
        ExpectAxis(m_aRigs[0].GetWorldMatrix()->m_At, c.rigAt, c.name);
        const CMatrix after = *m_aBlockNodes[0].GetWorldMatrix();
        ExpectAxis(after.m_At, before.m_At, c.name);
        ExpectAxis(after.m_Right, before.m_Right, c.name);
        EXPECT_NEAR(after.m_Pos.x, 0.5f, 1e-4f) << c.name;
        EXPECT_NEAR(after.m_Pos.z, c.z, 1e-4f) << c.name;
        // The holder stands behind the block's new face, on the rig.
        const CVector3 hero = World(m_aHeroNodes[0]);
        EXPECT_NEAR(hero.x, 0.5f, 0.2f) << c.name;
        EXPECT_NEAR(hero.z, c.z - c.rigAt.z, 0.2f) << c.name;
        EXPECT_EQ(m_aHeroNodes[0].m_pParent, &m_aRigs[0]) << c.name;
        const std::vector<uint32_t> events = Fired(block);
        EXPECT_EQ(Count(events, CKHkPushStack::EVENT_PUSH_STARTED), 1u) << c.name;
        EXPECT_EQ(Count(events, CKHkPushStack::EVENT_PUSH_ENDED), 1u) << c.name;
    }
}

TEST_F(PushStackMovesTest, AComputerDrivenHolderLetsGoAfterASideMoveAndTheBlockStaysInItsCell) {
    Build({MovingBlock(0, 0.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    HoldAt(block, 1);
    ASSERT_FALSE(m_aHeroes[1].IsLeader());
    // The computer steers with the block's own axes.
    block.m_vStick = block.m_vPushWorld = CVector3::ZAxis;
    block.m_vPushLocal = CVector3::NegXAxis;
    block.m_ui8StickMagnitude = 200;
    RunFrame();
    ASSERT_EQ(block.GetState(), MoveState::STATE_PUSH);
    EXPECT_EQ(m_aRigs[1].GetAnimation(), RigAnimation(6));
    EXPECT_GT(RunWhile(block, MoveState::STATE_PUSH, k30), 0.4f) << "a whole cycle";
    EXPECT_EQ(block.GetState(), MoveState::STATE_IDLE);
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_EQ(m_aHeroes[1].GetHolder(), nullptr);
    const CVector3 position = World(m_aBlockNodes[0]);
    EXPECT_NEAR(position.x, 0.5f, 1e-4f);
    EXPECT_NEAR(position.z, 0.5f, 1e-4f) << "not moved sideways";
    EXPECT_EQ(m_aBlockNodes[0].m_pParent, &m_Scene);
}

// ---------------------------------------------------------------- refusing and straining

TEST_F(PushStackMovesTest, ARefusalPlaysOutWhileTheStickPushesThenReturnsToHoldAndStopsWhenTheStickLetsGo) {
    Cell(1.5f, 0.5f, 1.0f);  // a wall of the block's height ahead
    Build({MovingBlock(0, 0.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    HoldAt(block, 0);
    CKHkY6Hero& hero = m_aHeroes[0];
    Pad(hero, CVector3::XAxis, 200);
    RunFrame();
    ASSERT_EQ(block.GetState(), MoveState::STATE_REFUSE);
    EXPECT_EQ(hero.GetCurrentAnimation(), HeroAnimation(8)) << "the refusal of a forward push";
    const float fTime = RunWhile(block, MoveState::STATE_REFUSE, k30);
    EXPECT_NEAR(fTime, kHeroRefuse, k30 + 1e-4f) << "as long as the refusal plays";
    EXPECT_EQ(block.GetState(), MoveState::STATE_HOLD);
    EXPECT_EQ(hero.GetCurrentAnimation(), HeroAnimation(0));
    EXPECT_EQ(block.m_pHero, &hero);
    // Each frame of the refusal adds a trail point just above the block.
    ASSERT_FALSE(m_Trail.m_Points.empty());
    EXPECT_NEAR(m_Trail.m_Points.back().x, 0.5f, 1e-4f);
    EXPECT_NEAR(m_Trail.m_Points.back().y, World(m_aBlockNodes[0]).y + 0.05f, 1e-4f);
    EXPECT_TRUE(m_Trail.m_ui32Flags & CParticlesNodeFx::kEmitting);

    // Refused again; the stick let go or the grab pressed ends it in the next frame.
    for (const bool bGrab : {false, true}) {
        Pad(hero, CVector3::XAxis, 200);
        ASSERT_GT(RunWhile(block, MoveState::STATE_HOLD, k30), 0.0f);
        ASSERT_EQ(block.GetState(), MoveState::STATE_REFUSE);
        RunFrame();
        Pad(hero, bGrab ? CVector3::XAxis : CVector3::Zero, bGrab ? 200 : 0, bGrab);
        RunFrame();
        EXPECT_EQ(block.GetState(), MoveState::STATE_HOLD) << bGrab;
        Pad(hero, CVector3::Zero, 0);
        RunFrame();
    }
}

TEST_F(PushStackMovesTest, AStrainAgainstAStepPlaysOutThenReturnsToHoldOrEndsWhenTheStickTurns) {
    Cell(1.5f, 0.5f, 0.5f);  // a half-height step ahead
    Build({MovingBlock(0, 0.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    HoldAt(block, 0);
    CKHkY6Hero& hero = m_aHeroes[0];
    Pad(hero, CVector3::XAxis, 200);
    RunFrame();
    ASSERT_EQ(block.GetState(), MoveState::STATE_STRAIN);
    EXPECT_EQ(m_aRigs[0].GetAnimation(), RigAnimation(18));
    EXPECT_EQ(hero.GetCurrentAnimation(), HeroAnimation(12));
    // The sound swells toward the middle of the rig's cycle.
    RunFrame();
    RunFrame();
    EXPECT_NEAR(m_aSounds[0].m_fPitch, 0.7f + 0.3f * (k30 / kRigCycle), 1e-4f);
    const size_t dust = m_Dust.m_Points.size();
    const float fTime = RunWhile(block, MoveState::STATE_STRAIN, k30);
    EXPECT_NEAR(fTime + 2.0f * k30, kHeroStrain, k30 + 1e-4f) << "as long as the strain plays";
    EXPECT_GT(m_Dust.m_Points.size(), dust);
    EXPECT_EQ(block.GetState(), MoveState::STATE_HOLD);
    EXPECT_EQ(m_aRigs[0].GetAnimation(), RigAnimation(0));
    EXPECT_EQ(hero.GetCurrentAnimation(), HeroAnimation(0));
    EXPECT_NEAR(World(m_aBlockNodes[0]).x, 0.5f, 1e-4f) << "the block does not climb";

    // Strained again; the stick turned to another axis ends it at once.
    ASSERT_GT(RunWhile(block, MoveState::STATE_HOLD, k30), 0.0f);
    ASSERT_EQ(block.GetState(), MoveState::STATE_STRAIN);
    Pad(hero, {0.3f, 0.0f, 0.9f}, 200);
    RunFrame();
    EXPECT_EQ(block.GetState(), MoveState::STATE_HOLD);
    ExpectAxis(block.m_vStick, CVector3::ZAxis, "the stick snapped to its axis");
}

TEST_F(PushStackMovesTest, PushedOntoAPressureStoneTheBlockEndsItsPushSettledOnItAndTheStoneIsPressedByIt) {
    // A stone on the floor at (-1.5, 0.5) that a mechanism standing on its top presses; its
    // top a plate over the cell that stands out of the floor by the depth it sinks. The
    // block starts a cell before it.
    constexpr float kTop = 0.1f;
    CGround* pTop = Cell(-1.5f, 0.5f, kTop);
    CNode stoneNode, plate;
    const CVector3 stoneAt{-1.5f, 0.0f, 0.5f};
    MatrixSetPos(stoneNode.GetModellingMatrix(), &stoneAt);
    stoneNode.MarkChanged();
    m_Resolver.m_Objects[REF_STONE_NODE] = &stoneNode;
    m_Resolver.m_Objects[REF_STONE_PLATE] = &plate;
    m_Resolver.m_Objects[REF_STONE_TOP] = pTop;
    Build({MovingBlock(0, -2.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];

    CKHkPressionStone stone;
    testdata::PressionStoneSpec spec;
    spec.hook.flags = CKHkPressionStone::kReweighed | CKHkPressionStone::kMechanismsPress |
                      CKHkPressionStone::kMechanismOnTop;
    spec.hook.node = REF_STONE_NODE;
    spec.plateNode = REF_STONE_PLATE;
    spec.grounds = {REF_STONE_TOP, testdata::kNoRef, testdata::kNoRef};
    spec.pressedDepth = -kTop;
    ASSERT_TRUE(scenetest::LoadRecord(&stone, testdata::RecordData(testdata::PressionStoneRecord(spec)), &m_Resolver))
        << LastRecordError();
    stone.AfterLoad(0);
    stone.ResetToInitial();
    stone.m_ui32Flags &= ~CKEntity::kInactiveBit;
    stone.OnActivate();
    // The stone leaves the mechanisms' registry before it goes, whatever the outcome.
    struct Leave {
        CKHkPressionStone& m_Stone;
        ~Leave() {
            m_Stone.OnDeactivate();
            m_Stone.Release();
        }
    } leave{stone};
    stone.Restart(0);
    auto frames = [&](int a_iCount) {
        for (int i = 0; i < a_iCount; ++i) {
            RunFrame();
            stone.Update(&m_Frame);
        }
    };
    frames(10);
    ASSERT_FALSE(stone.IsPressed()) << "nothing on it yet";

    HoldAt(block, 0);
    ASSERT_GT(PushFor(block, CVector3::XAxis, 10.0f, k30), 0.0f);
    Pad(m_aHeroes[0], CVector3::Zero, 0);
    EXPECT_EQ(block.GetState(), MoveState::STATE_HOLD) << "the holder keeps it";
    const CVector3 at = World(m_aBlockNodes[0]);
    EXPECT_NEAR(at.x, -1.5f, 1e-4f) << "one cell, onto the stone, though the stick is still held";
    EXPECT_NEAR(at.y, 0.0f, 1e-4f) << "level, at the stone's height: the plate sinks under it";
    EXPECT_NEAR(at.z, 0.5f, 1e-4f);
    EXPECT_EQ(block.m_pStone, &stone);
    EXPECT_EQ(block.GetSupportGround(), pTop) << "it stands on the stone's top";
    EXPECT_EQ(Count(Fired(block), CKHkPushStack::EVENT_PUSH_ENDED), 1u);

    frames(10);
    EXPECT_TRUE(stone.IsPressed());
    EXPECT_EQ(stone.GetPresser(), CKHkPressionStone::PRESSER_MECHANISM);
    EXPECT_EQ(stone.m_pMechanism, &block);

    // Let go, the block stays settled on the stone, which stays down.
    block.ReleaseHero(true);
    block.ChangeState(nullptr, MoveState::STATE_IDLE);
    frames(30);
    EXPECT_EQ(block.GetState(), MoveState::STATE_IDLE);
    EXPECT_EQ(block.GetSupportGround(), pTop);
    EXPECT_NEAR(World(m_aBlockNodes[0]).x, -1.5f, 1e-4f);
    EXPECT_TRUE(stone.IsPressed());
    EXPECT_EQ(stone.m_pMechanism, &block);
}

// ---------------------------------------------------------------- falling

TEST_F(PushStackMovesTest, PushedOverAnEdgeTheBlockKeepsItsTurnStartsFallingAtItsStartSpeedAndRightsItself) {
    AddGround(Floor(-1.0f, 0.0f, 2.0f, 1.0f));  // the ledge; the floor lies a height below
    Build({MovingBlock(0, 0.5f, 1.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    HoldAt(block, 0);
    Pad(m_aHeroes[0], CVector3::XAxis, 200);
    RunFrame();
    ASSERT_EQ(block.GetState(), MoveState::STATE_PUSH);
    ASSERT_TRUE(block.m_ui32StateFlags & CKHkPushStack::FLAG_OVER_EDGE);
    EXPECT_EQ(m_aRigs[0].GetAnimation(), RigAnimation(17));
    // The rig's animation carries the block a cell on and tips it over the edge.
    const CVector3 ahead{0.0f, 0.0f, 1.0f};
    MatrixSetPos(m_aBlockNodes[0].GetModellingMatrix(), &ahead);
    m_aBlockNodes[0].Rotate(&CVector3::XAxis, 10.0f);
    m_aBlockNodes[0].UpdateWorldMatrix();
    const CMatrix tipped = *m_aBlockNodes[0].GetWorldMatrix();
    ASSERT_LT(tipped.m_Up.y, 0.99f);
    ASSERT_GT(RunWhile(block, MoveState::STATE_PUSH, k30), 0.0f);
    ASSERT_EQ(block.GetState(), MoveState::STATE_FALL);
    EXPECT_EQ(block.m_pHero, nullptr);
    m_aBlockNodes[0].UpdateWorldMatrix();
    const CMatrix left = *m_aBlockNodes[0].GetWorldMatrix();
    ExpectAxis(left.m_Right, tipped.m_Right, "the turn it left the rig with");
    ExpectAxis(left.m_Up, tipped.m_Up, "the turn it left the rig with");
    ExpectAxis(left.m_At, tipped.m_At, "the turn it left the rig with");
    EXPECT_NEAR(left.m_Pos.x, 1.5f, 1e-4f) << "past the edge, on the grid";
    EXPECT_FLOAT_EQ(block.m_oMotion.m_fValue, 3.3f);
    EXPECT_FLOAT_EQ(block.m_oMotion.m_fTarget, 8.0f);
    const std::vector<uint32_t> events = Fired(block);
    EXPECT_EQ(Count(events, CKHkPushStack::EVENT_PUSH_ENDED), 1u);
    EXPECT_EQ(Count(events, CKHkPushStack::EVENT_FALL_STARTED), 1u);

    // Each frame the speed moves 20 a second toward 8, the up axis at most 1.5 a second
    // toward +Y.
    float fY = left.m_Pos.y, fSpeed = 3.3f;
    CVector3 up = left.m_Up;
    int frames = 0;
    while (block.GetState() == MoveState::STATE_FALL && frames < 60) {
        RunFrame();
        ++frames;
        if (block.GetState() != MoveState::STATE_FALL) break;
        m_aBlockNodes[0].UpdateWorldMatrix();
        const CMatrix* pNow = m_aBlockNodes[0].GetWorldMatrix();
        fSpeed = std::fmin(fSpeed + 20.0f * k30, 8.0f);
        EXPECT_NEAR(fY - pNow->m_Pos.y, fSpeed * k30, 1e-4f) << frames;
        CVector3 d;
        Vector3Subtract(&d, &pNow->m_Up, &up);
        // The frame's axes are rebuilt with a fast square root: a thousandth to spare.
        EXPECT_LE(Vector3Length(&d), 1.5f * k30 * 1.001f) << frames;
        EXPECT_GE(pNow->m_Up.y, up.y) << "toward +Y";
        fY = pNow->m_Pos.y;
        up = pNow->m_Up;
    }
    EXPECT_NEAR(up.y, 1.0f, 1e-6f) << "upright before it lands";
    EXPECT_EQ(block.GetState(), MoveState::STATE_WOBBLE) << "landed on the floor";
    EXPECT_NEAR(World(m_aBlockNodes[0]).y, 0.0f, 0.01f);
    // The landing burst on a node without a point list: no point, a burst asked for.
    EXPECT_EQ(m_Land.m_ui8PointCount, 0u);
    EXPECT_TRUE(m_Land.m_ui32Flags & CParticlesNodeFx::kBurst);
}

TEST_F(PushStackMovesTest, AfterALandingTheBlockWobblesEachSwingDampedUntilItIsTooSmall) {
    Build({MovingBlock(0, 0.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    const CVector3 above{0.5f, 0.5f, 0.5f};
    MatrixSetPos(m_aBlockNodes[0].GetModellingMatrix(), &above);
    m_aBlockNodes[0].MarkChanged();
    block.ChangeState(&m_Frame, MoveState::STATE_FALL);
    ASSERT_GT(RunWhile(block, MoveState::STATE_FALL, k30), 0.0f);
    ASSERT_EQ(block.GetState(), MoveState::STATE_WOBBLE);
    std::vector<float> swings{block.m_oMotion.m_fTarget};
    bool bTilted = false;
    for (int i = 0; i < 300 && block.GetState() == MoveState::STATE_WOBBLE; ++i) {
        RunFrame();
        if (block.GetState() != MoveState::STATE_WOBBLE) break;
        if (block.m_oMotion.m_fTarget != swings.back()) swings.push_back(block.m_oMotion.m_fTarget);
        // Rocking about the push axis (+X): up leans along z by the swing.
        const CVector3 up = m_aBlockNodes[0].GetModellingMatrix()->m_Up;
        EXPECT_NEAR(up.z / up.y, block.m_oMotion.m_fValue, 1e-3f) << i;
        bTilted |= std::fabs(up.z) > 0.1f;
    }
    EXPECT_TRUE(bTilted);
    EXPECT_EQ(block.GetState(), MoveState::STATE_IDLE);
    ASSERT_GE(swings.size(), 3u);
    EXPECT_FLOAT_EQ(swings.front(), 4.0f);
    for (size_t i = 1; i < swings.size(); ++i) EXPECT_FLOAT_EQ(swings[i], -0.5f * swings[i - 1]) << i;
    EXPECT_LT(std::fabs(swings.back()), 0.01f) << "over when the swing is too small";
    EXPECT_GE(std::fabs(swings[swings.size() - 2]), 0.01f);
    ExpectAxis(m_aBlockNodes[0].GetModellingMatrix()->m_Up, CVector3::YAxis, "upright at rest");
}

TEST_F(PushStackMovesTest, LandedFromASmallStepLiftTheBlockSlidesOntoItsTargetAndRests) {
    // A ledge half a height up, two cells long; the block comes down on its first cell.
    Cell(0.5f, 0.5f, 0.5f);
    Cell(1.5f, 0.5f, 0.5f);
    Build({MovingBlock(0, -2.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    const CVector3 above{0.5f, 1.2f, 0.5f};
    MatrixSetPos(m_aBlockNodes[0].GetModellingMatrix(), &above);
    m_aBlockNodes[0].MarkChanged();
    block.SetLiftKind(CKHkPushStack::LIFT_STEP);
    block.m_vBlockedTarget = {1.5f, 0.5f, 0.5f};
    block.ChangeState(&m_Frame, MoveState::STATE_FALL);
    ASSERT_GT(RunWhile(block, MoveState::STATE_FALL, k30), 0.0f);
    ASSERT_EQ(block.GetState(), MoveState::STATE_SLIDE);
    EXPECT_EQ(block.GetLiftKind(), CKHkPushStack::kNoLift);
    EXPECT_NEAR(World(m_aBlockNodes[0]).y, 0.5f, 0.01f) << "on the ledge";
    float fX = World(m_aBlockNodes[0]).x;
    int frames = 0;
    while (block.GetState() == MoveState::STATE_SLIDE && frames < 90) {
        RunFrame();
        ++frames;
        const CVector3 now = World(m_aBlockNodes[0]);
        EXPECT_GE(now.x, fX) << "toward the target only";
        EXPECT_LE(now.x, 1.5f + 1e-4f) << "never past it";
        EXPECT_NEAR(now.z, 0.5f, 1e-4f);
        if (block.GetState() == MoveState::STATE_SLIDE)
            EXPECT_NEAR(m_aSounds[0].m_fPitch, 0.7f + 0.3f * (now.x - fX), 1e-4f) << "the step sets the pitch";
        fX = now.x;
    }
    EXPECT_EQ(block.GetState(), MoveState::STATE_IDLE);
    const CVector3 rest = World(m_aBlockNodes[0]);
    EXPECT_NEAR(rest.x, 1.5f, 1e-4f);
    EXPECT_NEAR(rest.y, 0.5f, 1e-4f);
    ExpectAxis(m_aBlockNodes[0].GetModellingMatrix()->m_Up, CVector3::YAxis, "upright at rest");
}

TEST_F(PushStackMovesTest, OnKillingGroundTheBlockIsHiddenForItsDelayThenReappearsAtItsRespawnPoint) {
    Cell(2.5f, 2.5f, 0.05f, 0x10);
    Build({MovingBlock(0, -2.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    ListenTo(block);
    const CVector3 above{2.5f, 2.0f, 2.5f};
    MatrixSetPos(m_aBlockNodes[0].GetModellingMatrix(), &above);
    m_aBlockNodes[0].MarkChanged();
    block.ChangeState(&m_Frame, MoveState::STATE_FALL);
    ASSERT_GT(RunWhile(block, MoveState::STATE_FALL, k30), 0.0f);
    EXPECT_EQ(block.GetState(), MoveState::STATE_IDLE) << "no wobble";
    const std::vector<uint32_t> kLost{CKHkPushStack::EVENT_FALL_STARTED, CKHkPushStack::EVENT_KILL_GROUND};
    EXPECT_EQ(Fired(block), kLost);
    EXPECT_TRUE(block.IsHidden());
    EXPECT_FALSE(m_aTops[0]->IsEnabled());
    EXPECT_FLOAT_EQ(block.m_fHiddenTime, 1.5f);
    const CVector3 respawn = World(m_aBlockNodes[0]);
    EXPECT_NEAR(respawn.x, -2.5f, 1e-4f);
    EXPECT_NEAR(respawn.y, 0.0f, 0.01f);
    EXPECT_NEAR(respawn.z, 0.5f, 1e-4f);
    EXPECT_TRUE(m_Appear.m_Points.empty());
    float t = 0.0f;
    while (block.IsHidden() && t < 3.0f) {
        RunFrame();
        t += k30;
    }
    // The first frame at rest settles the block; the countdown runs from the next.
    EXPECT_NEAR(t, 1.5f + k30, k30 + 1e-4f) << "hidden for the respawn delay";
    EXPECT_TRUE(m_aTops[0]->IsEnabled());
    ASSERT_EQ(m_Appear.m_Points.size(), 1u);
    EXPECT_NEAR(m_Appear.m_Points[0].x, -2.5f, 1e-4f);
    EXPECT_NEAR(m_Appear.m_Points[0].y, 0.5f, 0.01f);
}

TEST_F(PushStackMovesTest, OverNoGroundAtAllTheBlockFallsOnAndIsLostWellBelowWhereItFell) {
    Build({MovingBlock(0, -2.5f, 0.0f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    ListenTo(block);
    // Beyond the floor's edge nothing lies under the block.
    const CVector3 off{15.5f, 2.0f, 0.5f};
    MatrixSetPos(m_aBlockNodes[0].GetModellingMatrix(), &off);
    m_aBlockNodes[0].MarkChanged();
    block.ChangeState(&m_Frame, MoveState::STATE_FALL);
    float fLowest = off.y;
    for (int i = 0; i < 600 && block.GetState() == MoveState::STATE_FALL; ++i) {
        fLowest = World(m_aBlockNodes[0]).y;
        RunFrame();
    }
    ASSERT_EQ(block.GetState(), MoveState::STATE_IDLE);
    EXPECT_LT(fLowest, off.y - MovesExposed::kVoidFallDepth + 0.5f) << "no landing in the air";
    const std::vector<uint32_t> kLost{CKHkPushStack::EVENT_FALL_STARTED, CKHkPushStack::EVENT_KILL_GROUND};
    EXPECT_EQ(Fired(block), kLost);
    EXPECT_TRUE(block.IsHidden());
    const CVector3 respawn = World(m_aBlockNodes[0]);
    EXPECT_NEAR(respawn.x, -2.5f, 1e-4f);
    EXPECT_NEAR(respawn.y, 0.0f, 0.01f);
    for (int i = 0; i < 50; ++i) RunFrame();
    EXPECT_FALSE(block.IsHidden()) << "back after the respawn delay";
    EXPECT_EQ(m_Appear.m_Points.size(), 1u);
}

}  // namespace
}  // namespace pushstacktest
