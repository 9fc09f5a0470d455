// The moves of group blocks: the kind of lift the ground ahead allows, the cells it takes,
// the followers taken as helpers and the places they walk to, the helper's place that
// gives the lift its direction, and the lift prompt.
#include <cmath>
#include <functional>

#include "PushStackHeroFixture.h"

namespace pushstacktest {
namespace {

using Squares = std::vector<std::pair<int, int>>;

class PushStackGroupMoveTest : public PushStackHeroWorld {
protected:
    void SetUp() override {
        PushStackHeroWorld::SetUp();
        StandAside();
    }
    // A group block (tall when asked) at the point.
    testdata::PushStackSpec GroupBlock(int a_i, float a_fX, float a_fZ, bool a_bTall = false) const {
        testdata::PushStackSpec spec = BlockSpec(a_i, a_fX, a_fZ);
        spec.hook.flags = CKHkPushStack::kGroupBlock | (a_bTall ? CKHkPushStack::kTallBlock : 0u);
        return spec;
    }
    // A square of ground one cell wide over the cell whose centre is given.
    CGround* Step(float a_fX, float a_fZ, float a_fHeight) {
        return AddGround(Floor(a_fX - 0.5f, a_fZ - 0.5f, 1.0f, a_fHeight));
    }
    void Settle() {
        RunFrame();
        RunFrame();
        StandAside();
    }
    // Hero 0 holds the block from its -X side; the stick (and the move asked) point along
    // the axis given.
    void HoldAndAsk(CKHkPushStack& a_Block, const CVector3& a_Stick, const CVector3& a_Push) {
        Hold(a_Block, 0, 0);
        m_aHeroes[0].SetPlacedByHolder(true, nullptr, nullptr);
        a_Block.m_ui32StateFlags |= CKHkPushStack::FLAG_SETTLED;
        a_Block.m_vStick = a_Stick;
        a_Block.m_vPushWorld = a_Push;
        a_Block.m_ui8StickMagnitude = 200;
        ListenTo(a_Block);
        m_Events.m_Signals.clear();
    }
    // Lets everyone go and forgets what the block fired.
    void LetGo(CKHkPushStack& a_Block) {
        a_Block.ReleaseHeroSlot(&a_Block.m_pHelperCandidates[1]);
        a_Block.ReleaseHeroSlot(&a_Block.m_pHelperCandidates[0]);
        a_Block.ReleaseHero(false);
        if (a_Block.m_pLandingOn) a_Block.m_pLandingOn->m_pIncoming = nullptr;
        a_Block.m_pLandingOn = nullptr;
        a_Block.SetLiftKind(CKHkPushStack::kNoLift);
        a_Block.SetLiftSide(0);
        a_Block.m_ui32StateFlags &= ~(CKHkPushStack::FLAG_HELPER_A_TAKEN | CKHkPushStack::FLAG_HELPER_B_TAKEN);
        m_Events.m_Signals.clear();
        m_Voices.m_Launched.clear();
    }
    bool Has(const CKHkPushStack& a_Block, uint32_t a_ui32Flag) const {
        return (a_Block.m_ui32StateFlags & a_ui32Flag) != 0;
    }
    static bool Contains(const Squares& a_Squares, std::pair<int, int> a_Square) {
        return std::find(a_Squares.begin(), a_Squares.end(), a_Square) != a_Squares.end();
    }
};

TEST_F(PushStackGroupMoveTest, TheGroundAheadDecidesTheKindOfLiftAndTheCellItTakes) {
    // Four blocks in a column, each lifted along +X onto ground of its own height.
    struct Case {
        const char* name;
        float z, height;
        uint32_t kind;
        bool blocksTarget;  // the target's cell is taken for the move
        bool tooFew;        // one helper where two are wanted
    };
    const Case cases[] = {
        {"level", -3.5f, 0.0f, CKHkPushStack::LIFT_LEVEL, true, true},
        {"a small step up", -1.5f, 0.5f, CKHkPushStack::LIFT_STEP, false, true},
        {"one level up", 0.5f, 1.0f, CKHkPushStack::LIFT_UP, true, true},
        {"a level and a half up", 2.5f, 1.5f, CKHkPushStack::kNoLift, false, false},
    };
    std::vector<testdata::PushStackSpec> blocks;
    for (int i = 0; i < 4; ++i) {
        if (cases[i].height > 0.0f) Step(-2.5f, cases[i].z, cases[i].height);
        blocks.push_back(GroupBlock(i, -3.5f, cases[i].z));
    }
    Build(blocks);
    Settle();
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        CKHkPushStack& block = m_aBlocks[i];
        block.m_pSequences = &m_Voices;
        const Squares before = BlockedSquares();
        HoldAndAsk(block, CVector3::XAxis, CVector3::XAxis);
        block.PlanGroupMove(true);
        EXPECT_EQ(block.GetLiftKind(), c.kind) << c.name;
        EXPECT_EQ(block.GetLiftSide(), CKHkPushStack::LIFT_SIDE_FRONT) << c.name;
        EXPECT_FALSE(Has(block, CKHkPushStack::FLAG_HIGH_LIFT)) << c.name;
        const std::pair<int, int> target{2, static_cast<int>(std::floor(c.z + 5.0f))};
        EXPECT_EQ(Contains(BlockedSquares(), target), c.blocksTarget) << c.name;
        if (c.blocksTarget) {
            EXPECT_FLOAT_EQ(block.m_vBlockedTarget.x, -2.5f) << c.name;
            EXPECT_NEAR(block.m_vBlockedTarget.y, c.height, 2e-3f) << c.name << ": on the ground ahead";
        } else {
            EXPECT_FLOAT_EQ(block.m_vBlockedTarget.x, -3.5f) << c.name << ": the block's own place";
        }
        // Hero 1 is the one follower that can help (hero 2 never lets a block hold it).
        EXPECT_EQ(block.m_pHelperCandidates[0], &m_aHeroes[1]) << c.name;
        EXPECT_EQ(m_aHeroes[1].GetHolder(), &block) << c.name;
        EXPECT_EQ(block.m_pHelperCandidates[1], nullptr) << c.name;
        EXPECT_EQ(Has(block, CKHkPushStack::FLAG_TOO_FEW_HEROES), c.tooFew) << c.name;
        EXPECT_TRUE(Has(block, CKHkPushStack::FLAG_HELPER_A_FREE) && Has(block, CKHkPushStack::FLAG_HELPER_B_FREE))
            << c.name;
        EXPECT_FALSE(Has(block, CKHkPushStack::FLAG_HELPER_A_TAKEN) || Has(block, CKHkPushStack::FLAG_HELPER_B_TAKEN))
            << c.name;
        EXPECT_EQ(Fired(block), std::vector<uint32_t>{CKHkPushStack::EVENT_MOVE_CHOSEN}) << c.name;
        EXPECT_TRUE(m_Voices.m_Launched.empty()) << c.name << ": one helper is enough";

        // Planning the same side again changes nothing; letting go frees the target.
        block.m_vStick = CVector3::XAxis;
        block.PlanGroupMove(false);
        EXPECT_TRUE(Fired(block).empty()) << c.name;
        LetGo(block);
        EXPECT_EQ(BlockedSquares(), before) << c.name;
    }
}

TEST_F(PushStackGroupMoveTest, TallBlocksGoTwoLevelsUpWithTwoHelpersAndBlocksAheadMustBeStill) {
    Step(-2.5f, -3.5f, 2.0f);
    Step(-2.5f, -1.5f, 2.0f);
    // Block 3's top: a cell one level up in front of block 2.
    CGround* pTop = Step(-2.5f, 0.5f, 1.0f);
    m_Resolver.m_Objects[REF_TOP + 3] = pTop;
    Build({GroupBlock(0, -3.5f, -3.5f, true), GroupBlock(1, -3.5f, -1.5f), GroupBlock(2, -3.5f, 0.5f),
           GroupBlock(3, -2.5f, 0.5f)});
    Settle();

    // Two levels up: only a tall block, and it asks the world for help.
    CKHkPushStack& tall = m_aBlocks[0];
    tall.m_pSequences = &m_Voices;
    HoldAndAsk(tall, CVector3::XAxis, CVector3::XAxis);
    tall.PlanGroupMove(true);
    EXPECT_EQ(tall.GetLiftKind(), CKHkPushStack::LIFT_HIGH);
    EXPECT_TRUE(Has(tall, CKHkPushStack::FLAG_HIGH_LIFT));
    EXPECT_FALSE(Has(tall, CKHkPushStack::FLAG_TOO_FEW_HEROES)) << "not kept for a lift that needs two";
    EXPECT_EQ(Fired(tall), (std::vector<uint32_t>{CKHkPushStack::EVENT_MOVE_CHOSEN, CKHkPushStack::EVENT_LIFT_NEEDS_HELP}))
        << "once for the one follower something holds";
    EXPECT_EQ(m_Voices.m_Launched, std::vector<int32_t>{2 + 4}) << "the follower that cannot help says so";
    LetGo(tall);
    m_aHeroes[2].SetFlag(CKHkY6HeroBase::STATUS, 12, true);
    HoldAndAsk(tall, CVector3::XAxis, CVector3::XAxis);
    tall.PlanGroupMove(true);
    EXPECT_TRUE(m_Voices.m_Launched.empty()) << "a hero kept busy is struck from the list";
    m_aHeroes[2].SetFlag(CKHkY6HeroBase::STATUS, 12, false);
    LetGo(tall);

    CKHkPushStack& low = m_aBlocks[1];
    HoldAndAsk(low, CVector3::XAxis, CVector3::XAxis);
    low.PlanGroupMove(true);
    EXPECT_EQ(low.GetLiftKind(), CKHkPushStack::kNoLift) << "a block that is not tall";
    LetGo(low);

    // Onto a still block: it becomes the landing target, and no cell is taken for it.
    CKHkPushStack& pusher = m_aBlocks[2];
    CKHkPushStack& step = m_aBlocks[3];
    HoldAndAsk(pusher, CVector3::XAxis, CVector3::XAxis);
    pusher.PlanGroupMove(true);
    EXPECT_EQ(pusher.GetLiftKind(), CKHkPushStack::LIFT_UP);
    EXPECT_EQ(pusher.m_pLandingOn, &step);
    EXPECT_EQ(step.m_pIncoming, &pusher);
    EXPECT_FLOAT_EQ(pusher.m_vBlockedTarget.x, 0.0f);
    EXPECT_FLOAT_EQ(pusher.m_vBlockedTarget.z, 0.0f);
    LetGo(pusher);

    // A block ahead that moves: no lift now, planned again later.
    step.ChangeState(nullptr, CKHkPushStack::STATE_PUSH);
    HoldAndAsk(pusher, CVector3::XAxis, CVector3::XAxis);
    pusher.PlanGroupMove(true);
    EXPECT_EQ(pusher.GetLiftKind(), CKHkPushStack::kNoLift);
    EXPECT_TRUE(Has(pusher, CKHkPushStack::FLAG_REPLAN));
    EXPECT_EQ(pusher.m_pLandingOn, nullptr);
    LetGo(pusher);
    step.ChangeState(nullptr, CKHkPushStack::STATE_IDLE);

    // A block standing on it is never lifted.
    pusher.m_pAbove = &m_aBlocks[1];
    HoldAndAsk(pusher, CVector3::XAxis, CVector3::XAxis);
    pusher.m_ui32StateFlags &= ~CKHkPushStack::FLAG_REPLAN;
    pusher.PlanGroupMove(true);
    EXPECT_EQ(pusher.GetLiftKind(), CKHkPushStack::kNoLift);
    pusher.m_pAbove = nullptr;
    LetGo(pusher);
}

TEST_F(PushStackGroupMoveTest, TheStickSetsTheSideAndALiftNeverGoesBackOverTheHolder) {
    Build({GroupBlock(0, 0.5f, 0.5f)});
    Settle();
    CKHkPushStack& block = m_aBlocks[0];

    // Pulled: the lift goes ahead all the same.
    HoldAndAsk(block, CVector3::NegXAxis, CVector3::NegXAxis);
    block.PlanGroupMove(false);
    EXPECT_EQ(block.GetLiftSide(), CKHkPushStack::LIFT_SIDE_FRONT);
    EXPECT_FLOAT_EQ(block.m_vPushWorld.x, 1.0f);
    EXPECT_FLOAT_EQ(block.m_vBlockedTarget.x, 1.5f);
    LetGo(block);

    // To the side: +Z lies to the left of a holder pushing along +X.
    HoldAndAsk(block, CVector3::ZAxis, CVector3::ZAxis);
    block.PlanGroupMove(false);
    EXPECT_EQ(block.GetLiftSide(), CKHkPushStack::LIFT_SIDE_LEFT);
    EXPECT_EQ(block.GetLiftKind(), CKHkPushStack::LIFT_LEVEL);
    EXPECT_FLOAT_EQ(block.m_vBlockedTarget.x, 0.5f);
    EXPECT_FLOAT_EQ(block.m_vBlockedTarget.z, 1.5f);
    LetGo(block);

    // Turned by the stick: the stick's axis becomes the move, the other side of the block.
    HoldAndAsk(block, CVector3::XAxis, CVector3::XAxis);
    block.PlanGroupMove(false);
    block.m_vStick = CVector3{0.2f, 0.0f, -0.9f};
    block.ReaimGroupMove();
    EXPECT_FLOAT_EQ(block.m_vPushWorld.z, -1.0f);
    EXPECT_EQ(block.GetLiftSide(), CKHkPushStack::LIFT_SIDE_RIGHT);
    EXPECT_FLOAT_EQ(block.m_vBlockedTarget.z, -0.5f);
    EXPECT_FALSE(Contains(BlockedSquares(), {6, 5})) << "the cell first planned is given back";
    EXPECT_TRUE(Contains(BlockedSquares(), {5, 4}));
    // A stick under the threshold turns nothing.
    block.m_vStick = CVector3::XAxis;
    block.m_ui8StickMagnitude = 10;
    block.ReaimGroupMove();
    EXPECT_FLOAT_EQ(block.m_vPushWorld.z, -1.0f);
    LetGo(block);
}

TEST_F(PushStackGroupMoveTest, HelpersTakeTheNearerPlacesAndAreLetGoWhenTheStickTurns) {
    Build({GroupBlock(0, 0.5f, 0.5f)});
    Settle();
    CKHkPushStack& block = m_aBlocks[0];
    block.m_pSequences = &m_Voices;
    m_aHeroes[2].m_i32Identity = 3;  // a hero that fights, and so helps
    // Helper place A lies at (1.5, -0.5), place B at (1.5, 1.5).
    struct Case {
        const char* name;
        float z1, z2;  // where heroes 1 and 2 stand, at x = 1.5
        int a, b;      // the heroes at places A and B
    };
    const Case cases[] = {{"each near one place", 3.5f, -2.5f, 2, 1}, {"crosswise", -1.5f, 2.5f, 1, 2}};
    for (const Case& c : cases) {
        Walk(1, 1.5f, c.z1, 1.0f, 0.0f);
        Walk(2, 1.5f, c.z2, 1.0f, 0.0f);
        HoldAndAsk(block, CVector3::XAxis, CVector3::XAxis);
        block.PlanGroupMove(false);
        ASSERT_NE(block.m_pHelperCandidates[0], nullptr) << c.name;
        ASSERT_NE(block.m_pHelperCandidates[1], nullptr) << c.name;
        EXPECT_FALSE(Has(block, CKHkPushStack::FLAG_TOO_FEW_HEROES)) << c.name;
        block.GuideHelpers(m_Frame.Step(1.0f / 30.0f));
        EXPECT_EQ(block.m_pHelpers[0], &m_aHeroes[c.a]) << c.name;
        EXPECT_EQ(block.m_pHelpers[1], &m_aHeroes[c.b]) << c.name;
        EXPECT_EQ(block.m_pHelperCandidates[0], nullptr) << c.name;
        EXPECT_EQ(block.m_pHelperCandidates[1], nullptr) << c.name;
        EXPECT_TRUE(Has(block, CKHkPushStack::FLAG_HELPER_A_TAKEN) && Has(block, CKHkPushStack::FLAG_HELPER_B_TAKEN))
            << c.name;
        EXPECT_NEAR(m_aHeroes[c.a].m_FollowTarget.z, -0.5f, 1e-4f) << c.name << ": ordered to place A";
        EXPECT_NEAR(m_aHeroes[c.b].m_FollowTarget.z, 1.5f, 1e-4f) << c.name << ": ordered to place B";
        EXPECT_EQ(m_Voices.m_Launched, (std::vector<int32_t>{c.a + 2, c.b + 2})) << c.name << ": on their way";

        block.m_vStick = CVector3{0.9f, 0.0f, 0.2f};
        EXPECT_TRUE(block.IsSameDirectionHeld()) << c.name;
        EXPECT_EQ(m_aHeroes[c.a].GetHolder(), &block) << c.name;
        block.m_vStick = CVector3{0.1f, 0.0f, 0.8f};
        EXPECT_FALSE(block.IsSameDirectionHeld()) << c.name;
        EXPECT_EQ(block.m_pHelpers[0], nullptr) << c.name;
        EXPECT_EQ(m_aHeroes[c.a].GetHolder(), nullptr) << c.name;
        EXPECT_EQ(m_aHeroes[c.b].GetHolder(), nullptr) << c.name;
        LetGo(block);
    }

    // One helper for a lift that wants two: it takes the nearer place, the other stays
    // empty, and a late comer fills only the free place.
    m_aHeroes[2].m_i32Identity = 2;
    Walk(1, 1.5f, 2.5f, 1.0f, 0.0f);
    HoldAndAsk(block, CVector3::XAxis, CVector3::XAxis);
    block.PlanGroupMove(false);
    ASSERT_TRUE(Has(block, CKHkPushStack::FLAG_TOO_FEW_HEROES));
    block.GuideHelpers(nullptr);
    EXPECT_EQ(block.m_pHelpers[1], &m_aHeroes[1]) << "place B is nearer";
    EXPECT_FALSE(Has(block, CKHkPushStack::FLAG_HELPER_A_FREE));
    EXPECT_TRUE(m_Voices.m_Launched.empty()) << "no frame, no comment";
    m_aHeroes[2].m_i32Identity = 3;
    block.m_ui32StateFlags &= ~CKHkPushStack::FLAG_HELPER_A_TAKEN;
    block.m_pHelperCandidates[0] = &m_aHeroes[2];
    ASSERT_TRUE(block.TakeHero(&block.m_pHelperCandidates[0], true));
    block.GuideHelpers(nullptr);
    EXPECT_EQ(block.m_pHelpers[0], &m_aHeroes[2]) << "the free place";
    EXPECT_EQ(block.m_pHelpers[1], &m_aHeroes[1]);
    EXPECT_TRUE(Has(block, CKHkPushStack::FLAG_HELPER_A_TAKEN) && Has(block, CKHkPushStack::FLAG_HELPER_B_TAKEN));
    LetGo(block);
    m_aHeroes[2].m_i32Identity = 2;
}

TEST_F(PushStackGroupMoveTest, AStepBesideTheBlockWhereAHelperCanStandGivesTheLiftItsDirectionAndPrompt) {
    // Block 0 is held from -X; block 1 stands at its -Z side, its top one level up; block
    // 2 has a plain step of ground at its -Z side.
    CGround* pTop = Step(0.5f, -0.5f, 1.0f);
    m_Resolver.m_Objects[REF_TOP + 1] = pTop;
    Step(-2.5f, 2.5f, 1.0f);
    Build({GroupBlock(0, 0.5f, 0.5f), BlockSpec(1, 0.5f, -0.5f), GroupBlock(2, -2.5f, 3.5f)});
    Settle();
    CKHkPushStack& block = m_aBlocks[0];
    CKInputBlockSequential input;
    block.m_pPlayerInput[0] = &input;
    HoldAndAsk(block, CVector3::XAxis, CVector3::XAxis);
    block.UpdateHandlePoints();
    m_Game.m_Claims.clear();
    CVector3 direction;
    block.FindHelperDirection(&direction);
    EXPECT_FLOAT_EQ(direction.x, 0.0f);
    EXPECT_FLOAT_EQ(direction.z, -1.0f);
    EXPECT_EQ(block.m_pStepBlock, &m_aBlocks[1]) << "a helper climbs the still block";
    ASSERT_EQ(m_Game.m_Claims.size(), 1u);
    EXPECT_EQ(m_Game.m_Claims[0].m_pObject, &block);
    EXPECT_EQ(m_Game.m_Claims[0].m_iPlayer, 0);
    EXPECT_EQ(m_Group.GetMarkerOwner(), &block) << "the marker shows where the helper goes";
    ASSERT_EQ(block.m_pLiftIcon, &m_aPromptNodes[0]);
    EXPECT_EQ(m_aPromptNodes[0].m_pDevice, &input);
    float dy = 0.0f;
    EXPECT_FALSE(block.IsHelperPlace(1, &dy)) << "level ground ahead is no helper's place";
    EXPECT_TRUE(block.IsHelperPlace(2, &dy));
    EXPECT_NEAR(dy, 1.0f, 2e-3f);
    EXPECT_FALSE(block.IsHelperPlace(9, &dy)) << "no such point";

    struct Case {
        const char* name;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"the step block moves", [&] { m_aBlocks[1].ChangeState(nullptr, CKHkPushStack::STATE_PUSH); },
         [&] { m_aBlocks[1].ChangeState(nullptr, CKHkPushStack::STATE_IDLE); }},
        {"not a group block", [&] { block.m_ui32Flags &= ~CKHkPushStack::kGroupBlock; },
         [&] { block.m_ui32Flags |= CKHkPushStack::kGroupBlock; }},
        {"a block on top", [&] { block.m_pAbove = &m_aBlocks[2]; }, [&] { block.m_pAbove = nullptr; }},
        {"no follower free", [&] { for (int i = 1; i < kHeroes; ++i) m_aHeroes[i].SetFlag(CKHkY6HeroBase::STATUS, 12, true); },
         [&] { for (int i = 1; i < kHeroes; ++i) m_aHeroes[i].SetFlag(CKHkY6HeroBase::STATUS, 12, false); }},
    };
    for (const Case& c : cases) {
        c.set();
        m_Game.m_Claims.clear();
        block.m_pStepBlock = nullptr;
        block.FindHelperDirection(&direction);
        EXPECT_FLOAT_EQ(direction.z, 0.0f) << c.name;
        EXPECT_TRUE(m_Game.m_Claims.empty()) << c.name;
        EXPECT_EQ(block.m_pLiftIcon, nullptr) << c.name << ": the prompt is given back";
        EXPECT_EQ(block.m_pStepBlock, nullptr) << c.name;
        c.undo();
    }
    LetGo(block);
    block.m_pPlayerInput[0] = nullptr;

    // A plain step of ground.
    CKHkPushStack& other = m_aBlocks[2];
    HoldAndAsk(other, CVector3::XAxis, CVector3::XAxis);
    other.UpdateHandlePoints();
    other.FindHelperDirection(&direction);
    EXPECT_FLOAT_EQ(direction.z, -1.0f);
    EXPECT_EQ(other.m_pStepBlock, nullptr);
    EXPECT_NE(other.m_pLiftIcon, nullptr);
    other.HideLiftIcon();
    LetGo(other);
}

TEST_F(PushStackGroupMoveTest, AHelperThatHasArrivedHangsOnTheRigUnlessTheLiftMayStillTurn) {
    Build({GroupBlock(0, 0.5f, 0.5f)});
    Settle();
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& helper = m_aHeroes[1];
    Walk(1, 1.5f, -2.5f, 1.0f, 0.0f);
    HoldAndAsk(block, CVector3::XAxis, CVector3::XAxis);
    block.PlanGroupMove(false);
    block.GuideHelpers(nullptr);
    ASSERT_EQ(block.m_pHelpers[0], &helper);
    bool bStuck = false;
    EXPECT_FALSE(block.UpdateHelperPlace(&m_Frame, 1, &bStuck)) << "no helper at place B";
    EXPECT_FALSE(block.UpdateHelperPlace(nullptr, 0, &bStuck)) << "no frame";

    // At its place, turned as the holder is, while the lift may still turn: it waits there.
    Walk(1, 1.5f, -0.5f, 1.0f, 0.0f);
    helper.m_Facing = CVector3::XAxis;
    block.m_fReaimTime = 0.5f;
    EXPECT_FALSE(block.UpdateHelperPlace(m_Frame.Step(1.0f / 30.0f), 0, &bStuck));
    EXPECT_NE(m_aHeroNodes[1].m_pParent, &m_aRigs[0]);
    EXPECT_FALSE(helper.IsAnimationDrivenByHolder());
    // The hidden block's countdown is another clock: it keeps no helper waiting.
    block.m_fReaimTime = 0.0f;
    block.m_fHiddenTime = 0.5f;
    EXPECT_FALSE(block.UpdateHelperPlace(m_Frame.Step(1.0f / 30.0f), 0, &bStuck));
    EXPECT_EQ(m_aHeroNodes[1].m_pParent, &m_aRigs[0]) << "hung at helper spot A";
    EXPECT_TRUE(helper.IsAnimationDrivenByHolder());
    EXPECT_TRUE(block.UpdateHelperPlace(m_Frame.Step(1.0f / 30.0f), 0, &bStuck)) << "the block drives it now";
    LetGo(block);
}

}  // namespace
}  // namespace pushstacktest
