// The group lift: the heroes gathering round a group block until enough of them are in
// place, and the lift itself, driven by the presses of the right player, sinking back
// without them, finishing by itself past its lift point, or dropping the block when it is
// abandoned before.
#include <cmath>
#include <functional>

#include "PushStackHeroFixture.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "platform/kit/anim/KitAnimation.h"

namespace pushstacktest {
namespace {

using State = CKHkPushStack::EState;

// The action values of the players' buttons as the test sets them.
class LiftButtons : public CKInputGraphSource {
public:
    float GetActionValue(uint32_t a_ui32Action, int a_iPlayer) override {
        return a_ui32Action == 3 && a_iPlayer >= 0 && a_iPlayer < 2 ? m_afLift[a_iPlayer] : 0.0f;
    }
    float m_afLift[2] = {0.0f, 0.0f};
};

class PushStackLiftTest : public PushStackHeroWorld {
protected:
    enum : int32_t { REF_ANIMS = 270 };
    static constexpr float kDelta = 1.0f / 30.0f;
    static constexpr uint32_t kAnims = 40;

    void SetUp() override {
        PushStackHeroWorld::SetUp();
        // Every animation of the rigs and heroes lasts one second.
        m_Anims.m_ui32Rows = 1;
        m_Anims.m_ui32Columns = kAnims;
        m_Anims.m_pui32Handles = new uint32_t[kAnims]();
        m_Anims.m_ppAnimations = new const KitAnimation*[kAnims];
        for (uint32_t i = 0; i < kAnims; ++i) {
            m_aAnims[i].m_fDuration = 1.0f;
            m_Anims.m_ppAnimations[i] = &m_aAnims[i];
        }
        m_Resolver.m_Objects[REF_ANIMS] = &m_Anims;
        for (int i = 0; i < kHeroes; ++i) m_aRigs[i].SetController(&m_aRigChannels[i]);
        m_Input.SetGraphSource(&m_Buttons);
        m_pSavedInput = CKYellowPages::GetSrvInput();
        CKYellowPages::SetSrvInput(&m_Input);
        StandAside();
    }
    void TearDown() override {
        for (int i = 0; i < kHeroes; ++i) m_aRigs[i].SetController(nullptr);
        CKYellowPages::SetSrvInput(m_pSavedInput);
        m_Input.SetGraphSource(nullptr);
        PushStackHeroWorld::TearDown();
    }
    void ShapeGroup(testdata::PushStackGroupSpec* a_pSpec) override {
        PushStackHeroWorld::ShapeGroup(a_pSpec);
        a_pSpec->rigAnimSet = REF_ANIMS;
    }

    // A group block at (0.5, 0.5), tall when asked, with ground of the height given in
    // the cell ahead of it along +X (none for 0).
    void BuildLift(float a_fAhead, bool a_bTall = false) {
        if (a_fAhead > 0.0f) AddGround(Floor(1.0f, 0.0f, 1.0f, a_fAhead));
        testdata::PushStackSpec spec = BlockSpec(0, 0.5f, 0.5f);
        spec.hook.flags = CKHkPushStack::kGroupBlock | (a_bTall ? CKHkPushStack::kTallBlock : 0u);
        Build({spec});
        RunFrame();
        RunFrame();
        Block().m_pPlayerInput[0] = &m_aRoots[0];
        Block().m_pPlayerInput[1] = &m_aRoots[1];
        for (CKInputBlockSequential& root : m_aRoots) root.m_ui8Flags |= CKInputBlockSequential::kSucceeded;
        ListenTo(Block());
    }
    CKHkPushStack& Block() { return m_aBlocks[0]; }

    // Hero i stands still at the point, looking along +X.
    void Stand(int a_iHero, float a_fX, float a_fZ) {
        Walk(a_iHero, a_fX, a_fZ, 1.0f, 0.0f);
        m_aHeroes[a_iHero].m_Facing = CVector3::XAxis;
        m_aHeroNodes[a_iHero].LookAlong(&CVector3::XAxis, &CVector3::YAxis);
        m_aHeroNodes[a_iHero].MarkChanged();
    }
    // The pad of a hero as the block reads it (the hero does not read it again).
    static void Pad(CKHkY6Hero& a_Hero, const CVector3& a_Stick, uint8_t a_ui8Magnitude, float a_fUse, bool a_bGrab) {
        a_Hero.SetFlag(CKHkY6HeroBase::STATUS, 6, true);
        a_Hero.m_StickDirection = a_Stick;
        a_Hero.m_ui8StickMagnitude = a_ui8Magnitude;
        a_Hero.m_afAnalogValues[1] = a_fUse;
        a_Hero.SetFlag(CKHkY6HeroBase::HOLD, 21, a_bGrab);
    }
    // Hero i holds the block from its -X side, long enough to steer it.
    void HoldBlock(int a_iHero) {
        Stand(a_iHero, -0.5f, 0.5f);
        Pad(m_aHeroes[a_iHero], CVector3::Zero, 0, 1.0f, false);
        Hold(Block(), a_iHero, 0);
        // As after the walk to the rig: the block hangs on the rig's block spot.
        Block().AttachToRig(Block().GetRigBlockSpot());
        RunFrame();  // the first pass
        Block().m_fHoldTime = 0.5f;
        Fired(Block());
    }
    // The holder asks for a lift ahead (+X): the heroes gather.
    void Gather(int a_iHolder) {
        HoldBlock(a_iHolder);
        Block().m_vStick = Block().m_vPushWorld = CVector3::XAxis;
        Block().ChangeState(&m_Frame, State::STATE_GROUP_GATHER);
        Fired(Block());
    }
    // Helper places A and B of a lift ahead of a block at (0.5, 0.5) held from -X.
    void ToPlaceA(int a_iHero) { Stand(a_iHero, 1.5f, -0.5f); }
    void ToPlaceB(int a_iHero) { Stand(a_iHero, 1.5f, 1.5f); }
    // Frames until the block is in the state; false when it is not within the limit.
    bool RunUntil(uint8_t a_ui8State, int a_iLimit = 60) {
        for (int i = 0; i < a_iLimit && Block().GetState() != a_ui8State; ++i) RunFrame(kDelta);
        return Block().GetState() == a_ui8State;
    }
    // Hero 0 holds, hero 1 helps at place A; the block is lifted one level up.
    void LiftWithOneHelper() {
        BuildLift(1.0f);
        Gather(0);
        ToPlaceA(1);
        ASSERT_TRUE(RunUntil(State::STATE_GROUP_LIFT));
        Fired(Block());
    }
    // One frame with the player's lift button down (or up).
    void Press(int a_iPlayer, bool a_bDown = true) {
        m_Buttons.m_afLift[a_iPlayer] = a_bDown ? 1.0f : 0.0f;
        RunFrame(kDelta);
        m_Buttons.m_afLift[a_iPlayer] = 0.0f;
    }
    // Two presses of the player each fill the share given of a press; the other player's
    // button fills nothing.
    void CheckPresses(int a_iPlayer, float a_fShare) {
        CKHkPushStack& block = Block();
        ASSERT_EQ(block.m_fLiftProgress, 0.0f);
        Press(a_iPlayer);
        EXPECT_NEAR(block.m_fLiftProgress, a_fShare * OnePress(), 1e-6f);
        EXPECT_NEAR(RigTime(0), kDelta, 1e-6f) << "the rig follows at its own pace";
        EXPECT_EQ(block.m_oMotion.m_fValue, 0.0f);
        Press(a_iPlayer);
        EXPECT_NEAR(block.m_fLiftProgress, 2.0f * a_fShare * OnePress(), 1e-6f);
        Press(1 - a_iPlayer);
        EXPECT_LT(block.m_fLiftProgress, 2.0f * a_fShare * OnePress()) << "the other player's button lifts nothing";
    }
    // Moves the block on the rig to the point given in the rig's frame (right, up, at), as
    // the lift animation carries it.
    void CarryBlock(const CVector3& a_Local) {
        MatrixSetPos(m_aBlockNodes[0].GetModellingMatrix(), &a_Local);
        m_aBlockNodes[0].MarkChanged();
    }
    // The lift is left before its lift point: the block is dropped.
    void CheckDropped() {
        CKHkPushStack& block = Block();
        EXPECT_FALSE(Has(CKHkPushStack::FLAG_SETTLED)) << "before the lift point";
        EXPECT_EQ(block.m_pHero, nullptr);
        EXPECT_EQ(m_aHeroes[0].GetHolder(), nullptr);
        EXPECT_EQ(m_aHeroes[1].GetHolder(), nullptr);
        EXPECT_EQ(Fired(block), (std::vector<uint32_t>{CKHkPushStack::EVENT_RELEASED, CKHkPushStack::EVENT_FALL_STARTED}))
            << "nothing was lifted, and the block falls once";
        EXPECT_NE(m_aBlockNodes[0].m_pParent, &m_aRigs[0]) << "off the rig";
    }
    bool Has(uint32_t a_ui32Flag) const { return (m_aBlocks[0].m_ui32StateFlags & a_ui32Flag) != 0; }
    float RigTime(int a_iHero) const { return m_aRigChannels[a_iHero].m_fTime; }
    // What one press fills of the lift (the animation lasts one second).
    float OnePress() const { return m_aBlocks[0].m_fLiftGain / m_aBlocks[0].m_ui8LiftPresses; }

    KitAnimation m_aAnims[kAnims];
    CAnimationDictionary m_Anims;
    CKAnmKeyFrameController m_aRigChannels[kHeroes];
    LiftButtons m_Buttons;
    CKSrvInput m_Input;
    CKService* m_pSavedInput = nullptr;
    CKInputBlockSequential m_aRoots[2];
};

// ---------------------------------------------------------------- gathering

TEST_F(PushStackLiftTest, AOneLevelLiftStartsWithOneHelperInPlaceAndSendsTheOtherAway) {
    BuildLift(1.0f);
    m_aHeroes[2].m_i32Identity = 3;  // a hero that fights, and so helps
    Gather(0);
    CKHkPushStack& block = Block();
    ASSERT_EQ(block.GetLiftKind(), CKHkPushStack::LIFT_UP);
    ASSERT_EQ(block.GetLiftSide(), CKHkPushStack::LIFT_SIDE_FRONT);
    ASSERT_NE(block.m_pHelpers[0], nullptr);
    ASSERT_NE(block.m_pHelpers[1], nullptr);
    CKHkY6Hero* pAtA = block.m_pHelpers[0];
    CKHkY6Hero* pAway = block.m_pHelpers[1];
    for (int i = 0; i < 10; ++i) RunFrame(kDelta);
    EXPECT_EQ(block.GetState(), State::STATE_GROUP_GATHER) << "nobody in place yet";
    EXPECT_EQ(m_Group.GetMarkerOwner(), &block) << "the marker shows where the block goes";

    ToPlaceA(static_cast<int>(pAtA - m_aHeroes));
    ASSERT_TRUE(RunUntil(State::STATE_GROUP_LIFT, 5));
    EXPECT_EQ(block.m_pHelpers[0], pAtA);
    EXPECT_EQ(pAtA->GetHolder(), &block);
    EXPECT_EQ(block.m_pHelpers[1], nullptr) << "the second helper is sent away";
    EXPECT_EQ(pAway->GetHolder(), nullptr);
    EXPECT_EQ(m_aRigChannels[0].m_pAnimation, &m_aAnims[11]) << "the rig lifts ahead, one level";
    EXPECT_EQ(block.m_pLiftIcon, nullptr) << "prompts go back on leaving the gather";
}

TEST_F(PushStackLiftTest, ATallLiftWaitsForBothHelperPlaces) {
    BuildLift(2.0f, true);
    m_aHeroes[2].m_i32Identity = 3;
    Gather(0);
    CKHkPushStack& block = Block();
    ASSERT_EQ(block.GetLiftKind(), CKHkPushStack::LIFT_HIGH);
    ASSERT_NE(block.m_pHelpers[0], nullptr);
    ASSERT_NE(block.m_pHelpers[1], nullptr);
    ToPlaceB(static_cast<int>(block.m_pHelpers[1] - m_aHeroes));
    for (int i = 0; i < 20; ++i) RunFrame(kDelta);
    EXPECT_EQ(block.GetState(), State::STATE_GROUP_GATHER) << "one place is not enough";
    EXPECT_TRUE(block.m_pHelpers[1]->IsAnimationDrivenByHolder()) << "the one in place waits on the rig";
    ToPlaceA(static_cast<int>(block.m_pHelpers[0] - m_aHeroes));
    ASSERT_TRUE(RunUntil(State::STATE_GROUP_LIFT, 5));
    EXPECT_NE(block.m_pHelpers[0], nullptr);
    EXPECT_NE(block.m_pHelpers[1], nullptr);
    EXPECT_EQ(m_aRigChannels[0].m_pAnimation, &m_aAnims[12]) << "the tall lift's animation";
}

TEST_F(PushStackLiftTest, TheGrabPressThatStartsAGatherDoesNotLetGoButASecondOneDoes) {
    BuildLift(0.0f);
    m_aHeroes[1].m_i32Identity = 2;  // no follower helps: the gather waits
    HoldBlock(0);
    CKHkPushStack& block = Block();
    CKHkY6Hero& holder = m_aHeroes[0];
    Pad(holder, CVector3::Zero, 0, 1.0f, true);
    RunFrame(kDelta);
    Pad(holder, CVector3::Zero, 0, 1.0f, false);
    ASSERT_EQ(block.GetState(), State::STATE_GROUP_GATHER);
    for (int i = 0; i < 30; ++i) RunFrame(kDelta);
    EXPECT_EQ(block.GetState(), State::STATE_GROUP_GATHER) << "still gathering a second later";
    EXPECT_EQ(block.m_pHero, &holder);

    Pad(holder, CVector3::Zero, 0, 1.0f, true);
    RunFrame(kDelta);
    Pad(holder, CVector3::Zero, 0, 1.0f, false);
    float fTime = 0.0f;
    while (block.GetState() == State::STATE_GROUP_GATHER && fTime < 1.0f) {
        RunFrame(kDelta);
        fTime += kDelta;
    }
    EXPECT_EQ(block.GetState(), State::STATE_IDLE);
    EXPECT_NEAR(fTime, 0.25f, kDelta + 1e-4f) << "let go a quarter second after the second press";
    EXPECT_EQ(holder.GetHolder(), nullptr);
}

// ---------------------------------------------------------------- lifting

TEST_F(PushStackLiftTest, APressFillsItsShareOfTheLiftAlone) {
    BuildLift(0.0f);
    Gather(0);
    ToPlaceA(1);
    ASSERT_TRUE(RunUntil(State::STATE_GROUP_LIFT));
    CheckPresses(0, 1.0f);
}

TEST_F(PushStackLiftTest, APressFillsThreeQuartersOfItsShareWithAPartner) {
    BuildLift(0.0f);
    // A second player joins the lift; nobody else helps, and the partner presses for both.
    CKHkY6Hero& partner = m_aHeroes[1];
    partner.m_ui8FollowedHero = 1;
    partner.m_ui8Controller = 1;
    m_HeroGroup.RebuildHeroLists();
    Gather(0);
    Stand(1, 0.5f, -1.5f);
    Pad(partner, CVector3::Zero, 0, 1.0f, false);
    ASSERT_TRUE(Block().SetHandleForSlot(1, 2));  // the -Z side's point, offered to it
    Block().m_pCandidate = &partner;
    ASSERT_TRUE(RunUntil(State::STATE_GROUP_LIFT)) << "the partner's arrival is enough";
    ASSERT_EQ(Block().m_pPartner, &partner);
    EXPECT_EQ(Block().m_pHelpers[0], nullptr);
    CheckPresses(1, 0.75f);
}

TEST_F(PushStackLiftTest, WithoutPressesTheLiftSinksFasterAndFasterAndEachPressStartsTheDropAgain) {
    LiftWithOneHelper();
    CKHkPushStack& block = Block();
    ASSERT_FLOAT_EQ(block.m_fLiftDecayMax, 0.2f);
    ASSERT_FLOAT_EQ(block.m_fLiftDecayRate, 0.1f);
    for (int i = 0; i < 5; ++i) Press(0);
    const float fTop = 5.0f * OnePress();
    ASSERT_NEAR(block.m_fLiftProgress, fTop, 1e-5f);
    // The rate grows by 0.1 a second from 0 up to 0.2; the progress drops by rate x dt.
    float fExpected = fTop;
    float fRate = 0.0f;
    for (int i = 1; i <= 90; ++i) {
        RunFrame(kDelta);
        fRate = std::fmin(fRate + 0.1f * kDelta, 0.2f);
        fExpected -= fRate * kDelta;
        ASSERT_NEAR(block.m_oMotion.m_fValue, fRate, 1e-5f) << "frame " << i;
        ASSERT_NEAR(block.m_fLiftProgress, fExpected, 1e-4f) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(block.m_oMotion.m_fValue, 0.2f) << "capped";
    EXPECT_LE(RigTime(0), block.m_fLiftProgress + 1e-6f) << "the rig never shows more than the progress";
    Press(0);
    EXPECT_EQ(block.m_oMotion.m_fValue, 0.0f);
    RunFrame(kDelta);
    EXPECT_NEAR(block.m_oMotion.m_fValue, 0.1f * kDelta, 1e-6f) << "from 0 again";
    // Never below nothing.
    for (int i = 0; i < 150; ++i) RunFrame(kDelta);
    EXPECT_EQ(block.m_fLiftProgress, 0.0f);
    EXPECT_EQ(block.GetState(), State::STATE_GROUP_LIFT);
}

TEST_F(PushStackLiftTest, PastTheLiftPointTheLiftFinishesWithoutPressesAndTheReleaseInputNoLongerCounts) {
    LiftWithOneHelper();
    CKHkPushStack& block = Block();
    CKHkY6Hero& holder = m_aHeroes[0];
    int frames = 0;
    while (!Has(CKHkPushStack::FLAG_SETTLED) && frames < 200) {
        Press(0);
        ++frames;
    }
    ASSERT_TRUE(Has(CKHkPushStack::FLAG_SETTLED)) << "the lift point is passed";
    EXPECT_GE(RigTime(0), 0.5f - kDelta);
    EXPECT_EQ(block.m_pLiftIcon, nullptr) << "nothing more to press";
    // The holder asks to let go, and nobody presses.
    Pad(holder, CVector3::Zero, 0, 1.0f, true);
    RunFrame(kDelta);
    Pad(holder, CVector3::Zero, 0, 1.0f, false);
    ASSERT_TRUE(Has(CKHkPushStack::FLAG_RELEASE_TOGGLE));
    // The rig carries the block up onto the step ahead as the lift ends.
    CarryBlock({0.0f, 1.05f, 1.0f});
    ASSERT_TRUE(RunUntil(State::STATE_IDLE, 30));
    EXPECT_EQ(Fired(block), (std::vector<uint32_t>{CKHkPushStack::EVENT_LIFTED_UP, CKHkPushStack::EVENT_RELEASED}));
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_EQ(holder.GetHolder(), nullptr);
    EXPECT_EQ(m_aHeroes[1].GetHolder(), nullptr);
    const CVector3 position = World(m_aBlockNodes[0]);
    EXPECT_NEAR(position.x, 1.5f, 1e-4f);
    EXPECT_NEAR(position.y, 1.0f, 2e-3f) << "on the step";
    EXPECT_EQ(block.m_pGround, static_cast<CKObject*>(m_Grounds.back().get()));
    // The holder stood a level below the block's new place: it steps forward a cell.
    EXPECT_TRUE(holder.TestFlag(CKHkY6HeroBase::EXTRA, 8));
    EXPECT_NEAR(World(m_aHeroNodes[0]).x, 0.5f, 1e-4f);
}

TEST_F(PushStackLiftTest, ALevelLiftLeavesItsLifterWhereItStands) {
    BuildLift(0.0f);
    Gather(0);
    ToPlaceA(1);
    ASSERT_TRUE(RunUntil(State::STATE_GROUP_LIFT));
    ASSERT_EQ(Block().GetLiftKind(), CKHkPushStack::LIFT_LEVEL);
    Fired(Block());
    int frames = 0;
    while (Block().GetState() == State::STATE_GROUP_LIFT && frames < 200) {
        if (!Has(CKHkPushStack::FLAG_SETTLED)) {
            Press(0);
        } else {
            // Over to the next cell, on the floor.
            CarryBlock({0.0f, 0.05f, 1.0f});
            RunFrame(kDelta);
        }
        ++frames;
    }
    EXPECT_EQ(Block().GetState(), State::STATE_IDLE);
    EXPECT_EQ(m_aRigChannels[0].m_pAnimation, &m_aAnims[0]) << "the rig back at rest";
    EXPECT_EQ(Fired(Block()), (std::vector<uint32_t>{CKHkPushStack::EVENT_LIFTED_OTHER, CKHkPushStack::EVENT_RELEASED}));
    EXPECT_NEAR(World(m_aBlockNodes[0]).x, 1.5f, 1e-4f);
    EXPECT_FALSE(m_aHeroes[0].TestFlag(CKHkY6HeroBase::EXTRA, 8));
    EXPECT_NEAR(World(m_aHeroNodes[0]).x, -0.5f, 1e-4f) << "not moved";
}

TEST_F(PushStackLiftTest, ALiftThatEndsAboveADropLetsTheBlockFall) {
    BuildLift(0.0f);
    Gather(0);
    ToPlaceA(1);
    ASSERT_TRUE(RunUntil(State::STATE_GROUP_LIFT));
    Fired(Block());
    for (int i = 0; i < 200 && !Has(CKHkPushStack::FLAG_SETTLED); ++i) Press(0);
    // Left in the air half a height over the floor of the next cell.
    CarryBlock({0.0f, 0.5f, 1.0f});
    ASSERT_TRUE(RunUntil(State::STATE_FALL, 30));
    EXPECT_EQ(Fired(Block()), (std::vector<uint32_t>{CKHkPushStack::EVENT_LIFTED_OTHER, CKHkPushStack::EVENT_RELEASED,
                                                     CKHkPushStack::EVENT_FALL_STARTED}));
    EXPECT_EQ(Block().m_pHero, nullptr);
    EXPECT_NEAR(World(m_aBlockNodes[0]).y, 0.5f, 2e-3f) << "it falls from where it was left";
    EXPECT_EQ(Block().m_pGround, static_cast<CKObject*>(m_Grounds[0].get())) << "onto the floor";
}

TEST_F(PushStackLiftTest, ALiftLetGoBeforeItsLiftPointDropsTheBlockOnceItHasSunkBack) {
    LiftWithOneHelper();
    CKHkPushStack& block = Block();
    CKHkY6Hero& holder = m_aHeroes[0];
    Press(0);
    Press(0);
    Pad(holder, CVector3::Zero, 0, 1.0f, true);
    RunFrame(kDelta);
    Pad(holder, CVector3::Zero, 0, 1.0f, false);
    ASSERT_TRUE(Has(CKHkPushStack::FLAG_RELEASE_TOGGLE));
    // While the block is off the ground the release waits.
    while (block.m_fLiftProgress > 0.0f && block.GetState() == State::STATE_GROUP_LIFT) RunFrame(kDelta);
    EXPECT_EQ(block.GetState(), State::STATE_GROUP_LIFT);
    ASSERT_TRUE(RunUntil(State::STATE_FALL, 10));
    CheckDropped();
}

TEST_F(PushStackLiftTest, ALiftWhoseHolderIsNoLongerAPlayersDropsTheBlockAtOnce) {
    LiftWithOneHelper();
    Press(0);
    Press(0);
    ASSERT_GT(Block().m_fLiftProgress, 0.0f);
    m_aHeroes[0].m_ui8FollowedHero = 1;
    RunFrame(kDelta);
    EXPECT_EQ(Block().GetState(), State::STATE_FALL);
    CheckDropped();
}

TEST_F(PushStackLiftTest, InTwoPlayerPlayTheHolderOwnPlayerPresses) {
    // Hero 1 is led by the second player and holds the block; hero 2 helps.
    BuildLift(0.0f);
    CKHkY6Hero& holder = m_aHeroes[1];
    holder.m_ui8FollowedHero = 1;
    holder.m_ui8Controller = 1;
    m_aHeroes[2].m_i32Identity = 3;
    m_HeroGroup.RebuildHeroLists();
    ASSERT_EQ(CKHkPushStack::GetPlayerOf(&holder), 1);
    Gather(1);
    ToPlaceA(2);
    ASSERT_TRUE(RunUntil(State::STATE_GROUP_LIFT));
    CKHkPushStack& block = Block();
    Press(0);
    EXPECT_EQ(block.m_fLiftProgress, 0.0f) << "the first player's button lifts nothing";
    Press(1);
    EXPECT_NEAR(block.m_fLiftProgress, OnePress(), 1e-6f);
    EXPECT_NEAR(RigTime(1), kDelta, 1e-6f) << "the holder's own rig";
    // A press needs the player's input block to have seen it.
    m_aRoots[1].m_ui8Flags &= ~CKInputBlockSequential::kSucceeded;
    const float fBefore = block.m_fLiftProgress;
    Press(1);
    EXPECT_LE(block.m_fLiftProgress, fBefore);
}

}  // namespace
}  // namespace pushstacktest
