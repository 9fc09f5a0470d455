// The states in which a hero takes hold of a push stack: the resting block that takes the
// hero who asks, the holder's walk to the rig, the shrug of a holder that stands on another
// block, and the held block whose stick decides a push, a pull, a side move, a refusal, a
// strain or a group lift; letting go, and the partner who joins a held block.
#include <cmath>

#include "PushStackHeroFixture.h"

namespace pushstacktest {
namespace {

using State = CKHkPushStack::EState;

class PushStackHoldTest : public PushStackHeroWorld {
protected:
    enum : int32_t { REF_OWN_TOP = 300 };

    void SetUp() override {
        PushStackHeroWorld::SetUp();
        StandAside();
    }
    // Cells drawn '#' by a test are open to no mover.
    void ShapeGrid(testdata::NavNodeSpec* a_pNode) override {
        PushStackHeroWorld::ShapeGrid(a_pNode);
        for (auto [column, row] : m_ClosedCells) a_pNode->grid.rows[row][column] = '#';
    }
    // A square of ground one cell wide over the cell whose centre is given.
    CGround* Cell(float a_fX, float a_fZ, float a_fHeight, uint8_t a_ui8Flags = 0) {
        testdata::GroundSpec spec = Floor(a_fX - 0.5f, a_fZ - 0.5f, 1.0f, a_fHeight);
        spec.mesh.extra = a_ui8Flags;
        return AddGround(spec);
    }
    // The pad of a hero as the block reads it this frame (read already, so kept as set).
    static void Pad(CKHkY6Hero& a_Hero, const CVector3& a_Stick, uint8_t a_ui8Magnitude, float a_fUse, bool a_bGrab) {
        a_Hero.SetFlag(CKHkY6HeroBase::STATUS, 6, true);
        a_Hero.m_StickDirection = a_Stick;
        a_Hero.m_ui8StickMagnitude = a_ui8Magnitude;
        a_Hero.m_afAnalogValues[1] = a_fUse;
        a_Hero.SetFlag(CKHkY6HeroBase::HOLD, 21, a_bGrab);
    }
    // Hero 0 at the block's -X handle holds it, its handle points and cells settled; a
    // leader has held it long enough to steer it.
    void HoldFromMinusX(CKHkPushStack& a_Block, int a_iHero = 0) {
        const CVector3 block = a_Block.GetWorldPosition();
        Stand(a_iHero, {block.x - 1.0f, block.y, block.z});
        Hold(a_Block, a_iHero, 0);
        if (!m_aHeroes[a_iHero].IsLeader()) {
            // A follower is not given the rig: it is put where a leader's would be.
            CAnimatedNode& rig = m_aRigs[a_iHero];
            MatrixSetPos(rig.GetModellingMatrix(), &block);
            rig.AlignUpRight(&CVector3::YAxis, &CVector3::XAxis);
            rig.MarkChanged();
        }
        Update(a_Block);  // the first pass
        a_Block.m_fHoldTime = m_aHeroes[a_iHero].IsLeader() ? 0.5f : 0.0f;
        ListenTo(a_Block);
        Fired(a_Block);
    }
    // Hero i stands still at the point (its height included).
    void Stand(int a_iHero, const CVector3& a_At) {
        Walk(a_iHero, a_At.x, a_At.z, 1.0f, 0.0f);
        m_aHeroes[a_iHero].m_Position.y = a_At.y;
        MatrixSetPos(m_aHeroNodes[a_iHero].GetModellingMatrix(), &a_At);
        m_aHeroNodes[a_iHero].MarkChanged();
    }
    uint8_t Update(CKHkPushStack& a_Block, float a_fDelta = 1.0f / 30.0f, uint8_t a_ui8Other = State::STATE_HOLD) {
        return a_Block.StateHold(m_Frame.Step(a_fDelta), CKStateMachine::PHASE_UPDATE, a_ui8Other);
    }
    // The stick as the block has copied it from the holder.
    static void Stick(CKHkPushStack& a_Block, const CVector3& a_World, const CVector3& a_Local, uint8_t a_ui8Magnitude) {
        a_Block.m_vStick = a_World;
        a_Block.m_ui8StickMagnitude = a_ui8Magnitude;
        // What a computer-driven holder's block keeps; a leader's is worked out again.
        a_Block.m_vPushWorld = a_World;
        a_Block.m_vPushLocal = a_Local;
    }
    // Undoes what a decided move took: the target's cell and the landing.
    void Forget(CKHkPushStack& a_Block) {
        if (a_Block.m_vBlockedTarget.x != 0.0f || a_Block.m_vBlockedTarget.z != 0.0f)
            SetPathBlockedAtPosition(a_Block.m_vBlockedTarget, false);
        a_Block.m_vBlockedTarget = CVector3::Zero;
        if (a_Block.m_pLandingOn) a_Block.m_pLandingOn->m_pIncoming = nullptr;
        a_Block.m_pLandingOn = nullptr;
        a_Block.m_ui32StateFlags &= ~(CKHkPushStack::FLAG_SIDE_MOVE | CKHkPushStack::FLAG_OVER_EDGE |
                                      CKHkPushStack::FLAG_FINAL_STEP | CKHkPushStack::FLAG_IN_STACK);
    }
    bool CellBlocked(float a_fX, float a_fZ) const {
        const int column = static_cast<int>(std::floor(a_fX + 5.0f));
        const int row = static_cast<int>(std::floor(a_fZ + 5.0f));
        return Blocked()[row][column] == '#';
    }
    bool Has(const CKHkPushStack& a_Block, uint32_t a_ui32Flag) const {
        return (a_Block.m_ui32StateFlags & a_ui32Flag) != 0;
    }
    // Frames of the given length until the block is in the state; the time they took
    // (or -1 when it never got there).
    float RunUntil(CKHkPushStack& a_Block, uint8_t a_ui8State, float a_fDelta, float a_fLimit = 3.0f) {
        float fTime = 0.0f;
        while (a_Block.GetState() != a_ui8State) {
            if (fTime > a_fLimit) return -1.0f;
            RunFrame(a_fDelta);
            fTime += a_fDelta;
        }
        return fTime;
    }
    // Hero 0 walks up to block 0's -X side and asks to use it; the block takes it.
    void Grab(CKHkPushStack& a_Block) {
        Walk(0, a_Block.GetWorldPosition().x - 1.2f, a_Block.GetWorldPosition().z, 1.0f, 2.0f);
        PickHeadings();
        Pad(m_aHeroes[0], CVector3::Zero, 0, 1.0f, false);
        CKObjectParam param(&m_aHeroes[0]);
        a_Block.HandleMessage(CKHkPushStack::MSG_USE_BEGIN, &param);
        RunFrame();
    }

    std::vector<std::pair<int, int>> m_ClosedCells;
};

// ---------------------------------------------------------------- taking hold

TEST_F(PushStackHoldTest, TheLeaderWhoAsksIsTakenThenWalksToTheRigAndHangsOnItBeforeTheBlockIsHeld) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    ListenTo(block);
    Fired(block);
    Grab(block);
    EXPECT_EQ(block.m_pHero, &m_aHeroes[0]) << "taken by the resting block's update";
    EXPECT_EQ(block.GetState(), State::STATE_IDLE);
    EXPECT_EQ(Fired(block), std::vector<uint32_t>{CKHkPushStack::EVENT_GRABBED});
    ASSERT_NE(block.m_pGrabIcon, nullptr) << "still offered to the others in the frame it was taken";

    RunFrame();
    ASSERT_EQ(block.GetState(), State::STATE_APPROACH);
    EXPECT_EQ(block.m_pGrabIcon, nullptr) << "the prompt goes back when the block is taken";
    EXPECT_EQ(m_aBlockNodes[0].m_pParent, &m_aRigs[0]) << "the block hangs on the rig's block spot";
    const CVector3 block0 = World(m_aBlockNodes[0]);
    EXPECT_NEAR(block0.x, 0.5f, 1e-4f) << "where it stood";
    EXPECT_NEAR(block0.z, 0.5f, 1e-4f);
    // The holder walks to the rig's hero spot, grounded, and turns to push along +X.
    EXPECT_NEAR(block.m_oHeroPosChaser.m_vTarget.x, -0.5f, 1e-4f);
    EXPECT_NEAR(block.m_oHeroPosChaser.m_vTarget.y, 0.0f, 0.01f) << "on the ground, not at the spot's height";
    EXPECT_NEAR(block.m_oHeroPosChaser.m_vTarget.z, 0.5f, 1e-4f);
    EXPECT_EQ(block.m_oHeroDirChaser.m_vTarget.x, 1.0f);
    EXPECT_TRUE(m_aHeroes[0].IsAnimationDrivenByHolder());

    // Each frame the holder moves at most 8 units a second; it reaches the spot, hangs on
    // the rig and the block is held.
    CVector3 previous = World(m_aHeroNodes[0]);
    int frames = 0;
    while (block.GetState() == State::STATE_APPROACH && frames < 60) {
        RunFrame();
        const CVector3 now = World(m_aHeroNodes[0]);
        CVector3 d;
        Vector3Subtract(&d, &now, &previous);
        if (m_aHeroNodes[0].m_pParent != &m_aRigs[0]) EXPECT_LE(Vector3Length(&d), 8.0f / 30.0f + 1e-4f);
        previous = now;
        ++frames;
    }
    ASSERT_EQ(block.GetState(), State::STATE_HOLD);
    EXPECT_EQ(m_aHeroNodes[0].m_pParent, &m_aRigs[0]) << "the holder hangs on the rig's hero spot";
    EXPECT_TRUE(block.m_oHeroPosChaser.HasReachedTarget());
    EXPECT_TRUE(block.m_oHeroDirChaser.HasReachedTarget());
}

TEST_F(PushStackHoldTest, TheWalkToTheRigTakesTheSameTimeAtThirtyAndAtAHundredAndFortyFourFramesASecond) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    float afTimes[2] = {};
    float fExpected = 0.0f;
    const float afDeltas[2] = {1.0f / 30.0f, 1.0f / 144.0f};
    for (int run = 0; run < 2; ++run) {
        StandAside();
        m_aHeroNodes[0].ResetMatrix();
        Grab(block);
        ASSERT_EQ(block.m_pHero, &m_aHeroes[0]);
        RunFrame(afDeltas[run]);
        ASSERT_EQ(block.GetState(), State::STATE_APPROACH);
        // The longer of the two walks (the place, the turn) at 8 a second.
        CVector3 d;
        Vector3Subtract(&d, &block.m_oHeroPosChaser.m_vTarget, &block.m_oHeroPosChaser.m_vCurrent);
        float fLongest = Vector3Length(&d);
        Vector3Subtract(&d, &block.m_oHeroDirChaser.m_vTarget, &block.m_oHeroDirChaser.m_vCurrent);
        fLongest = std::fmax(fLongest, Vector3Length(&d));
        fExpected = fLongest / 8.0f;
        ASSERT_GT(fExpected, 0.1f) << "a walk long enough to tell the rates apart";
        afTimes[run] = RunUntil(block, State::STATE_HOLD, afDeltas[run]);
        ASSERT_GE(afTimes[run], 0.0f);
        block.ReleaseHero(true);
        block.ChangeState(nullptr, State::STATE_IDLE);
        RunFrame();
    }
    for (int run = 0; run < 2; ++run) {
        EXPECT_GE(afTimes[run], fExpected - 1e-4f) << "run " << run;
        EXPECT_LE(afTimes[run], fExpected + 2.0f * afDeltas[run] + 1e-4f) << "run " << run;
    }
}

TEST_F(PushStackHoldTest, AHolderStandingOnAnotherBlockShrugsAndLetsGoWithoutTakingItsCell) {
    // Block 1 stands at block 0's -X handle; its top is where the holder stands.
    CGround* pTop = Cell(-0.5f, 0.5f, 1.0f);
    m_Resolver.m_Objects[REF_OWN_TOP] = pTop;
    testdata::PushStackSpec lower = BlockSpec(1, -0.5f, 0.5f);
    lower.topGround = REF_OWN_TOP;
    Build({BlockSpec(0, 0.5f, 0.5f), lower});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    Walk(0, -0.5f, 0.5f, 1.0f, 0.0f);
    CVector3 handle{-0.5f, 0.0f, 0.5f};
    block.FindGroundBelow(&handle, CKHkPushStack::kDefaultStart, 0.0f, false);
    ASSERT_EQ(block.m_oGroundContact.m_pGround, pTop);
    ASSERT_TRUE(block.SetHandleForSlot(0, 0));
    block.m_pCandidate = &m_aHeroes[0];
    block.AcceptCandidate();
    ASSERT_EQ(block.m_pHero, &m_aHeroes[0]);
    ASSERT_TRUE(Has(block, CKHkPushStack::FLAG_HOLDER_ON_BLOCK));

    RunFrame();
    EXPECT_EQ(block.GetState(), State::STATE_REFUSE_ON_TOP);
    EXPECT_TRUE(m_aHeroes[0].IsAnimationDrivenByHolder());
    EXPECT_NEAR(block.m_oHeroPosChaser.m_vTarget.y, 1.0f, 0.01f) << "walked to the spot on the lower block's top";
    // A hero that plays no shrug has nothing to finish: it is let go at once.
    RunFrame();
    EXPECT_EQ(block.GetState(), State::STATE_IDLE);
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_EQ(m_aHeroes[0].GetHolder(), nullptr);
    EXPECT_FALSE(Has(block, CKHkPushStack::FLAG_HOLDER_ON_BLOCK));
    EXPECT_TRUE(Has(block, CKHkPushStack::FLAG_SETTLED)) << "back at rest where it stood: no first pass";
    EXPECT_TRUE(CellBlocked(-0.5f, 0.5f)) << "the lower block's cell stays taken";
}

TEST_F(PushStackHoldTest, ARestingBlockThatAnotherBlockMovesOntoTakesNobody) {
    Build({BlockSpec(0, 0.5f, 0.5f), BlockSpec(1, 2.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    block.m_pIncoming = &m_aBlocks[1];
    m_Game.m_Claims.clear();
    Grab(block);
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_TRUE(m_Game.m_Claims.empty()) << "not even offered";
    // The ask lasts while the button is held: let go, it is dropped.
    block.m_pIncoming = nullptr;
    Pad(m_aHeroes[0], CVector3::Zero, 0, 0.0f, false);
    RunFrame();
    EXPECT_EQ(block.m_pCandidate, nullptr);
    EXPECT_EQ(block.m_pHero, nullptr);
    Grab(block);
    EXPECT_EQ(block.m_pHero, &m_aHeroes[0]);
}

// ---------------------------------------------------------------- letting go

TEST_F(PushStackHoldTest, TheReleaseInputLetsGoAQuarterSecondLaterAtAnyFrameRateAndNotBeforeHalfASecondOfHolding) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    for (const float fDelta : {1.0f / 30.0f, 1.0f / 144.0f}) {
        StandAside();
        Grab(block);
        ASSERT_GE(RunUntil(block, State::STATE_HOLD, fDelta), 0.0f);
        // A press in the first half second (the one that grabbed, held on) counts for nothing.
        Pad(hero, CVector3::Zero, 0, 1.0f, true);
        RunFrame(fDelta);
        Pad(hero, CVector3::Zero, 0, 1.0f, false);
        for (float t = 0.0f; t < 0.6f; t += fDelta) RunFrame(fDelta);
        ASSERT_EQ(block.GetState(), State::STATE_HOLD) << fDelta;
        EXPECT_FALSE(Has(block, CKHkPushStack::FLAG_RELEASE_TOGGLE));

        // Pressed once: let go a quarter second later.
        Pad(hero, CVector3::Zero, 0, 1.0f, true);
        RunFrame(fDelta);
        Pad(hero, CVector3::Zero, 0, 1.0f, false);
        EXPECT_EQ(block.GetState(), State::STATE_HOLD);
        const float fTime = RunUntil(block, State::STATE_IDLE, fDelta);
        EXPECT_GE(fTime, 0.25f - 1e-4f) << fDelta;
        EXPECT_LE(fTime, 0.25f + fDelta + 1e-4f) << fDelta;
        EXPECT_EQ(block.m_pHero, nullptr);
        EXPECT_EQ(hero.GetHolder(), nullptr);
        EXPECT_NE(m_aBlockNodes[0].m_pParent, &m_aRigs[0]) << "back in the scene";
        const CVector3 position = World(m_aBlockNodes[0]);
        EXPECT_NEAR(position.x, 0.5f, 1e-4f);
        EXPECT_NEAR(position.z, 0.5f, 1e-4f);
        RunFrame(fDelta);
    }
}

TEST_F(PushStackHoldTest, AUseButtonKeptDownForSeveralFramesIsOnePress) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    const float fDelta = 1.0f / 60.0f;
    // A player's press lasts a few frames; an odd or even count must not decide a let-go.
    for (const int iFrames : {1, 2, 5, 6}) {
        StandAside();
        Grab(block);
        ASSERT_GE(RunUntil(block, State::STATE_HOLD, fDelta), 0.0f) << iFrames;
        for (float t = 0.0f; t < 0.6f; t += fDelta) RunFrame(fDelta);
        Pad(hero, CVector3::Zero, 0, 1.0f, true);
        for (int i = 0; i < iFrames; ++i) RunFrame(fDelta);
        Pad(hero, CVector3::Zero, 0, 1.0f, false);
        EXPECT_TRUE(Has(block, CKHkPushStack::FLAG_RELEASE_TOGGLE)) << iFrames;
        const float fTime = RunUntil(block, State::STATE_IDLE, fDelta) + float(iFrames) * fDelta;
        EXPECT_NEAR(fTime, 0.25f, 1.5f * fDelta) << iFrames << " frames down: let go a quarter second after the press";
        RunFrame(fDelta);
    }
}

TEST_F(PushStackHoldTest, PulledAwayFromTheBlockWithTheReleaseInputOnTheHolderLetsGoAtOnce) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    Grab(block);
    ASSERT_GE(RunUntil(block, State::STATE_HOLD, 1.0f / 30.0f), 0.0f);
    for (int i = 0; i < 20; ++i) RunFrame();
    Pad(hero, CVector3::NegXAxis, 200, 1.0f, true);
    RunFrame();
    EXPECT_EQ(block.GetState(), State::STATE_IDLE) << "in the frame of the press";
    EXPECT_EQ(block.m_pHero, nullptr);
}

TEST_F(PushStackHoldTest, InTriggerModeTheHolderLetsGoAQuarterSecondAfterTheTriggerIsReleased) {
    testdata::PushStackSpec spec = BlockSpec(0, 0.5f, 0.5f);
    spec.hook.flags = CKHkPushStack::kTriggerRelease;
    Build({spec});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& hero = m_aHeroes[0];
    Grab(block);
    ASSERT_GE(RunUntil(block, State::STATE_HOLD, 1.0f / 30.0f), 0.0f);
    for (int i = 0; i < 20; ++i) RunFrame();
    ASSERT_EQ(block.GetState(), State::STATE_HOLD) << "held while the trigger is down";
    Pad(hero, CVector3::Zero, 0, 0.0f, false);
    const float fTime = RunUntil(block, State::STATE_IDLE, 1.0f / 30.0f);
    // The trigger is read after the frame's count: it starts a frame late.
    EXPECT_GE(fTime, 0.25f + 1.0f / 30.0f - 1e-4f);
    EXPECT_LE(fTime, 0.25f + 2.0f / 30.0f + 1e-4f);
}

TEST_F(PushStackHoldTest, LetGoOnTopOfAnotherBlockTheBlockStaysOnIt) {
    testdata::PushStackSpec upper = BlockSpec(0, 0.5f, 0.5f);
    upper.initialBelow = REF_BLOCK + 1;
    Build({upper, BlockSpec(1, 0.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    CKHkPushStack& lower = m_aBlocks[1];
    ASSERT_EQ(block.m_pBelow, &lower);
    ASSERT_EQ(lower.m_pAbove, &block);
    HoldFromMinusX(block);
    ASSERT_EQ(block.m_pLandingOn, &lower) << "taken from the block it stands on";
    ASSERT_EQ(lower.m_pIncoming, &block);
    block.m_ui32StateFlags |= CKHkPushStack::FLAG_RELEASE_TOGGLE;
    block.m_fReleaseTime = 0.3f;
    EXPECT_EQ(Update(block), State::STATE_IDLE);
    block.ChangeState(&m_Frame, State::STATE_IDLE);
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_EQ(block.m_pBelow, &lower);
    EXPECT_EQ(lower.m_pAbove, &block);
    EXPECT_EQ(block.m_pLandingOn, nullptr);
    EXPECT_EQ(lower.m_pIncoming, nullptr);
    EXPECT_EQ(m_aBlockNodes[0].m_pParent, &m_aBlockNodes[1]) << "hung on the lower block again";
}

// ---------------------------------------------------------------- the decision

TEST_F(PushStackHoldTest, TheStickAndTheGroundAheadDecideTheMoveForALeaderAndForAComputerDrivenHolder) {
    // Round the block at (0.5, 0.5), held from -X: a half-height step ahead (+X), level
    // floor to its left (+Z), a wall of its height to its right (-Z), floor behind.
    Cell(1.5f, 0.5f, 0.5f);
    Cell(0.5f, -0.5f, 1.0f);
    Build({BlockSpec(0, 0.5f, 0.5f), BlockSpec(1, 3.5f, 3.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    struct Case {
        const char* name;
        CVector3 stick, local;
        uint8_t magnitude;
        uint8_t leader, computer, fine;  // next state for each holder, and a leader on fine ground
        uint32_t flags;                 // set by the move
        CVector3 blocked;               // the cell taken for the move (zero: none)
    };
    const Case cases[] = {
        {"a step up ahead", CVector3::XAxis, CVector3::ZAxis, 200, State::STATE_STRAIN, State::STATE_HOLD,
         State::STATE_HOLD, 0, CVector3::Zero},
        {"level floor beside", CVector3::ZAxis, CVector3::NegXAxis, 200, State::STATE_PUSH, State::STATE_PUSH,
         State::STATE_PUSH, CKHkPushStack::FLAG_SIDE_MOVE, {0.5f, 0.0f, 1.5f}},
        {"a wall of its height beside", CVector3::NegZAxis, CVector3::XAxis, 200, State::STATE_REFUSE,
         State::STATE_HOLD, State::STATE_REFUSE, 0, CVector3::Zero},
        {"a pull onto level floor: two cells back", CVector3::NegXAxis, CVector3::NegZAxis, 200, State::STATE_PUSH,
         State::STATE_PUSH, State::STATE_PUSH, 0, {-1.5f, 0.0f, 0.5f}},
        {"a stick under the threshold", CVector3::ZAxis, CVector3::NegXAxis, 39, State::STATE_HOLD, State::STATE_HOLD,
         State::STATE_HOLD, 0, CVector3::Zero},
    };
    const uint32_t kMoveFlags = CKHkPushStack::FLAG_SIDE_MOVE | CKHkPushStack::FLAG_OVER_EDGE |
                                CKHkPushStack::FLAG_FINAL_STEP;
    for (int holder = 0; holder < 3; ++holder) {
        const bool bLeader = holder != 1;
        if (holder == 2) block.m_ui32Flags |= CKHkPushStack::kFineGround;
        HoldFromMinusX(block, bLeader ? 0 : 1);
        for (const Case& c : cases) {
            const uint8_t expected = holder == 0 ? c.leader : holder == 1 ? c.computer : c.fine;
            // A leader's stick is turned into the handle frame by the block itself.
            Stick(block, c.stick, bLeader ? CVector3::Zero : c.local, c.magnitude);
            const uint8_t next = Update(block);
            EXPECT_EQ(next, expected) << c.name << ", holder " << holder;
            if (next == State::STATE_PUSH) {
                EXPECT_EQ(block.m_ui32StateFlags & kMoveFlags, c.flags) << c.name;
                EXPECT_FLOAT_EQ(block.m_vBlockedTarget.x, c.blocked.x) << c.name;
                EXPECT_FLOAT_EQ(block.m_vBlockedTarget.z, c.blocked.z) << c.name;
                EXPECT_TRUE(CellBlocked(c.blocked.x, c.blocked.z)) << c.name;
                EXPECT_NEAR(block.m_vPushLocal.x, c.local.x, 1e-5f) << c.name;
                EXPECT_NEAR(block.m_vPushLocal.z, c.local.z, 1e-5f) << c.name;
                EXPECT_EQ(block.m_pGround, static_cast<CKObject*>(m_Grounds[0].get())) << "the floor it goes to";
            } else {
                EXPECT_FLOAT_EQ(block.m_vBlockedTarget.x, 0.0f) << c.name << ": no cell taken";
            }
            Forget(block);
        }
        block.ReleaseHero(true);
        block.ChangeState(nullptr, State::STATE_IDLE);
        block.m_ui32Flags &= ~CKHkPushStack::kFineGround;
    }

    // A block that carries another one: a plain move only, and none in the first half second.
    HoldFromMinusX(block);
    block.m_pAbove = &m_aBlocks[1];
    Stick(block, CVector3::XAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE) << "no strain under a load";
    Stick(block, CVector3::ZAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_PUSH);
    EXPECT_TRUE(Has(block, CKHkPushStack::FLAG_IN_STACK));
    Forget(block);
    block.m_fHoldTime = 0.2f;
    Stick(block, CVector3::ZAxis, CVector3::NegXAxis, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE);
    block.m_pAbove = nullptr;
}

TEST_F(PushStackHoldTest, OnALedgeAPushGoesOverTheEdgeAPullTakesAFinalStepAndASteepSlopeIsRefused) {
    // A platform one height up under the block and its holder; ahead, a slope (normal
    // 0.89 up) that lies more than half a height lower; to its right a killing ground in
    // a cell no mover may enter.
    AddGround(Floor(-1.0f, 0.0f, 2.0f, 1.0f));
    Cell(0.5f, -0.5f, 0.05f, 0x10);
    m_ClosedCells = {{5, 4}};
    testdata::GroundSpec slope;
    slope.mesh.vertices = {{1.0f, 0.7f, 0.0f}, {2.0f, 0.2f, 0.0f}, {2.0f, 0.2f, 1.0f}, {1.0f, 0.7f, 1.0f}};
    slope.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    slope.mesh.collisionFlags = 1;
    AddGround(slope);
    testdata::PushStackSpec spec = BlockSpec(0, 0.5f, 0.5f);
    spec.respawnPoint = {0.5f, 1.0f, 0.5f};
    Build({spec});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    ASSERT_NEAR(block.GetWorldPosition().y, 1.0f, 0.01f);
    HoldFromMinusX(block);
    struct Case {
        const char* name;
        CVector3 stick;
        uint8_t next;
        uint32_t flags;
    };
    const Case cases[] = {
        {"a slope falling away ahead", CVector3::XAxis, State::STATE_REFUSE, 0},
        {"off the ledge to the side, onto ground that kills: its cell does not matter", CVector3::NegZAxis,
         State::STATE_PUSH,
         CKHkPushStack::FLAG_SIDE_MOVE | CKHkPushStack::FLAG_OVER_EDGE},
        {"a pull toward the drop behind the holder", CVector3::NegXAxis, State::STATE_PUSH,
         CKHkPushStack::FLAG_FINAL_STEP},
    };
    for (const Case& c : cases) {
        Stick(block, c.stick, CVector3::Zero, 200);
        EXPECT_EQ(Update(block), c.next) << c.name;
        EXPECT_EQ(block.m_ui32StateFlags & (CKHkPushStack::FLAG_SIDE_MOVE | CKHkPushStack::FLAG_OVER_EDGE |
                                             CKHkPushStack::FLAG_FINAL_STEP),
                  c.flags)
            << c.name;
        Forget(block);
    }
    // A pull whose holder does not stand level with the block is refused.
    Stand(0, {-1.5f, 0.0f, 0.5f});
    Stick(block, CVector3::NegXAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE);
}

TEST_F(PushStackHoldTest, WhatStandsInTheWayRefusesThePush) {
    // Ahead (+X) the cell is closed on the grid; to the left (+Z) a stone lies in a closed
    // cell; to the right (-Z) the floor is open.
    m_ClosedCells = {{6, 5}, {5, 6}};
    Build({BlockSpec(0, 0.5f, 0.5f), BlockSpec(1, 3.5f, 3.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    FakeStone stone;
    CNode stoneNode;
    stone.m_pNode = &stoneNode;
    stone.m_pTop = m_Grounds[0].get();
    const CVector3 stoneAt{0.5f, 0.0f, 1.5f};
    MatrixSetPos(stoneNode.GetModellingMatrix(), &stoneAt);
    stoneNode.MarkChanged();
    m_Meca.RegisterActive(&stone);
    HoldFromMinusX(block);

    Stick(block, CVector3::XAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE) << "a cell no mover may enter";
    Forget(block);
    Stick(block, CVector3::ZAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_PUSH) << "a stone takes the block whatever its cell";
    EXPECT_EQ(block.m_pTargetStone, &stone);
    block.ChangeState(&m_Frame, State::STATE_PUSH);
    EXPECT_EQ(block.m_pStone, &stone) << "the stone of the move is the block's on leaving Hold";
    Forget(block);
    block.ChangeState(&m_Frame, State::STATE_HOLD);
    Update(block);  // the first pass
    block.m_pStone = nullptr;

    // The stone pressed by another block of the puzzle takes no second one.
    m_aBlocks[1].m_pStone = &stone;
    Stick(block, CVector3::ZAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE);
    Forget(block);
    m_aBlocks[1].m_pStone = nullptr;

    // A hero standing on the target cell.
    Walk(1, 0.3f, -0.6f, 1.0f, 0.0f);
    Stick(block, CVector3::NegZAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE);
    Forget(block);
    StandAside();
    Stand(0, {-0.5f, 0.0f, 0.5f});

    // Another block moving onto this one, unless it rests.
    block.m_pIncoming = &m_aBlocks[1];
    m_aBlocks[1].ChangeState(nullptr, State::STATE_PUSH);
    Stick(block, CVector3::NegZAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE);
    Forget(block);
    m_aBlocks[1].ChangeState(nullptr, State::STATE_IDLE);
    EXPECT_EQ(Update(block), State::STATE_PUSH);
    Forget(block);
    block.m_pIncoming = nullptr;

    m_Meca.UnregisterActive(&stone);
}

TEST_F(PushStackHoldTest, PushingOntoAnotherBlockNeedsItAtRestAndAPullOntoOneIsRefused) {
    // Block 0 and its holder on a platform one height up; blocks 1 (ahead) and 2 (behind
    // the holder) on the floor below, their tops level with the platform.
    AddGround(Floor(-1.0f, 0.0f, 2.0f, 1.0f));
    m_Resolver.m_Objects[REF_OWN_TOP] = Cell(1.5f, 0.5f, 1.0f);
    m_Resolver.m_Objects[REF_OWN_TOP + 1] = Cell(-1.5f, 0.5f, 1.0f);
    testdata::PushStackSpec upper = BlockSpec(0, 0.5f, 0.5f);
    upper.respawnPoint = {0.5f, 1.0f, 0.5f};
    testdata::PushStackSpec ahead = BlockSpec(1, 1.5f, 0.5f);
    ahead.topGround = REF_OWN_TOP;
    testdata::PushStackSpec behind = BlockSpec(2, -1.5f, 0.5f);
    behind.topGround = REF_OWN_TOP + 1;
    Build({upper, ahead, behind});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    CKHkPushStack& target = m_aBlocks[1];
    ASSERT_NEAR(block.GetWorldPosition().y, 1.0f, 0.01f);
    HoldFromMinusX(block);
    Stick(block, CVector3::XAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_PUSH);
    EXPECT_EQ(block.m_pLandingOn, &target) << "it lands on the block";
    EXPECT_EQ(target.m_pIncoming, &block);
    EXPECT_FLOAT_EQ(block.m_vBlockedTarget.x, 0.0f) << "the block's cell is taken already";
    EXPECT_EQ(block.m_pGround, m_Resolver.m_Objects[REF_OWN_TOP]);
    EXPECT_FALSE(Has(block, CKHkPushStack::FLAG_FINAL_STEP)) << "it stood on no block";
    Forget(block);
    target.ChangeState(nullptr, State::STATE_FALL);
    Stick(block, CVector3::XAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE) << "a falling block is no place to land";
    target.ChangeState(nullptr, State::STATE_IDLE);
    Forget(block);

    // A pull would take the holder onto block 2: refused.
    Stick(block, CVector3::NegXAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_REFUSE);
    EXPECT_LT(block.m_vPushLocal.z, 0.0f) << "a pull";
    Forget(block);
}

// ---------------------------------------------------------------- group blocks and partners

TEST_F(PushStackHoldTest, AGrabPressOnAGroupBlockGathersTheLiftTowardTheStickButNeverBackOverTheHolder) {
    testdata::PushStackSpec spec = BlockSpec(0, 0.5f, 0.5f);
    spec.hook.flags = CKHkPushStack::kGroupBlock;
    Build({spec});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    HoldFromMinusX(block);
    struct Case {
        const char* name;
        CVector3 stick;
        uint8_t magnitude;
        CVector3 lift;
    };
    const Case cases[] = {
        {"toward the stick", {0.2f, 0.0f, 0.9f}, 200, CVector3::ZAxis},
        {"the stick back over the holder: ahead", CVector3::NegXAxis, 200, CVector3::XAxis},
        {"the stick centred, no helper to show the way: ahead", CVector3::Zero, 0, CVector3::XAxis},
    };
    for (const Case& c : cases) {
        block.m_vStick = c.stick;
        block.m_ui8StickMagnitude = c.magnitude;
        block.m_ui8GrabPressed = 1;
        EXPECT_EQ(Update(block), State::STATE_GROUP_GATHER) << c.name;
        EXPECT_NEAR(block.m_vPushWorld.x, c.lift.x, 1e-5f) << c.name;
        EXPECT_NEAR(block.m_vPushWorld.z, c.lift.z, 1e-5f) << c.name;
        EXPECT_NEAR(block.m_vStick.x, c.lift.x, 1e-5f) << c.name;
        EXPECT_NEAR(block.m_vStick.z, c.lift.z, 1e-5f) << c.name;
    }
    // Without the press the stick pushes it as any block.
    block.m_ui8GrabPressed = 0;
    block.m_ui32StateFlags &= ~CKHkPushStack::FLAG_RELEASE_TOGGLED;
    Stick(block, CVector3::ZAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_PUSH);
    Forget(block);
    // The press toggled this frame counts as well; the gather is entered under its name.
    block.m_ui32StateFlags |= CKHkPushStack::FLAG_RELEASE_TOGGLED;
    EXPECT_EQ(Update(block), State::STATE_GROUP_GATHER);
    block.ChangeState(&m_Frame, State::STATE_GROUP_GATHER);
    EXPECT_EQ(block.GetState(), State::STATE_GROUP_GATHER);
    EXPECT_FALSE(Has(block, CKHkPushStack::FLAG_RELEASE_TOGGLED)) << "cleared on leaving Hold";
}

TEST_F(PushStackHoldTest, APlayerWhoAsksForAHeldBlockWalksToItsHandleAsPartnerAndLeavesWhenItWalksOff) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    CKHkY6Hero& partner = m_aHeroes[1];
    HoldFromMinusX(block);
    partner.m_ui8FollowedHero = 1;  // a second player leads it
    ASSERT_TRUE(partner.IsLeader());
    Walk(1, 0.5f, -1.5f, 1.0f, 0.0f);
    Pad(partner, CVector3::Zero, 0, 1.0f, false);
    ASSERT_TRUE(block.SetHandleForSlot(1, 2));  // the -Z side's point, offered to it
    block.m_pCandidate = &partner;
    EXPECT_EQ(Update(block), State::STATE_HOLD);
    ASSERT_EQ(block.m_pPartner, &partner);
    EXPECT_EQ(partner.GetHolder(), &block);
    EXPECT_TRUE(partner.IsAnimationDrivenByHolder());
    // It walks from the handle point toward the block, its hold offset and 0.3 in.
    const float fIn = block.GetHeroHoldOffset(&partner) + 0.3f;
    EXPECT_NEAR(block.m_oHeroPosChaser.m_vTarget.x, 0.5f, 1e-4f);
    EXPECT_NEAR(block.m_oHeroPosChaser.m_vTarget.z, -0.5f + fIn, 1e-4f);
    EXPECT_NEAR(block.m_oHeroDirChaser.m_vTarget.z, 1.0f, 1e-6f) << "facing the block";
    EXPECT_EQ(block.m_oHeroDirChaser.m_vTarget.y, 0.0f) << "upright";

    CVector3 previous = World(m_aHeroNodes[1]);
    for (int i = 0; i < 30; ++i) {
        Update(block, 1.0f / 144.0f);
        const CVector3 now = World(m_aHeroNodes[1]);
        CVector3 d;
        Vector3Subtract(&d, &now, &previous);
        EXPECT_LE(Vector3Length(&d), 8.0f / 144.0f + 1e-4f);
        previous = now;
    }
    EXPECT_NEAR(previous.z, -0.5f + fIn, 1e-4f) << "arrived";
    EXPECT_NEAR(m_aHeroNodes[1].GetWorldMatrix()->m_At.z, 1.0f, 1e-4f);

    // Button up, walking off: let go.
    Pad(partner, CVector3::NegZAxis, 200, 0.0f, false);
    Update(block);
    EXPECT_EQ(block.m_pPartner, nullptr);
    EXPECT_EQ(partner.GetHolder(), nullptr);
    EXPECT_EQ(block.m_pHero, &m_aHeroes[0]) << "the holder keeps the block";

    // A partner is let go when the holder moves the block.
    Pad(partner, CVector3::Zero, 0, 1.0f, false);
    block.m_pCandidate = &partner;
    Update(block);
    ASSERT_EQ(block.m_pPartner, &partner);
    Stick(block, CVector3::ZAxis, CVector3::Zero, 200);
    EXPECT_EQ(Update(block), State::STATE_PUSH);
    EXPECT_EQ(block.m_pPartner, nullptr);
    EXPECT_EQ(partner.GetHolder(), nullptr);
    Forget(block);
}

TEST_F(PushStackHoldTest, AComputerDrivenHolderGivesTheBlockUpToAPlayerWhoAsks) {
    Build({BlockSpec(0, 0.5f, 0.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    HoldFromMinusX(block, 1);
    ASSERT_EQ(block.m_pHero, &m_aHeroes[1]);
    block.m_pCandidate = &m_aHeroes[0];
    EXPECT_EQ(Update(block), State::STATE_IDLE);
    EXPECT_EQ(block.m_pHero, nullptr);
    EXPECT_EQ(m_aHeroes[1].GetHolder(), nullptr);
    EXPECT_EQ(block.m_pCandidate, &m_aHeroes[0]) << "the player's ask waits for the resting block";
}

}  // namespace
}  // namespace pushstacktest
